/*
 * Turns the process-wide poster choice into a poster for one exchange: an installed factory is
 * called, and without one a new HTTP client is wrapped.
 */
#include "security/exchange/ServicePoster.h"

#include <mutex>
#include <vector>

#include "security/transport/HttpPostClient.h"

namespace vantrel {
namespace {

std::mutex g_lock;
ServicePosterFactory g_factory;

class CHttpServicePoster : public IServicePoster {
public:
    Result SetUrl(const std::string& url) override { return m_client.SetUrl(url); }
    void ClearHeaders() override { m_client.ClearHeaders(); }
    void AddHeader(const std::string& line) override { (void)m_client.AddHeader(line); }
    Result Post(const char* data, int length, std::string& reply, unsigned capacity) override {
        std::vector<uint8_t> bytes;
        const Result r = m_client.Post(data, length, bytes, capacity);
        reply.assign(bytes.begin(), bytes.end());
        return r;
    }

private:
    CHttpPostClient m_client;
};

}  // namespace

ServicePosterFactory SetServicePosterFactory(ServicePosterFactory factory) {
    std::lock_guard guard(g_lock);
    // After the swap the parameter holds the former factory, which a caller can hand back later to
    // restore it.
    std::swap(g_factory, factory);
    return factory;
}

ServicePosterFactory GetServicePosterFactory() {
    std::lock_guard guard(g_lock);
    return g_factory;
}

std::unique_ptr<IServicePoster> MakeServicePoster() {
    ServicePosterFactory factory;
    {
        // Only the copy is made under the lock. A factory that itself calls
        // SetServicePosterFactory would otherwise block on this non-recursive mutex.
        std::lock_guard guard(g_lock);
        factory = g_factory;
    }
    if (factory) {
        return factory();
    }
    return std::make_unique<CHttpServicePoster>();
}

}  // namespace vantrel
