// The help command of the dialogs: opens the help document a dialog names.
//
// The opener decides what may be opened: an http or https link, or a local
// document (never a program, script or desktop entry); a bare file name
// counts from the program's folder, never from the current folder.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace vantrel {

// Results in the manner of the shell's open: above 32 is success.
inline constexpr int kHelpOpened = 33;
inline constexpr int kHelpFileNotFound = 2;
inline constexpr int kHelpPathNotFound = 3;
inline constexpr int kHelpNotADocument = 31;

// Opens `path` through the opener (blank: kHelpPathNotFound, nothing is
// opened).
int OpenHelpFile(const QString& path);

// The message for a failed result: 8001 "Unable to find help file" for a
// missing file or an empty path, else 8002 "Unable to display help"; 0 for
// success.
uint32_t HelpErrorStringId(int result);

// Shows the help error `textId` owned by `owner`. The message boxes are
// dialogs and sit above this library, so they install the box (caption
// 8000 "Help Error", the message icon, OK) themselves wherever they are linked in
// (foundation/ui/messagebox/IconMessageBox.cpp); without them a failed help
// command shows nothing.
using HelpErrorPresenter = void (*)(QWidget* owner, uint32_t textId);
HelpErrorPresenter SetHelpErrorPresenter(HelpErrorPresenter presenter);

// The help command of a window: opens `path` and, when that fails, shows
// the matching message through the installed presenter. Returns the result
// of OpenHelpFile.
int RunHelpCommand(QWidget* owner, const QString& path);

}  // namespace vantrel
