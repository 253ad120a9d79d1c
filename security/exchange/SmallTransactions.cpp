/*
 * Wraps the base exchange for three purposes: fetching the download site, sending a signed contact
 * notice and obtaining the key for a certified receipt. Each constructor fixes mode and service
 * and creates the matching message pair, which is what makes the static casts in the getters
 * valid. Inputs are stored in the transaction and copied into the request when Execute runs. The
 * getters dereference the response, so they must not be called after Reset, and their values mean
 * something only after a successful Execute.
 */
#include "security/exchange/SmallTransactions.h"

#include <strings.h>

#include <cstring>

#include "security/crypto/Md5.h"
#include "security/exchange/KeyLookupMessages.h"
#include "security/exchange/KeyLookupTransaction.h"

namespace vantrel {

bool IsPlainWebLink(std::string_view text) {
    if (text.empty() || text.size() > kMaxDownloadSiteText) {
        return false;
    }
    size_t scheme = 0;
    // The strict comparison guarantees at least one character after the scheme, which the last
    // line of the function reads.
    if (text.size() > 7 && strncasecmp(text.data(), "http://", 7) == 0) {
        scheme = 7;
    } else if (text.size() > 8 && strncasecmp(text.data(), "https://", 8) == 0) {
        scheme = 8;
    } else {
        return false;
    }
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') {
            return false;
        }
    }
    return text[scheme] != '/';
}

CDownloadSiteTransaction::CDownloadSiteTransaction()
    : CServiceTransaction(kServiceModeTransport, kSignatureServer) {
    m_request = std::make_unique<CDownloadSiteRequest>();
    m_response = std::make_unique<CDownloadSiteResponse>();
}

bool CDownloadSiteTransaction::GetDownloadSite(std::string* out) const {
    const auto& site = static_cast<const CDownloadSiteResponse&>(*m_response).site;
    // The site comes from the reply and is handed out only if it has the form of a plain link;
    // otherwise the caller's string stays untouched.
    if (out == nullptr || !IsPlainWebLink(site)) {
        return false;
    }
    *out = site;
    return true;
}

CSignatureStatusTransaction::CSignatureStatusTransaction()
    : CServiceTransaction(kServiceModeTransport, kSignatureServer) {
    m_request = std::make_unique<CSignatureStatusRequest>();
    m_response = std::make_unique<CSignatureStatusResponse>();
}

void CSignatureStatusTransaction::SetTexts(std::string_view senderAddress,
                                           std::string_view contactAddress,
                                           std::string_view thirdText) {
    m_sender = std::string(senderAddress);
    m_contact = std::string(contactAddress);
    m_third = std::string(thirdText);
}

// Builds the request twice. The first pass writes it with a zero signature to obtain the bytes to
// sign; the base class then builds it again, now with the real signature in place.
Result CSignatureStatusTransaction::Execute() {
    if (!m_request || !m_response) {
        return E_OUTOFMEMORY;
    }
    auto& request = static_cast<CSignatureStatusRequest&>(*m_request);
    request.senderAddress = m_sender;
    request.contactAddress = m_contact;
    request.thirdText = m_third;
    // Clears the signature of an earlier run, so that each run signs from the same starting state.
    request.signature = CBigNumber1024();
    Result r = request.BuildChildren();
    std::vector<uint8_t> written;
    if (r == S_OK) {
        r = WriteElement(request, written);
    }
    if (r == S_OK) {
        // Signs with the key that belongs to the sender address. If this fails, nothing is posted.
        r = SignWithAddressKey(m_sender, SignedRequestBytes(written), request.signature);
    }
    if (r != S_OK) {
        return r;
    }
    return CServiceTransaction::Execute();
}

uint16_t CSignatureStatusTransaction::GetStatus() const {
    return static_cast<const CSignatureStatusResponse&>(*m_response).status;
}

CCertifiedReceiptTransaction::CCertifiedReceiptTransaction()
    : CServiceTransaction(kServiceModeSealed, kCertifiedMailService) {
    m_request = std::make_unique<CCertifiedReceiptRequest>();
    m_response = std::make_unique<CCertifiedReceiptResponse>();
}

Result CCertifiedReceiptTransaction::SetRequest(const CBigNumber192& mask,
                                                const uint8_t* sealedRequest, uint32_t sealedLength,
                                                const CBigNumber128& keyDigest,
                                                const uint8_t* package, uint32_t packageLength,
                                                const CPublicKeyInfo* serviceKey) {
    // A null pointer is accepted only with length zero, which stands for an empty blob. A refused
    // call changes none of the stored values.
    if ((sealedRequest == nullptr && sealedLength != 0) ||
        (package == nullptr && packageLength != 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    m_mask = mask;
    m_sealedRequest.assign(reinterpret_cast<const char*>(sealedRequest), sealedLength);
    m_keyDigest = keyDigest;
    m_package.assign(reinterpret_cast<const char*>(package), packageLength);
    // A null key keeps the one set before. If there has never been one, Execute ends with
    // E_NO_KEY, since this exchange runs in sealed mode.
    SetServiceKey(serviceKey);
    return S_OK;
}

Result CCertifiedReceiptTransaction::Execute() {
    if (!m_request || !m_response) {
        return E_OUTOFMEMORY;
    }
    auto& request = static_cast<CCertifiedReceiptRequest&>(*m_request);
    request.mask = m_mask;
    request.sealedRequest = m_sealedRequest;
    request.keyDigest = m_keyDigest;
    request.receiptPackage = m_package;
    return CServiceTransaction::Execute();
}

uint16_t CCertifiedReceiptTransaction::GetStatus() const {
    return static_cast<const CCertifiedReceiptResponse&>(*m_response).status;
}

// Unmasks the released value and checks it against the digest given to SetRequest. The key is
// zeroed first and filled only at the end, so the caller gets zero on every failure.
Result CCertifiedReceiptTransaction::GetReleasedKey(CBigNumber192& key) const {
    key = CBigNumber192();
    const auto& response = static_cast<const CCertifiedReceiptResponse&>(*m_response);
    // This also catches 0xFFFF, the status of a response not read yet.
    if (response.status != 0) {
        return E_SERVICE_ERROR_REPLY;
    }
    CBigNumber192 released = response.released;
    // XOR with the same mask undoes the masking: key byte 5A with mask byte 0F travels as 55, and
    // 55 XOR 0F is 5A again. SetRequest must therefore not change the mask between Execute and
    // this call.
    released.Xor(m_mask);
    uint8_t bytes[24];
    released.WriteBytes(bytes);
    uint8_t digest[16];
    DigestBuffer(bytes, sizeof bytes, digest);
    uint8_t expected[16];
    m_keyDigest.WriteBytes(expected);
    // A wrong key or a wrong mask shows up here as a different digest, before the key is handed
    // out.
    if (std::memcmp(digest, expected, sizeof digest) != 0) {
        return E_FILE_DIGEST_BAD;
    }
    key = released;
    return S_OK;
}

}  // namespace vantrel
