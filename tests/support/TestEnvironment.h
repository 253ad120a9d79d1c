#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::test {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, HOME and TMPDIR at new folders under
// a fresh root. Called before each test by the shared test main.
void EnterFreshEnvironment();
// Removes the root of the current test.
void LeaveEnvironment();

// The root of the current test's folders.
std::filesystem::path TestRoot();

// The source tree (for committed fixtures).
std::filesystem::path SourceDir();

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace vantrel::test
