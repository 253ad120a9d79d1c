#include "platform/PrivateTemp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace vantrel::platform {
namespace {

std::mutex g_lock;
std::filesystem::path g_folder;

std::filesystem::path TempBase() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && tmpdir[0] == '/') {
        return tmpdir;
    }
    return "/tmp";
}

// Still ours: a real folder (not a link), owned by us, closed to others.
bool StillOurs(const std::filesystem::path& folder) {
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

std::filesystem::path PrivateTempFolder() {
    std::lock_guard guard(g_lock);
    if (!g_folder.empty() && StillOurs(g_folder)) {
        return g_folder;
    }
    g_folder.clear();
    std::string pattern = (TempBase() / "vantrel-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    g_folder = pattern;
    return g_folder;
}

bool ReleasePrivateTempFolder() {
    std::lock_guard guard(g_lock);
    if (g_folder.empty()) {
        return true;
    }
    if (rmdir(g_folder.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    g_folder.clear();
    return true;
}

}  // namespace vantrel::platform
