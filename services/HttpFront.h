// The HTTP side of the services stand-in, on cpp-httplib, bound to loopback.
// Every connection carries one request and gets its answer in one write
// ("Content-Length: N", "Connection: close"), after which the server closes
// it: the program's own HTTP client reads a reply that way. A request head
// without a Host line and bytes after the announced body are accepted, as
// the program's client sends them.
//
// The front accepts and serves the connections itself (cpp-httplib only
// reads the requests and routes them): a listening backlog of 512, a pool
// of workers, at most kConnectionsPerPeer connections of one peer address
// at a time (more are closed at once), and a deadline for each request as
// a whole: its head within kHeadAllowance, its body at kLeastBodyRate at
// least. A slow or silent client thus holds a worker for a bounded time,
// and never all of them.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vantrel::services {

inline constexpr int kListenBacklog = 512;
inline constexpr int kFrontWorkers = 96;
inline constexpr int kConnectionsPerPeer = 64;
inline constexpr int kHeadAllowanceSeconds = 10;
inline constexpr size_t kLeastBodyRate = 32 * 1024;  // bytes per second

class CServiceHandlers;
class CMailRelay;
class CHandoffService;

class CHttpFront {
public:
    // With a relay, "/vantrel" takes relayed mail.
    // With a SafeHandoff service, "/pickup/ID" serves its pick-up pages.
    explicit CHttpFront(CServiceHandlers& handlers, CMailRelay* relay = nullptr,
                        CHandoffService* handoff = nullptr);
    ~CHttpFront();

    // Binds 127.0.0.1:port (0: any free port). The port bound, or -1.
    int Bind(int port);
    // Serves until Stop. False when the server could not run.
    bool Run();
    // Ends Run (also when called before Run's loop began); connections
    // being served are cut.
    void Stop();
    bool IsRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vantrel::services
