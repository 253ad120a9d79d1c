/*
 * Decides which files may be attached, reads list files of paths, and picks the stored copies that
 * may be wiped. ReadAttachFileList only collects paths, so each still has to pass IsAttachable.
 * WipeProgramMadeCopies asks IsProgramMadeCopy about each entry against the whole list before it
 * wipes anything of that entry.
 */
#include "compose/rules/AttachRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "app/message/AttachmentEntry.h"
#include "foundation/files/TempFiles.h"
#include "platform/AsciiText.h"

namespace vantrel {

namespace {

bool EndsWithShortcut(std::string_view path) {
    constexpr std::string_view kShortcut = ".lnk";
    if (path.size() < kShortcut.size()) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - kShortcut.size());
    for (size_t i = 0; i < kShortcut.size(); ++i) {
        // The cast matters: tolower is undefined for negative values, which UTF-8 bytes can be in
        // a signed char.
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kShortcut[i]) {
            return false;
        }
    }
    return true;
}

// Characters of UTF-8 text: bytes that do not continue a sequence.
size_t CharacterCount(std::string_view line) {
    size_t count = 0;
    for (const char c : line) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// "/home/a/list.txt" gives "/home/a", "/list.txt" gives "/", and a bare "list.txt" gives ".".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool IsAttachable(const std::string& path) {
    if (path.empty() || EndsWithShortcut(path)) {
        return false;
    }
    struct stat info {};
    // stat follows links, so a link is judged by its target and a broken one fails. It doesn't
    // open the file, so a FIFO can't block here.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

AttachListRead ReadAttachFileList(const std::string& listPath, std::vector<std::string>& paths) {
    paths.clear();
    struct stat info {};
    if (listPath.empty() || ::stat(listPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return AttachListRead::NotFound;
    }
    std::ifstream in(listPath, std::ios::binary);
    if (!in) {
        return AttachListRead::NotText;
    }
    const std::string folder = FolderOf(listPath);
    std::vector<std::string> read;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Measured after the CR is dropped and before the folder is put in front, so the limit
        // applies to the line as written.
        if (line.find('\0') != std::string::npos || CharacterCount(line) > kAttachListLineLimit) {
            return AttachListRead::NotText;
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() != '/') {
            line = (folder == "/" ? folder : folder + "/") + line;
        }
        read.push_back(line);
    }
    // The loop also ends at a normal end of file; only bad() tells a real read error, which must
    // not pass as a shorter list.
    if (in.bad()) {
        return AttachListRead::NotText;
    }
    paths = std::move(read);
    return AttachListRead::Ok;
}

bool IsProgramMadeCopy(const CAttachmentEntry& entry,
                       const std::vector<const CAttachmentEntry*>& entries) {
    const std::string& copy = entry.storedCopy;
    // Source files are compared without regard to case, so a doubtful match keeps the file; the
    // match with the recorded temporary files below must be exact.
    if (copy.empty() || EqualsNoCase(copy, entry.sourceFile)) {
        return false;
    }
    for (const CAttachmentEntry* other : entries) {
        if (other != nullptr && EqualsNoCase(copy, other->sourceFile)) {
            return false;
        }
    }
    const std::vector<std::string> made = RecordedTempFiles();
    return std::find(made.begin(), made.end(), copy) != made.end();
}

int WipeProgramMadeCopies(const std::vector<const CAttachmentEntry*>& entries) {
    int wiped = 0;
    for (const CAttachmentEntry* entry : entries) {
        if (entry != nullptr && IsProgramMadeCopy(*entry, entries) &&
            WipeFile(entry->storedCopy) == 0) {
            ++wiped;
        }
    }
    return wiped;
}

}  // namespace vantrel
