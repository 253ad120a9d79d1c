#include "foundation/ui/dialogs/HelpCommand.h"

#include "foundation/ui/messagebox/IconMessageBox.h"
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
    if (result > 32) {
        return 0;
    }
    return (result == kHelpFileNotFound || result == kHelpPathNotFound) ? 8001 : 8002;
}

int RunHelpCommand(QWidget* owner, const QString& path) {
    constexpr uint32_t kHelpErrorCaption = 8000;
    constexpr uint32_t kHelpErrorIcon = 10060;
    const int result = OpenHelpFile(path);
    const uint32_t textId = HelpErrorStringId(result);
    if (textId != 0) {
        CIconMessageBox box(owner, kHelpErrorIcon);
        box.ShowById(textId, kHelpErrorCaption, kMessageButtonOk, kNoDefaultButton);
    }
    return result;
}

}  // namespace vantrel
