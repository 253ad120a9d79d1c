/*
 * Reads the server's signed send authorisation, checks it, and answers questions about its sender
 * and recipients. ReadSignedAuthorization takes the tag and hands over to ReadAfterTag; ReadBody
 * then keeps a copy of the received bytes before the content is parsed into fields and child
 * elements. Verify and Write work on that copy, so an element filled only through its members has
 * nothing to verify or write. The address queries compare hashes and do not call Verify
 * themselves, so the caller has to do that before relying on their answers.
 */
#include "security/messages/SendAuthorizationElement.h"

#include <cstring>

#include "foundation/settings/Deployment.h"
#include "security/crypto/RabinWilliams.h"
#include "security/keystore/KeyIds.h"
#include "security/messages/ElementTags.h"
#include "security/messages/NumberFields.h"

namespace vantrel {
namespace {

CBigNumber128 AddressHashOf(const char* address) {
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    return hash;
}

}  // namespace

std::string RelayMailboxAddress() {
    return ReadDeploymentString("RelayMailboxAddress", "");
}

CSendAuthorizationElement::CSendAuthorizationElement() : CMessageElement(kTagSendAuthorization) {
    RequireBuildBeforeWrite();
}

std::unique_ptr<CElementField> CSendAuthorizationElement::Clone() const {
    return std::make_unique<CSendAuthorizationElement>(*this);
}

// Rebuilding the children does not change what Write puts out, since Write copies m_signedBytes
// and only ReadBody fills those.
Result CSendAuthorizationElement::BuildChildren() {
    ClearChildren();
    Result r = AddTimeChild(kTagAuthTime, authorizationTime, authorizationMilliseconds);
    if (r == S_OK) {
        r = AddNumberChild<CBigValueField>(kTagAuthContentHash, NumberBytes<16>(contentHash));
    }
    if (r == S_OK) {
        r = AddRecordChild(sender);
    }
    if (r == S_OK) {
        r = AddShortChild(kTagAuthSenderStatus, static_cast<uint16_t>(senderStatus.Get()));
    }
    if (r == S_OK) {
        r = AddTimeChild(kTagAuthSecondTime, secondTime, secondMilliseconds);
    }
    if (r == S_OK) {
        // This is the number stored in the element; GetRecipientCount gives the number of entries
        // held.
        r = AddShortChild(kTagAuthRecipientCount, recipientCountField);
    }
    for (auto& recipient : m_recipients) {
        if (r == S_OK) {
            r = AddRecordChild(recipient);
        }
    }
    if (r == S_OK) {
        r = AddRecordChild(certificate);
    }
    MarkBuilt();
    return r;
}

Result CSendAuthorizationElement::Write(WriteCursor& out) const {
    if (m_signedBytes.empty()) {
        return E_ELEMENT_STATE;
    }
    return WritePiece(out, m_signedBytes);
}

Result CSendAuthorizationElement::ReadAfterTag(ReadCursor& in) {
    uint16_t length = 0;
    Result r = ReadUint16(in, length);
    ReadCursor body;
    if (r == S_OK) {
        r = TakeSpan(in, length, body);
    }
    if (r != S_OK) {
        return r;
    }
    return ReadAsChild(kTagSendAuthorization, body);
}

Result CSendAuthorizationElement::ReadBody(ReadCursor& in) {
    // Every field comes from the bytes read now, never from an earlier read.
    authorizationTime = 0;
    authorizationMilliseconds = 0;
    contentHash = CBigNumber128();
    sender = CSenderEntryElement();
    senderStatus = CSignatureStatus();
    secondTime = 0;
    secondMilliseconds = 0;
    recipientCountField = 0;
    certificate = CServerCertificateElement();
    m_signedBytes.clear();
    m_recipients.clear();
    // Two bytes of tag and two of length stand before the content, so 300 content bytes give a
    // copy of 304. The copy has to be taken before the base class reads on from the cursor.
    const size_t size = 4 + in.remaining;
    // A longer element is still parsed but keeps no bytes, so Verify then returns
    // E_SIG_VERIFY_FAILED and Write returns E_ELEMENT_STATE.
    if (size <= kMaxKeptElementBytes) {
        m_signedBytes.resize(size);
        PutUint16BE(m_signedBytes.data(), m_receivedTag);
        PutUint16BE(m_signedBytes.data() + 2, static_cast<uint16_t>(m_elementLength));
        // memcpy must not be given a null pointer, even for zero bytes, so empty content skips it.
        if (in.remaining > 0) {
            std::memcpy(m_signedBytes.data() + 4, in.next, in.remaining);
        }
    }
    return CMessageElement::ReadBody(in);
}

Result CSendAuthorizationElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagAuthTime:
            authorizationTime = ElementTimeSeconds(value.AsTime());
            authorizationMilliseconds = ElementTimeMilliseconds(value.AsTime());
            break;
        case kTagAuthContentHash:
            LoadNumber(contentHash, value.bytes);
            break;
        case kTagAuthSenderStatus:
            senderStatus.Set(value.AsShort());
            break;
        case kTagAuthSecondTime:
            secondTime = ElementTimeSeconds(value.AsTime());
            secondMilliseconds = ElementTimeMilliseconds(value.AsTime());
            break;
        case kTagAuthRecipientCount:
            recipientCountField = value.AsShort();
            break;
        default:
            break;
    }
    return S_OK;
}

std::unique_ptr<CMessageElement> CSendAuthorizationElement::CreateChild(uint16_t tag) {
    switch (tag) {
        case kTagSenderEntry:
            return std::make_unique<CSenderEntryElement>();
        case kTagRecipientEntry:
            // With 58 entries held, a 59th gets no element.
            if (m_recipients.size() < kMaxAuthorizedRecipients) {
                return std::make_unique<CRecipientEntryElement>();
            }
            return nullptr;
        case kTagCertificate:
            return std::make_unique<CServerCertificateElement>();
        default:
            return nullptr;
    }
}

// The casts rely on CreateChild having made the type that belongs to the tag, so a new kind of
// child needs a case in both methods. A repeated sender or certificate replaces the one before it,
// while recipients add up.
Result CSendAuthorizationElement::TakeChild(std::unique_ptr<CMessageElement> child) {
    switch (child->GetTag()) {
        case kTagSenderEntry:
            sender = std::move(static_cast<CSenderEntryElement&>(*child));
            break;
        case kTagRecipientEntry:
            m_recipients.push_back(std::move(static_cast<CRecipientEntryElement&>(*child)));
            break;
        case kTagCertificate:
            certificate = std::move(static_cast<CServerCertificateElement&>(*child));
            break;
        default:
            break;
    }
    return S_OK;
}

Result CSendAuthorizationElement::Verify(const CBigNumber1024& serverSignature) {
    if (m_signedBytes.empty()) {
        return E_SIG_VERIFY_FAILED;
    }
    // The key comes from the certificate inside this same element, so the signature check below
    // proves nothing until certificate.Verify has accepted that certificate as well.
    const CPublicKeyInfo firstKey = certificate.GetFirstKey();
    std::vector<uint8_t> message(m_signedBytes);
    // The server signs the received bytes followed by the 16-byte key id: 304 received bytes make
    // a message of 320, with the id at offset 304.
    message.resize(m_signedBytes.size() + 16);
    firstKey.keyId.WriteBytes(message.data() + m_signedBytes.size());
    Result r = VerifyBufferSignature(message.data(), static_cast<uint32_t>(message.size()),
                                     &serverSignature, &firstKey);
    if (r != S_OK) {
        return r;
    }
    // The certificate is judged at the authorisation time, not at the current time. Success here
    // may already have replaced the local revocation list, even if the time check below then
    // fails.
    r = certificate.Verify(kTagCertificate, authorizationTime);
    if (r != S_OK) {
        return r;
    }
    const uint32_t t = authorizationTime;
    if (t < firstKey.creation || t > firstKey.expiry || t < certificate.validFrom ||
        t > certificate.validTo) {
        // This result is a positive number, so callers have to compare with S_OK and not look for
        // a negative code.
        return kAuthorizationTimeOutsideWindow;
    }
    return S_OK;
}

const CRecipientEntryElement* CSendAuthorizationElement::GetRecipient(int index) const {
    if (index < 0 || index >= GetRecipientCount()) {
        return nullptr;
    }
    // The pointer leads into m_recipients and is no longer valid once the element is read again or
    // destroyed.
    return &m_recipients[static_cast<size_t>(index)];
}

bool CSendAuthorizationElement::IsRecipient(const char* address) const {
    if (address == nullptr) {
        return false;
    }
    const CBigNumber128 hash = AddressHashOf(address);
    for (const auto& recipient : m_recipients) {
        if (recipient.addressHash == hash) {
            return true;
        }
    }
    return false;
}

bool CSendAuthorizationElement::IsSender(const char* address) const {
    return address != nullptr && AddressHashOf(address) == sender.addressHash;
}

bool CSendAuthorizationElement::MatchesSender(const char* address,
                                              const CPublicKeyInfo* key) const {
    if (address == nullptr || key == nullptr || key->modulus.IsZero()) {
        return false;
    }
    // The key id is computed again on a copy, so the comparison does not depend on the keyId the
    // caller's key came with, and that key stays unchanged.
    CPublicKeyInfo copy = *key;
    CBigNumber128 boundHash;
    if (ComputeKeyId(&copy) != S_OK ||
        ComputeAddressTokenKeyHash(copy, address, boundHash) != S_OK) {
        return false;
    }
    return IsSender(address) && copy.keyId == sender.keyId && boundHash == sender.addressKeyHash;
}

// The check goes one way: a listed address without an entry does not matter, and with no entries
// the result is true. Entries for A and B pass against a list of A, B and C; an entry for D fails
// unless D is the sender or the allowed relay. A null list names nobody.
bool CSendAuthorizationElement::AllRecipientsListed(const CBoundedStringList* addresses,
                                                    int allowRelay) const {
    std::vector<CBigNumber128> listed;
    for (int i = 0; addresses != nullptr && i < addresses->GetCount(); ++i) {
        listed.push_back(AddressHashOf(addresses->GetAt(i)->c_str()));
    }
    const std::string relay = allowRelay ? RelayMailboxAddress() : std::string();
    const CBigNumber128 relayHash = AddressHashOf(relay.c_str());
    for (const auto& recipient : m_recipients) {
        // An empty entry names nobody: it is never taken for the sender.
        if (recipient.addressHash.IsZero()) {
            return false;
        }
        bool found = false;
        for (const auto& hash : listed) {
            found = found || recipient.addressHash == hash;
        }
        found = found || recipient.addressHash == sender.addressHash;
        // relayHash is computed even when no relay is allowed or set, so without the test for an
        // empty address an entry could match the hash of an empty string.
        found = found || (!relay.empty() && recipient.addressHash == relayHash);
        if (!found) {
            return false;
        }
    }
    return true;
}

// A wrong tag leaves the cursor where it was; a later failure may leave it moved and `out` partly
// filled, with `signature` untouched. True means only that the bytes were there: the caller still
// has to pass the signature to Verify.
bool ReadSignedAuthorization(ReadCursor& in, CSendAuthorizationElement& out,
                             CBigNumber1024& signature) {
    constexpr size_t kSignatureBytes = 128;
    if (in.remaining < 2 || GetUint16BE(in.next) != kTagSendAuthorization) {
        return false;
    }
    in.next += 2;
    in.remaining -= 2;
    if (out.ReadAfterTag(in) != S_OK || in.remaining < kSignatureBytes) {
        return false;
    }
    signature.FromBytes(in.next);
    in.next += kSignatureBytes;
    in.remaining -= kSignatureBytes;
    return true;
}

}  // namespace vantrel
