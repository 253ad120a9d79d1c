// The application's one document: the current message record, the busy
// state that makes open requests wait, and the open flows that take a
// received message file through the open wizard, its receipts, the checks
// of its signature and authorisation, into the record with a signature
// status. Links no Qt: windows are reached through OpenWizardPort,
// ReceiptPort, the notifier and the view hub.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/drafts/DraftsStore.h"
#include "app/drafts/SaveDraftRules.h"
#include "app/message/MessageRecord.h"
#include "app/seams/Notifier.h"
#include "app/seams/OpenWizardPort.h"
#include "app/seams/ReceiptPort.h"
#include "app/seams/ViewHub.h"
#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {

class CSendAuthorizationElement;

// View hints of the document.
inline constexpr int kHintShowOpenedMessage = 32;

// Result of a receipt handler whose receipt step failed (its box shown).
inline constexpr Result kReceiptStepFailed = 4;

class QelEmailDoc : public RecordDocument {
public:
    // Busy until start-up ends (OpenPendingMessage).
    // Opens the drafts file (OpenDraftsFile) and starts unmodified.
    QelEmailDoc();
    ~QelEmailDoc() override;
    QelEmailDoc(const QelEmailDoc&) = delete;
    QelEmailDoc& operator=(const QelEmailDoc&) = delete;

    // Not owned; null for none (the receipt port: the program's receipts
    // when never set).
    void SetViewHub(ViewHub* hub) { m_viewHub = hub; }
    void SetOpenWizardPort(OpenWizardPort* port) { m_wizard = port; }
    void SetReceiptPort(ReceiptPort* port) { m_receipts = port; }
    void SetOwnerWindow(NoticeOwner owner) { m_ownerWindow = owner; }
    void SetSaveDraftWizardPort(SaveDraftWizardPort* port) { m_saveDraftWizard = port; }

    // Drafts. The document owns the drafts file for its lifetime.
    Result OpenDraftsFile();
    CDraftsStore& Drafts() { return m_drafts; }
    // The views store their fields, the save-as-draft wizard runs for the
    // current record's sender, and the record is written as it chose. 1 when
    // the wizard was cancelled (nothing is written), else WriteDraft's result.
    Result SaveAsDraft();
    // Stores the record (a new draft, or the one its id names); on success
    // the document is no longer modified and the views are told (hint 4 or
    // 0x4000). E_FAIL when anything failed: nothing stored changed.
    Result WriteDraft(CMessageRecord& record, bool encrypted, bool saveAsNew);
    // RecordDocument: the draft operations a record forwards.
    Result LoadDraft(CMessageRecord& record) override;
    Result SaveDraft(CMessageRecord& record, bool encrypted) override;
    Result DeleteDraft(CMessageRecord& record) override;
    // E_INVALIDARG for no record.
    Result LoadDraft(CMessageRecord* record);
    int FillDraftList(DraftRows* rows);
    // Whether what the user has may be discarded: true when not modified;
    // else asks "save as a draft?": Yes saves (true only when the save
    // succeeded; a failure is shown, a cancelled wizard is false), No
    // discards (true), Cancel keeps it (false).
    bool SaveModified();
    // Copies `record` into the current record, after SaveModified agreed
    // when the document is modified; false (nothing changed) when it did not.
    bool ReplaceCurrentRecord(const CMessageRecord* record);
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    bool IsModified() const { return m_modified; }

    // Opens `path`, or the file the file step chooses when it is empty.
    // While busy the request is kept (the latest replaces an earlier one)
    // and 0 returned; it runs when the document is no longer busy.
    // E_UNEXPECTED when the file step was cancelled.
    Result OpenMessage(NoticeOwner owner, const char* path);
    // Ends one busy hold (start-up or a guard); when none is left a kept
    // request runs now.
    void OpenPendingMessage();
    void EnterBusy() { ++m_busy; }
    bool IsBusy() const { return m_busy > 0; }
    bool HasPendingRequest() const { return m_pending.has_value(); }

    // What the shell's views ask of the document.
    bool HasPendingOpenRequest() const { return HasPendingRequest(); }
    std::string CurrentFromAddress() const { return m_record->m_from; }
    // Runs `work` under a CDocumentBusyGuard.
    void RunBusy(const std::function<void()>& work);

    // The wizard, the receipt the kind asks for, then the general open.
    // 0 when the wizard was cancelled. The decrypted file is wiped on
    // every path.
    Result OpenMessageFile(NoticeOwner owner, const std::string& path);
    // Kind 1: the return receipt, sent before anything is shown.
    Result HandleReturnReceiptRequest(NoticeOwner owner, const std::string& receivedFile,
                                      const std::string& decryptedFile,
                                      const std::string& ownAddress);
    // Kind 2: the certified receipt, which releases the message key.
    Result HandleCertifiedMessage(NoticeOwner owner, const std::string& receivedFile,
                                  const std::string& decryptedFile, const std::string& ownAddress);
    // Kind 5: the message key from the sender's own copy, with the own key.
    Result HandleOwnCertifiedCopy(NoticeOwner owner, const std::string& receivedFile,
                                  const std::string& decryptedFile, const std::string& ownAddress);
    // Verifies, unpacks and loads `file` into a new record, which replaces
    // the current one only when the message may be shown; a refused message
    // leaves the document as it was.
    Result OpenReceivedMessage(NoticeOwner owner, const std::string& file,
                               const std::string& ownAddress, int kind);

    // 0, E_FAIL or E_APP_BAD_ADDRESS (the sender was not valid when sent).
    Result CheckAuthorization(const CSendAuthorizationElement& authorization,
                              const std::string& address, CMessageRecord& record, int fullCheck,
                              bool allowRelay) const;
    // True when the answered message's authorisation carried by a receipt
    // holds the service's signature, names an active sender with its key,
    // lists the record's From (and, for a certified receipt, the certified
    // mailbox) as recipients, names the record's To as its sender and is
    // not later than the receipt's own.
    bool CheckReceiptAuthorization(CSendAuthorizationElement& inner,
                                   const CSendAuthorizationElement& outer,
                                   const CBigNumber1024& innerSignature, bool certifiedReceipt,
                                   const CMessageRecord& record) const;
    // The body of an opened receipt; times as u32 seconds since 1970 (UTC),
    // shown in GMT and in local time, month names of the C locale.
    static Result FormatReceiptText(uint32_t sentTime, uint32_t openedTime, uint16_t receiptKind,
                                    const CBigNumber128& messageId, const CMessageRecord& record,
                                    std::string* text);
    // A time of a receipt or a sent message as these texts show it: "%B %d,
    // %Y @ %H:%M " in GMT or in local time, month names of the C locale.
    static std::string FormatReceiptTime(uint32_t seconds, bool local);

    NoticeOwner GetOwnerWindow() const { return m_ownerWindow; }
    CMessageRecord& CurrentRecord() { return *m_record; }
    const CMessageRecord& CurrentRecord() const { return *m_record; }
    void CopyCurrentRecord(CMessageRecord* out) const { out->CopyFrom(*m_record); }
    const std::string& RelayMailboxAddress() const { return m_relayMailbox; }
    const CBigNumber192& MessageKey() const { return m_messageKey; }
    const std::string& CertifiedFrom() const { return m_certifiedFrom; }
    const std::string& CertifiedSubject() const { return m_certifiedSubject; }

private:
    struct PendingRequest {
        NoticeOwner owner = nullptr;
        std::string path;
    };
    struct SenderAuthorization;
    // The last step of an open: the record's To without its Cc, then the
    // current record takes its contents and the views are told. Returns 0.
    Result ShowOpenedRecord(std::unique_ptr<CMessageRecord> record);
    // The status type of a received message whose signature held, from its
    // sender's authorisation (and, for a receipt, the answered message's).
    // A certified message takes the From and subject of its certified header.
    int ReceivedStatusType(const SenderAuthorization& sender, const std::string& ownAddress,
                           int kind, CMessageRecord& record) const;
    // A receipt's: its body text and receipt fields filled in from the
    // answered message's authorisation, good when that one holds.
    int ReceiptStatusType(const SenderAuthorization& sender, int kind,
                          CMessageRecord& record) const;

    Result RunOpen(NoticeOwner owner, const std::string& path);
    // Steps shared by the certified handlers: the payload, its certified
    // header, the sender's authorisation and its check.
    Result ReadCertifiedMessage(NoticeOwner owner, const std::string& decryptedFile,
                                const std::string& ownAddress, CMessageRecord& local,
                                SenderAuthorization& sender, CBigNumber128* digest);
    void Show(NoticeOwner owner, uint32_t caption, uint32_t text) const;
    // The drafts view's list (hint 512), or null without one.
    DraftRows* DraftList() const;

    std::unique_ptr<CMessageRecord> m_record;
    int m_busy = 1;
    std::optional<PendingRequest> m_pending;
    ViewHub* m_viewHub = nullptr;
    OpenWizardPort* m_wizard = nullptr;
    ReceiptPort* m_receipts = &ProgramReceipts();
    NoticeOwner m_ownerWindow = nullptr;
    std::string m_relayMailbox;
    std::string m_certifiedFrom;
    std::string m_certifiedSubject;
    CBigNumber192 m_messageKey;
    CDraftsStore m_drafts;
    SaveDraftWizardPort* m_saveDraftWizard = nullptr;
    bool m_modified = false;
};

// The program's document, for the views that work on its current record
// (compose, drafts); null while there is none.
QelEmailDoc* GetEmailDocument();
// Installs `document` (not owned) and returns the previous one.
QelEmailDoc* SetEmailDocument(QelEmailDoc* document);

// The To text of an opened message without the Cc addresses its sender
// appended: when the last tokens of `to` are, in order, the tokens of `cc`
// (trimmed, ignoring case), they are dropped. `to` unchanged otherwise.
std::string TrimCcFromTo(const std::string& to, const std::string& cc);

}  // namespace vantrel
