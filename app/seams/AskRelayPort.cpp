/*
 * Holds the process-wide port in an atomic pointer, with a built-in port that keeps the error when
 * none is installed.
 */
#include "app/seams/AskRelayPort.h"

namespace vantrel {
namespace {

class KeepErrorPort final : public AskRelayPort {
public:
    RelayAnswer AskRelay(const RelayQuestion&, const std::atomic<bool>*) override {
        return RelayAnswer::kKeepError;
    }
};

KeepErrorPort g_default;
std::atomic<AskRelayPort*> g_port{nullptr};

}  // namespace

AskRelayPort& GetAskRelayPort() {
    AskRelayPort* port = g_port.load();
    return port != nullptr ? *port : g_default;
}

AskRelayPort* SetAskRelayPort(AskRelayPort* port) {
    return g_port.exchange(port);
}

RelayAnswer WaitForAnswer(std::future<RelayAnswer>& answer, const std::atomic<bool>* cancel) {
    for (;;) {
        // The flag is read before the answer, so a cancel wins over an answer that is already
        // there, and is noticed after about 50 ms at most.
        if (cancel != nullptr && cancel->load())
            return RelayAnswer::kCancelled;
        if (answer.wait_for(kCancelPollInterval) == std::future_status::ready) {
            return answer.get();
        }
    }
}

}  // namespace vantrel
