/*
 * Small POSIX helpers that open, compare, measure and copy files for the envelope code.
 * Descriptors are returned in an owning UniqueFd, so a failed open shows up as an empty handle
 * that the caller has to test. The copy at the end uses the read-only opener and streams through
 * one fixed buffer, so its memory use does not grow with the file.
 */
#include "security/envelope/FileBlocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace vantrel {

platform::UniqueFd OpenForReading(const std::string& path) {
    if (path.empty()) {
        return platform::UniqueFd();
    }
    return platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

platform::UniqueFd OpenForWriting(const std::string& path, bool append) {
    if (path.empty()) {
        return platform::UniqueFd();
    }
    // The mode 0600 applies only when this call creates the file; an existing file keeps the mode
    // it has.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    return platform::UniqueFd(::open(path.c_str(), flags, 0600));
}

bool IsSameFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsSameFile(int fd, int other) {
    struct stat first {};
    struct stat second {};
    return ::fstat(fd, &first) == 0 && ::fstat(other, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

off_t FileLength(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        return st.st_size;
    }
    // Not a regular file: measure by seeking, as far as the device allows.
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // Seeks back so that measuring leaves the position where it was. A pipe cannot seek and ends
    // here with -1.
    if (here < 0 || end < 0 || ::lseek(fd, here, SEEK_SET) < 0) {
        return -1;
    }
    return end;
}

bool AppendFileBlocks(int out, const std::string& source) {
    platform::UniqueFd in = OpenForReading(source);
    if (!in) {
        return false;
    }
    std::vector<uint8_t> block(kFileBlockSize);
    for (;;) {
        const ssize_t got = platform::ReadSome(in.get(), block.data(), block.size());
        // Zero means end of file, the one successful way out; a negative count is a read error.
        if (got <= 0) {
            return got == 0;
        }
        if (!WriteExact(out, block.data(), static_cast<size_t>(got))) {
            return false;
        }
    }
}

}  // namespace vantrel
