// The independent reader of compound files the tests check our files with:
// Python's olefile, run as /usr/bin/python3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

struct OleEntry {
    bool storage = false;
    uint64_t size = 0;
    uint32_t crc32 = 0;
};

// The elements of the compound file by "/"-joined path; empty when olefile
// does not take the file.
std::optional<std::map<std::string, OleEntry>> OleTree(const std::filesystem::path& file);
// One stream's bytes as olefile reads them; empty when there is none.
std::optional<std::vector<uint8_t>> OleStream(const std::filesystem::path& file,
                                              const std::string& stream);
// The CRC-32 olefile's tree shows.
uint32_t Crc32(const std::vector<uint8_t>& bytes);

}  // namespace vantrel::test
