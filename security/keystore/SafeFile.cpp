#include "security/keystore/SafeFile.h"
#include "platform/FileIo.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel {
namespace {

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

bool SyncAndClose(platform::UniqueFd& fd) {
    bool synced = ::fsync(fd.get()) == 0;
    bool closed = fd.reset();
    return synced && closed;
}

bool SyncFolderOf(const std::string& path) {
    platform::UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return false;
    }
    return ::fsync(folder.get()) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

namespace {

// Writes `bytes` to a new temporary file beside `path`, synced and closed.
// False (nothing left) on any failure.
bool WriteSiblingTemp(const std::string& path, std::span<const uint8_t> bytes,
                      std::string& tempPath) {
    platform::UniqueFd fd;
    if (!CreateSiblingTempFile(path, tempPath, fd)) {
        return false;
    }
    bool ok = platform::WriteExact(fd.get(), bytes.data(), bytes.size());
    ok = SyncAndClose(fd) && ok;
    if (!ok) {
        ::unlink(tempPath.c_str());
    }
    return ok;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes) {
    std::string tempPath;
    if (!WriteSiblingTemp(path, bytes, tempPath)) {
        return false;
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool WriteNewFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::string tempPath;
    if (!WriteSiblingTemp(path, bytes, tempPath)) {
        return false;
    }
    bool installed = RenameNoReplace(tempPath, path);
    if (!installed && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link refuses
        // an existing name as well.
        installed = ::link(tempPath.c_str(), path.c_str()) == 0;
    }
    const int error = errno;
    ::unlink(tempPath.c_str());
    if (!installed) {
        errno = error;
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool MoveFileAside(const std::string& path, std::string_view sideFolder, std::string* movedTo) {
    std::string folder = FolderOf(path) + "/" + std::string(sideFolder);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    const std::string base = folder + "/" + NameOf(path);
    for (int i = 0; i < 10000; ++i) {
        std::string target = i == 0 ? base : base + "." + std::to_string(i);
        if (RenameNoReplace(path, target)) {
            SyncFolderOf(path);
            SyncFolderOf(target);
            if (movedTo != nullptr) {
                *movedTo = target;
            }
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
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
        if (out.size() > limit) {
            errno = EFBIG;
            return false;
        }
    }
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vantrel
