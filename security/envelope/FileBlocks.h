// Whole-block reads and writes on file descriptors for the stream and envelope
// code, and the cancel check between blocks.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileIo.h"
#include "platform/UniqueFd.h"

namespace vantrel {

// Files are streamed in blocks of this size.
inline constexpr size_t kFileBlockSize = 64 * 1024;

// The send wizard's cancel event: set from another thread, polled between
// blocks. Null means "cannot be cancelled".
using CancelFlag = std::atomic<bool>;

inline bool IsCancelled(const CancelFlag* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

using platform::ReadExact;
using platform::WriteExact;

// Opens for reading (never creating).
platform::UniqueFd OpenForReading(const std::string& path);
// Opens a file to write into: created 0600 or truncated, or appended to.
// Links are not followed.
platform::UniqueFd OpenForWriting(const std::string& path, bool append);

// True when `path` names the file open as `fd` (the same device and inode).
// A link at `path` is not followed.
bool IsSameFile(int fd, const std::string& path);
// True when the two descriptors are open on the same file.
bool IsSameFile(int fd, int other);

// The file's length, or -1.
off_t FileLength(int fd);

// Writes the whole of the file at `source` to `out` (at its position) in
// blocks; false when the source does not open or a read or write fails.
bool AppendFileBlocks(int out, const std::string& source);

}  // namespace vantrel
