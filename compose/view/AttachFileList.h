// "Attach File List": the user picks a text file that lists the files to
// attach, one path a line (AttachRules.h). A missing list file or one that
// is not a list is refused with the reason, and the dialog stays.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "foundation/ui/filedialog/QelFileDialog.h"

namespace vantrel {

class CAttachFileList : public CQelFileDialog {
    Q_OBJECT

public:
    explicit CAttachFileList(QWidget* parent);

    // The paths read from the chosen list, in its order.
    const std::vector<std::string>& Paths() const { return m_paths; }

    int CheckChosenFile() override;

private:
    std::vector<std::string> m_paths;
};

}  // namespace vantrel
