// A real HTTP proxy for the tests: tinyproxy with Basic authentication,
// started on a free loopback port from a generated configuration, in the
// foreground, logging into its own folder. Stopped with SIGTERM.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrel::test {

class TinyProxy {
public:
    TinyProxy(const std::string& user, const std::string& password);
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    bool Running() const { return ready_; }
    uint16_t Port() const { return port_; }
    std::string Log() const;

private:
    std::filesystem::path folder_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace vantrel::test
