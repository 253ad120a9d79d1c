/*
 * Builds signed test records bottom up: root keys, a certificate signed by the roots, an
 * authorization that carries this certificate, and a package file that can embed the
 * authorization. Each record is first written to bytes and then signed over those bytes, so the
 * order of writing, patching and signing matters throughout. The certificate has to exist before
 * the authorization, which embeds it unchanged and reads the server's key id from it. Results are
 * passed on as codes, and the first failure ends the work before anything is signed with
 * incomplete data.
 */
#include "tools/minter/TrustMinter.h"

#include <cstring>
#include <fstream>

#include "security/crypto/FileSignature.h"
#include "security/crypto/RabinWilliams.h"
#include "security/keystore/KeyIds.h"
#include "security/messages/MessageElement.h"
#include "security/messages/NumberFields.h"
#include "security/messages/RecipientEntryElement.h"
#include "security/messages/SenderEntryElement.h"
#include "security/messages/ServerCertificateElement.h"
#include "security/messages/TrustAnchors.h"
#include "tools/keygen/KeyGenerator.h"

namespace vantrel::minter {
namespace {

// A child written exactly as given.
class CRawElement : public CElementField {
public:
    // The bytes have to be a complete element already, since Write passes on nothing but them.
    // This keeps an embedded certificate identical to the one the roots signed.
    CRawElement(uint16_t tag, std::vector<uint8_t> bytes)
        : CElementField(tag, ElementKind::Element), m_bytes(std::move(bytes)) {}
    std::unique_ptr<CElementField> Clone() const override {
        return std::make_unique<CRawElement>(*this);
    }
    Result Write(WriteCursor& out) const override { return WritePiece(out, m_bytes); }
    // Used for writing only; the content comes from the constructor.
    Result Read(ReadCursor&) override { return E_UNEXPECTED; }
    CRawElement(const CRawElement&) = default;

private:
    std::vector<uint8_t> m_bytes;
};

// Builds and writes a record.
Result WriteRecord(CMessageElement& record, std::vector<uint8_t>& bytes) {
    // The record's fields have to become children before it can be written. When that fails, bytes
    // is left untouched.
    Result r = record.BuildChildren();
    return r != S_OK ? r : WriteElement(record, bytes);
}

}  // namespace

std::vector<uint8_t> MintedAuthorization::EmbeddedData() const {
    std::vector<uint8_t> data(element);
    // A 1024-bit signature takes 128 bytes: a 300-byte element gives 428 bytes, with the signature
    // from offset 300.
    data.resize(element.size() + 128);
    signature.WriteBytes(data.data() + element.size());
    return data;
}

Result MintRootKeys(uint32_t creation, uint32_t expiry, std::array<CPrivateKeyInfo, 4>& roots) {
    // On a failure the roots before this one are already filled in, so the array is usable only
    // after S_OK.
    for (auto& root : roots) {
        Result r = GenerateKeyPair(creation, expiry, &root);
        if (r != S_OK) {
            return r;
        }
    }
    return S_OK;
}

bool InstallTrustRoots(const std::array<CPrivateKeyInfo, 4>& roots,
                       const CPublicKeyInfo& serviceKey,
                       const std::optional<CBigNumber128>& refusedKeyId) {
    TrustAnchors anchors;
    for (size_t k = 0; k < 4; ++k) {
        // Only the public half goes into the settings; the caller keeps the private keys for
        // signing.
        anchors.rootPublicKeys[k] = roots[k].PublicKey();
    }
    anchors.serviceKey = serviceKey;
    anchors.refusedCertificateKeyId = refusedKeyId;
    return WriteTrustAnchors(anchors);
}

Result MintCertificate(const std::array<CPrivateKeyInfo, 4>& roots, const CertificateTerms& terms,
                       std::vector<uint8_t>& element) {
    CServerCertificateElement certificate;
    certificate.SetKeys(terms.serverKeys);
    certificate.validFrom = terms.validFrom;
    certificate.validTo = terms.validTo;
    certificate.storedValue = terms.storedValue;
    certificate.revocations = terms.revocations;
    // This first write only produces the bytes to sign; the root signatures are not made yet.
    Result r = WriteRecord(certificate, element);
    if (r != S_OK) {
        return r;
    }
    // The tag is replaced before signing, so the signatures cover terms.tag and not the tag the
    // record writes itself.
    PutUint16BE(element.data(), terms.tag);
    // The signatures are the last 528 bytes; everything before them is signed.
    const size_t signedSize = element.size() - kRootSignatureBytes;
    for (size_t k = 0; k < 4; ++k) {
        // All four roots sign the same bytes, and no signature covers another, so their order
        // affects only which slot each one fills.
        r = SignBufferWithKey(&roots[k], element.data(), static_cast<uint32_t>(signedSize),
                              &certificate.rootSignatures[k]);
        if (r != S_OK) {
            return r;
        }
    }
    // The second write adds the signatures. Nothing else in the record has changed, so the signed
    // part comes out the same once the tag, which this write resets, is put in again.
    r = WriteRecord(certificate, element);
    PutUint16BE(element.data(), terms.tag);
    return r;
}

Result MintSendAuthorization(const CPrivateKeyInfo& serverKey, const AuthorizationTerms& terms,
                             MintedAuthorization& out) {
    CSenderEntryElement sender;
    (void)ComputeAddressHash(terms.senderAddress, &sender.addressHash);
    // A copy, because ComputeKeyId fills in the id and the terms are const; the hash below then
    // uses the completed key.
    CPublicKeyInfo senderKey = terms.senderKey;
    (void)ComputeKeyId(&senderKey);
    sender.keyId = senderKey.keyId;
    (void)ComputeAddressTokenKeyHash(senderKey, terms.senderAddress, sender.addressKeyHash);
    // The given entry replaces all three computed values together, so none of them is mixed with
    // one from senderKey.
    if (terms.senderEntry) {
        sender.addressHash = terms.senderEntry->addressHash;
        sender.keyId = terms.senderEntry->keyId;
        sender.addressKeyHash = terms.senderEntry->addressKeyHash;
    }

    CMessageElement authorization(kTagSendAuthorization);
    authorization.AddChild(CTimeField(kTagAuthTime, terms.time, terms.milliseconds));
    authorization.AddChild(CBigValueField(kTagAuthContentHash, NumberBytes<16>(terms.contentHash)));
    // The authorization is written by WriteElement without the build step of WriteRecord, so the
    // sender and each recipient build their own children here. r keeps the first failure and is
    // tested before the write.
    Result r = sender.BuildChildren();
    authorization.AddChild(sender);
    authorization.AddChild(
        CShortField(kTagAuthSenderStatus, static_cast<uint16_t>(terms.senderStatus)));
    authorization.AddChild(CTimeField(kTagAuthSecondTime, terms.secondTime, 0));
    authorization.AddChild(
        CShortField(kTagAuthRecipientCount, static_cast<uint16_t>(terms.recipients.size())));
    for (const auto& recipientTerms : terms.recipients) {
        CRecipientEntryElement recipient;
        (void)ComputeAddressHash(recipientTerms.address, &recipient.addressHash);
        if (recipientTerms.addressHash) {
            recipient.addressHash = *recipientTerms.addressHash;
        }
        // A zero modulus means that no key was given: the entry is still added, with its key id
        // and key hash left as constructed.
        if (!recipientTerms.key.modulus.IsZero()) {
            CPublicKeyInfo key = recipientTerms.key;
            (void)ComputeKeyId(&key);
            recipient.keyId = key.keyId;
            (void)ComputeAddressTokenKeyHash(key, recipientTerms.address, recipient.addressKeyHash);
        }
        recipient.status.Set(recipientTerms.status);
        if (r == S_OK) {
            r = recipient.BuildChildren();
        }
        authorization.AddChild(recipient);
    }
    authorization.AdoptChild(std::make_unique<CRawElement>(kTagCertificate, terms.certificate));
    if (r == S_OK) {
        r = WriteElement(authorization, out.element);
    }
    if (r != S_OK) {
        return r;
    }

    // The server signs the element followed by the id of its own key, the
    // first key of the certificate.
    CServerCertificateElement certificate;
    ReadCursor in(terms.certificate);
    (void)certificate.Read(in);
    // The 16-byte id is appended to a copy, so out.element stays as written: 300 bytes of element
    // make a 316-byte message. serverKey has to be the private half of the certificate's first
    // key, or the signature will not match the id signed with it.
    std::vector<uint8_t> message(out.element);
    message.resize(out.element.size() + 16);
    certificate.GetFirstKey().keyId.WriteBytes(message.data() + out.element.size());
    return SignBufferWithKey(&serverKey, message.data(), static_cast<uint32_t>(message.size()),
                             &out.signature);
}

Result MintSignedPackage(const std::string& path, const std::vector<uint8_t>& content,
                         const std::vector<uint8_t>& embedded, const CPrivateKeyInfo& signer) {
    {
        // The inner block closes the stream, and so flushes the content, before the signing step
        // works on the same path. An existing file is replaced.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        if (!file) {
            return E_KEY_WRITE;
        }
    }
    return WriteSignedFileWithKey(&signer, path, embedded.data(),
                                  static_cast<uint32_t>(embedded.size()));
}

}  // namespace vantrel::minter
