#include "security/exchange/ServicePoster.h"

#include <mutex>

namespace vantrel {
namespace {

std::mutex g_lock;
ServicePosterFactory g_factory;

}  // namespace

void SetServicePosterFactory(ServicePosterFactory factory) {
    std::lock_guard guard(g_lock);
    g_factory = std::move(factory);
}

ServicePosterFactory GetServicePosterFactory() {
    std::lock_guard guard(g_lock);
    return g_factory;
}

std::unique_ptr<IServicePoster> MakeServicePoster() {
    ServicePosterFactory factory;
    {
        std::lock_guard guard(g_lock);
        factory = g_factory;
    }
    if (factory) {
        return factory();
    }
    return nullptr;
}

}  // namespace vantrel
