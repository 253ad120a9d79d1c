/*
 * Tests and splits paths as plain text, and builds missing folders from the root down, checking
 * each prefix on disk.
 */
#include "foundation/files/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace vantrel {
namespace {

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool IsFullPath(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string_view LastPathComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int CreateDirectoryPath(std::string_view path, mode_t mode) {
    if (!IsFullPath(path) || path.starts_with("//")) {
        return 0;
    }
    std::string copy(path);
    if (copy.size() > 1 && copy.back() == '/') {
        copy.pop_back();
    }
    // Position 0 is the root slash. For "/a//b" the prefixes tried are "/a" and "/a//b"; the empty
    // part between the slashes has next equal to pos and is skipped.
    size_t pos = 1;
    while (pos <= copy.size()) {
        size_t next = copy.find('/', pos);
        if (next == std::string::npos) {
            next = copy.size();
        }
        if (next > pos) {
            const std::string prefix = copy.substr(0, next);
            if (!IsFolder(prefix)) {
                // EEXIST is accepted if a folder is there now, as when another process made it
                // after the check above.
                if (mkdir(prefix.c_str(), mode) != 0 && !(errno == EEXIST && IsFolder(prefix))) {
                    return 0;
                }
            }
        }
        pos = next + 1;
    }
    return IsFolder(copy) ? 1 : 0;
}

}  // namespace vantrel
