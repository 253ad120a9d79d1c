// Temporary files and folders.
//
// Secure-message contents pass through temporary files, so nothing the
// program puts in its temporary folder is simply deleted: every file is
// overwritten with zeros first. Each file and folder made here is recorded
// process-wide, and whatever is still recorded at exit is wiped then.
//
// The temporary folder is the process's private folder (0700, see
// platform/PrivateTemp.h); names are "Qel" with up to four hexadecimal digits.
// Files are created exclusively, never through a link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "platform/UniqueFd.h"

namespace vantrel {

// Longest path AddUniqueExtension builds.
inline constexpr size_t kMaxTempPath = 260;
// Size of the zero-filled buffer a wipe writes from.
inline constexpr size_t kWipeChunk = 50000;

// The private temporary folder, with a final "/". E_UNEXPECTED (out empty)
// when it cannot be made.
Result GetTempFolder(std::string& out);

// Creates, opens (read and write) and records a new temporary file in
// `folder` (filled with GetTempFolder when empty). With an extension the name
// ends in it instead of ".tmp". E_UNEXPECTED or AddUniqueExtension's error.
Result CreateTempFile(std::string& folder, std::string& path, platform::UniqueFd& file,
                      std::string_view extension = {});

// A fresh temporary path whose file does not exist; the name stays recorded,
// so a file later written under it is wiped at exit.
Result MakeTempFileName(std::string& path, std::string_view extension = {});

// Replaces the extension of the path's last component (or appends one) with a
// hexadecimal counter, "." and `extension`, counting up until no file of that
// name exists. E_INVALIDARG without a path, E_FAIL past kMaxTempPath.
Result AddUniqueExtension(std::string& path, std::string_view extension);

Result RegisterTempFile(std::string_view path);

// Overwrites a regular file's whole length with zeros, then deletes it, and
// takes every record of it off the list. Links are not followed. E_FAIL for
// an empty path, E_UNEXPECTED for any file error. A file that opened for
// writing is truncated to nothing and deleted even when a zero write or the
// sync failed (E_UNEXPECTED still); the record stays only while the file does.
Result WipeFile(std::string_view path);

// Wipes every recorded file, newest first, then removes every recorded folder,
// last first. E_UNEXPECTED when anything stays.
Result WipeRegisteredTempFiles();

// Wipes the content of `folder` recursively, removing its sub-folders. The
// first error met, the walk going on after it.
Result WipeTempFolder(std::string_view folder);
// The exit sweep: wipes every "Qel" file and folder of the private temporary
// folder, then removes that folder when it is empty.
Result WipeTempFolder();

// The start-up sweep: wipes and removes the private temporary folders that
// earlier runs of ours left behind when they ended without their exit sweep
// (a crash, a kill). Never another user's folder, never one whose run is
// still alive (see platform/PrivateTemp.h). The first error met. Run once by
// the first GetTempFolder of a process.
Result SweepAbandonedTempFolders();

// A new, empty, uniquely named folder in the temporary folder (with a final
// "/"), recorded for removal at exit.
Result CreateTempFolder(std::string& path);

// What is recorded now, oldest first.
std::vector<std::string> RecordedTempFiles();
std::vector<std::string> RecordedTempFolders();

}  // namespace vantrel
