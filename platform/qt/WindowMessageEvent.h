// Private window messages over Qt events.
//
// A window message is a number with two parameters, as the program's windows
// have always exchanged them; the numbers (0x400 and up) stay as they are.
// PostWindowMessage (WindowMessages.h) queues one as a WindowMessageEvent,
// which Qt delivers on the target's own thread, in the order of posting.
#pragma once

#include <QEvent>
#include <cstdint>
#include <memory>

namespace vantrel {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

inline constexpr uint32_t WM_USER = 0x400;

namespace detail {
struct LimitedSendSlot;
}

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(uint32_t message, WParam wParam, LParam lParam);
    ~WindowMessageEvent() override;

    // The event type, registered with Qt on first use.
    static QEvent::Type EventType();

    uint32_t Message() const { return m_message; }
    WParam WParamValue() const { return m_wParam; }
    LParam LParamValue() const { return m_lParam; }

    // The handler's answer, read back by a send on the same thread.
    LResult ResultValue() const { return m_result; }
    void SetResult(LResult result) { m_result = result; }
    bool Handled() const { return m_handled; }
    void SetHandled() { m_handled = true; }

    // For the time-limited send: the parameters are taken from the shared
    // slot when the event is delivered, so a later send that found this one
    // still queued is seen with its newer parameters.
    void AttachLimitedSlot(std::shared_ptr<detail::LimitedSendSlot> slot);
    // Takes the newest parameters of an attached slot and releases it.
    void TakeLimitedParameters();

private:
    uint32_t m_message;
    WParam m_wParam;
    LParam m_lParam;
    LResult m_result = 0;
    bool m_handled = false;
    std::shared_ptr<detail::LimitedSendSlot> m_slot;
};

}  // namespace vantrel
