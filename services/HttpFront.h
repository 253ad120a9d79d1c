// The HTTP side of the services stand-in, on cpp-httplib, bound to loopback.
// Every connection carries one request and gets its answer in one write
// ("Content-Length: N", "Connection: close"), after which the server closes
// it: the program's own HTTP client reads a reply that way. A request head
// without a Host line and bytes after the announced body are accepted, as
// the program's client sends them.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vantrel::services {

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
    // Ends Run; only once Run's loop is running (IsRunning).
    void Stop();
    bool IsRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vantrel::services
