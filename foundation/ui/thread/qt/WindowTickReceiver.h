// A worker's owner that is a window: each tick is a time-limited send of the
// window-message layer, queued to the window's thread, at most one
// outstanding per window and message. A window that is gone is skipped.
#pragma once

#include <memory>

#include "foundation/ui/thread/QelThread.h"

class QObject;

namespace vantrel {

class WindowTickReceiver : public TickReceiver {
public:
    // `window` must be a window-message handler (WindowMessageTarget); null
    // gives a receiver that drops every tick.
    explicit WindowTickReceiver(QObject* window) : m_window(window) {}

    bool SendTimeout(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

private:
    QObject* m_window;
};

inline std::unique_ptr<TickReceiver> TickTo(QObject* window) {
    return std::make_unique<WindowTickReceiver>(window);
}

}  // namespace vantrel
