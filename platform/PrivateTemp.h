// The process's private temporary folder.
//
// Every temporary file of the program lives in one folder that this process
// made with mkdtemp under $TMPDIR (default /tmp), mode 0700, so no other user
// can see, plant or replace the files in it.
#pragma once

#include <filesystem>

namespace vantrel::platform {

// The folder, made on first use (and made again when it has been removed).
// Empty when it cannot be made.
std::filesystem::path PrivateTempFolder();

// Removes the folder when it is empty and forgets it; the next call of
// PrivateTempFolder makes a new one. False when it still holds something.
bool ReleasePrivateTempFolder();

}  // namespace vantrel::platform
