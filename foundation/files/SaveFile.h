// Saving a file so that a crash or a full disk never leaves it half written.
//
// A file that matters is never written in place: the new content goes to a
// temporary file beside it (mode 0600), which is written, synced, closed and
// renamed over the name, and then the folder is synced so the rename holds.
// Until the rename the old file is untouched; on any failure the temporary
// file is wiped and removed. The no-replace form takes the name only when no
// file has it, however short the moment between a check and the write.
//
// Every file-system call here is followed by platform::FileSystemStep, so the
// crash tests can stop the process between any two of them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/UniqueFd.h"

namespace vantrel {

enum class SaveMode {
    kReplace,    // the new content takes the name, replacing a file there
    kNoReplace,  // the name must be free; a file already there stays (EEXIST)
};

// Saves `bytes` as the content of `path`. False on any failure (errno tells
// why; EEXIST for a taken name under kNoReplace): the file at `path` is then
// as it was and no temporary file is left.
bool SaveFile(const std::string& path, std::span<const uint8_t> bytes,
              SaveMode mode = SaveMode::kReplace);

// A save written piece by piece: Open, write through fd(), then Commit once
// everything is written and checked. Dropped uncommitted (or a failed
// Commit) the temporary file is wiped and removed.
class CSaveFile {
public:
    CSaveFile() = default;
    ~CSaveFile();
    CSaveFile(const CSaveFile&) = delete;
    CSaveFile& operator=(const CSaveFile&) = delete;

    // Creates the temporary file beside `path`; false when it cannot be made.
    bool Open(const std::string& path);
    int fd() const { return m_fd.get(); }
    // Syncs, closes and renames the temporary file to the path given to
    // Open, then syncs the folder. False (errno kept) on any failure.
    bool Commit(SaveMode mode = SaveMode::kReplace);
    // Wipes and removes the temporary file (nothing once committed).
    void Discard();

private:
    std::string m_path;
    std::string m_tempPath;
    platform::UniqueFd m_fd;
};

// Copies the regular file `source` (a link is followed to one) to `path`
// as a save: the copy is written beside `path` in blocks and renamed over it
// once complete, so a failed copy leaves the file at `path` as it was. A
// folder, a device or a FIFO is not copied. False on any failure.
bool SaveFileCopy(const std::string& source, const std::string& path);

// The steps, for writers that stage their files themselves.

// Creates a new file beside `path` (its name is `path`, ".new" and six
// random characters; ".new" and six random characters alone in the same
// folder when that would be too long a name), exclusively, mode 0600, opened
// for reading and writing.
bool CreateSiblingTempFile(const std::string& path, std::string& tempPath, platform::UniqueFd& fd);

// Flushes the file's data to the disk and closes it; false on any error.
bool SyncAndClose(platform::UniqueFd& fd);

// Syncs the folder that holds `path`, so a rename in it is durable.
bool SyncFolderOf(const std::string& path);

// Renames `from` to `to` only when `to` does not exist.
bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace vantrel
