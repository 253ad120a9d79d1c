/*
 * Locates a version record in a file by searching its raw bytes, block by block, for the marker at
 * any offset, so the file's format does not matter, and resolves the running program's own path
 * through /proc. The reader leaves its output untouched unless it returns true.
 */
#include "platform/VersionInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/UniqueFd.h"

namespace vantrel::platform {
namespace {

// The caller must have 16 readable bytes here; the scan's bound of one whole record sees to that.
bool IsMarkerAt(const uint8_t* bytes) {
    for (size_t j = 0; j < kInvertedVersionMarker.size(); ++j) {
        if (static_cast<uint8_t>(~bytes[j]) != kInvertedVersionMarker[j]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadVersionRecord(const std::filesystem::path& file, VersionRecord& out) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    constexpr size_t kBlock = 64 * 1024;
    constexpr size_t kRecord = sizeof(VersionRecord);
    // Each read keeps the last kRecord - 1 bytes of the one before, so a
    // record that straddles two blocks is still found.
    std::vector<uint8_t> buffer(kBlock + kRecord);
    size_t kept = 0;
    while (true) {
        ssize_t got = ::read(fd.get(), buffer.data() + kept, kBlock);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return false;
        }
        const size_t have = kept + static_cast<size_t>(got);
        for (size_t i = 0; i + kRecord <= have; ++i) {
            if (IsMarkerAt(&buffer[i])) {
                std::memcpy(&out, &buffer[i], kRecord);
                return true;
            }
        }
        // With 28-byte records this keeps 27 bytes, one short of a record, so no position is
        // searched twice. When less than that has been read so far, all of it is kept.
        kept = std::min(have, kRecord - 1);
        std::memmove(buffer.data(), buffer.data() + have - kept, kept);
    }
}

std::filesystem::path OwnProgramPath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

}  // namespace vantrel::platform
