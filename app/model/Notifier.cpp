/*
 * Holds the program's current notifier, not owned, and answers with the notice's fallback value
 * while none is set.
 */
#include "app/model/Notifier.h"

namespace vantrel {
namespace {

class FallbackNotifier final : public Notifier {
public:
    unsigned Show(const Notice& notice) override { return notice.fallback; }
};

FallbackNotifier g_fallback;
Notifier* g_notifier = nullptr;

}  // namespace

void Notifier::PumpEvents(NoticeOwner, int) {}

Notifier& GetNotifier() { return g_notifier != nullptr ? *g_notifier : g_fallback; }

// Passing null brings the fallback back; the returned pointer lets a caller restore the earlier
// notifier.
Notifier* SetNotifier(Notifier* notifier) {
    Notifier* previous = g_notifier;
    g_notifier = notifier;
    return previous;
}

}  // namespace vantrel
