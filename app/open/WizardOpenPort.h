// The document's open wizard as the user meets it: CReadOpen for the file,
// COpenMessageFrame for the rest.
#pragma once

#include "app/seams/OpenWizardPort.h"

namespace vantrel {

class CWizardOpenPort : public OpenWizardPort {
public:
    bool ChooseMessageFile(NoticeOwner owner, std::string* path) override;
    bool RunOpenWizard(NoticeOwner owner, const std::string& path,
                       OpenWizardAnswer* answer) override;
};

}  // namespace vantrel
