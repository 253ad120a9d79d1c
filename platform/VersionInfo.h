// Version records of our program files.
//
// A program that asks for its own version carries one VersionRecord in its
// image (see foundation/files/FileVersion.cpp). The reader finds the record
// by its 16-byte marker in any file, so the version of another of our files
// can be read without loading it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace vantrel::platform {

struct VersionRecord {
    std::array<char, 16> marker;  // PlainVersionMarker()
    uint32_t fileVersionMs;       // major << 16 | minor
    uint32_t fileVersionLs;       // build << 16 | revision
    uint16_t language;            // e.g. 0x0409
    uint16_t codePage;            // e.g. 1200
};

// The marker is "VANTREL_VERINFO" and a NUL. The code holds it only with every
// byte inverted, so that the one plain copy in a program file is the record's
// own and the reader never mistakes its constant for a record.
inline constexpr std::array<uint8_t, 16> kInvertedVersionMarker = {
    0xA9, 0xBE, 0xB1, 0xAB, 0xAD, 0xBA, 0xB3, 0xA0, 0xA9, 0xBA, 0xAD, 0xB6, 0xB1, 0xB9, 0xB0, 0xFF};

constexpr std::array<char, 16> PlainVersionMarker() {
    std::array<char, 16> plain{};
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<char>(static_cast<uint8_t>(~kInvertedVersionMarker[i]));
    }
    return plain;
}

// Reads the first version record found in `file`, scanning in 64 KiB blocks.
bool ReadVersionRecord(const std::filesystem::path& file, VersionRecord& out);

// The path of the running program's own file.
std::filesystem::path OwnProgramPath();

}  // namespace vantrel::platform
