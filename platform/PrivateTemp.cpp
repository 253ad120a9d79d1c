#include "platform/PrivateTemp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace vantrel::platform {
namespace {

constexpr char kFolderPrefix[] = "vantrel-run-";
constexpr size_t kRandomLength = 6;  // mkdtemp's "XXXXXX"

std::mutex g_lock;
std::filesystem::path g_folder;
UniqueFd g_folderLock;  // held while g_folder is in use

std::filesystem::path TempBase() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && tmpdir[0] == '/') {
        return tmpdir;
    }
    return "/tmp";
}

// A real folder (not a link), owned by us, closed to others.
bool IsOurPrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool StillOurs(const std::filesystem::path& folder) {
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && IsOurPrivateFolder(st);
}

// Opens a folder without following a link and takes its lock without
// waiting; an invalid descriptor when either fails.
UniqueFd OpenAndLock(int parent, const char* name) {
    UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return UniqueFd();
    }
    return fd;
}

bool IsOurFolderName(const char* name) {
    const size_t prefix = sizeof kFolderPrefix - 1;
    if (std::strncmp(name, kFolderPrefix, prefix) != 0 ||
        std::strlen(name) != prefix + kRandomLength) {
        return false;
    }
    for (size_t i = prefix; i < prefix + kRandomLength; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::filesystem::path PrivateTempFolder() {
    std::lock_guard guard(g_lock);
    if (!g_folder.empty() && StillOurs(g_folder)) {
        return g_folder;
    }
    g_folder.clear();
    g_folderLock.reset();
    // A sweeper of another run may take a folder in the moment between
    // mkdtemp and the lock (it is empty and unlocked then): make another.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string pattern = (TempBase() / (std::string(kFolderPrefix) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return {};
        }
        UniqueFd lock = OpenAndLock(AT_FDCWD, pattern.c_str());
        struct stat held {};
        struct stat now {};
        if (!lock || fstat(lock.get(), &held) != 0 || lstat(pattern.c_str(), &now) != 0 ||
            held.st_dev != now.st_dev || held.st_ino != now.st_ino) {
            continue;
        }
        g_folder = pattern;
        g_folderLock = std::move(lock);
        return g_folder;
    }
    return {};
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
    g_folderLock.reset();
    return true;
}

std::vector<AbandonedTempFolder> ClaimAbandonedTempFolders() {
    std::vector<AbandonedTempFolder> claimed;
    const std::filesystem::path base = TempBase();
    UniqueFd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!baseFd) {
        return claimed;
    }
    DIR* dir = fdopendir(::dup(baseFd.get()));
    if (!dir) {
        return claimed;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (IsOurFolderName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    for (const std::string& name : names) {
        // Our own folder is locked by us through another descriptor, so the
        // lock below fails for it as for every living run's.
        UniqueFd lock = OpenAndLock(baseFd.get(), name.c_str());
        struct stat st {};
        if (!lock || fstat(lock.get(), &st) != 0 || !IsOurPrivateFolder(st)) {
            continue;
        }
        claimed.push_back({base / name, std::move(lock)});
    }
    return claimed;
}

}  // namespace vantrel::platform
