// Which files may be attached, and the reading of an attach list file. One
// check serves every way a file gets into the attachment list (the file
// dialog, a list file, a drop), so nothing that would hang or flood the
// package (a FIFO, a device, a folder, a socket) is ever taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class CAttachmentEntry;

// A regular file, or a link that leads to one, and not a ".lnk" shortcut
// (the name's end compared without regard to case). Anything else, missing
// or not, is refused alike.
bool IsAttachable(const std::string& path);

// The longest line an attach list file may hold, in characters.
inline constexpr size_t kAttachListLineLimit = 260;

enum class AttachListRead {
    Ok,
    NotFound,  // the list file is missing or not a regular file
    NotText,   // a line too long, a NUL byte, or the file unreadable
};

// Reads `listPath`: one path a line, ended by LF or CR LF; empty lines are
// skipped; a line that is not a full path is taken relative to the list
// file's own folder. On anything but Ok `paths` is left empty, so none of
// the list is attached.
AttachListRead ReadAttachFileList(const std::string& listPath, std::vector<std::string>& paths);

// Clearing the form wipes the stored copies the program made of its
// attachments (a draft's attachments as they were taken out of the draft),
// and nothing else: a copy is wiped only when it is a temporary file this
// run registered, differs from the entry's own source file and is not the
// source file of any entry of `entries`. A path that a draft or a list names
// is never wiped for being named. Returns the number of copies wiped.
bool IsProgramMadeCopy(const CAttachmentEntry& entry,
                       const std::vector<const CAttachmentEntry*>& entries);
int WipeProgramMadeCopies(const std::vector<const CAttachmentEntry*>& entries);

}  // namespace vantrel
