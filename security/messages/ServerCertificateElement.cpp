/*
 * Reads and builds the server's certificate and decides whether it is accepted. ReadBody keeps the
 * received bytes that stand before the four root signatures, then the base class parses the
 * content into the members. Verify checks the kept bytes against the root keys, then the first key
 * against the refused key and the local revocation list, and may replace that list with the one
 * the certificate carries. It does not look at validFrom or validTo;
 * CSendAuthorizationElement::Verify compares those.
 */
#include "security/messages/ServerCertificateElement.h"

#include <cstring>

#include "security/crypto/RabinWilliams.h"
#include "security/messages/NumberFields.h"
#include "security/messages/RevocationList.h"
#include "security/messages/TrustAnchors.h"

namespace vantrel {
namespace {

// Holds on to the first failure while Verify goes on with its later checks: E_SIG_VERIFY_FAILED
// followed by E_SERVICE_CERTIFICATE stays E_SIG_VERIFY_FAILED.
void Keep(Result& first, Result r) {
    if (first == S_OK && r != S_OK) {
        first = r;
    }
}

// True when the last 528 bytes of `content` are the four root signature
// leaves, in order.
bool EndsInRootSignatures(const uint8_t* content, size_t size) {
    if (size < kRootSignatureBytes) {
        return false;
    }
    const uint8_t* at = content + size - kRootSignatureBytes;
    // A leaf is 2 bytes of tag, 2 of length and 128 of value, 132 in all, so the four headers are
    // expected at offsets 0, 132, 264 and 396 of the last 528 bytes.
    for (uint16_t k = 0; k < 4; ++k, at += 132) {
        if (GetUint16BE(at) != kTagCertRootSignature1 + k || GetUint16BE(at + 2) != 128) {
            return false;
        }
    }
    return true;
}

}  // namespace

CServerCertificateElement::CServerCertificateElement() : CMessageElement(kTagCertificate) {
    RequireBuildBeforeWrite();
}

std::unique_ptr<CElementField> CServerCertificateElement::Clone() const {
    return std::make_unique<CServerCertificateElement>(*this);
}

const CPublicKeyRecordElement* CServerCertificateElement::GetKeyRecord(int index) const {
    if (index < 0 || index >= GetKeyCount()) {
        return nullptr;
    }
    // The pointer leads into m_keys and does not outlast SetKeys or another read.
    return &m_keys[static_cast<size_t>(index)];
}

CPublicKeyInfo CServerCertificateElement::GetFirstKey() const {
    return m_keys.empty() ? CPublicKeyInfo() : m_keys.front().GetKey();
}

void CServerCertificateElement::SetKeys(const std::vector<CPublicKeyInfo>& keys) {
    m_keys.clear();
    for (const auto& key : keys) {
        if (m_keys.size() == kCertificateKeySlots) {
            break;
        }
        m_keys.emplace_back().SetKey(key);
    }
}

Result CServerCertificateElement::BuildChildren() {
    ClearChildren();
    Result r = AddShortChild(kTagCertKeyCount, static_cast<uint16_t>(m_keys.size()));
    for (auto& key : m_keys) {
        if (r == S_OK) {
            r = AddRecordChild(key);
        }
    }
    if (r == S_OK) {
        r = AddTimeChild(kTagCertValidFrom, validFrom, validFromMilliseconds);
    }
    if (r == S_OK) {
        r = AddTimeChild(kTagCertValidTo, validTo, validToMilliseconds);
    }
    if (r == S_OK) {
        r = AddShortChild(kTagCertStoredValue, storedValue);
    }
    // A held list without records still gets its field, with no bytes in it; only an unset list is
    // left out.
    if (r == S_OK && revocations) {
        r = AddBytesChild(kTagCertRevocations,
                          std::string_view(reinterpret_cast<const char*>(revocations->data()),
                                           revocations->size()));
    }
    // The signatures have to be added last and in tag order, because EndsInRootSignatures looks
    // for them that way at the end of the content when the element is read.
    for (uint16_t k = 0; k < 4 && r == S_OK; ++k) {
        r = AddNumberChild<CWideValueField>(kTagCertRootSignature1 + k,
                                            NumberBytes<128>(rootSignatures[k]));
    }
    MarkBuilt();
    return r;
}

Result CServerCertificateElement::ReadBody(ReadCursor& in) {
    // Every field comes from the bytes read now, never from an earlier read.
    m_signedBytes.clear();
    m_keys.clear();
    validFrom = 0;
    validFromMilliseconds = 0;
    validTo = 0;
    validToMilliseconds = 0;
    storedValue = 0;
    revocations.reset();
    rootSignatures = {};
    const size_t contentSize = in.remaining;
    if (EndsInRootSignatures(in.next, contentSize)) {
        // Content of 1000 bytes gives 4 + 1000 - 528 = 476 signed bytes. The length among them is
        // the one received, so it still counts the signatures that are cut off here.
        const size_t signedSize = 4 + contentSize - kRootSignatureBytes;
        if (signedSize <= kMaxKeptElementBytes) {
            m_signedBytes.resize(signedSize);
            PutUint16BE(m_signedBytes.data(), m_receivedTag);
            PutUint16BE(m_signedBytes.data() + 2, static_cast<uint16_t>(m_elementLength));
            std::memcpy(m_signedBytes.data() + 4, in.next, signedSize - 4);
        }
    }
    return CMessageElement::ReadBody(in);
}

Result CServerCertificateElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagCertValidFrom:
            validFrom = ElementTimeSeconds(value.AsTime());
            validFromMilliseconds = ElementTimeMilliseconds(value.AsTime());
            break;
        case kTagCertValidTo:
            validTo = ElementTimeSeconds(value.AsTime());
            validToMilliseconds = ElementTimeMilliseconds(value.AsTime());
            break;
        case kTagCertStoredValue:
            storedValue = value.AsShort();
            break;
        case kTagCertRevocations:
            // Checked before the member is set: 45 bytes fail, while 0 bytes give a held list with
            // no records.
            if (value.bytes.size() % 20 != 0) {
                return E_ELEMENT_LENGTH;
            }
            revocations.emplace(value.bytes.begin(), value.bytes.end());
            break;
        case kTagCertRootSignature1:
        case kTagCertRootSignature2:
        case kTagCertRootSignature3:
        case kTagCertRootSignature4:
            // The index works because the four tags follow one another: the third one, less the
            // first, gives 2.
            LoadNumber(rootSignatures[value.tag - kTagCertRootSignature1], value.bytes);
            break;
        default:
            break;
    }
    return S_OK;
}

std::unique_ptr<CMessageElement> CServerCertificateElement::CreateChild(uint16_t tag) {
    // With four records held, a fifth gets no element.
    if (tag == kTagPublicKeyRecord && m_keys.size() < kCertificateKeySlots) {
        return std::make_unique<CPublicKeyRecordElement>();
    }
    return nullptr;
}

Result CServerCertificateElement::TakeChild(std::unique_ptr<CMessageElement> child) {
    m_keys.push_back(static_cast<const CPublicKeyRecordElement&>(*child));
    return S_OK;
}

Result CServerCertificateElement::Verify(uint16_t expectedTag, uint32_t time) {
    Result first = S_OK;
    const TrustAnchors anchors = ReadTrustAnchors();
    for (size_t k = 0; k < 4; ++k) {
        // Signature k is checked with root key k, and all four have to pass. Without signed bytes
        // none of them can, so one failure is recorded and the loop ends.
        if (m_signedBytes.empty()) {
            Keep(first, E_SIG_VERIFY_FAILED);
            break;
        }
        Keep(first, VerifyBufferSignature(m_signedBytes.data(),
                                          static_cast<uint32_t>(m_signedBytes.size()),
                                          &rootSignatures[k], &anchors.rootPublicKeys[k]));
    }
    if (m_signedBytes.size() < 2 || GetUint16BE(m_signedBytes.data()) != expectedTag) {
        Keep(first, E_SIG_VERIFY_FAILED);
    }

    const CPublicKeyInfo firstKey = GetFirstKey();
    if (anchors.refusedCertificateKeyId && firstKey.keyId == *anchors.refusedCertificateKeyId) {
        Keep(first, E_SERVICE_CERTIFICATE);
    }

    uint8_t keyId[16];
    firstKey.keyId.WriteBytes(keyId);
    uint32_t withdrawn = 0;
    uint16_t held = 0;
    // An unreadable list refuses the certificate, and a listed key is judged by its withdrawal
    // time. The local list is replaced only when the key is not listed and the checks above have
    // passed, so a certificate that failed them cannot change the file.
    const int listed = ReadRevocationList(keyId, &withdrawn, &held);
    if (listed < 0) {
        // A list that cannot be read might withdraw this key.
        Keep(first, E_SERVICE_CERTIFICATE);
    } else if (listed == 1) {
        // The times are unsigned and nothing is below 0, so a time of 0 needs its own test for a
        // listed key to be refused.
        if (time < 1 || withdrawn < time) {
            Keep(first, E_SERVICE_CERTIFICATE);
        }
    } else if (first == S_OK && revocations) {
        // Replaced only when the certificate brings more records; a file that
        // cannot be written is left as it is.
        (void)UpdateRevocationList(*revocations);
    }
    return first;
}

}  // namespace vantrel
