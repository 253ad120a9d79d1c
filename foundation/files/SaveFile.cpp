/*
 * Stages new content in a sibling file and moves it onto the target name in one step. SaveFile and
 * SaveFileCopy each drive a local CSaveFile through Open, writes and Commit, so their early
 * returns leave the cleanup to its destructor. A non-empty m_tempPath marks a temporary file that
 * is still owned; once Commit clears it, Discard has nothing to do.
 */
#include "foundation/files/SaveFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "foundation/files/TempFiles.h"
#include "platform/FaultPoint.h"
#include "platform/FileIo.h"

namespace vantrel {
namespace {

using platform::FileSystemStep;

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be opened as a
// folder in each case.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool CreateSiblingTempFile(const std::string& path, std::string& tempPath, platform::UniqueFd& fd) {
    if (path.empty()) {
        return false;
    }
    std::string pattern = path + ".newXXXXXX";
    // A name too long to grow by ten characters gets a short one in the same
    // folder instead.
    const size_t slash = path.rfind('/');
    // NAME_MAX limits one component, not the whole path, so only the part after the last slash
    // counts. With a limit of 255, a 245-byte name still takes the suffix and a 246-byte name gets
    // the short form.
    const size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    if (nameLength + 10 > NAME_MAX) {
        pattern =
            (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".newXXXXXX";
    }
    // mkostemp writes the chosen characters into `pattern` itself, which is why it can be handed
    // back as the path below.
    const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (handle < 0) {
        return false;
    }
    ::fchmod(handle, 0600);
    fd.reset(handle);
    tempPath = std::move(pattern);
    return true;
}

bool SyncAndClose(platform::UniqueFd& fd) {
    const bool synced = ::fsync(fd.get()) == 0;
    FileSystemStep();
    // The close happens even after a failed sync, so the descriptor is given up either way.
    const bool closed = fd.reset();
    return synced && closed;
}

bool SyncFolderOf(const std::string& path) {
    platform::UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return false;
    }
    const bool synced = ::fsync(folder.get()) == 0;
    FileSystemStep();
    return synced;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

CSaveFile::~CSaveFile() {
    Discard();
}

bool CSaveFile::Open(const std::string& path) {
    // An object can be reused: a save still pending from an earlier Open is dropped first.
    Discard();
    if (!CreateSiblingTempFile(path, m_tempPath, m_fd)) {
        m_tempPath.clear();
        return false;
    }
    FileSystemStep();
    m_path = path;
    return true;
}

void CSaveFile::Discard() {
    if (m_tempPath.empty()) {
        return;
    }
    // Closing and wiping may change errno, which callers read to learn why the save failed.
    const int error = errno;
    m_fd.reset();
    (void)WipeFile(m_tempPath);
    m_tempPath.clear();
    errno = error;
}

bool CSaveFile::Commit(SaveMode mode) {
    if (m_tempPath.empty() || !m_fd) {
        errno = EBADF;
        return false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    if (!SyncAndClose(m_fd)) {
        Discard();
        return false;
    }
    bool installed = false;
    if (mode == SaveMode::kReplace) {
        installed = ::rename(m_tempPath.c_str(), m_path.c_str()) == 0;
        FileSystemStep();
    } else {
        installed = RenameNoReplace(m_tempPath, m_path);
        FileSystemStep();
        if (!installed && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a hard link
            // refuses an existing name as well.
            installed = ::link(m_tempPath.c_str(), m_path.c_str()) == 0;
            FileSystemStep();
            // The link leaves the file under both names, so the temporary one is taken away.
            if (installed) {
                ::unlink(m_tempPath.c_str());
                FileSystemStep();
            }
        }
    }
    if (!installed) {
        Discard();
        return false;
    }
    // The temporary name is gone now; clearing it keeps the destructor from trying to wipe it.
    m_tempPath.clear();
    SyncFolderOf(m_path);
    return true;
}

bool SaveFile(const std::string& path, std::span<const uint8_t> bytes, SaveMode mode) {
    CSaveFile file;
    if (!file.Open(path)) {
        return false;
    }
    const bool written = platform::WriteExact(file.fd(), bytes.data(), bytes.size());
    platform::FileSystemStep();
    if (!written) {
        return false;
    }
    return file.Commit(mode);
}

bool SaveFileCopy(const std::string& source, const std::string& path) {
    // Opened before the save starts, so an unusable source fails without creating a temporary
    // file.
    platform::UniqueFd in = platform::OpenRegularFile(source);
    if (!in) {
        return false;
    }
    CSaveFile file;
    if (!file.Open(path)) {
        return false;
    }
    // A fixed 64 KiB block keeps memory use independent of the file's size.
    std::vector<uint8_t> block(64 * 1024);
    for (;;) {
        const ssize_t got = platform::ReadSome(in.get(), block.data(), block.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        const bool written =
            platform::WriteExact(file.fd(), block.data(), static_cast<size_t>(got));
        platform::FileSystemStep();
        if (!written) {
            return false;
        }
    }
    return file.Commit();
}

}  // namespace vantrel
