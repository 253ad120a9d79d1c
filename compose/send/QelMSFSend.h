// The send wizard: one modal frame run on a message record by the compose
// view's Send and the drafts view's Send Selected. Its four steps, in this
// order: the send options, the SafeHandoff recipients, encrypt and send,
// and the completion list. Between the steps the frame does the work
// (CSendFrameRules): it checks the recipients before any step shows, turns
// the options into the record's flags, builds each pass's package, decides
// after a pass whether SafeHandoff is offered, and saves unsent messages as
// drafts when the completion step asks.
//
//   int answer = RunSendWizard(view, &record, &document);   // IDOK: sent
//
// The caller's record comes back with its To text and body as they were
// and its self-copy flag clear. Esc and the window's close button are the
// current step's Cancel: the frame never ends while a pass is running.
#pragma once

#include <memory>

#include "app/message/MessageRecord.h"
#include "app/seams/RecordDocument.h"
#include "compose/send/rules/SendFrameRules.h"
#include "foundation/ui/wizard/QMSFrame.h"

namespace vantrel {

class QelMSESendComplete;
class QelMSESendEncrypt;
class QelMSESendOptions;
class QelMSESendPrivate;

// The compose view's size of the wizard.
inline constexpr int kSendWizardWidth = 596;
inline constexpr int kSendWizardHeight = 440;

// Runs the send wizard on `record`. `document`, when given, becomes the
// record's document (where unsent messages are saved as drafts). IDOK (1)
// when every recipient was sent to, IDCANCEL (2) otherwise. A queued
// ModalAnswers answer is returned without showing the wizard.
int RunSendWizard(QWidget* parent, CMessageRecord* record, RecordDocument* document = nullptr,
                  int width = kSendWizardWidth, int height = kSendWizardHeight);

class QelMSFSend : public QMSFrame {
    Q_OBJECT

public:
    QelMSFSend(QWidget* parent, CMessageRecord* record, int width = kSendWizardWidth,
               int height = kSendWizardHeight);
    // Stops the encrypt step's workers before the package and its files go.
    ~QelMSFSend() override;

    // Checks the recipients (their boxes shown, IDCANCEL without a step when
    // they fail), then runs the steps. IDOK or IDCANCEL.
    int DoModal();
    // The recipients' checks alone, once: false (its box shown) when the
    // wizard is not to be shown. DoModal runs it first.
    bool Prepare();

    bool OnInitDialog() override;
    // Esc and the close button: the current step's Cancel.
    void OnCancel() override;
    // Ends the wizard; while a pass runs it asks the encrypt step to cancel
    // instead.
    void done(int result) override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    QelMSESendOptions* OptionsStep() const { return m_options; }
    QelMSESendPrivate* SafeHandoffStep() const { return m_private; }
    QelMSESendEncrypt* EncryptStep() const { return m_encrypt; }
    QelMSESendComplete* CompletionStep() const { return m_complete; }
    CSendFrameRules& Rules() { return m_rules; }
    // What the wizard ended with (IDOK or IDCANCEL), once it has.
    int Answer() const { return m_answer; }

private:
    void OnOptionsDone(uint32_t type, uint32_t flags);
    void StartEncryptPass();
    void OnEncryptDone(uint32_t type);
    void ShowSafeHandoffStep();
    void OnSafeHandoffDone(uint32_t type);
    void ShowCompletion();
    void OnCompleteClosed(uint32_t type, uint32_t choice);
    void Finish();
    void EndWith(int answer);
    void MakeCurrent(QMSElement* step);
    void MarkDone(QMSElement* step);
    void Follow(SendFrameAction action);
    void ShowNotice(const SendFrameNotice& notice);

    CMessageRecord* m_record;
    CSendFrameRules m_rules;
    QelMSESendOptions* m_options = nullptr;
    QelMSESendPrivate* m_private = nullptr;
    QelMSESendEncrypt* m_encrypt = nullptr;
    QelMSESendComplete* m_complete = nullptr;
    bool m_prepared = false;
    int m_answer = 0;
};

}  // namespace vantrel
