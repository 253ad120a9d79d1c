// Whole-block reads and writes on file descriptors, retried when a signal
// interrupts them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/UniqueFd.h"

namespace vantrel::platform {

// Writes all `size` bytes; false on any error.
bool WriteExact(int fd, const void* data, size_t size);

// Reads exactly `size` bytes; false on an error or an early end of file.
bool ReadExact(int fd, void* data, size_t size);

// Reads exactly `size` bytes at `offset` without moving the file position.
bool ReadExactAt(int fd, void* data, size_t size, uint64_t offset);

// One read: the bytes read, 0 at the end of the file, -1 on an error.
ssize_t ReadSome(int fd, void* data, size_t size);

// Opens a file handed to the program (named on the command line, handed
// over, a recent file) to read, only when it is a regular file: the open
// does not wait (a FIFO without a writer, a device), and anything else is
// closed again before a byte is read (errno EINVAL). `extraFlags` are added
// to the open (O_NOFOLLOW, say). The descriptor returned blocks as usual.
UniqueFd OpenRegularFile(const std::string& path, int extraFlags = 0);

}  // namespace vantrel::platform
