/*
 * Places a version record in the program file and reads such records back from files on disk, as
 * version numbers or as language and code page.
 */
#include "foundation/files/FileVersion.h"

#include "platform/VersionInfo.h"

namespace vantrel {
namespace {

constexpr uint16_t kLanguageEnglishUs = 0x0409;
constexpr uint16_t kCodePageUnicode = 1200;

}  // namespace

// This program's own version record, found by GetFileVersion in the program file.
[[gnu::used,
  gnu::section(".vantrel_version")]] extern const platform::VersionRecord kProgramVersionRecord = {
    platform::PlainVersionMarker(),
    (VANTREL_VERSION_MAJOR << 16) | VANTREL_VERSION_MINOR,
    (VANTREL_VERSION_PATCH << 16) | VANTREL_VERSION_TWEAK,
    kLanguageEnglishUs,
    kCodePageUnicode,
};

// The version halves come packed: major 2 and minor 5 arrive in `first` as 0x00020005, so shift
// right by 16 for the major number.
Result GetFileVersion(const std::filesystem::path& module, uint32_t& first, uint32_t& second,
                      bool fixed) {
    // Cleared before the lookup, so a caller that ignores E_FAIL sees zeros.
    first = 0;
    second = 0;
    const std::filesystem::path file = module.empty() ? platform::OwnProgramPath() : module;
    platform::VersionRecord record{};
    if (file.empty() || !platform::ReadVersionRecord(file, record)) {
        return E_FAIL;
    }
    if (fixed) {
        first = record.fileVersionMs;
        second = record.fileVersionLs;
    } else {
        first = record.language;
        second = record.codePage;
    }
    return 0;
}

Result GetProgramFileVersion(uint32_t& first, uint32_t& second, bool fixed) {
    return GetFileVersion({}, first, second, fixed);
}

}  // namespace vantrel
