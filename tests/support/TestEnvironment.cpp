/*
 * Gives the running test its own set of folders and offers small file helpers to use in them.
 * EnterFreshEnvironment makes a root, keeps it in g_root and points the environment variables
 * below it; TestRoot hands the path out, and LeaveEnvironment deletes the tree and clears it.
 * g_root is shared by the whole process, so the two calls belong in pairs, one test at a time.
 */
#include "tests/support/TestEnvironment.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantrel::test {
namespace {

std::filesystem::path g_root;

std::filesystem::path MakeRoot() {
    const char* base = std::getenv("VANTREL_TEST_TMP");
    // An unset or relative VANTREL_TEST_TMP falls back to /tmp, so the root is an absolute path.
    // mkdtemp writes over the X's in place, which is why the pattern is a mutable string.
    std::string pattern =
        std::string(base && base[0] == '/' ? base : "/tmp") + "/vantrel-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a test folder");
    }
    return pattern;
}

void SetFolder(const char* variable, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    setenv(variable, folder.c_str(), 1);
}

}  // namespace

void EnterFreshEnvironment() {
    g_root = MakeRoot();
    SetFolder("HOME", g_root / "home");
    SetFolder("XDG_CONFIG_HOME", g_root / "config");
    SetFolder("XDG_DATA_HOME", g_root / "data");
    SetFolder("TMPDIR", g_root / "tmp");
}

void LeaveEnvironment() {
    if (!g_root.empty()) {
        // With an error code, a removal that fails does not throw out of the test listener.
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
        g_root.clear();
    }
}

std::filesystem::path TestRoot() {
    return g_root;
}

std::filesystem::path SourceDir() {
    const char* dir = std::getenv("VANTREL_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path(VANTREL_SOURCE_DIR_DEFAULT);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path MakeFile(const std::filesystem::path& path,
                               const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
    return path;
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no set order, so comparing lists needs the sort.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vantrel::test
