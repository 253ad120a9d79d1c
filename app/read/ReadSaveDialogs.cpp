/*
 * Lets the user pick where attachments are saved: a file name, with a prompt before an overwrite,
 * or a folder. The folder chooser's RunModal takes a queued answer if there is one and otherwise
 * opens the dialog. Either way an accepted folder ends up in m_folder, which Folder returns once
 * the dialog is no longer visible.
 */
#include "app/read/ReadSaveDialogs.h"

#include <QFileInfo>

#include "foundation/StringIds.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

CReadSaveSelected::CReadSaveSelected(QWidget* owner, const QString& suggestedName)
    : CQelFileDialog(owner, false, nullptr, suggestedName.toUtf8().constData(),
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, nullptr) {
    setWindowTitle(LoadQString(kStrSaveSelectedTitle));
}

CReadSaveAll::CReadSaveAll(QWidget* owner, int width, int height)
    : CQelFileDialog(owner, false, nullptr, nullptr, OFN_HIDEREADONLY, nullptr),
      m_width(width),
      m_height(height) {
    setWindowTitle(LoadQString(kStrSaveAllTitle));
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    if (m_width > 0 || m_height > 0) {
        resize(m_width > 0 ? m_width : width, m_height > 0 ? m_height : height);
    }
}

QString CReadSaveAll::Folder() const {
    return isVisible() ? directory().absolutePath() : m_folder;
}

int CReadSaveAll::RunModal() {
    if (std::optional<QString> queued = ModalAnswers::TakeNextFileName()) {
        const QFileInfo info(*queued);
        // A queued name must be an existing folder; anything else counts as a cancel and leaves
        // m_folder as it was.
        if (!info.isDir()) {
            return 2;
        }
        m_folder = info.absoluteFilePath();
        return 1;
    }
    if (exec() != QDialog::Accepted) {
        return 2;
    }
    const QStringList chosen = selectedFiles();
    // With nothing selected, the folder being shown is the choice.
    m_folder = chosen.isEmpty() ? directory().absolutePath() : chosen.front();
    return QFileInfo(m_folder).isDir() ? 1 : 2;
}

}  // namespace vantrel
