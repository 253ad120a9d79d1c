/*
 * Routes message boxes to the installed notifier, or to one that shows nothing and returns the
 * notice's fallback. The box helpers load their strings, fill a notice and hand it to whichever is
 * current.
 */
#include "app/seams/Notifier.h"

#include "app/seams/Installed.h"
#include "platform/strings/StringTable.h"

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

unsigned ShowIconBoxText(NoticeOwner owner, uint32_t captionId, std::string text, unsigned buttons,
                         uint32_t icon) {
    Notice notice;
    notice.owner = owner;
    notice.iconBitmap = icon;
    notice.caption = std::string(LoadStringText(captionId));
    notice.text = std::move(text);
    notice.buttons = buttons;
    // The whole flag set is the fallback: kNoticeYes alone answers 0x400, and Yes with No would
    // answer 0xC00, which is neither button by itself.
    notice.fallback = buttons;
    return GetNotifier().Show(notice);
}

unsigned ShowIconBox(NoticeOwner owner, uint32_t captionId, uint32_t textId, unsigned buttons,
                     uint32_t icon) {
    return ShowIconBoxText(owner, captionId, std::string(LoadStringText(textId)), buttons, icon);
}

}  // namespace vantrel
