/*
 * Picks a list file and reads its paths while the dialog is still open. CheckChosenFile does the
 * reading, so after an accepted choice the paths are already in m_paths and the caller need not
 * open the file again.
 */
#include "compose/view/AttachFileList.h"

#include "compose/rules/AttachRules.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "platform/qt/QtStrings.h"
#include "platform/strings/StringTable.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {
namespace {

// "*.txt|*.txt|All Files (*.*)|*.*||"
std::string ListFilter() {
    const std::string all(LoadStringText(kStrAllFiles));
    // The argument is only a view, so the string behind it must live until FormatText has
    // returned.
    const std::string_view args[] = {all};
    return FormatText(LoadStringText(kStrAttachListFilter), args);
}

}  // namespace

CAttachFileList::CAttachFileList(QWidget* parent)
    : CQelFileDialog(parent, true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     ListFilter().c_str()) {
    SetDefaultExtension(QStringLiteral(".txt"));
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);
    setWindowTitle(LoadQString(kStrAttachListTitle));
}

// Returns 0 to accept the choice and 1 to keep the dialog up, after telling the user why.
int CAttachFileList::CheckChosenFile() {
    const std::string path = GetPathName().toStdString();
    const AttachListRead read = ReadAttachFileList(path, m_paths);
    if (read == AttachListRead::Ok) {
        return 0;
    }
    WithoutKeyboardHook([this, read, &path] {
        CIconMessageBox box(this, kMessageIcon);
        if (read == AttachListRead::NotFound) {
            // A file name may hold characters that markup gives a meaning, so it is escaped before
            // going into the message.
            const std::string escaped = EscapeMarkup(path);
            const std::string_view args[] = {escaped};
            box.Show(QString::fromStdString(FormatText(LoadStringText(kStrFileNotFound), args)),
                     windowTitle(), kMessageButtonOk, kNoDefaultButton);
        } else {
            box.ShowById(kStrNotAllFilesFound, kStrNotAllFilesFoundCaption, kMessageButtonOk,
                         kNoDefaultButton);
        }
    });
    return 1;
}

}  // namespace vantrel
