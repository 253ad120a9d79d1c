// The process's private temporary folder.
//
// Every temporary file of the program lives in one folder that this process
// made with mkdtemp under $TMPDIR (default /tmp), mode 0700, so no other user
// can see, plant or replace the files in it. The folder is named
// "vantrel-run-" and six random characters, and the process holds an
// advisory lock (flock) on it for as long as it uses it: the kernel drops the
// lock when the process ends, however it ends, so a folder whose lock can be
// taken belongs to a run that is gone.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/UniqueFd.h"

namespace vantrel::platform {

// The folder, made (and locked) on first use, and made again when it has
// been removed. Empty when it cannot be made.
std::filesystem::path PrivateTempFolder();

// Removes the folder when it is empty and forgets it; the next call of
// PrivateTempFolder makes a new one. False when it still holds something.
bool ReleasePrivateTempFolder();

// A private temporary folder that an earlier run left behind, with its lock
// now held here, so that no other run sweeps it at the same time.
struct AbandonedTempFolder {
    std::filesystem::path path;
    UniqueFd lock;
};

// The private temporary folders under $TMPDIR whose run is gone: named as
// ours, a real folder (not a link) owned by this user and closed to others,
// and not locked by a living process. Never this process's own folder.
std::vector<AbandonedTempFolder> ClaimAbandonedTempFolders();

}  // namespace vantrel::platform
