// The sender operations: a built package becomes mail for one recipient, after
// one key look-up has brought the send authorisation and the recipients'
// keys. Per message: one SignPackage; then per recipient EncryptForRecipient
// and TransmitPackage. They share no state and run on a send worker or on
// the user-interface thread; progress goes to a callback, the relay question
// to the AskRelayPort.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/seams/Notifier.h"
#include "foundation/ResultCodes.h"
#include "security/delivery/TransmitJob.h"
#include "security/envelope/FileBlocks.h"
#include "security/exchange/KeyLookupTransaction.h"

namespace vantrel {

// SignPackage results besides 0, E_CANCELLED and the signing error.
inline constexpr Result kSignSenderNotActive = 1;  // the sender's status is not 1
inline constexpr Result kSignNotApproved = 6;      // the look-up does not approve the sender
// EncryptForRecipient results besides 0 and E_CANCELLED.
inline constexpr Result kEncryptNoKeyNoHandoff = 1;  // no usable key; SafeHandoff is "never"
inline constexpr Result kEncryptFailed = 4;          // no temporary file, or the envelope failed
inline constexpr Result kEncryptNoKey = 7;           // the recipient has no usable key

// The envelope values of a return receipt.
inline constexpr int kReceiptEnvelopeFlags = 8;
inline constexpr uint16_t kReceiptEnvelopeSecond = 258;
inline constexpr uint16_t kReceiptEnvelopeVersion = 257;

// The attachment name without a usable subject.
inline constexpr char kDefaultAttachmentName[] = "Vantrel.qel";
// Characters of the subject that make the attachment name.
inline constexpr size_t kAttachmentNameChars = 80;
// The extension of a mail body made ahead (PrepareMail).
inline constexpr char kMailBodyExtension[] = ".b64";
// The relay's port and mode.
inline constexpr uint16_t kRelayPort = 25;

// The attachment name for a mail subject: its first 80 characters without a
// leading "QEL: ", "QCC: ", "QRE: " or "QFW: ", trimmed, only 0-9, A-Z, a-z,
// space, '-', '.' and '_' kept, then ".qel"; "Vantrel.qel" when nothing is
// left.
std::string AttachmentNameForSubject(std::string_view subject);

class CMessageSender {
public:
    virtual ~CMessageSender() = default;

    // Appends the signed block (the authorisation element as received, the
    // server's 128-byte signature over it, then `extra`) to the package with
    // the own key, once the reply approves `from` with status 1, and records
    // that status in the own key file. 0; E_CANCELLED; kSignNotApproved;
    // kSignSenderNotActive; E_PACKAGE_ALREADY_SIGNED (the package already
    // ends in a signature: it is left as it is); or the signing error.
    static Result SignPackage(CKeyLookupTransaction* client, const std::string& from,
                              const std::string& packagePath, const CancelFlag* cancel,
                              const void* extra, uint32_t extraLength);

    // Seals `inPath` for `recipient`'s key from the reply into a new recorded
    // temporary file (`outPath`). 0; E_CANCELLED; kEncryptFailed (nothing is
    // left); kEncryptNoKey, or kEncryptNoKeyNoHandoff when the SafeHandoff
    // menu setting is "never".
    static Result EncryptForRecipient(CKeyLookupTransaction* client, const std::string& recipient,
                                      const std::string& inPath, std::string* outPath,
                                      int envelopeFlags, uint16_t second, uint16_t version,
                                      const CancelFlag* cancel, const void* block,
                                      uint32_t blockLength);

    // Mails the envelope to `recipient` as the attachment of a mail from
    // `sender`: by the sender's own SMTP server (its setup file) while
    // *relayFlag is 0, else, or without a server, by the relay (*relayFlag
    // becomes 1). When the SMTP server fails, the AskRelayPort asks whether
    // to send by the relay; yes sends again by the relay and sets *relayFlag,
    // so later recipients go by the relay without a question. 0; E_CANCELLED
    // (also when the send is cancelled during the question); E_FAIL (the
    // envelope does not open); or the delivery error.
    static Result TransmitPackage(CKeyLookupTransaction* client, const std::string& envelopePath,
                                  const std::string& recipient, const std::string& sender,
                                  const std::string& subject, int* relayFlag,
                                  const CancelFlag* cancel, DeliveryProgress progress = {},
                                  NoticeOwner parent = nullptr);

    // The body of the envelope's mail, made ahead of TransmitPrepared (on
    // any thread): its base64 text in a new recorded temporary file
    // (`bodyPath`). 0; E_CANCELLED; E_FAIL (the envelope does not open);
    // kEncryptFailed (no temporary file); the MIME builder's results. Nothing
    // is left on failure.
    static Result PrepareMail(const std::string& envelopePath, std::string* bodyPath,
                              const CancelFlag* cancel);

    // TransmitPackage with the body PrepareMail made of the same envelope:
    // the same mail, the same relay question. The body file stays the
    // caller's.
    static Result TransmitPrepared(CKeyLookupTransaction* client, const std::string& envelopePath,
                                   const std::string& bodyPath, const std::string& recipient,
                                   const std::string& sender, const std::string& subject,
                                   int* relayFlag, const CancelFlag* cancel,
                                   DeliveryProgress progress = {}, NoticeOwner parent = nullptr);
};

}  // namespace vantrel
