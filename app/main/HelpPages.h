// The help pages installed with the program: one plain HTML page per help
// topic the windows ask for, in the "help" folder beside the program. The
// help settings name them, so F1 and Help Index find a page on a fresh
// install; a setting the user pointed elsewhere is kept.
#pragma once

#include <QString>

#include "foundation/settings/ConfigItems.h"

namespace vantrel {

struct HelpPage {
    int item;          // the settings item that names the page
    const char* file;  // the page in the help folder
};
inline constexpr HelpPage kHelpPages[] = {
    {kConfigHelpCompose, "compose.html"},     {kConfigHelpRead, "read.html"},
    {kConfigHelpAddress, "addressbook.html"}, {kConfigHelpDrafts, "drafts.html"},
    {kConfigHelpIndex, "index.html"},
};

// The help folder beside the running program.
QString InstalledHelpFolder();

// Points each help setting at its page in `folder` when the setting is
// missing, blank, or names a local file that is no longer there (a moved or
// removed install). Links (http, https) and existing files the user chose
// are kept. Returns how many settings were written.
int InstallHelpSettings(const QString& folder);

}  // namespace vantrel
