/*
 * Moves or links files into a side folder without overwriting anything there, and reads files up
 * to a size limit. The side folder lies beside the file, so a file normally stays on one file
 * system, as rename and hard links require. Loss of a name is avoided by trying numbered ones.
 */
#include "security/keystore/SafeFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FaultPoint.h"
#include "platform/FileIo.h"

namespace vantrel {
namespace {

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

using platform::FileSystemStep;

namespace {

// Gives `path` a name in the side folder beside it: the file moves there, or
// (keep) stays at its name as well.
bool PlaceAside(const std::string& path, std::string_view sideFolder, bool keep,
                std::string* placedAt) {
    std::string folder = FolderOf(path) + "/" + std::string(sideFolder);
    const bool made = ::mkdir(folder.c_str(), 0700) == 0;
    FileSystemStep();
    // errno is still that of mkdir only if FileSystemStep leaves it alone; the same holds for the
    // test in the loop below.
    if (!made && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    // EEXIST is also reported for a file or a symbolic link of that name; lstat lets only a real
    // folder pass.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    const std::string base = folder + "/" + NameOf(path);
    for (int i = 0; i < 10000; ++i) {
        // Tries "x.qky", then "x.qky.1" up to "x.qky.9999". Only a name in use leads to the next
        // try; any other error ends the search.
        std::string target = i == 0 ? base : base + "." + std::to_string(i);
        // A hard link, like the no-replace rename, never takes a name in use.
        const bool placed =
            keep ? ::link(path.c_str(), target.c_str()) == 0 : RenameNoReplace(path, target);
        FileSystemStep();
        if (placed) {
            if (!keep) {
                // A move changes two folders, a link only the target's.
                SyncFolderOf(path);
            }
            SyncFolderOf(target);
            if (placedAt != nullptr) {
                *placedAt = target;
            }
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool MoveFileAside(const std::string& path, std::string_view sideFolder, std::string* movedTo) {
    return PlaceAside(path, sideFolder, false, movedTo);
}

// Both names then refer to the same file data, so writing in place through one changes the other
// too; replacing one by rename does not.
bool KeepFileAside(const std::string& path, std::string_view sideFolder, std::string* keptAt) {
    return PlaceAside(path, sideFolder, true, keptAt);
}

bool ReadSmallFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > limit) {
        errno = EFBIG;
        return false;
    }
    uint8_t chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
        // The file may grow after fstat, so the limit is tested again on the bytes really read. On
        // failure out can hold a part of the file.
        if (out.size() > limit) {
            errno = EFBIG;
            return false;
        }
    }
    return true;
}

// A dangling symbolic link counts as existing, because its name is taken; a path that cannot be
// examined counts as missing.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vantrel
