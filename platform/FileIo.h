// Whole-block reads and writes on file descriptors, retried when a signal
// interrupts them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace vantrel::platform {

// Writes all `size` bytes; false on any error.
bool WriteExact(int fd, const void* data, size_t size);

// Reads exactly `size` bytes; false on an error or an early end of file.
bool ReadExact(int fd, void* data, size_t size);

// Reads exactly `size` bytes at `offset` without moving the file position.
bool ReadExactAt(int fd, void* data, size_t size, uint64_t offset);

// One read: the bytes read, 0 at the end of the file, -1 on an error.
ssize_t ReadSome(int fd, void* data, size_t size);

}  // namespace vantrel::platform
