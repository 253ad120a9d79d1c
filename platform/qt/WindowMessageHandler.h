// The receiving side of window messages: a handler base for widgets and
// plain objects.
//
// A class that takes window messages derives from WindowMessageTarget<Base>
// (Base being QObject, QWidget, QDialog, ...) and overrides OnWindowMessage.
// A class that must keep its own event() derives from WindowMessageHandler
// directly, passes itself to its constructor and calls DispatchWindowEvent
// first thing in event().
#pragma once

#include <QObject>
#include <type_traits>
#include <utility>

#include "platform/qt/WindowMessageEvent.h"

class QEvent;

namespace vantrel {

class WindowMessageHandler {
public:
    explicit WindowMessageHandler(QObject* self);
    virtual ~WindowMessageHandler();
    WindowMessageHandler(const WindowMessageHandler&) = delete;
    WindowMessageHandler& operator=(const WindowMessageHandler&) = delete;

    // Handles one message on the object's thread. The result goes back to a
    // sender on the same thread; messages a class does not know answer 0.
    virtual LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) = 0;

    // True when `object` is a live window-message handler (posting to one
    // that is gone does nothing).
    static bool IsLiveHandler(const QObject* object);

protected:
    // When `event` is a window message, hands it to OnWindowMessage and
    // returns true; otherwise returns false.
    bool DispatchWindowEvent(QEvent* event);

private:
    QObject* m_self;
};

template <class Base>
class WindowMessageTarget : public Base, public WindowMessageHandler {
public:
    template <class... Args>
    requires std::is_constructible_v<Base, Args&&...>
    explicit WindowMessageTarget(Args&&... args)
        : Base(std::forward<Args>(args)...), WindowMessageHandler(this) {}

    LResult OnWindowMessage(uint32_t, WParam, LParam) override { return 0; }

protected:
    bool event(QEvent* event) override {
        if (DispatchWindowEvent(event)) {
            return true;
        }
        return Base::event(event);
    }
};

}  // namespace vantrel
