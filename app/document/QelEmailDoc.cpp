/*
 * Opens received messages into the document's current record and looks after that record's drafts.
 * OpenMessage keeps a request while the document is busy, or runs it: the wizard yields a
 * decrypted file, a handler for the kind deals with receipts or recovers the message key, and
 * OpenReceivedMessage extracts the package, rates the signature and swaps the record in. The
 * handlers leave m_messageKey, m_certifiedFrom and m_certifiedSubject for that last step, so they
 * must run first. A failed open leaves the current record in place, and the decrypted file is
 * wiped when the open ends.
 */
#include "app/document/QelEmailDoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <span>
#include <vector>

#include "app/document/DocumentBusyGuard.h"
#include "app/message/CertifiedFile.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/files/TempFiles.h"
#include "platform/AsciiText.h"
#include "platform/FileIo.h"
#include "platform/strings/StringTable.h"
#include "security/crypto/FileSignature.h"
#include "security/crypto/KeyInfo.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/envelope/FileEnvelope.h"
#include "security/envelope/TripleDesStream.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/messages/AuthorizedFile.h"
#include "security/messages/BoundedStringList.h"
#include "security/messages/ElementCursor.h"
#include "security/messages/MessageElement.h"
#include "security/messages/ReceiptRequestElement.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/package/PackageService.h"

namespace vantrel {

namespace {

constexpr unsigned kBoxFlags = 256;
// The longest memory envelope the own copy's block may open to.
constexpr int kMaxOwnCopyBlock = 3200;

bool FileExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing. An empty path,
    // as left by a temporary name that was not made, counts as absent.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

void WipeIfThere(const std::string& path) {
    if (FileExists(path)) {
        WipeFile(path);
    }
}

// The record's To addresses for the full recipient check.
std::vector<std::string> ToAddresses(CMessageRecord& record) {
    // Resolving is tried first. If the record is still unresolved afterwards, the To text itself
    // is split and lower-cased instead.
    record.ResolveToAddresses(true, false);
    if (record.m_resolved) {
        return record.m_addresses;
    }
    std::vector<std::string> out;
    for (const auto& token : RecipientTokens(record.m_to)) {
        out.push_back(AsciiLower(token));
    }
    return out;
}

}  // namespace

// The sender's send authorisation of a message, as the payload carries it.
struct QelEmailDoc::SenderAuthorization {
    CSendAuthorizationElement element;
    CBigNumber1024 signature;
    // Kept whole, not cut at `consumed`: for a receipt the bytes behind that point hold the
    // answered message's authorisation, which ReceiptStatusType reads.
    std::vector<uint8_t> payload;
    size_t consumed = 0;  // payload bytes up to and including the signature
};

// ---------------------------------------------------------------- busy

CDocumentBusyGuard::CDocumentBusyGuard(QelEmailDoc* document) : m_document(document) {
    m_document->EnterBusy();
}

CDocumentBusyGuard::~CDocumentBusyGuard() {
    // Ending a guard may start a whole new open: when this was the last guard and a request is
    // kept, it runs inside this destructor, before the guarded function returns to its caller.
    m_document->OpenPendingMessage();
}

QelEmailDoc::QelEmailDoc()
    : m_record(std::make_unique<CMessageRecord>()),
      m_relayMailbox(::vantrel::RelayMailboxAddress()) {
    // Without a usable drafts file the program runs without drafts.
    OpenDraftsFile();
    m_modified = false;
}

QelEmailDoc::~QelEmailDoc() = default;

namespace {
// A plain pointer that owns nothing; whoever sets a document must clear or replace it before that
// document goes away.
QelEmailDoc* g_emailDocument = nullptr;
}  // namespace

QelEmailDoc* GetEmailDocument() {
    return g_emailDocument;
}

QelEmailDoc* SetEmailDocument(QelEmailDoc* document) {
    // The previous document is handed back so that a caller can restore it later.
    QelEmailDoc* previous = g_emailDocument;
    g_emailDocument = document;
    return previous;
}

Result QelEmailDoc::OpenDraftsFile() {
    return m_drafts.Open(m_ownerWindow);
}

DraftRows* QelEmailDoc::DraftList() const {
    // The document holds no list of its own: it sends a request through the views, and one that
    // shows drafts can fill in `list`. Without a hub the request comes back as it was built.
    DraftListRequest request;
    if (m_viewHub != nullptr) {
        m_viewHub->UpdateAllViews(kHintDraftList, &request);
    }
    return request.list;
}

Result QelEmailDoc::SaveAsDraft() {
    if (m_viewHub != nullptr) {
        // Sent before the wizard runs, so that the views can put their fields into the record that
        // is about to be read and written.
        m_viewHub->UpdateAllViews(kHintStoreFields, nullptr);
    }
    if (m_saveDraftWizard == nullptr) {
        return E_FAIL;
    }
    bool saveAsNew = false;
    const int choice =
        m_saveDraftWizard->RunSaveDraftWizard(m_ownerWindow, m_record->m_from, &saveAsNew);
    if (choice == kSaveDraftCancelled) {
        // 1 means the user cancelled. SaveModified relies on it to tell a cancel, which needs no
        // message, from a failure.
        return 1;
    }
    return WriteDraft(*m_record, choice != kSaveDraftPlain, saveAsNew);
}

Result QelEmailDoc::WriteDraft(CMessageRecord& record, bool encrypted, bool saveAsNew) {
    const Result result =
        m_drafts.WriteDraft(record, encrypted, saveAsNew, DraftList(), this, m_viewHub);
    if (Succeeded(result)) {
        // Cleared on success alone, so after a failed write SaveModified still asks about the
        // message.
        m_modified = false;
    }
    return result;
}

Result QelEmailDoc::LoadDraft(CMessageRecord& record) {
    return LoadDraft(&record);
}

Result QelEmailDoc::LoadDraft(CMessageRecord* record) {
    return m_drafts.LoadDraft(record, this, m_ownerWindow);
}

Result QelEmailDoc::SaveDraft(CMessageRecord& record, bool encrypted) {
    return WriteDraft(record, encrypted, false);
}

Result QelEmailDoc::DeleteDraft(CMessageRecord& record) {
    return m_drafts.DeleteDraft(record, DraftList());
}

int QelEmailDoc::FillDraftList(DraftRows* rows) {
    return m_drafts.FillDraftList(rows, this);
}

// True means the caller may replace the current message: it was unmodified, the user gave it up,
// or it was saved. False means it must stay, after a cancel as well as after a failed save.
bool QelEmailDoc::SaveModified() {
    if (!m_modified) {
        return true;
    }
    Notice question;
    question.owner = m_ownerWindow;
    question.caption = std::string(LoadStringText(kStrSaveAsDraftCaption));
    question.text = std::string(LoadStringText(kStrSaveDraftQuestion));
    question.buttons = kMessageButtonYes | kMessageButtonNo | kMessageButtonCancel;
    // Nobody to ask: keep the message.
    question.fallback = kMessageButtonCancel;
    const unsigned answer = GetNotifier().Show(question);
    if (answer == kMessageButtonNo) {
        // Answering No drops the changes, so the flag is cleared and the same question is not
        // asked again.
        m_modified = false;
        return true;
    }
    if (answer != kMessageButtonYes) {
        return false;
    }
    const Result saved = SaveAsDraft();
    if (saved == 0) {
        return true;
    }
    if (saved != 1) {
        // The message stays, modified: the user decides again.
        Show(m_ownerWindow, kStrVantrelErrorCaption, kStrDraftNotSavedText);
    }
    return false;
}

bool QelEmailDoc::ReplaceCurrentRecord(const CMessageRecord* record) {
    // The user is asked before anything is copied, so a refusal leaves the record untouched. A
    // null `record` asks the question and copies nothing.
    if (m_modified && !SaveModified()) {
        return false;
    }
    if (record != nullptr) {
        m_record->CopyFrom(*record);
    }
    return true;
}

Result QelEmailDoc::OpenMessage(NoticeOwner owner, const char* path) {
    if (IsBusy()) {
        // One request is kept, and a later one overwrites it. The 0 returned here means that it
        // was accepted, not that the message is open; its own result is not reported to this
        // caller.
        m_pending = PendingRequest{owner, path != nullptr ? path : ""};
        return 0;
    }
    if (owner == nullptr) {
        // A kept request stores its owner as given, so a null owner is replaced by the main window
        // at the time the request runs.
        owner = GetOwnerWindow();
    }
    // This request is the latest; one arriving while it runs is kept and
    // runs when it is done.
    m_pending.reset();
    CDocumentBusyGuard busy(this);
    // The result is fixed before the guard ends. A request kept during this open then runs from
    // the guard's destructor, and its result is dropped.
    return RunOpen(owner, path != nullptr ? path : "");
}

void QelEmailDoc::RunBusy(const std::function<void()>& work) {
    // The guard also ends the busy state when `work` throws. A message open that arrived meanwhile
    // runs before this function returns.
    CDocumentBusyGuard busy(this);
    work();
}

Result QelEmailDoc::RunOpen(NoticeOwner owner, const std::string& path) {
    if (!path.empty()) {
        return OpenMessageFile(owner, path);
    }
    std::string chosen;
    // Without a wizard, after a cancelled choice or with an empty name there is nothing to open;
    // the result says so and no box is shown.
    if (m_wizard == nullptr || !m_wizard->ChooseMessageFile(owner, &chosen) || chosen.empty()) {
        return E_UNEXPECTED;
    }
    return OpenMessageFile(owner, chosen);
}

void QelEmailDoc::OpenPendingMessage() {
    // Guards count down here. From a count of 2 the first call leaves 1 and a kept request stays;
    // the second reaches 0 and runs it.
    if (m_busy > 0) {
        --m_busy;
    }
    if (m_busy == 0 && m_pending) {
        // Copied out before the reset, because OpenMessage clears m_pending itself and the path
        // passed to it must outlive that.
        const PendingRequest request = *m_pending;
        m_pending.reset();
        OpenMessage(request.owner, request.path.c_str());
    }
}

void QelEmailDoc::Show(NoticeOwner owner, uint32_t caption, uint32_t text) const {
    ShowIconBox(owner, caption, text, kBoxFlags, kMessageIcon);
}

// ---------------------------------------------------------------- dispatch

Result QelEmailDoc::OpenMessageFile(NoticeOwner owner, const std::string& path) {
    // Only a regular file is read: a FIFO or a device named from outside
    // (the command line, a hand-over, the recent files) would hang the
    // window. A file that is not there is the wizard's to report.
    if (!platform::OpenRegularFile(path) && errno == EINVAL) {
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    OpenWizardAnswer answer;
    Result result = 0;
    bool faulted = false;
    // The open's boundary: whatever goes wrong inside (memory running out
    // included) ends here with a result, and the plaintext lives no longer
    // than the open.
    try {
        if (m_wizard == nullptr || !m_wizard->RunOpenWizard(owner, path, &answer)) {
            // A wizard that ends without an answer is not an error, but it may already have
            // decrypted the file, so the plaintext is wiped before this early return.
            WipeIfThere(answer.decryptedFile);
            return 0;
        }
        // These three kinds need a step before the content may be shown: a receipt to send or a
        // message key to obtain. The remaining kinds go straight to OpenReceivedMessage.
        switch (answer.kind) {
            case kArrivedReturnReceiptAsked:
                result = HandleReturnReceiptRequest(owner, path, answer.decryptedFile,
                                                    answer.ownAddress);
                break;
            case kArrivedCertified:
                result =
                    HandleCertifiedMessage(owner, path, answer.decryptedFile, answer.ownAddress);
                break;
            case kArrivedCertifiedCopy:
                result =
                    HandleOwnCertifiedCopy(owner, path, answer.decryptedFile, answer.ownAddress);
                break;
            default:
                break;
        }
        // A handler that fails has shown its own box, so the message is not opened and nothing
        // more is said here.
        if (result == 0) {
            result =
                OpenReceivedMessage(owner, answer.decryptedFile, answer.ownAddress, answer.kind);
        }
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
        faulted = true;
    } catch (...) {
        result = E_FAIL;
        faulted = true;
    }
    // Reached after success, failure and exceptions alike. OpenReceivedMessage works on a package
    // file of its own, so the decrypted file is no longer needed.
    WipeIfThere(answer.decryptedFile);
    if (faulted) {
        try {
            Show(owner, kStrVantrelErrorCaption, kStrOpenFaultText);
        } catch (...) {
            // Nothing more can be said without memory; the result says it.
        }
    }
    return result;
}

// Reads the embedded send authorisation of a signed file; the record takes
// its time and approval number.
static bool ReadAuthorizationOf(const std::string& signedFile, std::vector<uint8_t>& payload,
                                CSendAuthorizationElement& element, CBigNumber1024& signature,
                                size_t* consumed, CMessageRecord& record) {
    if (ReadSignedFilePayload(signedFile, &payload) != 0) {
        return false;
    }
    // The cursor's unread rest gives the length used: with a payload of 900 bytes and 250
    // remaining, `consumed` becomes 650.
    ReadCursor in(payload);
    if (!ReadSignedAuthorization(in, element, signature)) {
        return false;
    }
    *consumed = payload.size() - in.remaining;
    // The record is written after the authorisation has been read in full, so a failure above
    // leaves its time and approval number alone.
    record.m_authorizationTime = element.authorizationTime;
    record.m_authorizationMilliseconds = element.authorizationMilliseconds;
    record.m_approvalNumber = element.contentHash;
    return true;
}

// What the receipts are handed for a message.
static ReceiptRequest RequestFor(NoticeOwner owner, const CMessageRecord& local,
                                 const CSendAuthorizationElement& element,
                                 const CBigNumber1024& signature,
                                 const std::vector<uint8_t>& payload, size_t consumed,
                                 const std::string& receivedFile, const std::string& decryptedFile,
                                 const std::string& ownAddress) {
    ReceiptRequest request;
    // The receipt carries the payload up to and including the authorisation's signature; what
    // follows it is left out.
    request.signedPayload.assign(payload.begin(), payload.begin() + static_cast<long>(consumed));
    request.owner = owner;
    // The request points at the caller's record and authorisation and does not own them, so both
    // must outlive the send call.
    request.record = &local;
    request.authorization = &element;
    request.authorizationSignature = signature;
    request.receivedFile = receivedFile;
    request.decryptedFile = decryptedFile;
    request.ownAddress = ownAddress;
    return request;
}

Result QelEmailDoc::HandleReturnReceiptRequest(NoticeOwner owner, const std::string& receivedFile,
                                               const std::string& decryptedFile,
                                               const std::string& ownAddress) {
    std::string payload;
    if (MakeTempFileName(payload) != 0) {
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    // Verification also writes the signed content into `payload`, which is then opened as a
    // package to read the header.
    const Result verified = VerifySignedFile(decryptedFile.c_str(), payload.c_str());
    CMessageRecord local;
    bool headerRead = false;
    if (verified == 0) {
        CPackageService package;
        std::vector<std::string> names;
        // The first entry is the header. Short-circuiting keeps names.front() from running on an
        // empty list.
        headerRead = package.OpenPackage(payload) == 0 && package.GetFileEnum(&names) == 0 &&
                     !names.empty() && local.ReadPackageHeader(package, names.front()) == 0;
    }
    // Wiped before the result is looked at, so neither outcome leaves the extracted package on the
    // disk.
    WipeIfThere(payload);
    if (!headerRead) {
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    local.m_packagePath = decryptedFile;
    local.m_ownAddress = ownAddress;
    local.m_arrivedKind = kArrivedReturnReceiptAsked;

    SenderAuthorization sender;
    if (!ReadAuthorizationOf(decryptedFile, sender.payload, sender.element, sender.signature,
                             &sender.consumed, local)) {
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    // Must come before CheckAuthorization, which compares the sender in the authorisation with
    // this key as well as with the From address.
    ReadSignerPublicKey(decryptedFile, &local.m_senderPublicKey);
    // Checked before the receipt goes out, so a message that fails is not confirmed to its sender.
    // The full recipient comparison is left to OpenReceivedMessage, which passes 1 instead of 0.
    if (CheckAuthorization(sender.element, ownAddress, local, 0, false) != 0) {
        Show(owner, kStrVantrelErrorCaption, kStrTamperingText);
        return E_FAIL;
    }
    if (m_receipts == nullptr) {
        Show(owner, kReceiptSendErrorCaption, kReceiptSendErrorText);
        return kReceiptStepFailed;
    }
    ReceiptRequest request =
        RequestFor(owner, local, sender.element, sender.signature, sender.payload, sender.consumed,
                   receivedFile, decryptedFile, ownAddress);
    return m_receipts->SendReturnReceipt(request);
}

// Shared by both certified handlers. The readable header gives From, the subject and the digest of
// the message key; the content itself stays encrypted until a handler has found the key.
Result QelEmailDoc::ReadCertifiedMessage(NoticeOwner owner, const std::string& decryptedFile,
                                         const std::string& ownAddress, CMessageRecord& local,
                                         SenderAuthorization& sender, CBigNumber128* digest) {
    std::string payload;
    if (MakeTempFileName(payload) != 0 ||
        VerifySignedFile(decryptedFile.c_str(), payload.c_str()) != 0) {
        WipeIfThere(payload);
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    std::string from, subject;
    const Result header = ReadCertifiedFileHeader(payload, &from, &subject, digest);
    WipeIfThere(payload);
    if (header != 0) {
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    // Kept in the document because ReceivedStatusType later compares them with the values inside
    // the decrypted package.
    m_certifiedFrom = from;
    m_certifiedSubject = subject;
    local.m_packagePath = decryptedFile;
    local.m_ownAddress = ownAddress;
    // The certified header yields no To list, so the own address stands in for it and satisfies
    // the address test in CheckAuthorization. That is also why the handlers ask for no full
    // recipient check.
    local.m_to = ownAddress;
    local.m_from = from;
    local.m_publicSubject = subject;
    local.m_arrivedKind = kArrivedCertified;
    if (!ReadAuthorizationOf(decryptedFile, sender.payload, sender.element, sender.signature,
                             &sender.consumed, local)) {
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    ReadSignerPublicKey(decryptedFile, &local.m_senderPublicKey);
    return 0;
}

Result QelEmailDoc::HandleCertifiedMessage(NoticeOwner owner, const std::string& receivedFile,
                                           const std::string& decryptedFile,
                                           const std::string& ownAddress) {
    CMessageRecord local;
    SenderAuthorization sender;
    CBigNumber128 digest;
    Result result = ReadCertifiedMessage(owner, decryptedFile, ownAddress, local, sender, &digest);
    if (result != 0) {
        return result;
    }
    // As with a return receipt, the authorisation is checked before anything is sent.
    if (CheckAuthorization(sender.element, ownAddress, local, 0, false) != 0) {
        Show(owner, kStrVantrelErrorCaption, kStrTamperingText);
        return E_FAIL;
    }
    ReceiptRequest request =
        RequestFor(owner, local, sender.element, sender.signature, sender.payload, sender.consumed,
                   receivedFile, decryptedFile, ownAddress);
    request.keyDigest = digest;
    CBigNumber192 key;
    // The order matters: the received file's payload must be in the request before it is sent, and
    // the key that comes back is accepted only if its digest equals the one in the signed header.
    if (m_receipts == nullptr || ReadSecureFilePayload(receivedFile, request.receiptBlock) != 0 ||
        m_receipts->SendCertifiedReceipt(request, &key) != 0 || CertifiedKeyDigest(key) != digest) {
        Show(owner, kReceiptSendErrorCaption, kReceiptSendErrorText);
        return kReceiptStepFailed;
    }
    // Stored after the digest has matched; OpenReceivedMessage decrypts the content with it next.
    m_messageKey = key;
    return 0;
}

// Opens the sender's own copy without asking for a receipt: the message key is taken from a block
// in the received file, which the sender's private key opens. Each step is chained to `ok`, so the
// first failure skips the rest and ends in one common box.
Result QelEmailDoc::HandleOwnCertifiedCopy(NoticeOwner owner, const std::string& receivedFile,
                                           const std::string& decryptedFile,
                                           const std::string& ownAddress) {
    CMessageRecord local;
    SenderAuthorization sender;
    CBigNumber128 digest;
    Result result = ReadCertifiedMessage(owner, decryptedFile, ownAddress, local, sender, &digest);
    if (result != 0) {
        return result;
    }
    bool ok = CheckAuthorization(sender.element, ownAddress, local, 0, false) == 0;
    std::vector<uint8_t> block;
    CBigNumber128 addressHash, keyId, fromHash;
    ok = ok && ReadSecureFilePayload(receivedFile, block) == 0;
    // The file is identified again to get the address hash and key id it is sealed for, and it
    // must still be of the own-copy kind.
    ok = ok && IdentifySecureFile(receivedFile, nullptr, nullptr, nullptr, &addressHash, &keyId,
                                  false) == I_SECUREFILE_KIND5;
    // The copy must be sealed for the address named as From in the signed header, otherwise it is
    // not the sender's own.
    ok = ok && ComputeAddressHash(m_certifiedFrom, &fromHash) == 0 && fromHash == addressHash;
    std::string keyPath;
    ok = ok && BuildKeyFilePath(addressHash, keyPath) == 0;
    CPrivateKeyInfo key;
    // Key files are found by address hash, with ".qky" added to the path; the key id picks out the
    // key this copy was sealed with.
    ok = ok && LoadOwnPrivateKey(keyPath + ".qky", key, keyId) == 0;
    std::vector<uint8_t> opened(kMaxOwnCopyBlock);
    // Stays -1 when an earlier step failed, so the length test below also covers a block that was
    // not opened.
    int length = -1;
    if (ok) {
        length = OpenSealedBuffer(&key, block.data(), opened.data(), static_cast<int>(block.size()),
                                  kMaxOwnCopyBlock);
    }
    CReceiptRequestElement request;
    if (ok && length > 0) {
        // The element is read from the bytes actually opened, not the whole buffer, and its key
        // must match the digest from the signed header, as in HandleCertifiedMessage.
        ok = ReadElement(request, std::span<const uint8_t>(opened.data(),
                                                           static_cast<size_t>(length))) == 0 &&
             CertifiedKeyDigest(request.GetMessageKey()) == digest;
    } else {
        ok = false;
    }
    // The buffer held the message key in the clear, so it is zeroed before either way out.
    std::fill(opened.begin(), opened.end(), 0);
    if (!ok) {
        Show(owner, kReceiptSendErrorCaption, kReceiptSendErrorText);
        return kReceiptStepFailed;
    }
    m_messageKey = request.GetMessageKey();
    return 0;
}

// ---------------------------------------------------------------- open

// The package P of a received file, in a temporary file the caller wipes:
// verified out of the signed file, and for a certified kind decrypted with
// the message key. A plain message (kind 0) whose signature fails still
// gives its content, marked tampered; every other kind is refused (false).
static bool ExtractReceivedPackage(const std::string& file, int kind,
                                   const CBigNumber192& messageKey, std::string& package,
                                   bool& tampered) {
    // Ends in one of three states: verified; not verified but copied and marked tampered, for a
    // plain message alone; or neither, which is refused.
    tampered = false;
    const bool named = MakeTempFileName(package) == 0;
    const bool verified = named && VerifySignedFile(file.c_str(), package.c_str()) == 0;
    tampered = named && !verified && kind == kArrivedPlain &&
               CopySignedContent(file.c_str(), package.c_str()) == 0;
    if (!verified && !tampered) {
        // A failed verification may already have written part of the file. The path can also be
        // empty here, which WipeIfThere accepts.
        WipeIfThere(package);
        return false;
    }
    if (!IsCertifiedKind(kind)) {
        return true;
    }
    // The readable certified header comes first in the file; `offset` is where the encrypted
    // package starts behind it.
    int offset = 0;
    std::string plain;
    const bool decrypted = GetCertifiedPayloadOffset(&offset, package.c_str()) == 0 &&
                           MakeTempFileName(plain) == 0 &&
                           DecryptFileWithKey(plain, package, messageKey, offset) == 0;
    // The certified wrapper has served its purpose whether or not decryption worked. On success
    // `package` is then set to the decrypted file, so the caller has a single file to wipe.
    WipeIfThere(package);
    if (!decrypted) {
        WipeIfThere(plain);
        return false;
    }
    package = plain;
    return true;
}

// A new record of the package: its attachments (every entry after the
// header), the header read in memory (bounded, never a copy on the disk),
// the signer's key id and public key from the signed file. Null when any of
// them cannot be read: a signature cannot have been checked without the key.
static std::unique_ptr<CMessageRecord> LoadReceivedPackage(const std::string& package,
                                                           const std::string& file,
                                                           const std::string& ownAddress,
                                                           int kind) {
    CPackageService service;
    std::vector<std::string> entries;
    if (service.OpenPackage(package) != 0 || service.GetFileEnum(&entries) != 0 ||
        entries.empty()) {
        return nullptr;
    }
    auto record = std::make_unique<CMessageRecord>();
    // Starts at 1 because entry 0 is the header, which is read below and is not an attachment.
    for (size_t i = 1; i < entries.size(); ++i) {
        record->AddAttachment(entries[i].c_str(), package.c_str(), nullptr);
    }
    record->m_packagePath = package;
    record->m_ownAddress = ownAddress;
    // A starting value; OpenReceivedMessage replaces it with the real verdict before the record is
    // shown.
    record->m_signatureStatusType = kStatusNoSignature;
    const bool headerRead = record->ReadPackageHeader(service, entries.front()) == 0;
    record->m_arrivedKind = kind;
    if (!headerRead || GetSignerKeyId(file, &record->m_signerKeyId) != 0 ||
        ReadSignerPublicKey(file, &record->m_senderPublicKey) != 0) {
        // The package file is left where it is; the caller's refuse() wipes it.
        return nullptr;
    }
    return record;
}

Result QelEmailDoc::OpenReceivedMessage(NoticeOwner owner, const std::string& file,
                                        const std::string& ownAddress, int kind) {
    std::string package;
    bool tampered = false;
    if (!ExtractReceivedPackage(file, kind, m_messageKey, package, tampered)) {
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    }
    // From here on the package file exists, so each refusal wipes it. Once ShowOpenedRecord has
    // taken the record, the file belongs to that record and is wiped when the next message
    // replaces it.
    auto refuse = [&] {
        WipeIfThere(package);
        Show(owner, kStrVantrelErrorCaption, kStrInvalidFileText);
        return E_FAIL;
    };
    std::unique_ptr<CMessageRecord> record = LoadReceivedPackage(package, file, ownAddress, kind);
    if (!record) {
        return refuse();
    }
    // With a failed signature the embedded authorisation proves nothing, so it is not read and the
    // message is shown as tampered.
    if (tampered) {
        record->m_signatureStatusType = kStatusTampered;
        return ShowOpenedRecord(std::move(record));
    }
    SenderAuthorization sender;
    if (!ReadAuthorizationOf(file, sender.payload, sender.element, sender.signature,
                             &sender.consumed, *record)) {
        // A message whose signature holds but whose authorisation cannot be read is refused rather
        // than shown with a lower status.
        return refuse();
    }
    record->m_signatureStatusType = ReceivedStatusType(sender, ownAddress, kind, *record);
    return ShowOpenedRecord(std::move(record));
}

int QelEmailDoc::ReceivedStatusType(const SenderAuthorization& sender,
                                    const std::string& ownAddress, int kind,
                                    CMessageRecord& record) const {
    // The authorisation check runs on the From found inside the package, before that value is
    // replaced below. Its last argument permits the relay among the recipients for certified
    // messages and certified receipts.
    const bool certified = IsCertifiedKind(kind);
    const Result check = CheckAuthorization(sender.element, ownAddress, record, 1,
                                            certified || kind == kArrivedCertifiedReceipt);
    // A certified message shows the From and subject its certified header
    // gave; differing ones inside the package mean tampering.
    const bool certifiedDiffers = certified && (m_certifiedSubject != record.m_publicSubject ||
                                                m_certifiedFrom != record.m_from);
    if (certifiedDiffers) {
        // The record is changed even though the status will report the difference, so the user
        // sees the values the signed header gave.
        record.m_from = m_certifiedFrom;
        record.m_publicSubject = m_certifiedSubject;
    }
    if (check != 0) {
        // One result is told apart: a sender status that was not valid when the message was sent.
        // Other failures count as tampering.
        return check == E_APP_BAD_ADDRESS ? kStatusNotValidWhenSent : kStatusTampered;
    }
    if (certified) {
        return certifiedDiffers ? kStatusTampered : kStatusGood;
    }
    if (IsReceiptKind(kind)) {
        return ReceiptStatusType(sender, kind, record);
    }
    return kStatusGood;
}

int QelEmailDoc::ReceiptStatusType(const SenderAuthorization& sender, int kind,
                                   CMessageRecord& record) const {
    // The answered message's authorisation, with its tag, follows the outer
    // one's signature.
    if (sender.payload.size() <= sender.consumed) {
        return kStatusTampered;
    }
    CSendAuthorizationElement inner;
    CBigNumber1024 innerSignature;
    ReadCursor in(std::span<const uint8_t>(sender.payload).subspan(sender.consumed));
    if (!ReadSignedAuthorization(in, inner, innerSignature)) {
        return kStatusTampered;
    }
    const bool certifiedReceipt = kind == kArrivedCertifiedReceipt;
    // The receipt fields and the body are filled before the final check, so a receipt judged
    // tampered still shows what it claims to confirm.
    record.m_receiptTime = inner.authorizationTime;
    record.m_receiptId = inner.contentHash;
    record.m_receiptKind = certifiedReceipt ? kReceiptKindCertified : kReceiptKindReturn;
    FormatReceiptText(inner.authorizationTime, record.m_authorizationTime, record.m_receiptKind,
                      record.m_receiptId, record, &record.m_bodyText);
    // The body now holds the text generated above, so the rich text that came with the package is
    // dropped and cannot be shown in its place.
    record.m_bodyRichText.clear();
    return CheckReceiptAuthorization(inner, sender.element, innerSignature, certifiedReceipt,
                                     record)
               ? kStatusGood
               : kStatusTampered;
}

Result QelEmailDoc::ShowOpenedRecord(std::unique_ptr<CMessageRecord> record) {
    // The Cc addresses may be repeated at the end of To; they are cut off for display. This comes
    // after the checks, which compare the untrimmed list.
    const std::string to = TrimCcFromTo(record->m_to, record->m_cc);
    if (to != record->m_to) {
        record->m_to = to;
    }
    // To may have changed and the checks may have resolved it, so the addresses are marked for
    // resolving anew.
    record->m_resolved = false;

    // Every check has run: the new message replaces the previous one, whose
    // package is wiped now. The record object stays the same, so views that
    // hold it see the new message.
    m_record->RemoveAllAttachments(true);
    WipeIfThere(m_record->m_packagePath);
    // The move below overwrites the whole record, so the document link of the current one is put
    // into the new one first.
    record->SetDocument(m_record->GetDocument());
    *m_record = std::move(*record);
    if (m_viewHub != nullptr) {
        m_viewHub->UpdateAllViews(kHintShowOpenedMessage, m_record.get());
    }
    return 0;
}

// ---------------------------------------------------------------- checks

Result QelEmailDoc::CheckAuthorization(const CSendAuthorizationElement& authorization,
                                       const std::string& address, CMessageRecord& record,
                                       int fullCheck, bool allowRelay) const {
    // The tests run in a fixed order and the first failure is kept: the address is in To or Cc or
    // is the sender's own, the authorisation names it, the sender's address and key match, then
    // the optional recipient list, and last the sender status.
    Result result = 0;
    // Addressed, or the sender opening its own copy.
    const bool ownCopy =
        ListHoldsAddress(record.m_from, address) && authorization.IsSender(address.c_str());
    if (!ListHoldsAddress(record.m_to, address) && !ListHoldsAddress(record.m_cc, address) &&
        !ownCopy) {
        result = E_FAIL;
    }
    // The record's own lists come from the message; this second test asks the authorisation itself
    // whether it names the address.
    if (result == 0 && !authorization.IsRecipient(address.c_str()) &&
        !authorization.IsSender(address.c_str())) {
        result = E_FAIL;
    }
    // The key is compared along with the address, so the caller must have filled m_senderPublicKey
    // before this call.
    if (result == 0 &&
        !authorization.MatchesSender(record.m_from.c_str(), &record.m_senderPublicKey)) {
        result = E_FAIL;
    }
    if (result == 0 && fullCheck == 1) {
        const std::vector<std::string> addresses = ToAddresses(record);
        // The size is capped before the cast to 16 bits: 70000 addresses give 65535, where a bare
        // cast would wrap to 4464.
        CBoundedStringList list(static_cast<uint16_t>(std::min<size_t>(addresses.size(), 0xFFFF)));
        for (const auto& one : addresses) {
            list.Add(one.c_str());
        }
        if (!authorization.AllRecipientsListed(&list, allowRelay ? 1 : 0)) {
            result = E_FAIL;
        }
    }
    const int status = authorization.senderStatus.Get();
    // Status 1 passes. 4 and 7 give E_APP_BAD_ADDRESS, which ReceivedStatusType reports apart from
    // tampering, and other values give E_FAIL. An earlier failure is not overwritten.
    if (status != 1 && result == 0) {
        result = status == 4 || status == 7 ? E_APP_BAD_ADDRESS : E_FAIL;
    }
    return result;
}

// Decides whether the inner authorisation really belongs to a message this receipt answers: it
// must carry a good signature, name a real sender, and fit the receipt's sender, addressee and
// time.
bool QelEmailDoc::CheckReceiptAuthorization(CSendAuthorizationElement& inner,
                                            const CSendAuthorizationElement& outer,
                                            const CBigNumber1024& innerSignature,
                                            bool certifiedReceipt,
                                            const CMessageRecord& record) const {
    if (inner.Verify(innerSignature) != 0) {
        return false;
    }
    // The authorisation of a message its sender sent names the sender's key
    // and an active sender: the service issues one only for a request the
    // sender signed. What it gives an unsigned look-up names no sender this
    // way, so it cannot stand in a forged receipt for a message never sent.
    if (!inner.senderStatus.IsActive() || inner.sender.keyId.IsZero() ||
        inner.sender.addressKeyHash.IsZero()) {
        return false;
    }
    // The roles are swapped: whoever sends the receipt must have been a recipient of the answered
    // message.
    if (!inner.IsRecipient(record.m_from.c_str())) {
        return false;
    }
    // A certified receipt also needs the relay mailbox among the answered message's recipients. If
    // no mailbox address is known, this cannot be shown and the receipt fails.
    if (certifiedReceipt &&
        (m_relayMailbox.empty() || !inner.IsRecipient(m_relayMailbox.c_str()))) {
        return false;
    }
    // The receipt must go to exactly one address, that of the answered message's sender; two or
    // more in To make it fail.
    const std::vector<std::string> to = RecipientTokens(record.m_to);
    if (to.size() != 1 || !inner.IsSender(to.front().c_str())) {
        return false;
    }
    // The answered message may not be later than its receipt. A receipt
    // sent within the same second (and millisecond, where the service gives
    // none) as the message is not later.
    return inner.authorizationTime < outer.authorizationTime ||
           (inner.authorizationTime == outer.authorizationTime &&
            inner.authorizationMilliseconds <= outer.authorizationMilliseconds);
}

// ---------------------------------------------------------------- To / Cc

std::string TrimCcFromTo(const std::string& to, const std::string& cc) {
    const std::vector<std::string> toTokens = RecipientTokens(to);
    const std::vector<std::string> ccTokens = RecipientTokens(cc);
    // A Cc list as long as To or longer is left alone, so trimming cannot leave To empty.
    if (toTokens.empty() || ccTokens.empty() || ccTokens.size() >= toTokens.size()) {
        return to;
    }
    // Just the tail of To is compared, in order and without regard to case. To "a; b; c" with Cc
    // "C" gives start 2 and the result "a; b".
    const size_t start = toTokens.size() - ccTokens.size();
    for (size_t i = 0; i < ccTokens.size(); ++i) {
        if (!EqualsNoCase(toTokens[start + i], ccTokens[i])) {
            // One differing address means that the tail is not the Cc list, so To is returned
            // unchanged and not partly cut.
            return to;
        }
    }
    std::string out;
    for (size_t i = 0; i < start; ++i) {
        out += (i ? "; " : "") + toTokens[i];
    }
    return out;
}

}  // namespace vantrel
