// Element 10060: a public key: modulus (10061), creation (10062) and expiry
// (10063) as times. The key id is not carried: it is computed again from the
// three values after reading.
#pragma once

#include "security/crypto/KeyInfo.h"
#include "security/messages/MessageElement.h"

namespace vantrel {

class CPublicKeyRecordElement : public CMessageElement {
public:
    CPublicKeyRecordElement();

    // Copies modulus, creation, expiry and key id.
    void SetKey(const CPublicKeyInfo& key);
    const CPublicKeyInfo& GetKey() const { return m_key; }

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;
    Result FinishRead() override;

private:
    CPublicKeyInfo m_key;
};

}  // namespace vantrel
