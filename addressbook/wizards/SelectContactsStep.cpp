/*
 * Lets the user pick which entries of another address book to import. The entries arrive with a
 * WM_WIZARD_SET_ENTRY message, whose lParam is the importer that Load reads them from; the
 * controls must exist by then. Changes in the list keep Continue enabled only while something is
 * selected, and both Continue and Import All lead to the frame's next step. The selection in the
 * list is what this step leaves behind as its result.
 */
#include "addressbook/wizards/SelectContactsStep.h"

#include <QKeyEvent>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/rules/import/WabDllImporter.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/wizard/QMSFrame.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;

}  // namespace

CQelSelectContactsStep::CQelSelectContactsStep(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kSelectContactsTemplate, width, height, kStrSelectTab,
                       kStrContactsTab) {}

CQelSelectContactsStep::~CQelSelectContactsStep() = default;

void CQelSelectContactsStep::CreateControls() {
    m_list = new ImportSelectAddressList(this);
    SetControlId(m_list, kSelectContactsListId);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The callback captures this step, which is also the list's parent.
    m_list->onItemChanged = [this] { UpdateContinue(); };
    AddStepButton(kImportAllId, QStringLiteral("Import All"));
    AddStepButton(kStepContinueId, QStringLiteral("Continue"));
    AddStepButton(2, QStringLiteral("Cancel"));
}

bool CQelSelectContactsStep::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    m_list->Fill(2, 0, 1);
    Layout();
    UpdateContinue();
    return result;
}

void CQelSelectContactsStep::Layout() {
    int bottom = height() - 40;
    // The list ends 8 pixels above Continue, or 40 above the lower edge if that is higher up.
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        bottom = std::min(bottom, next->y() - 8);
    }
    m_list->setGeometry(kLeft, kTop, std::max(40, width() - 22 - kLeft),
                        std::max(40, bottom - kTop));
}

void CQelSelectContactsStep::UpdateContinue() {
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        next->setEnabled(!m_list->GetSelectedRows().empty());
    }
}

void CQelSelectContactsStep::Activate() {
    CAddressBookStep::Activate();
    if (QelBitmapButton* all = Button(kImportAllId)) {
        all->setFocus();
    }
}

void CQelSelectContactsStep::Load(CWabDllImporter* importer) {
    // Clears the list first, so a second message replaces the earlier entries and does not add to
    // them.
    m_list->DeleteAllItems();
    if (importer != nullptr) {
        // LoadInto has to come before Finish, as nothing is left to read afterwards. The importer
        // is used here but not deleted.
        importer->LoadInto(m_list);
        importer->Finish();  // the temporary address book is wiped
    }
    m_list->Fill(2, 0, 1);
    // The old selection went with the old rows, so the button has to be set anew.
    UpdateContinue();
    // A null importer leaves the list empty as well, and so ends in the same box and the same
    // cancelling of the wizard.
    if (m_list->GetItemCount() > 0) {
        return;
    }
    Notice notice;
    notice.iconFlags = kNoticeIconInformation;
    notice.caption = std::string(LoadStringText(kStrApplicationTitle));
    notice.text = std::string(LoadStringText(kStrImportEmptyBook));
    notice.buttons = kMessageButtonOk;
    notice.fallback = kMessageButtonOk;
    GetNotifier().Show(notice);
    if (auto* frame = qobject_cast<QMSFrame*>(Frame())) {
        frame->Cancel();
    }
}

LResult CQelSelectContactsStep::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_WIZARD_SET_ENTRY) {
        Load(reinterpret_cast<CWabDllImporter*>(lParam));
        return 0;
    }
    return CAddressBookStep::OnWindowMessage(message, wParam, lParam);
}

void CQelSelectContactsStep::OnOK() {
    // Checked here as well as on the button, since OnOK may be called without a click on Continue.
    if (!m_list->GetSelectedRows().empty()) {
        SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
    }
}

bool CQelSelectContactsStep::OnStepCommand(int controlId) {
    if (controlId != kImportAllId) {
        return false;
    }
    // The rows are selected before the message goes out, so the selection is complete when the
    // frame moves on. OnOK and its check are not used on this path.
    m_list->selectAll();
    m_list->viewport()->update();
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
    return true;
}

}  // namespace vantrel
