/*
 * Lists the contacts that may be invited and lets the user pick which to notify. Whenever the step
 * becomes current it rebuilds its list from the frame's main list, using copies that remember the
 * row they came from. The OK button follows the selection, and OnOK checks the selection again
 * before moving on.
 */
#include "addressbook/wizards/NotifySelectStep.h"

#include <QKeyEvent>
#include <QLabel>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/wizards/NotifyContactsFrame.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/NotifyRuns.h"
#include "app/model/AddressEntry.h"
#include "app/seams/AddressBookPort.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;

}  // namespace

CQelNotifySelect::CQelNotifySelect(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kNotifySelectTemplate, width, height, kStrNotifySelectTab,
                       kStrNotifySelectContactsTab) {}

CQelNotifySelect::~CQelNotifySelect() = default;

void CQelNotifySelect::CreateControls() {
    m_label = MakeStepLabel(this, kNotifySelectLabelId, QStringLiteral("&Select contacts:"));
    m_list = new NotifySelectAddressList(this);
    SetControlId(m_list, kNotifyListId);
    m_label->setBuddy(m_list);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddStepButton(kNotifySelectAllId, QStringLiteral("Select All"));
    AddStepButton(1, QStringLiteral("OK"));
    AddStepButton(2, QStringLiteral("Cancel"));
}

bool CQelNotifySelect::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    m_list->Fill(2, 0, 1);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateOk(); });
    Layout();
    // No selection signal has come yet, so the button's first state is set by hand.
    UpdateOk();
    return result;
}

void CQelNotifySelect::Layout() {
    m_label->move(kLeft, kTop);
    const int top = m_label->geometry().bottom() + 1 + 12;
    int bottom = height() - 40;
    if (QelBitmapButton* ok = Button(1)) {
        bottom = std::min(bottom, ok->y() - 8);
    }
    // The list ends 8 above the OK button or 40 above the page's bottom, whichever is higher. A
    // page 340 high gives 300, and a button at y 296 makes it 288.
    m_list->setGeometry(kLeft, top, std::max(40, width() - 27 - kLeft), std::max(40, bottom - top));
}

void CQelNotifySelect::UpdateOk() {
    if (QelBitmapButton* ok = Button(1)) {
        ok->setEnabled(!m_list->GetSelectedRows().empty());
    }
}

void CQelNotifySelect::SetState(int state) {
    CAddressBookStep::SetState(state);
    // The list exists only once the controls are created, so an earlier state change stops here.
    if (state != kStepCurrent || !IsCreated()) {
        return;
    }
    // Emptied first, or coming back to this step would list the contacts twice.
    m_list->DeleteAllItems();
    auto* frame = qobject_cast<CQelNotifyContactsFrame*>(Frame());
    IMainAddressList* main = frame != nullptr ? frame->MainList() : nullptr;
    // With another kind of frame or no main list the loop doesn't run, and the list stays empty.
    for (int row = 0; main != nullptr && row < main->GetItemCount(); ++row) {
        const CAddressEntry* entry = main->GetEntry(row);
        if (entry == nullptr || !IsInvitationCandidate(*entry)) {
            continue;
        }
        auto copy = std::make_unique<CAddressEntry>(*entry, false);
        // The row in the main list is kept because skipped contacts shift the numbering:
        // candidates at rows 0, 3 and 5 become three neighbouring items. The number holds only
        // while the main list keeps its order.
        copy->SignatureInfo().sourceRow = static_cast<uint32_t>(row);
        m_list->InsertItem(std::move(copy));
    }
    m_list->Fill(2, 0, 1);
    // Rebuilding may drop the selection without a signal, so the button is set again here.
    UpdateOk();
}

void CQelNotifySelect::Activate() {
    CAddressBookStep::Activate();
    m_list->setFocus();
}

void CQelNotifySelect::OnOK() {
    // Guards against calls that don't come through the button, which is disabled while nothing is
    // selected.
    if (!m_list->GetSelectedRows().empty()) {
        SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
    }
}

bool CQelNotifySelect::OnStepCommand(int controlId) {
    // False tells the caller that the command wasn't handled here.
    if (controlId != kNotifySelectAllId) {
        return false;
    }
    // The selection signal connected in OnInitDialog then enables OK, so no direct call is needed.
    m_list->selectAll();
    m_list->setFocus();
    return true;
}

}  // namespace vantrel
