/*
 * Creates, records and wipes temporary files and folders. Creation draws a number from NextUnique,
 * claims the name with an exclusive open or mkdir, and adds the path to the shared TempRecords;
 * WipeFile takes file records off again. WipeRegisteredTempFiles works from those records, while
 * WipeTempFolder reads the directory and so also reaches files nobody recorded. The first
 * GetTempFolder call clears abandoned folders before it hands out the private one.
 */
#include "foundation/files/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/files/FileSystem.h"
#include "platform/FileIo.h"
#include "platform/PrivateTemp.h"

namespace vantrel {
namespace {

// The two process-wide records, under one lock: the user-interface thread
// and the send workers create and wipe temporary files side by side.
struct TempRecords {
    // Not recursive, and WipeFile takes it, so it must not be held across a call to WipeFile.
    std::mutex lock;
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// The static is built on first use, and C++ guarantees that threads arriving together see one
// finished object.
TempRecords& Records() {
    static TempRecords records;
    return records;
}

// Next candidate for the four hexadecimal digits; names run 1 to FFFF.
std::atomic<uint32_t> g_nextUnique{
    static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^ getpid())};

// After FFFF the masked value is 0, which is skipped, and counting goes on at 1. Names therefore
// repeat in a long run; the exclusive open or mkdir is what settles ownership, not this number.
uint32_t NextUnique() {
    uint32_t value;
    do {
        value = g_nextUnique.fetch_add(1) & 0xFFFF;
    } while (value == 0);
    return value;
}

// `folder` must already end in "/". The digits are not padded: 0x2A with ".tmp" gives "Qel2A.tmp".
std::string UniqueName(const std::string& folder, uint32_t unique, std::string_view tail) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%X", unique);
    std::string name = folder;
    name += "Qel";
    name += digits;
    name += tail;
    return name;
}

// lstat makes a dangling link count as a taken name.
bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

int OpenExclusive(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void EnsureSlash(std::string& folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
}

// Overwrites the file's current length with zeros and deletes it. Once the
// file is open for writing it is truncated and unlinked even when the zero
// writes fail; `unlinked` tells whether the name went.
bool ZeroAndUnlink(const std::string& path, bool& unlinked) {
    unlinked = false;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the
    // regular-file test below then turns it away.
    platform::UniqueFd probe(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!probe) {
        return false;
    }
    struct stat st {};
    if (fstat(probe.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    // A read-only file needs owner write permission for the second open. Going through the
    // descriptor changes the file that was examined, whatever the name points to by now.
    if ((st.st_mode & S_IWUSR) == 0 && fchmod(probe.get(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        return false;
    }
    // Opened without O_TRUNC, since truncating first would release the old blocks before the zeros
    // could be written over them.
    platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat again {};
    if (!file || fstat(file.get(), &again) != 0 || again.st_dev != st.st_dev ||
        again.st_ino != st.st_ino) {
        return false;  // replaced between the two opens
    }
    static const std::vector<uint8_t> zeros(kWipeChunk, 0);
    uint64_t remaining = static_cast<uint64_t>(again.st_size);
    bool zeroed = true;
    // A file of 120000 bytes takes writes of 50000, 50000 and 20000; an empty file takes none.
    while (zeroed && remaining > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, kWipeChunk));
        zeroed = platform::WriteExact(file.get(), zeros.data(), take);
        remaining -= take;
    }
    // The sync has to come before the unlink: the system may discard unwritten pages of a deleted
    // file, and the zeros would then not reach the disk.
    zeroed = zeroed && fdatasync(file.get()) == 0;
    // When the zeros did not all reach the disk, the content still goes
    // (truncated) and so does the name: a failed wipe must not leave the old
    // bytes readable.
    const bool truncated = zeroed || ::ftruncate(file.get(), 0) == 0;
    const bool closed = file.reset();
    unlinked = ::unlink(path.c_str()) == 0;
    return zeroed && truncated && closed && unlinked;
}

bool StartsWithQel(const char* name) {
    return std::strncmp(name, "Qel", 3) == 0;
}

// `folder` must end in "/", as entry names are appended directly. `qelOnly` filters this level
// only; inside a matching sub-folder everything is wiped.
Result WipeFolderEntries(const std::string& folder, bool qelOnly) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return E_UNEXPECTED;
    }
    // Names are collected before anything is deleted, because readdir gives no firm promise about
    // entries that change during the walk. It also means no directory handle stays open while the
    // recursion goes deeper.
    std::vector<std::pair<std::string, bool>> entries;  // name, is folder
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        if (qelOnly && !StartsWithQel(name)) {
            continue;
        }
        struct stat st {};
        const std::string path = folder + name;
        // lstat reports a link as a link, so a link to a folder is not descended into.
        if (lstat(path.c_str(), &st) != 0) {
            continue;
        }
        entries.emplace_back(name, S_ISDIR(st.st_mode));
    }
    closedir(dir);

    Result first = 0;
    for (const auto& [name, isFolder] : entries) {
        const std::string path = folder + name;
        Result r;
        if (isFolder) {
            r = WipeTempFolder(path);
            ::rmdir(path.c_str());
        } else {
            r = WipeFile(path);
        }
        if (r != 0 && first == 0) {
            first = r;
        }
    }
    return first;
}

}  // namespace

Result SweepAbandonedTempFolders() {
    Result first = 0;
    for (platform::AbandonedTempFolder& abandoned : platform::ClaimAbandonedTempFolders()) {
        // The folder's lock stays held here until it is gone.
        std::string path = abandoned.path.string();
        EnsureSlash(path);
        Result r = WipeTempFolder(path);
        // A failed rmdir is reported only when the wipe succeeded, so the earlier error is the one
        // kept.
        if (::rmdir(abandoned.path.c_str()) != 0 && r == 0) {
            r = E_UNEXPECTED;
        }
        if (r != 0 && first == 0) {
            first = r;
        }
    }
    return first;
}

Result GetTempFolder(std::string& out) {
    // Before this run first puts anything in the temporary folder, it clears
    // what runs that ended without their exit sweep left behind.
    static std::once_flag swept;
    // Threads arriving meanwhile wait until the sweep is done. The sweep must not call
    // GetTempFolder, which would re-enter this call_once; it uses the WipeTempFolder overload that
    // is given a folder.
    std::call_once(swept, [] { SweepAbandonedTempFolders(); });
    std::filesystem::path folder = platform::PrivateTempFolder();
    if (folder.empty()) {
        out.clear();
        return E_UNEXPECTED;
    }
    out = folder.string();
    EnsureSlash(out);
    return 0;
}

// "/t/Qel2A.tmp" with "zip" becomes "/t/Qel2A0.zip", or "/t/Qel2A1.zip" if that exists. The name
// is only seen to be free, not reserved, so the caller must still open it exclusively.
Result AddUniqueExtension(std::string& path, std::string_view extension) {
    if (path.empty()) {
        return E_INVALIDARG;
    }
    if (extension.empty()) {
        return 0;
    }
    const std::string original = path;
    const size_t nameStart = original.size() - LastPathComponent(original).size();
    const size_t dot = original.rfind('.');
    // A dot in a folder name is not an extension: in "/a.b/c" the dot at 2 lies before the name's
    // start at 5, so the counter is appended to the whole path.
    const size_t cut = (dot != std::string::npos && dot >= nameStart) ? dot : original.size();
    for (uint64_t i = 0;; ++i) {
        char counter[24];
        std::snprintf(counter, sizeof counter, "%llx", static_cast<unsigned long long>(i));
        const size_t counterLength = std::strlen(counter);
        // The old extension is counted although it is cut off, so the limit can be reached a
        // little early.
        if (original.size() + extension.size() + counterLength + 2 > kMaxTempPath) {
            path = original;
            return E_FAIL;
        }
        std::string candidate = original.substr(0, cut);
        candidate += counter;
        candidate += '.';
        candidate += extension;
        if (!PathExists(candidate)) {
            path = std::move(candidate);
            return 0;
        }
    }
}

Result CreateTempFile(std::string& folder, std::string& path, platform::UniqueFd& file,
                      std::string_view extension) {
    if (folder.empty() && GetTempFolder(folder) != 0) {
        return E_UNEXPECTED;
    }
    EnsureSlash(folder);
    // NextUnique yields 65535 different names, so with no other thread drawing numbers, this many
    // attempts tries each one before giving up.
    for (uint32_t attempt = 0; attempt < 0x10000; ++attempt) {
        std::string first = UniqueName(folder, NextUnique(), ".tmp");
        platform::UniqueFd reserved(OpenExclusive(first));
        if (!reserved) {
            // Only a taken name is worth another number; other errors would most likely recur.
            if (errno == EEXIST) {
                continue;
            }
            return E_UNEXPECTED;
        }
        if (extension.empty()) {
            path = std::move(first);
            file = std::move(reserved);
            RegisterTempFile(path);
            return 0;
        }
        // The .tmp name stays reserved until the name with the extension is ours.
        while (true) {
            // Each round restarts from the .tmp name. If another process took the chosen name
            // before the open, AddUniqueExtension now finds it and counts past it.
            std::string named = first;
            if (Result r = AddUniqueExtension(named, extension); r != 0) {
                ::unlink(first.c_str());
                return r;
            }
            platform::UniqueFd opened(OpenExclusive(named));
            if (!opened) {
                if (errno == EEXIST) {
                    continue;
                }
                ::unlink(first.c_str());
                return E_UNEXPECTED;
            }
            // Nothing was written to the .tmp placeholder, so it is unlinked without a wipe.
            reserved.reset();
            ::unlink(first.c_str());
            path = std::move(named);
            file = std::move(opened);
            RegisterTempFile(path);
            return 0;
        }
    }
    return E_UNEXPECTED;
}

Result MakeTempFileName(std::string& path, std::string_view extension) {
    std::string folder;
    platform::UniqueFd file;
    if (CreateTempFile(folder, path, file, extension) != 0) {
        return E_UNEXPECTED;
    }
    file.reset();
    // A plain unlink, because WipeFile would also remove the record that has to outlive the file.
    if (::unlink(path.c_str()) != 0) {
        return E_UNEXPECTED;
    }
    return 0;
}

// The path is kept exactly as given and duplicates are allowed. WipeFile compares text, so another
// spelling of the same file does not clear the record.
Result RegisterTempFile(std::string_view path) {
    TempRecords& records = Records();
    std::lock_guard guard(records.lock);
    records.files.emplace_back(path);
    return 0;
}

Result WipeFile(std::string_view path) {
    if (path.empty()) {
        return E_FAIL;
    }
    const std::string target(path);
    bool unlinked = false;
    const bool wiped = ZeroAndUnlink(target, unlinked);
    if (unlinked) {
        TempRecords& records = Records();
        std::lock_guard guard(records.lock);
        std::erase(records.files, target);
    }
    return wiped ? 0 : E_UNEXPECTED;
}

Result WipeRegisteredTempFiles() {
    TempRecords& records = Records();
    Result result = 0;
    // Newest first; each wipe takes its path (and duplicates) off the list.
    std::vector<std::string> files;
    {
        // The loop runs over a copy because WipeFile needs the lock for itself.
        std::lock_guard guard(records.lock);
        files = records.files;
    }
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        // Another thread, or an earlier duplicate in this list, may have wiped the file since the
        // copy was made; checking again avoids reporting that as a failure.
        bool stillRecorded;
        {
            std::lock_guard guard(records.lock);
            stillRecorded =
                std::find(records.files.begin(), records.files.end(), *it) != records.files.end();
        }
        if (stillRecorded && WipeFile(*it) != 0) {
            result = E_UNEXPECTED;
        }
    }
    std::lock_guard guard(records.lock);
    // Counting down keeps the remaining indexes valid while entries are erased. The files went
    // first because rmdir removes only empty folders.
    for (size_t i = records.folders.size(); i-- > 0;) {
        if (::rmdir(records.folders[i].c_str()) == 0 || errno == ENOENT) {
            records.folders.erase(records.folders.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            result = E_UNEXPECTED;
        }
    }
    return result;
}

// Empties the folder but leaves the folder itself, which callers remove.
Result WipeTempFolder(std::string_view folder) {
    std::string path(folder);
    EnsureSlash(path);
    return WipeFolderEntries(path, false);
}

Result WipeTempFolder() {
    std::string folder;
    if (GetTempFolder(folder) != 0) {
        return E_UNEXPECTED;
    }
    Result result = WipeFolderEntries(folder, true);
    // Runs even when some entry could not be wiped; the wipe's result is still what is returned.
    platform::ReleasePrivateTempFolder();
    return result;
}

Result CreateTempFolder(std::string& path) {
    std::string folder;
    if (GetTempFolder(folder) != 0) {
        return E_UNEXPECTED;
    }
    for (uint32_t attempt = 0; attempt < 0x10000; ++attempt) {
        std::string candidate = UniqueName(folder, NextUnique(), "");
        if (::mkdir(candidate.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;  // only a folder made here and now is handed out
            }
            return E_UNEXPECTED;
        }
        // The record and the caller's path both carry the final "/", so file names can be appended
        // directly.
        candidate += '/';
        TempRecords& records = Records();
        std::lock_guard guard(records.lock);
        records.folders.push_back(candidate);
        path = std::move(candidate);
        return 0;
    }
    return E_UNEXPECTED;
}

// Returns a copy made under the lock, so the caller can walk it while other threads add or wipe
// files.
std::vector<std::string> RecordedTempFiles() {
    TempRecords& records = Records();
    std::lock_guard guard(records.lock);
    return records.files;
}

std::vector<std::string> RecordedTempFolders() {
    TempRecords& records = Records();
    std::lock_guard guard(records.lock);
    return records.folders;
}

}  // namespace vantrel
