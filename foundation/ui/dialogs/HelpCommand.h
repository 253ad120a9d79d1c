// The help command of the dialogs: opens the help document a dialog names.
//
// Only documents are opened: an http or https link, or an existing local
// file of a document type (PDF, HTML, text, compiled help). Anything else a
// setting may name (a program, a script, a desktop entry, another scheme) is
// refused. A relative path counts from the program's folder, never from the
// current folder. Opening goes through the opener.
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

namespace vantrel {

// Results in the manner of the shell's open: above 32 is success.
inline constexpr int kHelpOpened = 33;
inline constexpr int kHelpFileNotFound = 2;
inline constexpr int kHelpPathNotFound = 3;
inline constexpr int kHelpNotADocument = 31;

// Hands a checked link or document to the opener; true when it was opened.
using HelpOpener = std::function<bool(const QUrl& target)>;
HelpOpener SetHelpOpener(HelpOpener opener);

// What opening `path` would hand to the opener; an empty URL with the
// refusal in `result` when it may not be opened.
QUrl CheckHelpTarget(const QString& path, int* result);

// Opens `path` (empty: kHelpPathNotFound without opening anything).
int OpenHelpFile(const QString& path);

// The message for a failed result: 8001 "Unable to find help file" for a
// missing file or an empty path, else 8002 "Unable to display help"; 0 for
// success.
uint32_t HelpErrorStringId(int result);

}  // namespace vantrel
