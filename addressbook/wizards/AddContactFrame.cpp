/*
 * Runs the three-page wizard that stores a contact, looks it up and shows the outcome. The steps
 * share one current entry through the frame: the first step passes a stored contact to
 * KeepStoredEntry, then sends the pointer it gets back as WM_WIZARD_SET_ENTRY. The frame records
 * that pointer without owning it; ownership lies with the store's list or with m_kept.
 */
#include "addressbook/wizards/AddContactFrame.h"

#include "addressbook/wizards/AddContactStep.h"
#include "addressbook/wizards/AddDoneStep.h"
#include "addressbook/wizards/LookForKeyStep.h"
#include "app/model/AddressBookStore.h"
#include "app/seams/ViewHub.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

CAddContactFrame::CAddContactFrame(QWidget* owner, IMainAddressList* mainList)
    : QMSFrame(owner, 500, 299, 25, 65, 7000, 3), m_mainList(mainList) {
    m_add = new CQelAddContactStep(this);
    m_lookup = new CQelLookForKeyStep(this, AddContactLookupProgress());
    m_done = new CQelAddDoneStep(this);
    AddStep(m_add);
    AddStep(m_lookup);
    AddStep(m_done);
}

CAddContactFrame::~CAddContactFrame() = default;

bool CAddContactFrame::OnInitDialog() {
    QMSFrame::OnInitDialog();
    m_helpFilePath = HelpFileOfSetting(kConfigHelpAddress);
    setWindowTitle(LoadQString(kStrAddContactTitle));
    return true;
}

CAddressEntry* CAddContactFrame::KeepStoredEntry(std::unique_ptr<CAddressEntry> entry) {
    CAddressEntry* kept = nullptr;
    CAddressBookStore* store = GetAddressBookStore();
    if (m_mainList != nullptr && store != nullptr) {
        kept = store->HandOverEntry(std::move(entry));
    } else {
        // The raw pointer is taken before the move empties `entry`; it stays valid because m_kept
        // owns the object until the frame is destroyed.
        kept = entry.get();
        m_kept.push_back(std::move(entry));
    }
    // A null result skips the repaint, so the views are not told of a contact that has no place.
    if (kept != nullptr) {
        if (ViewHub* hub = GetViewHub()) {
            hub->UpdateAllViews(kHintAddressEntryChanged, kept);
        }
    }
    return kept;
}

void CAddContactFrame::OnWizardComplete() {
    // The result code is Rejected even after contacts were stored, so it cannot tell a caller
    // whether the book changed.
    done(QDialog::Rejected);
}

LResult CAddContactFrame::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_WIZARD_SET_ENTRY:
            m_entry = reinterpret_cast<CAddressEntry*>(lParam);
            // The base still gets the message after the frame has noted the entry.
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
        case WM_WIZARD_GET_SENDER:
            return reinterpret_cast<LResult>(m_entry);
        case 0x466:
            return 0;
        default:
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
    }
}

}  // namespace vantrel
