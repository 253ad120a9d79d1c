/*
 * Runs the send wizard as a modal dialog and moves it from step to step. The steps report by
 * window message; OnWindowMessage hands each report to a handler, which asks m_rules what comes
 * next, and Follow carries that out. The rules thus choose the path through the options, the
 * encrypt pass, the SafeHandoff page and the completion page, while the frame only switches pages.
 * m_answer is the dialog's result, with 0 meaning not yet decided. The package record must outlive
 * the encrypt step's workers, so closing is held back while a pass runs.
 */
#include "compose/send/QelMSFSend.h"

#include "app/seams/Notifier.h"
#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendEncrypt.h"
#include "compose/send/QelMSESendOptions.h"
#include "compose/send/QelMSESendPrivate.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "platform/strings/StringTable.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

// Without a record there is nothing to send, which counts as a cancel. The document is optional
// and is attached before the frame and its rules see the record.
int RunSendWizard(QWidget* parent, CMessageRecord* record, RecordDocument* document, int width,
                  int height) {
    if (record == nullptr) {
        return IDCANCEL;
    }
    if (document != nullptr) {
        record->SetDocument(document);
    }
    QelMSFSend wizard(parent, record, width, height);
    return wizard.DoModal();
}

QelMSFSend::QelMSFSend(QWidget* parent, CMessageRecord* record, int width, int height)
    : QMSFrame(parent, width, height, 25, 65, 7000, 3), m_record(record), m_rules(record) {
    setWindowTitle(QString::fromStdString(std::string(LoadStringText(kStrSendWizardTitle))));
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);
    m_options = new QelMSESendOptions(this, record);
    m_private = new QelMSESendPrivate(this, record);
    m_encrypt = new QelMSESendEncrypt(this);
    m_complete = new QelMSESendComplete(this);
    AddStep(m_options);
    AddStep(m_private);
    AddStep(m_encrypt);
    AddStep(m_complete);
}

// Members are destroyed after this body has run, so waiting for the workers here keeps m_rules
// alive until they have stopped.
QelMSFSend::~QelMSFSend() {
    // The workers go first: they read the package record and its files,
    // which the rules wipe when they go.
    if (m_encrypt != nullptr) {
        m_encrypt->Shutdown();
    }
}

// An answer queued in ModalAnswers is returned before the record is prepared or a window shown.
// After exec, the dialog code is used only if no answer was set on the way.
int QelMSFSend::DoModal() {
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    if (!Prepare()) {
        return IDCANCEL;
    }
    const int result = exec();
    if (m_answer == 0) {
        m_answer = result == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    return m_answer;
}

// Does its work once. A later call just reports the first outcome, which m_answer holds: still 0
// after success, IDCANCEL after a failure.
bool QelMSFSend::Prepare() {
    if (m_prepared) {
        return m_answer == 0;
    }
    m_prepared = true;
    SendFrameNotice notice;
    if (!m_rules.PrepareRecord(&notice)) {
        ShowNotice(notice);
        m_answer = IDCANCEL;
        return false;
    }
    return true;
}

bool QelMSFSend::OnInitDialog() {
    // The steps are made pages first, so the completion list exists.
    const bool result = QMSFrame::OnInitDialog();
    m_encrypt->SetCompletionList(m_complete->List());
    m_private->SetCompletionList(m_complete->List());
    return result;
}

// The current step decides what cancelling means. With no current step the dialog may close, but
// not during a pass.
void QelMSFSend::OnCancel() {
    if (QMSElement* step = CurrentStep()) {
        step->OnCancel();
        return;
    }
    if (m_encrypt != nullptr && m_encrypt->PassRunning()) {
        return;
    }
    QMSFrame::OnCancel();
}

// Closing the dialog by another way than EndWith ends here. During a pass it becomes the encrypt
// step's cancel question and the dialog stays open.
void QelMSFSend::done(int result) {
    // The package record and its files must outlive the workers.
    if (m_encrypt != nullptr && m_encrypt->PassRunning()) {
        m_encrypt->OnCancel();
        return;
    }
    if (m_answer == 0) {
        m_answer = result == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    QMSFrame::done(result);
}

LResult QelMSFSend::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_SEND_OPTIONS_DONE:
            OnOptionsDone(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
            return 0;
        case WM_SEND_ENCRYPT_DONE:
            OnEncryptDone(static_cast<uint32_t>(wParam));
            return 0;
        case WM_SAFEHANDOFF_STEP_DONE:
            OnSafeHandoffDone(static_cast<uint32_t>(wParam));
            return 0;
        case WM_SEND_COMPLETE_CLOSED:
            OnCompleteClosed(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
            return 0;
        default:
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
    }
}

// The state is set first because a step may answer from within Activate, as the SafeHandoff page
// can, and should be current by then.
void QelMSFSend::MakeCurrent(QMSElement* step) {
    Controller().SetState(step->StepIndex(), kStepCurrent);
    step->Activate();
}

void QelMSFSend::MarkDone(QMSElement* step) {
    Controller().SetState(step->StepIndex(), kStepCompleted);
}

void QelMSFSend::ShowNotice(const SendFrameNotice& notice) {
    if (notice.text.empty()) {
        return;
    }
    // Prepare can fail before the dialog is shown; the box then belongs to the parent window
    // instead of a hidden frame.
    ShowIconBoxText(static_cast<QWidget*>(isVisible() ? this : parentWidget()), notice.captionId,
                    notice.text, kMessageButtonOk, kMessageIcon);
}

void QelMSFSend::Follow(SendFrameAction action) {
    switch (action) {
        case SendFrameAction::EndCancel:
            Finish();
            break;
        case SendFrameAction::StartPass:
            StartEncryptPass();
            break;
        case SendFrameAction::ShowSafeHandoff:
            ShowSafeHandoffStep();
            break;
        case SendFrameAction::ShowCompletion:
            ShowCompletion();
            break;
        case SendFrameAction::None:
            break;
    }
}

// Other types are ignored. A cancel also marks the step done, and the rules turn it into the next
// action.
void QelMSFSend::OnOptionsDone(uint32_t type, uint32_t flags) {
    if (type != kSendStepCancelled && type != kSendStepContinue) {
        return;
    }
    MarkDone(m_options);
    Follow(m_rules.OnOptionsDone(type, flags));
}

// The page is made current before the pass is prepared. A negative result ends the wizard as
// cancelled, after the notice if there is one.
void QelMSFSend::StartEncryptPass() {
    MakeCurrent(m_encrypt);
    CSendJob job;
    SendFrameNotice notice;
    if (m_rules.PreparePass(&job, &notice) < 0) {
        // The record is as it came; nothing was sent.
        ShowNotice(notice);
        EndWith(IDCANCEL);
        return;
    }
    m_encrypt->Start(job);
}

// A report that arrives while a pass is still running is ignored.
void QelMSFSend::OnEncryptDone(uint32_t type) {
    if (m_encrypt->PassRunning()) {
        return;
    }
    const SendFrameAction action = m_rules.OnEncryptDone(type);
    // Handled here rather than in Follow, whose Finish would pass the step's Failed() state; a
    // cancelled pass counts as failed whatever that says.
    if (action == SendFrameAction::EndCancel) {
        EndWith(m_rules.Finish(true));
        return;
    }
    Follow(action);
}

void QelMSFSend::ShowSafeHandoffStep() {
    MarkDone(m_encrypt);
    MakeCurrent(m_private);
}

void QelMSFSend::OnSafeHandoffDone(uint32_t type) {
    if (type != kSendStepCancelled && type != kSendStepContinue) {
        return;
    }
    MarkDone(m_private);
    Follow(m_rules.OnSafeHandoffDone(type));
}

void QelMSFSend::ShowCompletion() {
    MarkDone(m_encrypt);
    MakeCurrent(m_complete);
    m_complete->Start(m_encrypt->Failed());
}

// Closing the page in any way other than continue asks for no draft. A nonzero save result keeps
// the page open, so the user can choose again.
void QelMSFSend::OnCompleteClosed(uint32_t type, uint32_t choice) {
    const uint32_t asked = type == kSendStepContinue ? choice : kCompleteNoDraft;
    if (m_rules.SaveDraft(asked) != 0) {
        // Not saved: said on the step, which stays for the other kind or
        // for closing.
        m_complete->ShowDraftSaveFailed(
            QString::fromStdString(std::string(LoadStringText(kStrSendDraftNotSaved))));
        return;
    }
    Finish();
}

void QelMSFSend::Finish() {
    EndWith(m_rules.Finish(m_encrypt->Failed()));
}

// The record is restored before the dialog closes, and m_answer is set so that DoModal returns it
// unchanged. The base done is called directly, which skips the check for a running pass in this
// class's own done.
void QelMSFSend::EndWith(int answer) {
    m_rules.Restore();
    m_answer = answer;
    QMSFrame::done(answer == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace vantrel
