// Moving files aside, and small reads. Files are saved through SaveFile
// (foundation/files/SaveFile.h) and never deleted to make room: a file that
// must leave its place is moved into a side folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "foundation/files/SaveFile.h"
#include "platform/UniqueFd.h"
#include "security/envelope/FileBlocks.h"

namespace vantrel {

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
