/*
 * Turns the platform layer's folder lookups into strings with a status, taking an empty path as
 * failure.
 */
#include "foundation/files/UtilLibrary.h"

#include "platform/XdgFolders.h"

namespace vantrel {

// Success is 1 here but 0 in GetSpecialFolderPath, so the two results cannot be tested alike.
int CUtilLibrary::GetQelProfileDir(std::string& out, int kind) const {
    std::filesystem::path folder = platform::ProfileFolder(kind);
    if (folder.empty()) {
        return 0;
    }
    out = folder.string();
    return 1;
}

const CUtilLibrary& UtilLibrary() {
    static const CUtilLibrary library;
    return library;
}

Result GetSpecialFolderPath(int folderId, std::string& out) {
    if (folderId != kSpecialFolderPersonal) {
        return E_FAIL;
    }
    std::filesystem::path folder = platform::DocumentsFolder();
    if (folder.empty()) {
        return E_FAIL;
    }
    out = folder.string();
    return 0;
}

}  // namespace vantrel
