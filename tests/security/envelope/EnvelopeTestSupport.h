// Helpers of the envelope tests: files, keys and the independent Python tool.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace vantrel::test {

inline std::string PathIn(const std::string& name) {
    return (TestRoot() / name).string();
}

inline bool FileExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    // A linear congruential generator in wrapping 32-bit arithmetic, so the same size and seed
    // give the same bytes in each run. Each byte comes from bits 16 to 23, because the low bits of
    // such a generator repeat after short periods.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

inline std::string Hex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Runs tests/security/envelope/envelope_tool.py with `arguments`; its exit code.
inline int RunEnvelopeTool(const std::string& arguments) {
    const auto script = SourceDir() / "tests" / "security" / "envelope" / "envelope_tool.py";
    // Only the script path is quoted; arguments reaches the shell as it is, so callers must quote
    // what needs it.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' " + arguments;
    const int status = std::system(command.c_str());
    // Death by a signal or a failed system call gives -1, which no exit code can equal, since
    // those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same, with the tool's standard output in `output`.
inline int RunEnvelopeTool(const std::string& arguments, std::string& output) {
    const auto script = SourceDir() / "tests" / "security" / "envelope" / "envelope_tool.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' " + arguments;
    output.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char chunk[512];
    size_t n;
    // Reads to the end before pclose waits, so the child is not left blocked on a full pipe.
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, n);
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vantrel::test
