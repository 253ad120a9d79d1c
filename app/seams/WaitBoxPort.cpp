/*
 * Hands out the installed wait box port, or one whose calls do nothing, so callers need no null
 * test.
 */
#include "app/seams/WaitBoxPort.h"

#include <atomic>

namespace vantrel {
namespace {

class NoWaitBox final : public WaitBoxPort {
public:
    void Open(NoticeOwner, const std::string&, const std::string&) override {}
    void Close() override {}
    void ShowFor(NoticeOwner, const std::string&, const std::string&, int) override {}
};

NoWaitBox g_none;
std::atomic<WaitBoxPort*> g_port{nullptr};

}  // namespace

WaitBoxPort& GetWaitBoxPort() {
    // Loaded once, so the null test and the returned reference use the same pointer even if
    // another thread installs a port between them.
    WaitBoxPort* port = g_port.load();
    return port != nullptr ? *port : g_none;
}

WaitBoxPort* SetWaitBoxPort(WaitBoxPort* port) {
    return g_port.exchange(port);
}

}  // namespace vantrel
