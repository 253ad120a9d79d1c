// Crash-safe file replacement and moving files aside.
//
// A file that matters is never written in place: the new content goes to a
// temporary file in the same folder, which is flushed, synced and renamed
// over the old name, and the folder is synced. Files are never deleted to
// make room: a file that must leave its place is moved into a side folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "platform/UniqueFd.h"
#include "security/envelope/FileBlocks.h"

namespace vantrel {

// Flushes the file's data to the disk and closes it; false on any error.
bool SyncAndClose(platform::UniqueFd& fd);

// Syncs the folder that holds `path`, so a rename in it is durable.
bool SyncFolderOf(const std::string& path);

// Renames `from` to `to` only when `to` does not exist.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Replaces the content of `path` with `bytes` through a temporary file (see
// above). False on any failure; the old file is then untouched and the
// temporary file removed.
bool WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);

// Writes `bytes` as a new file at `path` through a temporary file (see
// above) that takes the name only when no file has it, however short the
// moment between a check and the write. False on any failure (errno EEXIST
// when the name is taken); a file already there is never replaced.
bool WriteNewFile(const std::string& path, std::span<const uint8_t> bytes);

// Moves `path` into the folder `sideFolder` beside it (made 0700 when
// missing) under its own name, or with ".1", ".2", ... appended when that is
// taken; never replaces a file. The new path in `movedTo` when given.
bool MoveFileAside(const std::string& path, std::string_view sideFolder,
                   std::string* movedTo = nullptr);

// The same, except that the file also stays where it is (a second name for
// the same bytes, which a later replacement of `path` leaves in the side
// folder). The name given in `keptAt` when asked.
bool KeepFileAside(const std::string& path, std::string_view sideFolder,
                   std::string* keptAt = nullptr);

// Reads a whole small file; false when it does not open or is larger than
// `limit` bytes. errno tells why it did not open.
bool ReadSmallFile(const std::string& path, std::vector<uint8_t>& out, size_t limit);

bool FileExists(const std::string& path);

}  // namespace vantrel
