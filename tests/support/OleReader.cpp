/*
 * Reads compound files by running a Python script through the shell and parsing what it prints.
 * OleTree and OleStream quote their arguments, pass them to Run and turn the output into a map or
 * into raw bytes; both return nothing if the script exits with an error. Crc32 computes a checksum
 * over bytes in memory.
 */
#include "tests/support/OleReader.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "tests/support/TestEnvironment.h"

namespace vantrel::test {
namespace {

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the string is closed, an escaped
            // quote added and a new string opened: a'b becomes 'a'\''b'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::optional<std::string> Run(const std::string& arguments) {
    std::string command = "/usr/bin/python3 " +
                          Quote((SourceDir() / "tests/support/python/ole_tree.py").string()) + " " +
                          arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::map<std::string, OleEntry>> OleTree(const std::filesystem::path& file) {
    auto out = Run(Quote(file.string()));
    if (!out)
        return std::nullopt;
    std::map<std::string, OleEntry> tree;
    std::istringstream lines(*out);
    std::string kind, path;
    // A line of kind S ends after its path; other kinds go on with a decimal size and a
    // hexadecimal checksum.
    while (lines >> kind >> path) {
        OleEntry entry;
        entry.storage = kind == "S";
        if (!entry.storage) {
            std::string crc;
            lines >> entry.size >> crc;
            entry.crc32 = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
        }
        tree[path] = entry;
    }
    return tree;
}

std::optional<std::vector<uint8_t>> OleStream(const std::filesystem::path& file,
                                              const std::string& stream) {
    auto out = Run(Quote(file.string()) + " " + Quote(stream));
    if (!out)
        return std::nullopt;
    return std::vector<uint8_t>(out->begin(), out->end());
}

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        // Zero minus the low bit is either all ones or zero, so the constant is mixed in only when
        // the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace vantrel::test
