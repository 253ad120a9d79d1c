// Which files may be attached, and the reading of an attach list file. One
// check serves every way a file gets into the attachment list (the file
// dialog, a list file, a drop), so nothing that would hang or flood the
// package (a FIFO, a device, a folder, a socket) is ever taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A regular file, or a link that leads to one, and not a ".lnk" shortcut
// (the name's end compared without regard to case). Anything else, missing
// or not, is refused alike.
bool IsAttachable(const std::string& path);

// The longest line an attach list file may hold, in characters.
inline constexpr size_t kAttachListLineLimit = 260;

enum class AttachListRead {
    Ok,
    NotFound,     // the list file is missing or not a regular file
    NotText,      // a line too long, a NUL byte, or the file unreadable
};

// Reads `listPath`: one path a line, ended by LF or CR LF; empty lines are
// skipped; a line that is not a full path is taken relative to the list
// file's own folder. On anything but Ok `paths` is left empty, so none of
// the list is attached.
AttachListRead ReadAttachFileList(const std::string& listPath, std::vector<std::string>& paths);

}  // namespace vantrel
