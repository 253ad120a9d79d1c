// Element 10080: the sender entry of a send authorisation and of a key
// look-up request: the sender's address hash, key id and address-bound key
// hash.
#pragma once

#include "security/crypto/BigNumber.h"
#include "security/messages/MessageElement.h"

namespace vantrel {

class CSenderEntryElement : public CMessageElement {
public:
    CSenderEntryElement();

    CBigNumber128 addressHash;
    CBigNumber128 keyId;
    CBigNumber128 addressKeyHash;

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;
};

}  // namespace vantrel
