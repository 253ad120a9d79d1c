// Element 10240: the receipt request of certified mail. It holds the message
// key and the data of the message, is sealed to the certified-mail service,
// and is what the recipient hands to the service in exchange for the key.
#pragma once

#include <optional>
#include <string>

#include "security/crypto/BigNumber.h"
#include "security/messages/MessageElement.h"
#include "security/messages/PublicKeyRecordElement.h"

namespace vantrel {

class CReceiptRequestElement : public CMessageElement {
public:
    CReceiptRequestElement();

    // Setters: 0; 87 for a null text or key record.
    Result SetMessageKey(const CBigNumber192& key);
    Result SetSenderAddress(const char* address);
    Result SetRecipientAddress(const char* address);
    Result SetSubject(const char* subject);
    Result SetSendTime(uint32_t seconds, uint16_t milliseconds = 0);
    Result SetContentHash(const CBigNumber128& hash);
    Result SetOptionWord(int32_t option);
    // Callers pass the send time + 10,000 s.
    Result SetExpiryTime(uint32_t seconds, uint16_t milliseconds = 0);
    // A copy of the record is kept.
    Result SetSenderKey(const CPublicKeyRecordElement* key);
    Result SetSignature(const CBigNumber1024& signature);

    const CBigNumber192& GetMessageKey() const { return m_messageKey; }
    const std::string& GetSenderAddress() const { return m_senderAddress; }
    const std::string& GetRecipientAddress() const { return m_recipientAddress; }
    const std::string& GetSubject() const { return m_subject; }
    uint32_t GetSendTime() const { return m_sendTime; }
    const CBigNumber128& GetContentHash() const { return m_contentHash; }
    int32_t GetOptionWord() const { return m_optionWord; }
    uint32_t GetExpiryTime() const { return m_expiryTime; }
    const CPublicKeyRecordElement* GetSenderKey() const {
        return m_senderKey ? &*m_senderKey : nullptr;
    }
    const CBigNumber1024& GetSignature() const { return m_signature; }

    std::unique_ptr<CElementField> Clone() const override;
    // Children: 10241-10248, the sender key 10060 (when set), 10250.
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;
    std::unique_ptr<CMessageElement> CreateChild(uint16_t tag) override;
    Result TakeChild(std::unique_ptr<CMessageElement> child) override;

private:
    CBigNumber192 m_messageKey;
    std::string m_senderAddress;
    std::string m_recipientAddress;
    std::string m_subject;
    uint32_t m_sendTime = 0;
    uint16_t m_sendMilliseconds = 0;
    CBigNumber128 m_contentHash;
    int32_t m_optionWord = 0;
    uint32_t m_expiryTime = 0;
    uint16_t m_expiryMilliseconds = 0;
    std::optional<CPublicKeyRecordElement> m_senderKey;
    CBigNumber1024 m_signature;
};

}  // namespace vantrel
