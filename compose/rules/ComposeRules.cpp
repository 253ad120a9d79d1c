/*
 * Works out small compose decisions from plain values: paste room, the next To text, attachment
 * stamps and the time text shown for them. An attachment check takes a StampOf result for each of
 * the two files and gives both to IsOutOfSync; RefreshStoredCopy then brings the copy level.
 * Nothing is kept between calls.
 */
#include "compose/rules/ComposeRules.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "foundation/files/SaveFile.h"
#include "platform/AsciiText.h"

namespace vantrel {

// With length 999990, selected 5 and the default limit, 999985 characters are kept and 15 fit, so
// a paste of 100 is cut to 15.
int PasteRoom(int length, int selected, int pasted, int limit) {
    const int kept = std::max(0, length - std::max(0, selected));
    const int room = std::max(0, limit - kept);
    return std::clamp(pasted, 0, room);
}

std::string AppendAddressToTo(std::string_view to, std::string_view address) {
    std::string text(TrimRightBlanks(to));
    if (!text.empty() && text.back() != ';')
        text += ';';
    text += ' ';
    text += address;
    return text;
}

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    // An empty path or a failed stat leaves exists false, which IsOutOfSync reads as nothing to
    // compare.
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        stamp.exists = true;
        stamp.modified = static_cast<int64_t>(st.st_mtime);
        stamp.size = static_cast<uint64_t>(st.st_size);
    }
    return stamp;
}

bool IsOutOfSync(const std::string& storedCopy, const FileStamp& stored,
                 const std::string& sourceFile, const FileStamp& source) {
    if (storedCopy.empty() || sourceFile.empty() || EqualsNoCase(storedCopy, sourceFile)) {
        return false;
    }
    if (!stored.exists || !source.exists)
        return false;
    // A stored copy comes out of a zip package, whose entry times are kept
    // in steps of two seconds: a second either way is the same time.
    const int64_t apart = stored.modified - source.modified;
    // Times 100 and 101 pass as equal, 100 and 102 don't; a size one byte off counts whatever the
    // times.
    return apart > 1 || apart < -1 || stored.size != source.size;
}

bool RefreshStoredCopy(const std::string& source, const std::string& target) {
    struct stat from {};
    if (::stat(source.c_str(), &from) != 0 || !SaveFileCopy(source, target))
        return false;
    // utimensat wants access time first, then modification time.
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    (void)::utimensat(AT_FDCWD, target.c_str(), times, 0);
    return true;
}

std::string FormatStampTime(int64_t seconds) {
    static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Hour 0 gives 12 AM, 12 gives 12 PM and 13 gives 01 PM.
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%s %02d, %d at %02d:%02d %s", kMonths[tm.tm_mon],
                  tm.tm_mday, tm.tm_year + 1900, hour12, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
    return buffer;
}

}  // namespace vantrel
