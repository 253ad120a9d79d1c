/*
 * Runs the refresh of the main list's contacts and shows its progress, with no click needed to go
 * on. Becoming current makes a new run over the frame's main list, resets the counter and the bar
 * and starts the ticks; OnWindowMessage passes each tick message on to the run. When the run
 * answers kNext, the step goes through OnOK to the next step, while Cancel ends the run and asks
 * the frame to finish the wizard.
 */
#include "addressbook/wizards/NotifyUpdateStep.h"

#include <QLabel>

#include "addressbook/wizards/NotifyContactsFrame.h"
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

CQelNotifyUpdate::CQelNotifyUpdate(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kNotifyUpdateTemplate, width, height, kStrUpdatingTab,
                       kStrNotifyContactsTab) {
    SetEnterRunsOk(false);  // it moves on by itself
}

CQelNotifyUpdate::~CQelNotifyUpdate() = default;

void CQelNotifyUpdate::CreateControls() {
    m_title =
        MakeStepLabel(this, kNotifyUpdateTitleId,
                      QStringLiteral("Updating Orvek Signatures in Address Book"), kStepBoldFont);
    m_progress = new CQelProgressCtrl(this, kNotifyProgressId);
    m_counter = MakeStepLabel(this, kNotifyUpdateCounterId, QString());
    AddStepButton(2, QStringLiteral("Cancel"));
}

bool CQelNotifyUpdate::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    m_progress->OnSetRange32(0, 100);
    Layout();
    return result;
}

void CQelNotifyUpdate::Layout() {
    const int right = width() - kRightMargin;
    m_title->move(kLeft, kTop);
    // Each control is placed from the one above, so the order matters. QRect::bottom() is the last
    // row inside, hence the + 1 before the gap of 10: a title at 22 that is 16 high has its bottom
    // at 37, and the bar starts at 48.
    m_progress->setGeometry(kLeft, m_title->geometry().bottom() + 1 + 10,
                            std::max(40, right - kLeft), 18);
    m_counter->setGeometry(kLeft, m_progress->geometry().bottom() + 1 + 10,
                           std::max(40, right - kLeft), m_counter->sizeHint().height());
}

void CQelNotifyUpdate::SetState(int state) {
    CAddressBookStep::SetState(state);
    if (state != kStepCurrent || !IsCreated()) {
        m_run.End();
        return;
    }
    auto* frame = qobject_cast<CQelNotifyContactsFrame*>(Frame());
    // Unlike the send step, this one makes its run even when the frame is of another type; the
    // main list is then null.
    CNotifyUpdateRun& run =
        m_run.Make(NotifyUpdateProgress(), frame != nullptr ? frame->MainList() : nullptr);
    run.Begin();
    m_counter->setText(QString::fromStdString(RefreshCounterText(1, run.Total())));
    m_progress->SetPos(0);
    m_run.StartTicks();
}

LResult CQelNotifyUpdate::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_TICK_NOTIFY_UPDATE) {
        m_run.Tick([this] { OnTick(); });
        return 0;
    }
    return CAddressBookStep::OnWindowMessage(message, wParam, lParam);
}

void CQelNotifyUpdate::OnTick() {
    // The text is set before the run works, so it shows the position from before this tick. The
    // cap keeps it within the total: a Current() of 6 with 5 rows shows 5, and with no rows the
    // cap is 1.
    const int shown = std::min(m_run->Current(), std::max(1, m_run->Total()));
    m_counter->setText(QString::fromStdString(RefreshCounterText(shown, m_run->Total())));
    const CNotifyUpdateRun::TickResult result = m_run->OnTick();
    m_progress->SetPos(m_run->Progress());
    if (result == CNotifyUpdateRun::TickResult::kNext) {
        OnOK();
    }
}

void CQelNotifyUpdate::ShowStill(int current, int total) {
    m_run.StopTicks();
    m_counter->setText(QString::fromStdString(RefreshCounterText(current, total)));
    m_progress->SetPos(total > 0 ? current * 100 / total : 0);
}

QString CQelNotifyUpdate::CounterText() const {
    return m_counter->text();
}

void CQelNotifyUpdate::OnOK() {
    // Stopping the ticks first keeps a late tick from reaching the run while the frame handles the
    // message. The run itself is ended by SetState once the step gets a state other than current.
    m_run.StopTicks();
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

void CQelNotifyUpdate::OnCancel() {
    m_run.End();
    SendWindowMessage(Frame(), WM_WIZARD_FINISH, 0, 0);
}

}  // namespace vantrel
