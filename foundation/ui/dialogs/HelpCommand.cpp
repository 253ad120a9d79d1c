/*
 * Opens a help document and turns the opener's status into a shell-style number, where above 32 is
 * success. RunHelpCommand chains the steps: open, pick a message string for the number, and hand
 * it to the installed presenter, a file-wide pointer that is null until someone sets it.
 */
#include "foundation/ui/dialogs/HelpCommand.h"

#include "foundation/StringIds.h"
#include "platform/qt/Opener.h"

namespace vantrel {

int OpenHelpFile(const QString& path) {
    const QString target = path.trimmed();
    if (target.isEmpty()) {
        return kHelpPathNotFound;
    }
    switch (OpenHelpTarget(target)) {
        case OpenStatus::Opened:
            return kHelpOpened;
        case OpenStatus::FileNotFound:
            return kHelpFileNotFound;
        case OpenStatus::PathNotFound:
            return kHelpPathNotFound;
        case OpenStatus::Refused:
        case OpenStatus::Failed:
            break;
    }
    return kHelpNotADocument;
}

uint32_t HelpErrorStringId(int result) {
    // 33 gives no message, 2 and 3 give the file-not-found string, and 31 or any other number up
    // to 32 gives the general one.
    if (result > 32) {
        return 0;
    }
    return (result == kHelpFileNotFound || result == kHelpPathNotFound) ? kStrHelpFileNotFound
                                                                        : kStrHelpNotDisplayed;
}

namespace {
HelpErrorPresenter g_presenter = nullptr;
}  // namespace

HelpErrorPresenter SetHelpErrorPresenter(HelpErrorPresenter presenter) {
    HelpErrorPresenter previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

int RunHelpCommand(QWidget* owner, const QString& path) {
    const int result = OpenHelpFile(path);
    const uint32_t textId = HelpErrorStringId(result);
    if (textId != 0 && g_presenter != nullptr) {
        g_presenter(owner, textId);
    }
    return result;
}

}  // namespace vantrel
