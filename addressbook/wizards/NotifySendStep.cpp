/*
 * Sends the picked contacts' notices at the pace of a ticker and shows how far it has got.
 * Becoming current makes a run from the select step's rows, the main list and the status step's
 * list, and then starts the ticks. Each tick message lets the run work once and refreshes the
 * counter and the bar. When the run answers kNext, the step calls its own OnOK, which ends the run
 * and asks the frame for the next step.
 */
#include "addressbook/wizards/NotifySendStep.h"

#include <QLabel>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/wizards/NotifyContactsFrame.h"
#include "addressbook/wizards/NotifySelectStep.h"
#include "addressbook/wizards/NotifyStatusStep.h"
#include "addressbook/wizards/NotifyUpdateStep.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "foundation/StringIds.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;
constexpr int kRightMargin = 22;

}  // namespace

CQelNotifySend::CQelNotifySend(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kNotifySendTemplate, width, height, kStrSendingTab,
                       kStrSendingBlankTab) {
    SetEnterRunsOk(false);  // it moves on by itself
}

CQelNotifySend::~CQelNotifySend() = default;

void CQelNotifySend::CreateControls() {
    m_counter = MakeStepLabel(this, kNotifySendCounterId, QString(), kStepBoldFont);
    m_progress = new CQelProgressCtrl(this, kNotifyProgressId);
    AddStepButton(1, QStringLiteral("OK"));
    AddStepButton(2, QStringLiteral("Cancel"));
}

bool CQelNotifySend::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    m_progress->OnSetRange32(0, 100);
    if (QelBitmapButton* ok = Button(1)) {
        ok->setEnabled(false);
    }
    Layout();
    return result;
}

void CQelNotifySend::Layout() {
    const int right = width() - kRightMargin;
    // At a width of 500 the label and the bar each get 500 - 22 - 22 = 456 pixels; the floor of 40
    // keeps a narrow step from giving a negative width.
    m_counter->setGeometry(kLeft, kTop, std::max(40, right - kLeft),
                           m_counter->sizeHint().height());
    m_progress->setGeometry(kLeft, m_counter->geometry().bottom() + 1 + 10,
                            std::max(40, right - kLeft), 18);
}

void CQelNotifySend::SetState(int state) {
    CAddressBookStep::SetState(state);
    auto* frame = qobject_cast<CQelNotifyContactsFrame*>(Frame());
    // A run starts only when the step becomes current, its controls exist and the frame is the
    // notify wizard's; in every other case a run still going is ended.
    if (state != kStepCurrent || !IsCreated() || frame == nullptr) {
        m_run.End();
        return;
    }
    NotifySelectAddressList* selection = frame->SelectStepPage()->List();
    CNotifySendRun& run = m_run.Make(NotifySendProgress(), selection, frame->MainList(),
                                     frame->StatusStepPage()->List());
    run.Begin(selection->GetSelectedRows(), frame->Sender());
    // Arms OnOK again for the new run; left true, the step could not move on a second time.
    m_ended = false;
    m_counter->setText(QString::fromStdString(SendingCounterText(0, run.Count())));
    m_progress->SetPos(0);
    m_run.StartTicks();
}

LResult CQelNotifySend::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_TICK_NOTIFY_SEND) {
        m_run.Tick([this] { OnTick(); });
        return 0;
    }
    return CAddressBookStep::OnWindowMessage(message, wParam, lParam);
}

void CQelNotifySend::OnTick() {
    const CNotifySendRun::TickResult result = m_run->OnTick();
    // While the run stands at 0, the counter keeps the text that SetState gave it.
    if (m_run->Current() > 0) {
        m_counter->setText(
            QString::fromStdString(SendingCounterText(m_run->Current(), m_run->Count())));
    }
    m_progress->SetPos(m_run->Progress());
    if (result == CNotifySendRun::TickResult::kNext) {
        OnOK();
    }
}

void CQelNotifySend::ShowStill(int current, int total) {
    m_run.StopTicks();
    m_counter->setText(QString::fromStdString(SendingCounterText(current, total)));
    // 3 of 8 gives 3 * 100 / 8 = 37; the test keeps a total of 0 from dividing by zero.
    m_progress->SetPos(total > 0 ? current * 100 / total : 0);
    if (QelBitmapButton* ok = Button(1)) {
        ok->setEnabled(current >= total);
    }
}

QString CQelNotifySend::CounterText() const {
    return m_counter->text();
}

void CQelNotifySend::OnOK() {
    // Lets the wizard move on once per run: a further OnOK returns here until SetState clears the
    // flag.
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_run.End();
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

void CQelNotifySend::OnCancel() {
    m_run.End();
    SendWindowMessage(Frame(), WM_WIZARD_FINISH, 0, 0);
}

}  // namespace vantrel
