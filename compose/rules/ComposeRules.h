// The compose view's plain rules: how much of a paste fits in the body, the
// To text after an address taken from the body, and when a draft's
// attachment is out of step with the file it was copied from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The body's text limit, in characters.
inline constexpr int kComposeBodyLimit = 1000000;

// How many characters of a paste of `pasted` characters the body takes when
// it holds `length` characters of which `selected` are replaced: what is
// left of `limit`, never below 0.
int PasteRoom(int length, int selected, int pasted, int limit = kComposeBodyLimit);

// The To text with `address` added: the text without its trailing white
// space gets ";" unless it is empty or already ends in one, then " " and
// the address (an empty text becomes " " and the address).
std::string AppendAddressToTo(std::string_view to, std::string_view address);

// A stored copy is out of step with its source when the two paths differ
// (without regard to case), both files exist, and the source's modification
// time or size differs from the copy's.
struct FileStamp {
    bool exists = false;
    int64_t modified = 0;  // seconds since 1970
    uint64_t size = 0;
};
FileStamp StampOf(const std::string& path);
bool IsOutOfSync(const std::string& storedCopy, const FileStamp& stored,
                 const std::string& sourceFile, const FileStamp& source);
// Copies `source` beside the stored copy `target` and renames it over it
// (until the rename the old copy is whole), then gives the copy the source's
// times, as a copy taken when the file was attached has: the two then read
// as in step. False when the source is no regular file or the copy fails.
bool RefreshStoredCopy(const std::string& source, const std::string& target);

// A time as the out-of-sync question shows it: "%B %d, %Y at %I:%M %p" in
// local time, month names of the C locale.
std::string FormatStampTime(int64_t seconds);

}  // namespace vantrel
