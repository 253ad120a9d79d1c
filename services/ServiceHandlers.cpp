/*
 * Answers the requests that reach the signature server, the certified-mail service and key
 * registration. The first two decode the transport body, read the message, check its signer
 * against the identities in CServiceState and give back an encoded message; registration works on
 * form fields and gives back plain text, empty on success. In look-ups and receipts a key named by
 * the request serves only to find the registered identity, whose own key then verifies the
 * signature. Registration proofs and receipts are recorded before the step that depends on them,
 * so a failed write ends in a refusal.
 */
#include "services/ServiceHandlers.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "foundation/files/EmailSyntax.h"
#include "platform/PrivateTemp.h"
#include "security/codec/SignatureStatus.h"
#include "security/crypto/FileSignature.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/crypto/RandomPool.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/exchange/KeyLookupMessages.h"
#include "security/exchange/KeyRegistration.h"
#include "security/exchange/ServiceWire.h"
#include "security/exchange/SmallServiceMessages.h"
#include "security/keystore/KeyIds.h"
#include "security/messages/AuthorizedFile.h"
#include "security/messages/ReceiptRequestElement.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/messages/ServerErrorMessage.h"
#include "security/messages/TrustAnchors.h"
#include "tools/keygen/KeyText.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel::services {
namespace {

// Status of an address the server has no key for.
constexpr int kStatusUnknown = 17;
// How far the time of a registration may lie from the server's clock.
constexpr int64_t kRegistrationWindow = 600;

// Seconds since 1970 cut to 32 bits, the width in which KeyValidAt compares a key's dates.
uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

// Supplies the approval number of a recipient entry. Each call draws a new number, so two entries
// of one reply do not share theirs by design of the loop.
CBigNumber128 RandomNumber128() {
    CBigNumber128 number;
    number.Randomize();
    return number;
}

// Both ends count as valid: a key created at 100 that expires at 200 passes at 100 and at 200, and
// fails at 99 and 201.
bool KeyValidAt(const CPublicKeyInfo& key, uint32_t time) {
    return time >= key.creation && time <= key.expiry;
}

// Verifies a request signature that covers `bytes` with `key`; the signing
// key must not have expired.
bool SignatureHolds(std::span<const uint8_t> bytes, const CBigNumber1024& signature,
                    const CPublicKeyInfo& key) {
    // An empty span is refused before the signature is looked at, so a request without signed
    // bytes cannot count as signed.
    return !bytes.empty() &&
           VerifyBufferSignature(bytes.data(), static_cast<uint32_t>(bytes.size()), &signature,
                                 &key) == S_OK;
}

}  // namespace

// The state is held by reference and must outlive the handlers; the deployment, with its keys, is
// moved in and belongs to this object.
CServiceHandlers::CServiceHandlers(CServiceState& state, ServiceDeployment deployment)
    : m_state(state), m_deployment(std::move(deployment)) {}

// The children are built first, then the element is written to bytes, then the bytes are encoded
// as text. Each step needs the one before it, and the first failure turns the whole answer into an
// error reply.
std::string CServiceHandlers::Reply(CMessageElement& message) {
    std::vector<uint8_t> plain;
    std::string text;
    if (message.BuildChildren() != S_OK || WriteElement(message, plain) != S_OK ||
        EncodeTransportBody(plain, text) != S_OK) {
        return ErrorReply(kErrorGeneral, "The service could not build its answer.");
    }
    return text;
}

// Runs the same three steps as Reply but does not go through it: Reply calls this method when it
// fails, so a failure would otherwise go round in a circle. The results of the steps are dropped
// because there is no further fallback.
std::string CServiceHandlers::ErrorReply(uint16_t code, std::string_view text) {
    CServerErrorMessage error;
    error.SetError(code, text);
    std::vector<uint8_t> plain;
    std::string reply;
    (void)error.BuildChildren();
    (void)WriteElement(error, plain);
    (void)EncodeTransportBody(plain, reply);
    return reply;
}

// The type of the root message picks the handler. A body that does not decode and a type without a
// case get the same error, so the client cannot tell the two apart.
std::string CServiceHandlers::HandleSignatureServer(std::string_view body) {
    std::vector<uint8_t> plain;
    if (DecodeTransportBody(body, plain) != S_OK) {
        return ErrorReply(kErrorUnreadable, "The request could not be read.");
    }
    switch (RootMessageType(plain)) {
        case kMsgDownloadSiteRequest:
            return DownloadSite();
        case kMsgKeyLookupRequest:
            return KeyLookup(plain);
        case kMsgSignatureStatusRequest:
            return Notice(plain);
        default:
            return ErrorReply(kErrorUnreadable, "The request could not be read.");
    }
}

// Uses nothing of the request but its type. SetPort has to be called before this answer is of use,
// since m_port starts at 0 and goes into the link as it stands.
std::string CServiceHandlers::DownloadSite() {
    CDownloadSiteResponse response;
    response.site = "http://127.0.0.1:" + std::to_string(m_port) + "/download";
    return Reply(response);
}

// Works in three stages: settle who is asking, gather a status and perhaps a key for each address
// hash, then mint one signed authorisation over the result. The entries keep the order of the
// request throughout, because the reply ties a key record to its recipient by position alone.
std::string CServiceHandlers::KeyLookup(std::span<const uint8_t> plain) {
    CKeyLookupRequest request;
    if (ReadElement(request, plain) != S_OK) {
        return ErrorReply(kErrorUnreadable, "The key look-up request could not be read.");
    }
    const uint32_t now = Now();
    // With this option a request goes on without a proven sender. It does not discard a proven
    // one: the terms further down depend on signedBySender, not on this flag.
    const bool lookupOnly = (request.options & kLookupOptionLookupOnly) != 0;

    // The sender: the registered key the request names, and only when the
    // request carries that key's signature.
    std::optional<Identity> sender = m_state.FindByKeyId(request.sender.keyId);
    // A key id alone does not settle the sender. The address hash, and the hash made from the
    // registered key and address together, must both equal what the request carries. On a mismatch
    // the sender is dropped and treated from here on like an unregistered one.
    if (sender) {
        CBigNumber128 hash;
        (void)ComputeAddressHash(sender->address, &hash);
        CBigNumber128 bound;
        (void)ComputeAddressTokenKeyHash(sender->key, sender->address, bound);
        if (hash != request.sender.addressHash || bound != request.sender.addressKeyHash) {
            sender.reset();
        }
    }
    // The key that verifies is the registered one. A sender that was reset above, an expired key
    // or an all-zero signature field ends the test before any signature work is done.
    const bool signedBySender =
        sender && now <= sender->key.expiry && !request.signature.IsZero() &&
        SignatureHolds(SignedRequestBytes(plain), request.signature, sender->key);
    // The order decides which error the client sees. An expired key also makes signedBySender
    // false, so the expiry has to be tested before the signature, or the client would be told that
    // its signature is bad.
    if (!lookupOnly) {
        if (!sender) {
            return ErrorReply(kErrorUnknownSender, "The sender's signature is not registered.");
        }
        if (now > sender->key.expiry) {
            return ErrorReply(kErrorExpiredKey, "The sender's signature has expired.");
        }
        if (!signedBySender) {
            return ErrorReply(kErrorBadSignature, "The request's signature is not valid.");
        }
    }

    // Both times come from the single clock reading above, so the authorisation and the key checks
    // below agree on the moment. The content hash ties the authorisation to the package that the
    // request names.
    minter::AuthorizationTerms terms;
    terms.time = now;
    terms.contentHash = request.contentHash;
    terms.secondTime = now;
    terms.certificate = m_deployment.certificate;
    if (signedBySender) {
        // The registered status is passed on unchanged, so the authorisation itself tells what the
        // sender's signature was worth.
        terms.senderAddress = sender->address;
        terms.senderKey = sender->key;
        terms.senderStatus = sender->status;
    } else {
        // An unsigned look-up (the address book's) gets its recipients' keys
        // and statuses under an authorisation that names no sender: nothing
        // minted for it can pass as the authorisation of a message the
        // named key's holder sent (inside a forged receipt, say).
        terms.senderEntry = minter::SenderEntryValues{};
        terms.senderStatus = kStatusUnknown;
    }
    CKeyLookupResponse response;
    // `keys` gets one pair per requested hash, `approvals` only those that have a key. For three
    // hashes of which the second is unknown, `keys` holds three pairs, the middle one empty, and
    // `approvals` holds two.
    std::vector<std::pair<CPublicKeyInfo, CBigNumber128>> keys;
    std::vector<CServiceState::Approval> approvals;
    // One query serves the whole batch. The result has an entry for each hash at the same index,
    // empty where no key is registered.
    const std::vector<std::optional<Identity>> registered =
        m_state.NewestByAddressHashes(request.addressHashes);
    for (size_t index = 0; index < request.addressHashes.size(); ++index) {
        const CBigNumber128& hash = request.addressHashes[index];
        minter::RecipientTerms recipient;
        recipient.addressHash = hash;
        // Unknown is the starting value, so a hash without a registered identity keeps it and also
        // stays without address and key.
        recipient.status = kStatusUnknown;
        if (registered[index]) {
            const Identity& newest = *registered[index];
            recipient.address = newest.address;
            recipient.status = newest.status;
            // The key is handed out only if the status allows its use and the time lies within its
            // dates. A usable status with a key outside its dates becomes 2, while a status that
            // allows no use is passed on as it is; in both cases the entry has no key.
            if (CSignatureStatus(newest.status).HasUsableKey() && KeyValidAt(newest.key, now)) {
                recipient.key = newest.key;
            } else if (CSignatureStatus(newest.status).HasUsableKey()) {
                recipient.status = 2;  // its key has run out
            }
        }
        // A zero modulus is the mark for an entry without a key, here and again when the key
        // records are set. Only entries with a key get an approval number.
        if (!recipient.key.modulus.IsZero()) {
            CBigNumber128 approval = RandomNumber128();
            approvals.push_back({approval, hash});
            keys.emplace_back(recipient.key, approval);
        } else {
            // The empty pair holds the place, so that index i in `keys` stays index i in
            // `terms.recipients`.
            keys.emplace_back(CPublicKeyInfo(), CBigNumber128());
        }
        terms.recipients.push_back(std::move(recipient));
    }
    (void)m_state.RecordApprovals(approvals, request.contentHash, request.sender.addressHash);
    // The deployment's server key signs the terms. The element and its signature go into the
    // response together, and CheckReceiptAnswers later verifies such a pair when it comes back
    // inside a receipt.
    minter::MintedAuthorization minted;
    if (minter::MintSendAuthorization(m_deployment.serverKey, terms, minted) != S_OK ||
        response.SetAuthorization(minted.element, minted.signature) != S_OK) {
        return ErrorReply(kErrorGeneral, "The service could not issue the authorisation.");
    }
    // One key record per recipient entry, in order; an entry without a key
    // gets an empty record so that the positions stay those of the entries.
    for (size_t i = 0; i < keys.size(); ++i) {
        // Stays unset for an entry without a key, so that the zero number held in its place is not
        // given out as an approval.
        std::optional<CBigNumber128> approval;
        if (!keys[i].first.modulus.IsZero()) {
            approval = keys[i].second;
        }
        (void)response.SetRecipientKey(i, keys[i].first, approval);
    }
    response.SetCoverText(kCoverText);
    return Reply(response);
}

// The notice names its sender by address, not by key, so each key registered for that address is
// tried in turn until one verifies the signature.
std::string CServiceHandlers::Notice(std::span<const uint8_t> plain) {
    CSignatureStatusRequest request;
    if (ReadElement(request, plain) != S_OK) {
        return ErrorReply(kErrorUnreadable, "The notice could not be read.");
    }
    CBigNumber128 hash;
    (void)ComputeAddressHash(request.senderAddress, &hash);
    const std::vector<Identity> keys = m_state.FindByAddressHash(hash);
    if (keys.empty()) {
        return ErrorReply(kErrorUnknownSender, "The sender's signature is not registered.");
    }
    const std::span<const uint8_t> signedBytes = SignedRequestBytes(plain);
    // Points into `keys`, which must stay unchanged for as long as the pointer is used.
    const Identity* signer = nullptr;
    for (const auto& identity : keys) {
        if (SignatureHolds(signedBytes, request.signature, identity.key)) {
            signer = &identity;
            break;
        }
    }
    if (signer == nullptr) {
        return ErrorReply(kErrorBadSignature, "The notice's signature is not valid.");
    }
    // 0: the notice is taken (recorded; the stand-in never mails anyone);
    // 2: the sending signature is not active. The client reads 1 and 2 as
    // refusals and anything else as sent.
    CSignatureStatusResponse response;
    // The status of the key that signed decides, not that of the newest key. With an inactive old
    // key and an active new one, a notice signed by the old key is answered as inactive and not
    // recorded. An accepted one is recorded first, so a failed write is not reported as accepted.
    if (CSignatureStatus(signer->status).IsActive()) {
        if (!m_state.RecordNotice(request.senderAddress, request.contactAddress)) {
            return ErrorReply(kErrorGeneral, "The service could not record the notice.");
        }
        response.status = kNoticeAccepted;
    } else {
        response.status = kNoticeSenderInactive;
    }
    return Reply(response);
}

// The result is a string literal that the caller need not free. HandleCertifiedMail calls this
// only after the package's signature has verified and its signer has turned out to be the
// recipient.
const char* CServiceHandlers::CheckReceiptAnswers(const std::string& packagePath,
                                                  const CReceiptRequestElement& request) {
    // The receipt's embedded data: its own authorisation (the recipient's
    // look-up for the receipt), then the answered message's.
    std::vector<uint8_t> embedded;
    if (ReadSignedFilePayload(packagePath, &embedded) != S_OK) {
        return "The receipt does not carry the message it answers.";
    }
    CSendAuthorizationElement own, answered;
    CBigNumber1024 ownSignature, answeredSignature;
    ReadCursor in(embedded);
    // Both reads share one cursor, so their order matters: the first takes the receipt's own
    // authorisation and the second continues behind it with the answered message's.
    if (!ReadSignedAuthorization(in, own, ownSignature) ||
        !ReadSignedAuthorization(in, answered, answeredSignature)) {
        return "The receipt does not carry the message it answers.";
    }
    const char* sender = request.GetSenderAddress().c_str();
    const char* recipient = request.GetRecipientAddress().c_str();
    const char* mailbox = m_deployment.certifiedMailbox.c_str();
    // A receipt travels the other way, so the sender of the original message must be among its
    // recipients, together with the service's mailbox.
    if (!own.IsRecipient(sender) || !own.IsRecipient(mailbox)) {
        return "The receipt is not addressed to the sender and this service.";
    }
    // The answered message: authorised by this server, sent by the request's
    // sender with the request's key, to the recipient through this service,
    // for the package the request names.
    const CPublicKeyRecordElement* senderKey = request.GetSenderKey();
    // The null test stands before the use of the key, and || stops there. The content hash is what
    // separates two messages between the same two people: without it, a receipt for one would
    // release the key of the other.
    if (answered.Verify(answeredSignature) != S_OK || !answered.IsSender(sender) ||
        senderKey == nullptr || answered.sender.keyId != senderKey->GetKey().keyId ||
        !answered.IsRecipient(recipient) || !answered.IsRecipient(mailbox) ||
        answered.contentHash != request.GetContentHash()) {
        return "The receipt does not answer this message.";
    }
    return nullptr;
}

// Each stage relies on the one before: open the request, open the receipt request inside it, check
// the sender's signature, match the message key, check the recipient's package, record the
// receipt, and only then release the key. A failure at any stage returns without the key.
std::string CServiceHandlers::HandleCertifiedMail(std::string_view body) {
    std::vector<uint8_t> sealed;
    if (DecodeTransportBody(body, sealed) != S_OK) {
        return ErrorReply(kErrorUnreadable, "The request could not be read.");
    }
    // The buffer is as large as the sealed input, and that size is also passed on as the limit for
    // the output.
    std::vector<uint8_t> plain(sealed.size());
    const int opened =
        OpenSealedBuffer(&m_deployment.certifiedMailKey, sealed.data(), plain.data(),
                         static_cast<int>(sealed.size()), static_cast<int>(plain.size()));
    if (opened < 0) {
        return ErrorReply(kErrorUnreadable, "The request was not sealed to this service.");
    }
    // Cut to the opened length before parsing, since the rest of the buffer is only zero filling
    // and not part of the message.
    plain.resize(static_cast<size_t>(opened));
    CCertifiedReceiptRequest request;
    if (RootMessageType(plain) != kMsgCertifiedReceiptRequest ||
        ReadElement(request, plain) != S_OK) {
        return ErrorReply(kErrorUnreadable, "The receipt could not be read.");
    }

    // The sender's receipt request, sealed to this service when the message was sent.
    const auto* sealedRequest = reinterpret_cast<const uint8_t*>(request.sealedRequest.data());
    // This buffer is not cut to length. The spans below are limited by requestLength instead.
    std::vector<uint8_t> requestBytes(request.sealedRequest.size());
    const int requestLength = OpenSealedBuffer(
        &m_deployment.certifiedMailKey, sealedRequest, requestBytes.data(),
        static_cast<int>(request.sealedRequest.size()), static_cast<int>(requestBytes.size()));
    CReceiptRequestElement receiptRequest;
    // Refuses a failed opening and a text too short to hold the signature field, which would make
    // the subtraction below wrap around. The cast to int matters: compared with an unsigned size,
    // a result of -1 would turn into a huge number and pass.
    if (requestLength < static_cast<int>(kRequestSignatureFieldSize) ||
        ReadElement(receiptRequest, std::span<const uint8_t>(requestBytes.data(),
                                                             static_cast<size_t>(requestLength))) !=
            S_OK ||
        receiptRequest.GetSenderKey() == nullptr) {
        return ErrorReply(kErrorReceipt, "The receipt request could not be read.");
    }
    // Its signature by the sender's registered key.
    const CPublicKeyInfo& senderKey = receiptRequest.GetSenderKey()->GetKey();
    std::optional<Identity> sender = m_state.FindByKeyId(senderKey.keyId);
    CBigNumber128 senderHash;
    (void)ComputeAddressHash(receiptRequest.GetSenderAddress(), &senderHash);
    CBigNumber128 registeredHash;
    if (sender) {
        (void)ComputeAddressHash(sender->address, &registeredHash);
    }
    // The signature field is the last part of the request and is left out of the bytes it covers.
    // The signed part is therefore the first requestLength - kRequestSignatureFieldSize bytes.
    const std::span<const uint8_t> signedRequest(
        requestBytes.data(), static_cast<size_t>(requestLength) - kRequestSignatureFieldSize);
    if (!sender || registeredHash != senderHash ||
        !SignatureHolds(signedRequest, receiptRequest.GetSignature(), sender->key)) {
        return ErrorReply(kErrorReceipt, "The receipt request is not the sender's.");
    }
    // The request's expiry time (the sender passes send time + 10,000 s) is
    // kept and not enforced: enforcing it would make certified mail
    // unopenable less than three hours after it was sent.
    // The key the receipt is for.
    uint8_t keyBytes[24];
    receiptRequest.GetMessageKey().WriteBytes(keyBytes);
    uint8_t digest[16];
    DigestBuffer(keyBytes, sizeof keyBytes, digest);
    CBigNumber128 keyDigest;
    keyDigest.FromBytes(digest);
    if (keyDigest != request.keyDigest) {
        return ErrorReply(kErrorReceipt, "The receipt names another message.");
    }
    // The receipt package: signed by the recipient, with its own authorisation.
    const std::string stem = (platform::PrivateTempFolder() / ("receipt-" + HexText(digest) + "-" +
                                                               std::to_string(NextRandomWord())))
                                 .string();
    const std::string packagePath = stem + ".qel";
    const std::string payloadPath = stem + ".zip";
    // Removes both files on every way out, including the early returns. It is declared at function
    // level because CheckReceiptAnswers reads the package again after the block below. The error
    // codes are ignored, as a file may not have been created.
    struct RemoveAtEnd {
        std::string a, b;
        ~RemoveAtEnd() {
            std::error_code ec;
            std::filesystem::remove(a, ec);
            std::filesystem::remove(b, ec);
        }
    } removeAtEnd{packagePath, payloadPath};
    bool signedByRecipient = false;
    {
        // A short write counts as a failure. The file is closed before it is verified, so that
        // bytes still in the stream's buffer have reached the file when it is read by name.
        std::FILE* file = std::fopen(packagePath.c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(request.receiptPackage.data(), 1,
                                                            request.receiptPackage.size(),
                                                            file) == request.receiptPackage.size();
        if (file != nullptr)
            std::fclose(file);
        CPublicKeyInfo signer;
        if (written && VerifySignedFile(packagePath.c_str(), payloadPath.c_str()) == S_OK &&
            ReadSignerPublicKey(packagePath, &signer) == S_OK) {
            // The signer's key must be registered, and its registered address must hash to the
            // recipient named in the sender's request. A valid signature by someone else leaves
            // signedByRecipient false.
            std::optional<Identity> recipient = m_state.FindByKeyId(signer.keyId);
            CBigNumber128 recipientHash, signerHash;
            (void)ComputeAddressHash(receiptRequest.GetRecipientAddress(), &recipientHash);
            if (recipient) {
                (void)ComputeAddressHash(recipient->address, &signerHash);
                signedByRecipient = signerHash == recipientHash;
            }
        }
    }
    if (!signedByRecipient) {
        return ErrorReply(kErrorReceipt, "The receipt is not signed by the recipient.");
    }
    if (const char* refusal = CheckReceiptAnswers(packagePath, receiptRequest)) {
        return ErrorReply(kErrorReceipt, refusal);
    }
    // The key is released only once the receipt is on record.
    if (!m_state.RecordReceipt(keyDigest, receiptRequest.GetSenderAddress(),
                               receiptRequest.GetRecipientAddress(), receiptRequest.GetSubject())) {
        return ErrorReply(kErrorGeneral, "The service could not record the receipt.");
    }
    CCertifiedReceiptResponse response;
    response.status = 0;
    response.released = receiptRequest.GetMessageKey();
    // The key goes out combined with the mask the client chose, and the client gets it back by
    // applying the mask again. For one byte: 5A xor 0F gives 55, and 55 xor 0F gives 5A.
    response.released.Xor(request.mask);
    return Reply(response);
}

// The checks run from form to substance: syntax, time, proof of the key, replay, then what the
// registry already holds. The text returned is the reason for the refusal.
std::string CServiceHandlers::HandleRegister(const std::map<std::string, std::string>& fields) {
    // A missing field reads as an empty text, so the checks below treat absent and empty alike.
    auto field = [&](const char* name) -> std::string {
        auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    const std::string address = field("address");
    const std::string keyHex = field("key");
    const std::string timeText = field("time");
    std::vector<uint8_t> keyBytes, proofBytes;
    CPublicKeyInfo key;
    // Signatures must be 128 bytes because FromBytes takes a 1024-bit number from a bare pointer.
    // At most ten digits and nothing else keep std::stoll from throwing: the largest value,
    // 9999999999, fits 64 bits.
    if (address.size() > 256 || CheckEmailSyntax(address) != S_OK ||
        !ParseHexText(keyHex, keyBytes) ||
        !LoadStoredPublicKey(keyBytes.data(), keyBytes.size(), key) ||
        !ParseHexText(field("proof"), proofBytes) || proofBytes.size() != 128 || timeText.empty() ||
        timeText.size() > 10 || timeText.find_first_not_of("0123456789") != std::string::npos) {
        return "The registration could not be read.";
    }
    const int64_t time = std::stoll(timeText);
    const int64_t now = Now();
    // Tested in 64 bits, before the time is cut to 32. Cut first, 9999999999 would become
    // 1410065407 and be judged as another time. At a clock of 10000 the times 9400 to 10600 pass,
    // both ends included.
    if (time < now - kRegistrationWindow || time > now + kRegistrationWindow) {
        return "The registration's time is not current.";
    }
    // The signed text is rebuilt from the fields, with the key's hex as it arrived. Verifying it
    // with the submitted key shows that the sender holds the private half.
    const std::string text = RegistrationText(address, keyHex, static_cast<uint32_t>(time));
    CBigNumber1024 proof;
    proof.FromBytes(proofBytes.data());
    if (VerifyBufferSignature(text.data(), static_cast<uint32_t>(text.size()), &proof, &key) !=
        S_OK) {
        return "The registration is not signed by its key.";
    }
    // The same form again (a captured one, sent within its time) changes nothing.
    uint8_t proofDigest[16];
    DigestBuffer(proofBytes.data(), static_cast<uint32_t>(proofBytes.size()), proofDigest);
    CBigNumber128 digest;
    digest.FromBytes(proofDigest);
    // Twice the window covers the whole span in which one form can pass. A form dated 1000 passes
    // from 400 to 1600, so a proof recorded at 400 must still be there 1200 seconds later. It is
    // recorded after the signature check, so unsigned forms leave no row, and before the checks
    // below, so a form refused there has used up its proof too.
    if (!m_state.RecordRegistrationProof(digest, 2 * kRegistrationWindow)) {
        return "This registration was sent before.";
    }
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    // Decided before the renewal rule, so a registered key sent again for its own address succeeds
    // without a renewal signature and without a change to its record.
    if (const std::optional<Identity> holder = m_state.FindByKeyId(key.keyId)) {
        CBigNumber128 holderHash;
        (void)ComputeAddressHash(holder->address, &holderHash);
        // A key held already keeps its status, whatever the registration says.
        return holderHash == hash ? std::string()
                                  : std::string("The key is registered for another address.");
    }
    const std::vector<Identity> held = m_state.FindByAddressHash(hash);
    if (!held.empty()) {
        // A new key for an address that holds one: a held key that may still
        // be used must sign it, so a revoked or expired key never names its
        // own replacement.
        std::vector<uint8_t> renewalBytes;
        // Two flags, because the refusals differ: no held key signed the renewal, or one did but
        // its status or dates no longer allow it.
        bool signedByHeld = false;
        bool signedByUsable = false;
        if (ParseHexText(field("renewal"), renewalBytes) && renewalBytes.size() == 128) {
            CBigNumber1024 renewal;
            renewal.FromBytes(renewalBytes.data());
            // The renewal covers the same text as the proof, so it approves exactly this key,
            // address and time. All held keys are tried, as the form does not say which one
            // signed.
            for (const auto& identity : held) {
                if (VerifyBufferSignature(text.data(), static_cast<uint32_t>(text.size()), &renewal,
                                          &identity.key) != S_OK) {
                    continue;
                }
                signedByHeld = true;
                signedByUsable =
                    signedByUsable || (CSignatureStatus(identity.status).HasUsableKey() &&
                                       KeyValidAt(identity.key, static_cast<uint32_t>(now)));
            }
        }
        if (!signedByHeld) {
            return "The address holds another key; a new one must be signed by it.";
        }
        if (!signedByUsable) {
            return "The key that signs the renewal may no longer be used.";
        }
    }
    // A new key starts with status 1. RegisterKey also reports success if the same key was stored
    // for the same address in the meantime.
    return m_state.RegisterKey(address, key, 1) ? std::string()
                                                : std::string("The key could not be stored.");
}

}  // namespace vantrel::services
