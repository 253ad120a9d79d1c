// The key look-up: request 100 (the sender, the recipients' address hashes,
// the data of the message, signed by the sender) and response 200 (the send
// authorisation signed by the service, one public-key record and approval
// number per recipient entry, the cover text).
//
// Both sides read and write both messages: the client writes 100 and reads
// 200, the services stand-in reads 100 and writes 200.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/messages/CoverTextElement.h"
#include "security/messages/MessageElement.h"
#include "security/messages/PublicKeyRecordElement.h"
#include "security/messages/RequestContextElement.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/messages/SenderEntryElement.h"

namespace vantrel {

inline constexpr size_t kMaxLookupAddresses = 50;
// The longest cover text taken from a reply.
inline constexpr size_t kMaxCoverText = 4000;
// The trailing 114 field: tag, length and 128 bytes.
inline constexpr size_t kRequestSignatureFieldSize = 4 + 128;

// Option word bits of request 100.
inline constexpr uint16_t kLookupOptionRecordFlag = 0x01;
inline constexpr uint16_t kLookupOptionCopyToMe = 0x04;
inline constexpr uint16_t kLookupOptionLookupOnly = 0x08;
inline constexpr uint16_t kLookupOptionTracking = 0x12;
inline constexpr uint16_t kLookupOptionReturnReceipt = 0x32;

// The option word of a sending from a message record's delivery flags:
// flag 1 sets 0x01, return receipt (2) 0x32, tracking only (0x10) 0x12, copy
// to me (4) 0x04.
uint16_t LookupOptionsFromDeliveryFlags(uint32_t flags);

class CKeyLookupRequest : public CMessageElement {
public:
    CKeyLookupRequest();

    uint16_t options = 0;
    CSenderEntryElement sender;
    CBigNumber128 secondValue;
    CBigNumber128 contentHash;
    std::vector<CBigNumber128> addressHashes;  // at most 50
    CRequestContextElement context;
    uint16_t secondCount = 0;
    int32_t firstTotal = 0;
    int32_t secondTotal = 0;
    std::string firstHeader;
    std::string secondHeader;
    CBigNumber1024 signature;  // zero when unsigned

    // Appends one address hash; E_TOO_MANY_KEYS for a 51st.
    Result AddAddressHash(const CBigNumber128& hash);

    std::unique_ptr<CElementField> Clone() const override;
    // Children in the order of 101, 10080, 103, 104, 105, 106 x n, 10140,
    // 108-113, 114.
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
    std::unique_ptr<CMessageElement> CreateChild(uint16_t tag) override;
    Result TakeChild(std::unique_ptr<CMessageElement> child) override;
    Result FinishRead() override;

private:
    bool m_tooManyHashes = false;
};

// The bytes a request 100 signature covers, within the request as written:
// from offset 8 (after the filler) to the end less the 114 field.
std::span<const uint8_t> SignedRequestBytes(std::span<const uint8_t> written);

class CKeyLookupResponse : public CMessageElement {
public:
    static constexpr size_t kKeySlots = kMaxAuthorizedRecipients;

    CKeyLookupResponse();

    // True when a send authorisation was read (or set).
    bool HasAuthorization() const { return m_hasAuthorization; }
    const CSendAuthorizationElement& GetAuthorization() const { return m_authorization; }
    const CBigNumber1024& GetAuthorizationSignature() const { return m_signature; }

    // The key record or approval number of recipient entry `index` when that
    // entry's status has a usable key (1, 8 or 9) and 0 <= index < 58; else null.
    const CPublicKeyRecordElement* GetRecipientKeyRecord(int index) const;
    const CBigNumber128* GetApprovalNumber(int index) const;

    // 0 when the authorisation verifies with the 202 signature and every
    // usable recipient key present is valid at the authorisation time; 1
    // when such a key is not; else the authorisation's verification error.
    Result Verify();

    // The reply's own check: an authorisation is present and it verified.
    bool IsValid() const { return m_verified; }

    // The cover text as read: outside the signed authorisation, so it is
    // bounded (kMaxCoverText) and rid of control characters but line breaks.
    const CCoverTextElement& GetCoverText() const { return m_coverText; }
    uint16_t GetKeptNumber() const { return m_keptNumber; }

    // For the services: the response as it is sent.
    Result SetAuthorization(std::span<const uint8_t> element, const CBigNumber1024& signature);
    Result SetRecipientKey(size_t slot, const CPublicKeyInfo& key,
                           const std::optional<CBigNumber128>& approval);
    void SetCoverText(std::string_view text) { m_coverText.text = std::string(text); }
    void SetKeptNumber(uint16_t number) { m_keptNumber = number; }

    std::unique_ptr<CElementField> Clone() const override;
    // Children: 10020, 202, then per slot 10060 and 204, 205, 10120, 10140.
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
    std::unique_ptr<CMessageElement> CreateChild(uint16_t tag) override;
    Result TakeChild(std::unique_ptr<CMessageElement> child) override;
    Result FinishRead() override;

private:
    bool SlotUsable(int index) const;

    CSendAuthorizationElement m_authorization;
    bool m_hasAuthorization = false;
    bool m_verified = false;
    CBigNumber1024 m_signature;
    std::array<std::optional<CPublicKeyRecordElement>, kKeySlots> m_keys;
    std::array<std::optional<CBigNumber128>, kKeySlots> m_approvals;
    int m_keysRead = 0;
    uint16_t m_keptNumber = 0;
    CCoverTextElement m_coverText;
    CRequestContextElement m_context;
};

}  // namespace vantrel
