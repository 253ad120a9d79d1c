/*
 * Carries an outgoing message through its steps: sign the package, seal it to the recipient's key,
 * optionally encode the mail body ahead, and deliver it. The signing, sealing and delivery steps
 * share one key look-up client, which supplies the sender's authorisation, the recipient's key and
 * the content hash and cover text of the mail. Each public method runs its work inside
 * RunAtBoundary and reports through a Result. Delivery uses the sender's own SMTP server when one
 * is set up, and otherwise, or after a failure the user is asked about, the relay. The cancel flag
 * is looked at between steps and handed down to the long ones.
 */
#include "app/send/MessageSender.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "app/seams/AskRelayPort.h"
#include "foundation/FaultBoundary.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/UniqueFd.h"
#include "security/crypto/FileSignature.h"
#include "security/crypto/KeyInfo.h"
#include "security/delivery/MailDeliveryAgent.h"
#include "security/delivery/MimeBuilder.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyFileRewrite.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {
namespace {

// A null flag means the caller offers no way to cancel, so the step runs on.
bool Cancelled(const CancelFlag* cancel) {
    return cancel != nullptr && cancel->load();
}

// Only ASCII characters pass: each byte of a multi-byte UTF-8 character is dropped, and so are
// path separators, so the attachment name cannot carry a folder.
bool NameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' ||
           c == '-' || c == '.' || c == '_';
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The first `count` characters of UTF-8 text (a character is a lead byte and
// its continuation bytes).
std::string_view FirstChars(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t chars = 0; at < text.size() && chars < count; ++chars) {
        // Takes one byte, then the bytes of the form 10xxxxxx that follow it. A two-byte letter
        // thus counts as one character and the cut never falls inside it.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

}  // namespace

// Cuts the subject to the character limit, strips one program prefix and the outer blanks, then
// keeps only the allowed characters. If it fits the limit, "QFW: Plan: Q3/24 " becomes "Plan:
// Q3/24" and then "Plan Q324.qel". A subject with nothing left gets the default name.
std::string AttachmentNameForSubject(std::string_view subject) {
    // The limit applies before the prefix goes, so a prefix uses up five of the allowed
    // characters.
    std::string_view head = FirstChars(subject, kAttachmentNameChars);
    if (head.size() >= 5) {
        // One prefix at most is removed: "QRE: QFW: Plan" leaves "QFW: Plan", which ends as "QFW
        // Plan.qel".
        for (std::string_view prefix : {"QEL: ", "QCC: ", "QRE: ", "QFW: "}) {
            if (head.substr(0, prefix.size()) == prefix) {
                head.remove_prefix(prefix.size());
                break;
            }
        }
    }
    while (!head.empty() && Blank(head.front()))
        head.remove_prefix(1);
    while (!head.empty() && Blank(head.back()))
        head.remove_suffix(1);
    std::string name;
    for (char c : head) {
        if (NameChar(c))
            name += c;
    }
    // Spaces left around what was dropped ("!!! ???") make no name.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // Trailing spaces are already gone, so a name without any other character is empty here and
    // the erase removes nothing.
    name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size()
                                                                   : name.find_first_not_of(' '));
    return name.empty() ? std::string(kDefaultAttachmentName) : name + ".qel";
}

namespace {

// Appends the server's authorisation to the package as a signed trailer. The checks run first, so
// a refused sender or an already signed package leaves the file untouched.
Result SignPackageWork(CKeyLookupTransaction* client, const std::string& from,
                       const std::string& packagePath, const CancelFlag* cancel, const void* extra,
                       uint32_t extraLength) {
    if (Cancelled(cancel))
        return E_CANCELLED;
    if (client == nullptr)
        return E_INVALIDARG;
    if (!client->IsSenderAuthorized(nullptr))
        return kSignNotApproved;
    const CSendAuthorizationElement& authorization = client->Response().GetAuthorization();
    // Status 1 is the only one that may sign, even when the authorisation itself was granted.
    if (authorization.senderStatus.Get() != 1)
        return kSignSenderNotActive;

    // A package signed before keeps its one signature: a second trailer
    // would hide the first from every reader.
    CPublicKeyInfo signer;
    if (ReadSignerPublicKey(packagePath, &signer) == S_OK)
        return E_PACKAGE_ALREADY_SIGNED;

    const std::vector<uint8_t>& element = authorization.GetSignedBytes();
    std::vector<uint8_t> block(element);
    // The block is the signed element, its 128-byte signature, then any extra bytes. With a
    // 300-byte element and 20 extra bytes the signature starts at 300, the extra at 428, and the
    // block is 448 bytes long.
    const size_t at = block.size();
    block.resize(at + 128);
    client->Response().GetAuthorizationSignature().WriteBytes(block.data() + at);
    if (extra != nullptr && extraLength > 0) {
        const auto* bytes = static_cast<const uint8_t*>(extra);
        block.insert(block.end(), bytes, bytes + extraLength);
    }

    CBigNumber128 addressHash;
    // Refreshing the contact's key status is a side task: its failure does not stop the signing,
    // and it happens before the trailer is written, whatever the write then returns.
    if (ComputeAddressHash(from, &addressHash) == S_OK) {
        (void)UpdateContactKeyStatus(addressHash, authorization.sender.keyId,
                                     authorization.senderStatus);
    }
    return WriteSignedFile(packagePath, block.data(), static_cast<uint32_t>(block.size()),
                           std::nullopt);
}

// Seals the input file to the recipient's key in a new temporary file. The output path is handed
// over only on success, so on failure the caller's string keeps its old value.
Result EncryptForRecipientWork(CKeyLookupTransaction* client, const std::string& recipient,
                               const std::string& inPath, std::string* outPath, int envelopeFlags,
                               uint16_t second, uint16_t version, const CancelFlag* cancel,
                               const void* block, uint32_t blockLength) {
    if (client == nullptr || outPath == nullptr)
        return E_INVALIDARG;
    std::unique_ptr<CRecipientKeyRecord> found = client->FindRecipientKey(recipient);
    if (Cancelled(cancel))
        return E_CANCELLED;
    // A record may exist without a key, or with a status that rules the key out; both count as no
    // key. The hand-off setting only selects which of the two codes the caller gets.
    if (found == nullptr || found->key == nullptr || !found->status.HasUsableKey()) {
        return ReadSafeHandoffMenuMode() == 1 ? kEncryptNoKeyNoHandoff : kEncryptNoKey;
    }
    const CPublicKeyInfo key = *found->key;
    std::string out;
    if (MakeTempFileName(out, ".qel") != S_OK)
        return kEncryptFailed;
    if (Cancelled(cancel))
        return E_CANCELLED;
    const Result sealed =
        SealFileToPublicKey(inPath, out, static_cast<uint32_t>(envelopeFlags), recipient, &key,
                            second, version, block, blockLength, cancel);
    // A partly written envelope is wiped here because the caller never learns its name. Cancelling
    // keeps its own code, while other failures become kEncryptFailed.
    if (sealed != S_OK) {
        (void)WipeFile(out);
        return sealed == E_CANCELLED ? E_CANCELLED : kEncryptFailed;
    }
    *outPath = out;
    return S_OK;
}

// Delivers one envelope, directly or through the relay. On entry a nonzero relay flag skips the
// sender's own server; the flag is set to 1 when the relay route is taken, so a caller that passes
// it on to the next send stays on the relay. A null body path means the mail is built while
// sending.
Result TransmitPackageWork(CKeyLookupTransaction* client, const std::string& envelopePath,
                           const std::string* bodyPath, const std::string& recipient,
                           const std::string& sender, const std::string& subject, int* relayFlag,
                           const CancelFlag* cancel, DeliveryProgress progress,
                           NoticeOwner parent) {
    if (Cancelled(cancel))
        return E_CANCELLED;
    if (client == nullptr || relayFlag == nullptr)
        return E_INVALIDARG;
    // This object owns the descriptor for the whole function; the job only borrows it, and both
    // delivery attempts use it.
    platform::UniqueFd envelope(::open(envelopePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!envelope)
        return E_FAIL;
    platform::UniqueFd body;
    uint64_t bodyLength = 0;
    if (bodyPath != nullptr) {
        body.reset(::open(bodyPath->c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (!body || ::fstat(body.get(), &info) != 0)
            return E_FAIL;
        bodyLength = static_cast<uint64_t>(info.st_size);
    }
    // One mail, made ahead or here.
    auto deliver = [&](CMailDeliveryAgent& agent, const TransmitJob& job) {
        return body ? agent.SendPrepared(&job, body.get(), bodyLength, cancel, progress)
                    : agent.Send(&job, cancel, progress);
    };

    TransmitJob job;
    job.envelopeFile = envelope.get();
    job.recipientAddress = recipient;
    job.senderAddress = sender;
    job.subject = subject;
    job.contentHash = client->Request().contentHash;
    job.coverText = client->Response().GetCoverText().text;
    // The job keeps a bare pointer to this record, so it has to outlive both delivery attempts.
    std::unique_ptr<CRecipientKeyRecord> lookup = client->FindRecipientKey(recipient);
    job.recipientLookup = lookup.get();
    job.attachmentName = AttachmentNameForSubject(subject);

    std::string server;
    uint16_t port = 0;
    uint32_t mode = 0;
    // The sender's stored server is used only if the relay was not already chosen, the setup can
    // be read and it names a server. From here on an empty server name in the job marks the relay
    // route.
    if (*relayFlag == 0 && ReadSmtpSetupFile(sender, server, port, mode) == S_OK &&
        !server.empty()) {
        job.smtpServer = server;
        job.smtpPort = port;
        job.mode = mode;
    } else {
        *relayFlag = 1;
        job.smtpServer.clear();
        job.smtpPort = kRelayPort;
        job.mode = 0;
    }

    Result result;
    std::string errorText;
    {
        CMailDeliveryAgent agent;
        result = deliver(agent, job);
        // The reply text is copied out because the agent ends with this block, before the user is
        // asked anything.
        errorText = agent.LastReply();
    }
    // Only a failed direct attempt leads to the question. A cancelled send asks nothing, and a
    // relay attempt has no server name, so its failure is returned as it is.
    if (result != S_OK && result != E_CANCELLED && !job.smtpServer.empty()) {
        RelayQuestion question;
        question.owner = parent;
        question.signature = sender;
        question.server = job.smtpServer;
        question.errorText = errorText;
        switch (GetAskRelayPort().AskRelay(question, cancel)) {
            case RelayAnswer::kUseRelay: {
                // The second attempt starts from the beginning, so the progress bar goes back to
                // 0.
                if (progress)
                    progress(kProgressSetPos, 0);
                job.smtpServer.clear();
                job.smtpPort = kRelayPort;
                job.mode = 0;
                // The first attempt may have moved the envelope's file offset; without going back
                // to 0 the relay could get only the rest of the file.
                if (::lseek(job.envelopeFile, 0, SEEK_SET) != 0)
                    return E_FAIL;
                CMailDeliveryAgent relay;
                result = deliver(relay, job);
                *relayFlag = 1;
                break;
            }
            case RelayAnswer::kCancelled:
                result = E_CANCELLED;
                break;
            // The result of the direct attempt stays in place and is what the caller sees.
            case RelayAnswer::kKeepError:
                break;
        }
    }
    return result;
}

}  // namespace

// The send's boundary: whatever fails inside (memory running out included)
// is a result, never the end of the program.

Result CMessageSender::SignPackage(CKeyLookupTransaction* client, const std::string& from,
                                   const std::string& packagePath, const CancelFlag* cancel,
                                   const void* extra, uint32_t extraLength) {
    return RunAtBoundary(
        [&] { return SignPackageWork(client, from, packagePath, cancel, extra, extraLength); });
}

Result CMessageSender::EncryptForRecipient(CKeyLookupTransaction* client,
                                           const std::string& recipient, const std::string& inPath,
                                           std::string* outPath, int envelopeFlags, uint16_t second,
                                           uint16_t version, const CancelFlag* cancel,
                                           const void* block, uint32_t blockLength) {
    return RunAtBoundary([&] {
        return EncryptForRecipientWork(client, recipient, inPath, outPath, envelopeFlags, second,
                                       version, cancel, block, blockLength);
    });
}

Result CMessageSender::TransmitPackage(CKeyLookupTransaction* client,
                                       const std::string& envelopePath,
                                       const std::string& recipient, const std::string& sender,
                                       const std::string& subject, int* relayFlag,
                                       const CancelFlag* cancel, DeliveryProgress progress,
                                       NoticeOwner parent) {
    // The null body path makes the shared work build the mail from the envelope as it sends.
    return RunAtBoundary([&] {
        return TransmitPackageWork(client, envelopePath, nullptr, recipient, sender, subject,
                                   relayFlag, cancel, progress, parent);
    });
}

// Encodes the envelope into a temporary file ahead of sending, for TransmitPrepared to use. On
// success the file is the caller's to remove, since neither method deletes it.
Result CMessageSender::PrepareMail(const std::string& envelopePath, std::string* bodyPath,
                                   const CancelFlag* cancel) {
    return RunAtBoundary([&]() -> Result {
        // Cleared first, so a failed or cancelled call leaves an empty path instead of one from an
        // earlier mail.
        bodyPath->clear();
        if (Cancelled(cancel))
            return E_CANCELLED;
        platform::UniqueFd envelope(::open(envelopePath.c_str(), O_RDONLY | O_CLOEXEC));
        if (!envelope)
            return E_FAIL;
        std::string folder;
        std::string path;
        platform::UniqueFd out;
        if (CreateTempFile(folder, path, out, kMailBodyExtension) != 0)
            return kEncryptFailed;
        uint64_t length = 0;
        const Result r = CMimeBuilder::WriteEncodedBody(envelope.get(), out.get(), cancel, &length);
        // Closed before the file is either wiped or handed over by name.
        out.reset();
        if (r != 0) {
            (void)WipeFile(path);
            return r;
        }
        *bodyPath = std::move(path);
        return 0;
    });
}

// Sends a body made by PrepareMail. The envelope must still exist, because the shared work opens
// it as well and fails without it.
Result CMessageSender::TransmitPrepared(CKeyLookupTransaction* client,
                                        const std::string& envelopePath,
                                        const std::string& bodyPath, const std::string& recipient,
                                        const std::string& sender, const std::string& subject,
                                        int* relayFlag, const CancelFlag* cancel,
                                        DeliveryProgress progress, NoticeOwner parent) {
    return RunAtBoundary([&] {
        return TransmitPackageWork(client, envelopePath, &bodyPath, recipient, sender, subject,
                                   relayFlag, cancel, progress, parent);
    });
}

}  // namespace vantrel
