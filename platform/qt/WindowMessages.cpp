#include "platform/qt/WindowMessages.h"

#include <QCoreApplication>
#include <QThread>
#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "platform/qt/WindowMessageHandler.h"

namespace vantrel {
namespace detail {

// The one queued message of a time-limited send, keyed by target and number.
struct LimitedSendSlot {
    const QObject* target;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

}  // namespace detail

namespace {

using detail::LimitedSendSlot;
using SlotKey = std::pair<const QObject*, uint32_t>;

// Live handlers. Posting checks and posts under this lock, and a handler
// leaves the set before its QObject is destroyed (which drops the events
// still queued for it), so a post never reaches a destroyed object.
std::mutex& HandlersMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unordered_set<const QObject*>& Handlers() {
    static std::unordered_set<const QObject*> handlers;
    return handlers;
}

// Outstanding time-limited sends.
std::mutex& SlotsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<SlotKey, std::shared_ptr<LimitedSendSlot>>& PendingSends() {
    static std::map<SlotKey, std::shared_ptr<LimitedSendSlot>> pending;
    return pending;
}

// Forgets `slot` when it is still the outstanding one of its key.
void ReleaseSlotLocked(const std::shared_ptr<LimitedSendSlot>& slot) {
    auto& pending = PendingSends();
    const auto it = pending.find({slot->target, slot->message});
    if (it != pending.end() && it->second == slot) {
        pending.erase(it);
    }
}

bool OnTargetThread(const QObject* target) {
    return target->thread() == QThread::currentThread();
}

// Posts under the handlers lock; false for a target that is not live.
bool PostLocked(QObject* target, WindowMessageEvent* event) {
    std::lock_guard lock(HandlersMutex());
    if (!Handlers().count(target)) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(target, event);
    return true;
}

}  // namespace

WindowMessageEvent::WindowMessageEvent(uint32_t message, WParam wParam, LParam lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

WindowMessageEvent::~WindowMessageEvent() {
    if (m_slot) {
        // Dropped undelivered (its target went away): the next send may queue.
        std::lock_guard lock(SlotsMutex());
        ReleaseSlotLocked(m_slot);
    }
}

QEvent::Type WindowMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void WindowMessageEvent::AttachLimitedSlot(std::shared_ptr<detail::LimitedSendSlot> slot) {
    m_slot = std::move(slot);
}

void WindowMessageEvent::TakeLimitedParameters() {
    if (!m_slot) {
        return;
    }
    std::lock_guard lock(SlotsMutex());
    m_wParam = m_slot->wParam;
    m_lParam = m_slot->lParam;
    ReleaseSlotLocked(m_slot);
    m_slot.reset();
}

WindowMessageHandler::WindowMessageHandler(QObject* self) : m_self(self) {
    std::lock_guard lock(HandlersMutex());
    Handlers().insert(m_self);
}

WindowMessageHandler::~WindowMessageHandler() {
    std::lock_guard lock(HandlersMutex());
    Handlers().erase(m_self);
}

bool WindowMessageHandler::IsLiveHandler(const QObject* object) {
    std::lock_guard lock(HandlersMutex());
    return object && Handlers().count(object) != 0;
}

bool WindowMessageHandler::DispatchWindowEvent(QEvent* event) {
    if (event->type() != WindowMessageEvent::EventType()) {
        return false;
    }
    auto* message = static_cast<WindowMessageEvent*>(event);
    message->TakeLimitedParameters();
    message->SetResult(
        OnWindowMessage(message->Message(), message->WParamValue(), message->LParamValue()));
    message->SetHandled();
    return true;
}

bool PostWindowMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam) {
    if (!target) {
        return false;
    }
    return PostLocked(target, new WindowMessageEvent(message, wParam, lParam));
}

LResult SendWindowMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam) {
    if (!WindowMessageHandler::IsLiveHandler(target)) {
        return 0;
    }
    if (!OnTargetThread(target)) {
        PostWindowMessage(target, message, wParam, lParam);
        return 0;
    }
    WindowMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.ResultValue();
}

bool SendWindowMessageTimeout(QObject* target, uint32_t message, WParam wParam, LParam lParam,
                              LResult* result) {
    if (result) {
        *result = 0;
    }
    if (!WindowMessageHandler::IsLiveHandler(target)) {
        return false;
    }
    if (OnTargetThread(target)) {
        const LResult answer = SendWindowMessage(target, message, wParam, lParam);
        if (result) {
            *result = answer;
        }
        return true;
    }

    auto slot = std::make_shared<LimitedSendSlot>(LimitedSendSlot{target, message, wParam, lParam});
    {
        std::lock_guard lock(SlotsMutex());
        auto& pending = PendingSends();
        const auto it = pending.find({target, message});
        if (it != pending.end()) {
            // Still queued: the target sees these parameters when it gets to it.
            it->second->wParam = wParam;
            it->second->lParam = lParam;
            return false;
        }
        pending.emplace(SlotKey{target, message}, slot);
    }
    auto* event = new WindowMessageEvent(message, wParam, lParam);
    event->AttachLimitedSlot(slot);
    // A target that went away meanwhile: deleting the event releases the slot.
    return PostLocked(target, event);
}

size_t OutstandingLimitedSends() {
    std::lock_guard lock(SlotsMutex());
    return PendingSends().size();
}

}  // namespace vantrel
