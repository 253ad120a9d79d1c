// The two save dialogs of the attachments: Save Selected (a file name) and
// Save All (a folder).
#pragma once

#include <QString>

#include "foundation/ui/filedialog/QelFileDialog.h"

namespace vantrel {

// Save Selected Attachment: a save dialog that asks before replacing, no
// filter, the entry's plain name suggested.
class CReadSaveSelected : public CQelFileDialog {
    Q_OBJECT

public:
    CReadSaveSelected(QWidget* owner, const QString& suggestedName);
};

// Save All Attachments: the save dialog as a folder chooser; only folders
// are listed.
class CReadSaveAll : public CQelFileDialog {
    Q_OBJECT

public:
    CReadSaveAll(QWidget* owner, int width = 0, int height = 269);
    // The chosen folder: the current one while open, else the one recorded
    // when OK was pressed.
    QString Folder() const;
    // IDOK with a folder chosen, IDCANCEL otherwise. A file name queued with
    // ModalAnswers names the folder.
    int RunModal();

    bool AcceptFromKeyboard() override { return true; }

private:
    QString m_folder;
    int m_width;
    int m_height;
};

}  // namespace vantrel
