// The base of the program's worker threads and the tickers built on it.
//
// A ticker calls its owner window at a fixed period. The call never blocks
// the worker: the owner is reached through a TickReceiver, whose send is a
// queued call that a busy or hung owner simply misses (at most one tick is
// outstanding per owner and message). The worker links no Qt; windows are
// reached through WindowTickReceiver (WindowTickReceiver.h).
//
// Lifetime: the owner starts the thread and later stops it; it always owns
// the object (no auto-delete while the owner holds it). An owner that goes
// away stops its tickers first (Stop, StopAndDelete, or the destructor);
// DetachOwner guarantees no further call reaches the owner even when the
// thread is still finishing.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel {

// Private window messages of the tickers.
inline constexpr uint32_t WM_TICK_LOOKUP = 0x469;
inline constexpr uint32_t WM_TICK_AUTOADD = 0x4A7;
inline constexpr uint32_t WM_TICK_NOTIFY_UPDATE = 0x4C8;
inline constexpr uint32_t WM_TICK_NOTIFY_SEND = 0x4C9;
// The base loop's message (the wizard's next-step message).
inline constexpr uint32_t WM_TICK_BASE = 0x465;

// Where a worker's calls to its owner go. SendTimeout must not wait for the
// owner: it queues the call and returns false when the owner missed it (busy,
// hung or gone). Called on the worker thread.
class TickReceiver {
public:
    virtual ~TickReceiver() = default;
    virtual bool SendTimeout(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// CreateThread's flag: the thread starts only after its priority is set.
inline constexpr uint32_t CREATE_SUSPENDED = 0x4;

class CQelThread {
public:
    // The longest Stop waits for a thread that does not end. A thread that
    // outlasts it is left to finish on its own, cut off from its owner.
    static constexpr std::chrono::milliseconds kStopLimit{5000};

    explicit CQelThread(std::unique_ptr<TickReceiver> owner,
                        std::chrono::milliseconds period = std::chrono::milliseconds(5000));
    virtual ~CQelThread();
    CQelThread(const CQelThread&) = delete;
    CQelThread& operator=(const CQelThread&) = delete;

    // Starts the thread at idle priority. False when it could not be created
    // or when this object was started before (a thread is never restarted).
    // The flags, stack size and security attributes are accepted for the
    // callers' sake; every caller passes CREATE_SUSPENDED, 0 and null.
    bool Start(uint32_t creationFlags = CREATE_SUSPENDED, size_t stackSize = 0,
               const void* security = nullptr);
    // Asks the thread to end and waits until it has (at most kStopLimit; a
    // thread that never ran is not waited for; called from the thread's own
    // tick code it only asks). Clears the running flag.
    void Stop();
    // Stop at raised priority, then deletes the object. A thread that did
    // not end within the limit deletes the object itself when it ends.
    void StopAndDelete();
    // No call reaches the owner after this returns.
    void DetachOwner();

    bool IsRunning() const { return m_running; }
    // The thread ran and has ended (the done signal).
    bool IsDone() const;
    // Waits for the done signal; false when it did not come in time.
    bool WaitDone(std::chrono::milliseconds limit) const;
    bool IsStopRequested() const;
    std::chrono::milliseconds Period() const { return m_period; }

protected:
    // The thread's work (InitInstance): the tick loop. Returns when the
    // loop ends.
    virtual void Run();
    // One round of the loop after a period passed; false ends the loop.
    virtual bool OnPeriod();
    // Waits one period on the stop signal; true when stop was asked.
    bool WaitForStop(std::chrono::milliseconds period);
    // The time-limited call to the owner; false when there is no owner or
    // the owner missed it.
    bool SendToOwner(uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    void ThreadMain();
    // Waits for the done signal up to `limit`, then joins.
    bool Finish(std::chrono::milliseconds limit);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_signal;
    bool m_stop = false;
    bool m_done = false;
    bool m_started = false;
    bool m_selfDelete = false;
    std::atomic<bool> m_running{false};
    std::chrono::milliseconds m_period;

    std::mutex m_ownerMutex;
    std::unique_ptr<TickReceiver> m_owner;

    std::thread m_thread;
};

// A ticker: every period, one tick message to the owner with lParam 1.
class CTicker : public CQelThread {
public:
    CTicker(std::unique_ptr<TickReceiver> owner, std::chrono::milliseconds period, uint32_t message,
            uintptr_t wParam);
    ~CTicker() override;

    uint32_t Message() const { return m_message; }

protected:
    bool OnPeriod() override;

private:
    uint32_t m_message;
    uintptr_t m_wParam;
};

// 50 ms ticks of the notify wizard's update step.
class CNotifyUpdateTicker : public CTicker {
public:
    explicit CNotifyUpdateTicker(std::unique_ptr<TickReceiver> owner,
                                 std::chrono::milliseconds period = std::chrono::milliseconds(50))
        : CTicker(std::move(owner), period, WM_TICK_NOTIFY_UPDATE, 10) {}
};

// 50 ms ticks of the notify wizard's send step.
class CNotifySendTicker : public CTicker {
public:
    explicit CNotifySendTicker(std::unique_ptr<TickReceiver> owner,
                               std::chrono::milliseconds period = std::chrono::milliseconds(50))
        : CTicker(std::move(owner), period, WM_TICK_NOTIFY_SEND, 10) {}
};

// 1.5 s ticks while correspondents wait to be offered to the address book;
// the loop ends by itself once the pending flag is found clear.
class CAutoAddTicker : public CTicker {
public:
    explicit CAutoAddTicker(std::unique_ptr<TickReceiver> owner,
                            std::chrono::milliseconds period = std::chrono::milliseconds(1500))
        : CTicker(std::move(owner), period, WM_TICK_AUTOADD, 10) {}
    ~CAutoAddTicker() override;

    bool IsPending() const;
    void SetPending(bool pending);

protected:
    bool OnPeriod() override;

private:
    mutable std::mutex m_pendingMutex;
    bool m_pending = false;
};

}  // namespace vantrel
