// The encrypt-and-send step without its widgets: one pass over the
// recipients of a package record, in batches of at most 50 (49 with
// certified mail, whose mailbox takes the first place of the look-up). Per
// batch one key look-up and one signature; per recipient the sealing and the
// mail. The work runs elsewhere (ISendStageRunner, on workers); each stage's
// end comes back as OnStageMessage on the user-interface thread, which moves
// the pass on, writes the completion rows and hands recipients without a
// usable key to SafeHandoff. Nothing here waits for a worker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/MessageRecord.h"
#include "foundation/ResultCodes.h"
#include "foundation/list/ListItem.h"

namespace vantrel {

// What the frame hands the step for a pass; the frame keeps the record.
struct CSendJob {
    std::string packagePath;
    std::string packageCopyPath;
    CMessageRecord* record = nullptr;
    // The caller's record, where recipients without a usable key are handed
    // over to SafeHandoff (the package record when none).
    CMessageRecord* handoverRecord = nullptr;
};

// The stages, as the step paints them.
enum SendStage : int {
    kStageFetching = 0,
    kStageSigning = 1,
    kStageEncrypting = 2,
    kStageSending = 3,
    kStageErrorShown = 4,
};

// Stage message types (WPARAM of 0x482-0x485).
inline constexpr uint32_t kStageSucceeded = 3;
inline constexpr uint32_t kStageFailed = 4;
inline constexpr uint32_t kStageSignFailed = 5;
// Pass results to the frame (WPARAM of WM_SEND_ENCRYPT_DONE).
inline constexpr uint32_t kPassFinished = 2;
inline constexpr uint32_t kPassAborted = 4;
// Encrypt stage codes: no usable key with SafeHandoff "never", and with
// SafeHandoff allowed (the recipient is handed to SafeHandoff).
inline constexpr Result kEncryptNoKeyNoHandoffCode = 1;
inline constexpr Result kEncryptNoKeyCode = 7;
// The code of a failed transmission.
inline constexpr Result kSendStageFailed = 6209;
// Addresses per key look-up.
inline constexpr int kLookupBatchSize = 50;
// The error line stays this long before the pass goes on.
inline constexpr int kErrorHoldMs = 2000;

// Receipt options of the look-up from the record's delivery flags: 1 adds 1,
// 2 adds 0x32, 16 adds 0x12, 4 adds 4.
uint32_t LookupReceiptOptions(uint32_t deliveryFlags);

// The mail subject for one recipient: "QCC: " before the Public Subject for
// the copy to the sender (self-copy set and the recipient is the From
// address) and for a Cc recipient (a whole ';'-token of the Cc text);
// otherwise "QEL: ", unless the subject's fourth character is ':'. Trailing
// white space trimmed.
std::string SubjectForRecipient(const CMessageRecord& record, std::string_view recipient);

// One recipient's sealing: with certified mail the worker also builds the
// signed receipt request (sealed to the sender's own key for the copy to
// the sender, else to the certified-mail service's key).
struct SendEncryptRequest {
    std::string recipient;
    bool secondPass = false;  // the SafeHandoff service: envelope flag 256
    bool certified = false;
    bool toSender = false;
};

// One key look-up: the worker copies the unsigned package back over the
// package (except in the first batch), digests it into the record, and asks
// the key directory for these addresses.
struct SendFetchRequest {
    bool firstBatch = true;
    std::vector<std::string> addresses;  // certified mailbox first when certified
    int reportedCount = 0;               // what the stage message carries on success
    uint32_t receiptOptions = 0;
    // The recipients this batch seals, in the order the pass asks for them,
    // so that the workers may seal ahead of the send stage.
    std::vector<SendEncryptRequest> seals;
};

struct SendTransmitRequest {
    std::string recipient;
    std::string subject;
    // An earlier mail of the same send went by the relay (the user said so
    // once): this one goes there too, without a question.
    bool relayUsed = false;
};

// The workers. Each Start answers later, on the user-interface thread, with
// the pass's OnStageMessage; at most one runs at a time. Cancel only raises
// the flag every stage watches (the look-up too): the running stage ends on
// its own.
class ISendStageRunner {
public:
    virtual ~ISendStageRunner() = default;
    // A pass begins: what the workers need of the job is taken here.
    virtual void BeginPass(const CSendJob&) {}
    // A new look-up client for the batch (the previous one is dropped).
    virtual void StartFetch(const SendFetchRequest& request) = 0;
    virtual void StartSign() = 0;
    virtual void StartEncrypt(const SendEncryptRequest& request) = 0;
    virtual void StartSend(const SendTransmitRequest& request) = 0;
    virtual void Cancel() = 0;
    // The flag is lowered before each recipient of a pass not cancelled.
    virtual void ResetCancel() = 0;
    // True once a mail went by the relay (read after the send stage ended).
    virtual bool RelayUsed() const = 0;
    // The failed look-up's message, recorded by the worker: text and caption
    // ids, or a server's own text (empty text: no message).
    virtual void FetchFailure(std::string* text, uint32_t* captionId) const = 0;
    // Wipes the recipient's sealed file, whatever became of it.
    virtual void DropEncrypted() = 0;
    // The pass is over: the look-up client goes.
    virtual void EndPass() = 0;
};

// What the step shows. ShowError keeps the error line up for kErrorHoldMs
// (a timer: the window stays responsive) and then calls OnErrorHoldEnded.
class ISendPassView {
public:
    virtual ~ISendPassView() = default;
    virtual void ShowStage(int stage) = 0;
    virtual void ShowBatchLine(const std::string& text) = 0;
    virtual void ShowRecipientLine(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text, uint32_t captionId) = 0;
    virtual void SetBusy(bool busy) = 0;
    // WM_SEND_ENCRYPT_DONE to the frame.
    virtual void PassDone(uint32_t type, Result code) = 0;
};

class CSendEncryptPass {
public:
    CSendEncryptPass(ISendStageRunner* runner, ISendPassView* view);

    // The completion step's list, set by the frame.
    void SetCompletionList(IListRows* list) { m_completion = list; }
    // The format texts of the batch and recipient lines (the step's
    // template); defaults are built in.
    void SetLineFormats(std::string batchFormat, std::string recipientFormat);

    // One pass; the frame calls it with the step current.
    void Start(const CSendJob& job);
    // A stage message (0x482-0x485) from the workers.
    void OnStageMessage(uint32_t message, uint32_t type, Result code);
    // The error line has been shown long enough.
    void OnErrorHoldEnded();
    // The user confirmed the cancel question.
    void Cancel();

    int Stage() const { return m_stage; }
    bool Cancelled() const { return m_cancelled; }
    bool Busy() const { return m_busy; }
    bool Failed() const { return m_failed; }
    // True from Start to the pass's end: a worker or the error hold is due.
    bool Running() const { return m_running; }
    const std::string& ErrorText() const { return m_errorText; }
    const std::string& CurrentRecipient() const { return m_current; }

private:
    enum class Kind { Recipients, SafeHandoff, SelfOnly };

    int BatchLimit() const;
    void StartBatch();
    void StartSigning();
    void StartEncrypting();
    void StartSending();
    void OnSignaturesFetched(uint32_t type, Result code);
    void OnPackageSigned(uint32_t type, Result code);
    void OnRecipientEncrypted(uint32_t type, Result code);
    void OnMessageSent(uint32_t type, Result code);
    void ShowErrorState(Result code);
    void AddStatusRows(uint32_t type, Result code);
    void NextRecipient();
    void FinishCancelled();
    void EndPass(uint32_t type, Result code);
    bool HasRow(std::string_view address) const;
    void AddRow(const std::string& address, uint32_t status, uint32_t method, bool failed);
    bool LastRecipient() const;
    SendEncryptRequest EncryptRequestFor(const std::string& recipient) const;

    ISendStageRunner* m_runner;
    ISendPassView* m_view;
    IListRows* m_completion = nullptr;
    CMessageRecord* m_record = nullptr;
    CMessageRecord* m_handover = nullptr;
    std::string m_batchFormat;
    std::string m_recipientFormat;
    std::string m_packagePath;
    std::string m_packageCopyPath;
    std::string m_from;
    std::string m_current;
    std::string m_errorText;
    Kind m_kind = Kind::Recipients;
    int m_stage = kStageFetching;
    int m_index = 0;
    int m_count = 0;
    int m_batch = 0;
    int m_processed = 0;
    int m_doneInBatch = 0;
    bool m_firstBatch = true;
    bool m_cancelled = false;
    bool m_busy = false;
    bool m_failed = false;
    bool m_running = false;
    bool m_holding = false;
    // Held for the whole send, every pass: once a mail went by the relay,
    // the later ones do too.
    bool m_relayUsed = false;
};

}  // namespace vantrel
