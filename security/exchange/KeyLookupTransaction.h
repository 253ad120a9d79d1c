// The key look-up exchange (100 -> 200) with the signature server: the
// recipients' public keys and the signed send authorisation for a sending,
// or a plain look-up (option bit 0x08, unsigned).
//
// A caller checks, in this order: the Execute result, IsResponseValid or
// IsSenderApproved, then FindRecipientKey per recipient. FindRecipientKey
// answers only from a reply that verified.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "security/codec/SignatureStatus.h"
#include "security/exchange/KeyLookupMessages.h"
#include "security/exchange/ServiceTransaction.h"

namespace vantrel {

struct CRecipientKeyRecord {
    const CPublicKeyInfo* key = nullptr;            // inside the response; null when none
    const CBigNumber128* approvalNumber = nullptr;  // inside the response; null when none
    CSignatureStatus status;
};

class CKeyLookupTransaction : public CServiceTransaction {
public:
    CKeyLookupTransaction();

    // Copies the addresses, keeping the first 50. The count kept.
    size_t SetAddresses(const std::vector<std::string>& addresses);
    void SetMessageInfo(std::string_view senderAddress, const CBigNumber128& contentHash,
                        const CBigNumber128& secondValue, std::string_view contextText,
                        int32_t contextInt, uint16_t contextShort);
    void SetMessageCounts(uint16_t count, int32_t firstTotal, int32_t secondTotal);
    void SetHeaderTexts(std::string_view first, std::string_view second);
    void SetOptions(uint16_t options) { m_options = options; }
    void AddOptions(uint16_t options) { m_options |= options; }
    uint16_t GetOptions() const { return m_options; }
    // The sender's key as the received message carries it (verify command).
    void SetSenderKey(const CPublicKeyInfo& key);

    Result Execute() override;

    // The reply verified (authorisation, its certificate, the recipients'
    // key windows), every usable recipient entry came with the key it names,
    // and it names the content hash that was sent.
    bool IsResponseValid();
    // IsResponseValid, and the authorisation's sender entry is the sender
    // address with `key` (null: the sender address's key file), whose
    // validity holds the authorisation time.
    bool IsSenderAuthorized(const CPublicKeyInfo* key);
    // IsSenderAuthorized with the own key, and the sender's status is 1.
    bool IsSenderApproved();
    // The first recipient entry of the address whose key is present, usable
    // and bound to the address (as a token: case and surrounding blanks do not
    // matter). Fields stay null when none matches or the
    // reply did not verify.
    std::unique_ptr<CRecipientKeyRecord> FindRecipientKey(std::string_view address);

    const CKeyLookupRequest& Request() const;
    CKeyLookupResponse& Response();

private:
    bool KeyRecordsMatchEntries();

    std::vector<std::string> m_addresses;
    std::string m_sender;
    uint16_t m_options = 0;
    CBigNumber128 m_contentHash;
    CBigNumber128 m_secondValue;
    CBigNumber128 m_senderKeyId;
    CPublicKeyInfo m_senderKey;
    uint16_t m_count = 0;
    int32_t m_firstTotal = 0;
    int32_t m_secondTotal = 0;
    std::string m_firstHeader;
    std::string m_secondHeader;
    std::string m_contextText;
    int32_t m_contextInt = 0;
    uint16_t m_contextShort = 0;
    int m_verified = -1;                     // -1 not checked, 0 failed, 1 passed
    std::optional<CPublicKeyInfo> m_ownKey;  // the sender's key file's key, as read by Execute
};

// Signs `bytes` with the newest private key of `address`'s key file (the
// pass-phrase prompt or the cached key unlocks it).
Result SignWithAddressKey(std::string_view address, std::span<const uint8_t> bytes,
                          CBigNumber1024& signature);

}  // namespace vantrel
