// Element 10020: the send authorisation the signature server issues and signs
// for one sending. It names the sender's key, the recipients (up to 58) and
// the package, and carries the server's certificate. It is only ever read
// from the server's answer and passed on byte for byte: Write copies the
// bytes as received.
#pragma once

#include <vector>

#include "security/codec/SignatureStatus.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"
#include "security/messages/BoundedStringList.h"
#include "security/messages/MessageElement.h"
#include "security/messages/RecipientEntryElement.h"
#include "security/messages/SenderEntryElement.h"
#include "security/messages/ServerCertificateElement.h"

namespace vantrel {

inline constexpr size_t kMaxAuthorizedRecipients = 58;

// Verify's result for an authorisation time outside a key's or the
// certificate's validity.
inline constexpr Result kAuthorizationTimeOutsideWindow = 1;

class CSendAuthorizationElement : public CMessageElement {
public:
    CSendAuthorizationElement();

    // Reads the u16 length that follows an already consumed tag, then the
    // element's content within that length.
    Result ReadAfterTag(ReadCursor& in);

    // 0 when the server's signature over the received bytes and the first
    // certificate key's id verifies with that key, the certificate verifies
    // for the authorisation time, and that time lies within the first key's
    // and the certificate's validity (inclusive); else the first failure
    // (kAuthorizationTimeOutsideWindow for the time).
    Result Verify(const CBigNumber1024& serverSignature);

    // Null when index is negative or not below the number of entries.
    const CRecipientEntryElement* GetRecipient(int index) const;
    int GetRecipientCount() const { return static_cast<int>(m_recipients.size()); }
    bool IsRecipient(const char* address) const;
    bool IsSender(const char* address) const;
    // Address hash, key id and address-bound key hash all match the sender
    // entry; the address is compared as a token, without regard to case.
    bool MatchesSender(const char* address, const CPublicKeyInfo* key) const;
    // Every recipient entry is one of `addresses`, or the sender, or (with
    // allowRelay) the relay mailbox address.
    bool AllRecipientsListed(const CBoundedStringList* addresses, int allowRelay) const;

    uint32_t authorizationTime = 0;
    uint16_t authorizationMilliseconds = 0;
    CBigNumber128 contentHash;
    CSenderEntryElement sender;
    CSignatureStatus senderStatus;
    uint32_t secondTime = 0;
    uint16_t secondMilliseconds = 0;
    uint16_t recipientCountField = 0;
    CServerCertificateElement certificate;

    // The element as received (tag, length, content); empty when nothing was
    // read or it was longer than 32,767 bytes.
    const std::vector<uint8_t>& GetSignedBytes() const { return m_signedBytes; }

    std::unique_ptr<CElementField> Clone() const override;
    // Children: 10021, 10022, 10080, 10024, 10026, 10025, the recipients, 10000.
    Result BuildChildren() override;
    // Copies the received bytes: E_ELEMENT_STATE when there are none, 87 when
    // the room is short.
    Result Write(WriteCursor& out) const override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
    std::unique_ptr<CMessageElement> CreateChild(uint16_t tag) override;
    Result TakeChild(std::unique_ptr<CMessageElement> child) override;

private:
    std::vector<CRecipientEntryElement> m_recipients;
    std::vector<uint8_t> m_signedBytes;
};

// Reads a send authorisation (its tag first) and the server's 128-byte
// signature after it from `in`, which then stands after the signature. False
// when either is not there whole.
bool ReadSignedAuthorization(ReadCursor& in, CSendAuthorizationElement& out,
                             CBigNumber1024& signature);

// The relay mailbox address of the deployment ("RelayMailboxAddress"; empty
// when not set).
std::string RelayMailboxAddress();

}  // namespace vantrel
