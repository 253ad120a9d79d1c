#include "app/seams/Notifier.h"

#include "app/seams/Installed.h"

namespace vantrel {
namespace {

class FallbackNotifier final : public Notifier {
public:
    unsigned Show(const Notice& notice) override { return notice.fallback; }
};

FallbackNotifier g_fallback;
CInstalled<Notifier> g_notifier;

}  // namespace

void Notifier::PumpEvents(NoticeOwner, int) {}

Notifier& GetNotifier() {
    return g_notifier.Get() != nullptr ? *g_notifier.Get() : g_fallback;
}

Notifier* SetNotifier(Notifier* notifier) {
    return g_notifier.Set(notifier);
}

}  // namespace vantrel
