// The file a second instance hands over: copied into a private temporary
// file before the document opens it, so the caller's file stays untouched
// and the other process need not wait for the open.
#pragma once

#include <string>

#include "foundation/ResultCodes.h"

namespace vantrel {

// Block size of the copy: the file is streamed, never held whole.
inline constexpr size_t kHandedFileBlock = 64 * 1024;

// Copies `source` (a regular file, read without following a final link) to
// a new temporary file recorded for wiping; `copy` names it. E_FAIL when the
// source cannot be opened or is not a regular file, E_UNEXPECTED when the
// copy cannot be made or a read or write fails (the partial copy is wiped).
Result CopyHandedFile(const std::string& source, std::string& copy);

}  // namespace vantrel
