// The download-site (1500 -> 1600), contact-notice (1100 -> 1200) and
// certified-receipt (2100 -> 2200) exchanges.
#pragma once

#include <string>
#include <string_view>

#include "security/exchange/ServiceTransaction.h"
#include "security/exchange/SmallServiceMessages.h"

namespace vantrel {

// The longest download-site text taken from a reply.
inline constexpr size_t kMaxDownloadSiteText = 2048;

class CDownloadSiteTransaction : public CServiceTransaction {
public:
    CDownloadSiteTransaction();
    // The reply's site when it is one http or https link (bounded, no blanks
    // or control characters); false and `out` unchanged otherwise, so that
    // only such a link can reach the opener.
    bool GetDownloadSite(std::string* out) const;
};

// A notice from one of the user's signatures to a contact. The request is
// signed with the sending signature's key, so the server accepts notices
// only in the name of a key holder.
class CSignatureStatusTransaction : public CServiceTransaction {
public:
    CSignatureStatusTransaction();
    void SetTexts(std::string_view senderAddress, std::string_view contactAddress,
                  std::string_view thirdText);
    Result Execute() override;
    // 1201 of the reply; 0xFFFF until one was read.
    uint16_t GetStatus() const;

private:
    std::string m_sender;
    std::string m_contact;
    std::string m_third;
};

class CCertifiedReceiptTransaction : public CServiceTransaction {
public:
    CCertifiedReceiptTransaction();
    // The mask, the sealed receipt request, the digest of the message key,
    // the signed receipt package and the certified-mail service's key.
    Result SetRequest(const CBigNumber192& mask, const uint8_t* sealedRequest,
                      uint32_t sealedLength, const CBigNumber128& keyDigest, const uint8_t* package,
                      uint32_t packageLength, const CPublicKeyInfo* serviceKey);
    Result Execute() override;
    // 2201 of the reply; 0xFFFF until one was read.
    uint16_t GetStatus() const;
    // The released key (2202 XOR the mask) when the reply's status is 0 and
    // the key's MD5 is the digest of the message key; E_SERVICE_ERROR_REPLY
    // for another status, E_FILE_DIGEST_BAD for a key that is not the
    // message's. `key` is zero on failure.
    Result GetReleasedKey(CBigNumber192& key) const;

private:
    CBigNumber192 m_mask;
    std::string m_sealedRequest;
    CBigNumber128 m_keyDigest;
    std::string m_package;
};

// True for one http:// or https:// link without blanks or control characters.
bool IsPlainWebLink(std::string_view text);

}  // namespace vantrel
