/*
 * Runs the wizard on a frame that lives for one call, so the choice is copied out before the frame
 * is destroyed.
 */
#include "app/savedraft/WizardSaveDraftPort.h"

#include <QWidget>

#include "app/savedraft/SaveDraftFrame.h"

namespace vantrel {

int WizardSaveDraftPort::RunSaveDraftWizard(NoticeOwner owner, const std::string& senderAddress,
                                            bool* saveAsNew) {
    CSaveDraftFrame frame(static_cast<QWidget*>(owner), senderAddress, 506, 344);
    const int result = frame.DoModal();
    // Callers may pass null.
    if (saveAsNew)
        *saveAsNew = frame.SaveAsNew();
    return result;
}

}  // namespace vantrel
