/*
 * Runs the four-page import wizard: choose a source, select contacts, look them up, show the
 * summary. The steps share the importer, which arrives as the payload of WM_WIZARD_SET_ENTRY and
 * is kept here as a borrowed pointer. The order of the AddStep calls is the order of the pages.
 */
#include "addressbook/wizards/ImportAddressBookFrame.h"

#include "addressbook/wizards/ImportCompleteStep.h"
#include "addressbook/wizards/ImportLookForKeyStep.h"
#include "addressbook/wizards/ImportStartStep.h"
#include "addressbook/wizards/SelectContactsStep.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

CQelImportAddressBookFrame::CQelImportAddressBookFrame(QWidget* owner, IMainAddressList* mainList)
    : QMSFrame(owner, 506, 344, 25, 65, 7000, 3), m_mainList(mainList) {
    m_start = new CQelImportStartStep(this);
    m_select = new CQelSelectContactsStep(this);
    m_lookup = new CQelImportLookForKeyStep(this);
    m_complete = new CQelImportCompleteStep(this);
    AddStep(m_start);
    AddStep(m_select);
    AddStep(m_lookup);
    AddStep(m_complete);
}

CQelImportAddressBookFrame::~CQelImportAddressBookFrame() = default;

bool CQelImportAddressBookFrame::OnInitDialog() {
    QMSFrame::OnInitDialog();
    m_helpFilePath = HelpFileOfSetting(kConfigHelpAddress);
    setWindowTitle(LoadQString(kStrImportTitle));
    return true;
}

void CQelImportAddressBookFrame::OnWizardComplete() {
    // Completion also gives Rejected, so the result code does not show whether contacts were
    // imported.
    done(QDialog::Rejected);
}

LResult CQelImportAddressBookFrame::OnWindowMessage(uint32_t message, WParam wParam,
                                                    LParam lParam) {
    switch (message) {
        case WM_WIZARD_SET_ENTRY:
            // In this wizard the message carries a CWabDllImporter, not a CAddressEntry as in the
            // add-contact wizard; a step shared between the two would misread the pointer.
            m_importer = reinterpret_cast<CWabDllImporter*>(lParam);
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
        // A restart request is swallowed, so this wizard does not go back to its first page.
        case WM_WIZARD_RESTART:
        case 0x466:
            return 0;
        default:
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
    }
}

}  // namespace vantrel
