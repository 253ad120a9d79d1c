// A loopback HTTP peer that answers with exact bytes: whatever reply the test
// scripts, after a delay, optionally holding the connection open afterwards.
// It records every request it reads. One server per test program; the
// script is changed between cases. Each connection is served on its own
// thread, and a delay or a hold ends as soon as the client has gone, so a
// case that gave up early never holds up the next.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {

struct ServerScript {
    ServerScript() = default;
    ServerScript(std::string r) : reply(std::move(r)) {}  // NOLINT: a script is its reply
    std::string reply;                                    // sent as it stands
    int delayMs = 0;                                      // before the reply
    bool hold = false;  // keep the connection open after the reply until the client closes
    size_t repeat = 1;  // the reply's body part sent this many times (for large replies)
    std::string body;   // sent `repeat` times after `reply`
    // Reads the request at about this many bytes a second (0: as it comes).
    size_t readBytesPerSecond = 0;
    // The reply is written in two writes, cut before this offset, with a
    // pause between them (npos: one write).
    size_t cutAt = std::string::npos;
};

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();

    uint16_t Port() const { return port_; }
    std::string Url(const std::string& path = "/qel") const;
    void SetScript(ServerScript script);
    int Connections() const { return connections_.load(); }
    // The bytes of the last request read (head, body and what followed).
    std::string LastRequest() const;
    // The body of the last request, by its Content-Length.
    std::string LastBody() const;

    // A 200 reply with the given body and its Content-Length. Replies say
    // "Connection: close" (the server closes after each), so a client never
    // sends its next request on a connection the server is closing.
    static std::string Reply200(const std::string& body);

private:
    void Serve();
    void Handle(int fd);
    // Waits `ms`; false when the server stops or the client on `fd` has gone.
    bool Sleep(int ms, int fd) const;

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    ServerScript script_;
    std::string lastRequest_;
    std::string lastBody_;
    std::vector<std::thread> workers_;  // one a connection, joined at the end
    std::thread thread_;
};

// A loopback port that nothing listens on (bound, then released).
uint16_t FreeLoopbackPort();

// A socket listening on a free loopback port (close-on-exec, address reuse),
// its port in `port`; -1 when it cannot listen.
int ListenOnLoopback(int backlog, uint16_t& port);

// Whether something accepts connections on the loopback port.
bool LoopbackAccepts(uint16_t port);
// Waits until the loopback port accepts, trying `tries` times 25 ms apart.
bool WaitUntilAccepts(uint16_t port, int tries);
// Stops a peer process spawned by a test (SIGTERM, then reaps it) and
// removes its working folder; either may be absent (pid <= 0, empty path).
void StopSpawnedPeer(pid_t pid, const std::filesystem::path& folder);

}  // namespace vantrel::test
