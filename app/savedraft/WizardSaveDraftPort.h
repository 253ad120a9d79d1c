// The document's save-as-draft wizard on the screen.
#pragma once

#include "app/drafts/SaveDraftRules.h"

namespace vantrel {

class WizardSaveDraftPort final : public SaveDraftWizardPort {
public:
    // The owner is the main window (a QWidget*), or null.
    int RunSaveDraftWizard(NoticeOwner owner, const std::string& senderAddress,
                           bool* saveAsNew) override;
};

}  // namespace vantrel
