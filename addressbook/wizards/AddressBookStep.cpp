/*
 * Routes button ids and the Enter key to the virtual OnOK, OnCancel and OnStepCommand, so a
 * derived step overrides these rather than the dispatch.
 */
#include "addressbook/wizards/AddressBookStep.h"

#include <QKeyEvent>

#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {

bool CAddressBookStep::OnCommand(int controlId) {
    if (!isEnabled() || isHidden()) {
        return false;
    }
    // Ids 1 and 2 are taken here and do not reach OnStepCommand.
    if (controlId == kStepContinueId || controlId == 1) {
        OnOK();
        return true;
    }
    if (controlId == 2) {
        OnCancel();
        return true;
    }
    return OnStepCommand(controlId);
}

bool CAddressBookStep::OnStepCommand(int) {
    return false;
}

void CAddressBookStep::OnCancel() {
    SendWindowMessage(Frame(), WM_WIZARD_FINISH, 0, 0);
}

void CAddressBookStep::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is accepted even when the step ignores it, which stops Qt from passing it to the
        // parent, where it could trigger a dialog button.
        event->accept();
        if (!m_enterRunsOk) {
            return;
        }
        QWidget* focused = focusWidget();
        if (focused != nullptr && focused == Button(2)) {
            OnCancel();
        } else {
            OnOK();
        }
        return;
    }
    QMSElement::keyPressEvent(event);
}

}  // namespace vantrel
