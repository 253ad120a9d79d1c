/*
 * Runs the two open dialogs modally and copies their results to the caller once the user has
 * confirmed.
 */
#include "app/open/WizardOpenPort.h"

#include <QWidget>

#include "app/open/OpenMessageFrame.h"
#include "app/open/ReadOpen.h"

namespace vantrel {

bool CWizardOpenPort::ChooseMessageFile(NoticeOwner owner, std::string* path) {
    CReadOpen step(static_cast<QWidget*>(owner));
    // On cancel the caller's path is left as it was.
    if (step.DoModal() != 1) {
        return false;
    }
    *path = step.GetChosenPath().toStdString();
    // An empty path counts as no choice.
    return !path->empty();
}

bool CWizardOpenPort::RunOpenWizard(NoticeOwner owner, const std::string& path,
                                    OpenWizardAnswer* answer) {
    COpenMessageFrame frame(static_cast<QWidget*>(owner), path, 450, 250);
    // The answer is filled after an OK alone, while the local frame still exists.
    if (frame.DoModal() != 1) {
        return false;
    }
    answer->decryptedFile = frame.FilePath();
    answer->ownAddress = frame.Address();
    answer->kind = frame.ReceiptType();
    return true;
}

}  // namespace vantrel
