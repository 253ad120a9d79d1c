// Element 10100: one recipient entry of a send authorisation: the recipient's
// address hash, key id, address-bound key hash and the signature status of
// the recipient's key.
#pragma once

#include "security/codec/SignatureStatus.h"
#include "security/crypto/BigNumber.h"
#include "security/messages/MessageElement.h"

namespace vantrel {

class CRecipientEntryElement : public CMessageElement {
public:
    CRecipientEntryElement();

    CBigNumber128 addressHash;
    CBigNumber128 keyId;
    CBigNumber128 addressKeyHash;
    // A received value outside 1..17 is kept as 0.
    CSignatureStatus status;

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;
};

}  // namespace vantrel
