/*
 * Moves whole blocks by looping, since one system call may transfer fewer bytes than asked.
 * ReadExact leaves the retry after a signal to ReadSome; the other loops do their own. When a
 * block call returns false, part of the data may already have moved.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel::platform {

bool WriteExact(int fd, const void* data, size_t size) {
    const auto* in = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, in, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, or a write that makes no progress would loop forever.
        if (n <= 0) {
            return false;
        }
        in += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadExact(int fd, void* data, size_t size) {
    auto* out = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ReadSome(fd, out, size);
        if (n <= 0) {
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadExactAt(int fd, void* data, size_t size, uint64_t offset) {
    auto* out = static_cast<uint8_t*>(data);
    while (size > 0) {
        // If 4 of 10 bytes arrive from offset 100, the next call asks for 6 at 104.
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

ssize_t ReadSome(int fd, void* data, size_t size) {
    while (true) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n;
    }
}

UniqueFd OpenRegularFile(const std::string& path, int extraFlags) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
    if (!fd) {
        return fd;
    }
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file checked is the file returned.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return UniqueFd();
    }
    // Clears only O_NONBLOCK and keeps the other status flags.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return UniqueFd();
    }
    return fd;
}

}  // namespace vantrel::platform
