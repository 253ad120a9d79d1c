/*
 * Keeps one process-wide prompt pointer, unowned and atomic, so it can be set and read from
 * different threads.
 */
#include "security/transport/ProxyLoginPrompt.h"

#include <atomic>

namespace vantrel {
namespace {
std::atomic<IProxyLoginPrompt*> g_prompt{nullptr};
}

void SetProxyLoginPrompt(IProxyLoginPrompt* prompt) {
    g_prompt.store(prompt);
}

IProxyLoginPrompt* RegisteredProxyLoginPrompt() {
    return g_prompt.load();
}

}  // namespace vantrel
