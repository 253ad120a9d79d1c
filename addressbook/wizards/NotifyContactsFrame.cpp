/*
 * Builds the five pages of the notify wizard and holds what they share: the main list, the
 * sender's address and one message value. Pages reach these through the frame's getters and setter
 * or by window message.
 */
#include "addressbook/wizards/NotifyContactsFrame.h"

#include "addressbook/wizards/NotifyEditStep.h"
#include "addressbook/wizards/NotifySelectStep.h"
#include "addressbook/wizards/NotifySendStep.h"
#include "addressbook/wizards/NotifyStatusStep.h"
#include "addressbook/wizards/NotifyUpdateStep.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

CQelNotifyContactsFrame::CQelNotifyContactsFrame(QWidget* owner, IMainAddressList* mainList)
    : QMSFrame(owner, 600, 390, 25, 65, 7000, 3), m_mainList(mainList) {
    m_update = new CQelNotifyUpdate(this);
    m_select = new CQelNotifySelect(this);
    m_edit = new CQelNotifyEdit(this);
    m_send = new CQelNotifySend(this);
    m_status = new CNotifyStatusStep(this);
    // Steps are added in the order the user meets them, so moving a line here changes the wizard's
    // flow.
    AddStep(m_update);
    AddStep(m_select);
    AddStep(m_edit);
    AddStep(m_send);
    AddStep(m_status);
}

CQelNotifyContactsFrame::~CQelNotifyContactsFrame() = default;

bool CQelNotifyContactsFrame::OnInitDialog() {
    QMSFrame::OnInitDialog();
    m_helpFilePath = HelpFileOfSetting(kConfigHelpAddress);
    setWindowTitle(LoadQString(kStrNotifyTitle));
    return true;
}

void CQelNotifyContactsFrame::SetSender(const std::string& sender) {
    // A longer address is cut to its first 260 bytes, so 300 become 260; a shorter one is kept
    // whole.
    m_sender = sender.substr(0, 260);
}

void CQelNotifyContactsFrame::OnWizardComplete() {
    // A completed wizard also closes with Rejected, so a caller can't take that result to mean the
    // user cancelled.
    done(QDialog::Rejected);
}

LResult CQelNotifyContactsFrame::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_WIZARD_SET_ENTRY:
            // The value is kept for a later WM_WIZARD_GET_SENDER and still passed on, so the base
            // frame handles the message too.
            m_shared = lParam;
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
        case WM_WIZARD_GET_SENDER:
            return m_shared;
        default:
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
    }
}

}  // namespace vantrel
