// The send wizard's frame without its window: the record's preparation, the
// options' effect on To, Cc and the body, the package of each pass, where
// each step's report leads and what the wizard returns. The caller's record
// always comes back with its To text and body as they were and its
// self-copy flag clear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/message/MessageRecord.h"
#include "compose/send/rules/SendEncryptPass.h"
#include "foundation/ResultCodes.h"

namespace vantrel {

inline constexpr int kSendFrameOk = 1;      // IDOK
inline constexpr int kSendFrameCancel = 2;  // IDCANCEL

// Where a step's report leads.
enum class SendFrameAction {
    None,
    EndCancel,        // the wizard ends with IDCANCEL
    StartPass,        // an encrypt pass (StartEncryptPass)
    ShowSafeHandoff,  // the SafeHandoff step with the recipients without a key
    ShowCompletion,   // the completion step
};

// A box for the user: text (markup) and caption string id; empty: none.
struct SendFrameNotice {
    std::string text;
    uint32_t captionId = 0;
};

class CSendFrameRules {
public:
    explicit CSendFrameRules(CMessageRecord* record);
    // The package files of the last pass are wiped.
    ~CSendFrameRules();
    CSendFrameRules(const CSendFrameRules&) = delete;
    CSendFrameRules& operator=(const CSendFrameRules&) = delete;

    // Start-up: resolves To and Cc, trims the Public Subject, builds the
    // recipient list and joins it into the To text. False when the wizard
    // is to end at once (IDCANCEL), with the box to show first, if any.
    bool PrepareRecord(SendFrameNotice* notice);

    // WM_SEND_OPTIONS_DONE: the flags, the copy to the sender into Cc, Cc
    // into To, the header of To and Cc before the body.
    SendFrameAction OnOptionsDone(uint32_t type, uint32_t flags);
    // A new package record and its package; the last pass's files are wiped
    // first. On failure the record is restored and `notice` holds 6212.
    Result PreparePass(CSendJob* job, SendFrameNotice* notice);
    SendFrameAction OnEncryptDone(uint32_t type);
    SendFrameAction OnSafeHandoffDone(uint32_t type);
    // The completion step's draft choice: 7 encrypted, 8 unencrypted, else
    // nothing. The save's result, so that a failure can be shown.
    Result SaveDraft(uint32_t choice);
    // Restores the record and answers IDOK or IDCANCEL.
    int Finish(bool encryptFailed);
    // To text (resolved flag cleared) and body back, self-copy flag clear.
    void Restore();

    CMessageRecord* Package() const { return m_package.get(); }
    bool Succeeded() const { return m_succeeded; }
    const std::string& SavedTo() const { return m_savedTo; }
    const std::string& SavedBody() const { return m_savedBody; }

private:
    void WipePackageFiles();
    // A stored draft comes with its public part only; the options step
    // loads the rest. Its body is taken as the saved body once it is there.
    void TakeLoadedBody();

    CMessageRecord* m_record;
    std::unique_ptr<CMessageRecord> m_package;
    std::string m_packagePath;
    std::string m_packageCopyPath;
    std::string m_savedTo;
    std::string m_savedBody;
    bool m_saved = false;
    bool m_bodyPending = false;
    bool m_succeeded = true;
};

}  // namespace vantrel
