/*
 * Ends the notify wizard with a summary line above a list of contacts. The send step hands this
 * list to its run, so the list has to exist before the sending starts, well before this step is
 * shown. The summary is worked out from the list's row count when the step becomes current.
 */
#include "addressbook/wizards/NotifyStatusStep.h"

#include <QKeyEvent>
#include <QLabel>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/NotifyRuns.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;

}  // namespace

CNotifyStatusStep::CNotifyStatusStep(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kNotifyStatusTemplate, width, height, kStrNotifyCompletionTab,
                       kStrNotifySummaryTab) {}

CNotifyStatusStep::~CNotifyStatusStep() = default;

void CNotifyStatusStep::CreateControls() {
    m_text = MakeStepLabel(this, kNotifyStatusTextId, QString::fromStdString(SentSummaryText(0)),
                           kStepBoldFont);
    m_list = new NotifyStatusAddressList(this);
    SetControlId(m_list, 1227);
    AddStepButton(kStepContinueId, QStringLiteral("Continue"));
}

bool CNotifyStatusStep::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    m_list->Fill(2, 0, 1);
    Layout();
    return result;
}

void CNotifyStatusStep::Layout() {
    m_text->setGeometry(kLeft, kTop, std::max(40, width() - 27 - kLeft),
                        m_text->sizeHint().height());
    // The list starts 8 pixels below the text but no higher than 44. It ends 40 pixels above the
    // lower edge, or 8 above Continue if that is higher up.
    const int top = std::max(44, m_text->geometry().bottom() + 1 + 8);
    int bottom = height() - 40;
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        bottom = std::min(bottom, next->y() - 8);
    }
    m_list->setGeometry(kLeft, top, std::max(40, width() - 27 - kLeft), std::max(40, bottom - top));
}

void CNotifyStatusStep::SetState(int state) {
    CAddressBookStep::SetState(state);
    if (state != kStepCurrent || !IsCreated()) {
        return;
    }
    // Replaces the text for a count of 0 from CreateControls. Rows added after this point do not
    // change it.
    m_text->setText(QString::fromStdString(SentSummaryText(m_list->GetItemCount())));
    m_text->raise();
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        next->setFocus();
    }
}

QString CNotifyStatusStep::SummaryText() const {
    return m_text->text();
}

void CNotifyStatusStep::OnOK() {
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

// Goes on just as Continue does, unlike the update and send steps, whose Cancel sends
// WM_WIZARD_FINISH.
void CNotifyStatusStep::OnCancel() {
    OnOK();
}

}  // namespace vantrel
