// Helpers shared by the transport tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "security/transport/HttpPostClient.h"
#include "security/transport/ProxyLoginPrompt.h"

namespace vantrel::test {

inline const char* StackName(HttpStack stack) {
    return stack == HttpStack::Socket ? "Socket" : "System";
}

// A prompt that answers from a list of scripted answers (then cancels) and
// counts the questions.
class ScriptedLoginPrompt : public IProxyLoginPrompt {
public:
    // With ok false the question is declined and the two strings are ignored.
    struct Answer {
        bool ok;
        std::string user;
        std::string password;
    };
    explicit ScriptedLoginPrompt(std::vector<Answer> answers = {}) : answers_(std::move(answers)) {}
    // Records the offered user before overwriting it. Questions past the end of the list still
    // count: with one answer, the second call has i = 1, returns false and leaves Asked() at 2. A
    // refusal leaves both arguments as they were.
    bool AskProxyLogin(std::string& user, std::string& password) override {
        shownUser_ = user;
        size_t i = asked_++;
        if (i >= answers_.size() || !answers_[i].ok)
            return false;
        user = answers_[i].user;
        password = answers_[i].password;
        return true;
    }
    int Asked() const { return asked_.load(); }
    // The user name offered with the latest question, not the one given in answer.
    const std::string& ShownUser() const { return shownUser_; }

private:
    std::vector<Answer> answers_;
    std::atomic<int> asked_{0};
    std::string shownUser_;
};

// An open file of `size` bytes of a repeating pattern in the test's folder.
class BodyFile {
public:
    // Writes whole blocks and then the rest: 70000 bytes go out as 65536 and 4464. The
    // descriptor's offset is left at the end of the data.
    BodyFile(const std::filesystem::path& path, size_t size) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::string block(65536, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>('a' + i % 26);
        for (size_t done = 0; done < size;) {
            size_t n = std::min(block.size(), size - done);
            if (::write(fd_, block.data(), n) != static_cast<ssize_t>(n))
                break;
            done += n;
        }
    }
    ~BodyFile() {
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    int Fd() const { return fd_; }
    // The bytes a BodyFile of this size holds. Since 65536 is not a multiple of 26, the alphabet
    // restarts at each block: byte 65535 is 'p' and byte 65536 is 'a' again. The inner modulo
    // reproduces that, and has to change along with the block size.
    static std::string Pattern(size_t size) {
        std::string s(size, '\0');
        for (size_t i = 0; i < size; ++i)
            s[i] = static_cast<char>('a' + (i % 65536) % 26);
        return s;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace vantrel::test
