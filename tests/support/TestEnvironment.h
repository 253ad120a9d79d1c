#pragma once

#include <sys/resource.h>

#include <csignal>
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
// Writes `bytes` to `path`, making its folders first; returns `path`.
std::filesystem::path MakeFile(const std::filesystem::path& path,
                               const std::vector<uint8_t>& bytes);
// The names in `folder`, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// A disk that fills up: while the guard lives, writes that would take any file
// past `bytes` fail (EFBIG) instead of raising SIGXFSZ. Writes below the
// limit, and cutting a file shorter, still succeed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace vantrel::test
