/*
 * Runs a periodic call to an owner on a thread of its own and settles who frees the object when it
 * ends. Start launches ThreadMain, whose loop waits one period, calls OnPeriod and repeats until a
 * stop is asked or OnPeriod returns false. m_mutex guards the stop, done and self-delete flags,
 * and m_ownerMutex guards the owner separately, so a send in progress does not hold up a stop
 * request.
 */
#include "foundation/ui/thread/QelThread.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace vantrel {

namespace {

void SetPolicy(pthread_t thread, int policy) {
    sched_param param{};
    param.sched_priority = 0;
    // Leaving the idle class can be refused to an unprivileged process; the
    // thread then simply keeps its priority.
    (void)pthread_setschedparam(thread, policy, &param);
}

}  // namespace

CQelThread::CQelThread(std::unique_ptr<TickReceiver> owner, std::chrono::milliseconds period)
    : m_period(period), m_owner(std::move(owner)) {}

CQelThread::~CQelThread() {
    Stop();
    if (m_thread.joinable()) {
        // A thread that did not notice its stop within the limit still runs
        // this object's code: it is cut off from its owner and waited for.
        DetachOwner();
        m_thread.join();
    }
}

bool CQelThread::Start(uint32_t, size_t, const void*) {
    {
        std::lock_guard lock(m_mutex);
        if (m_started) {
            return false;
        }
        m_started = true;
    }
    try {
        m_thread = std::thread([this] { ThreadMain(); });
    } catch (const std::system_error&) {
        std::lock_guard lock(m_mutex);
        // No thread came into being, so Start may be tried again.
        m_started = false;
        return false;
    }
    m_running = true;
    return true;
}

void CQelThread::ThreadMain() {
    SetPolicy(pthread_self(), SCHED_IDLE);
    Run();
    bool selfDelete = false;
    {
        // Done is set and self-delete read under one lock, so just one side deletes: StopAndDelete
        // if it sees m_done first, otherwise this thread.
        std::lock_guard lock(m_mutex);
        m_done = true;
        selfDelete = m_selfDelete;
        m_signal.notify_all();
    }
    if (selfDelete) {
        delete this;
    }
}

void CQelThread::Run() {
    // The wait comes first, so the first tick is sent one full period after the start.
    while (!WaitForStop(m_period)) {
        if (!OnPeriod()) {
            return;
        }
    }
}

bool CQelThread::OnPeriod() {
    SendToOwner(WM_TICK_BASE, 0, 1);
    return true;
}

bool CQelThread::WaitForStop(std::chrono::milliseconds period) {
    std::unique_lock lock(m_mutex);
    return m_signal.wait_for(lock, period, [this] { return m_stop; });
}

bool CQelThread::SendToOwner(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Holding the lock through the send makes DetachOwner wait for a call already under way.
    std::lock_guard lock(m_ownerMutex);
    return m_owner && m_owner->SendTimeout(message, wParam, lParam);
}

void CQelThread::DetachOwner() {
    std::lock_guard lock(m_ownerMutex);
    m_owner.reset();
}

bool CQelThread::IsDone() const {
    std::lock_guard lock(m_mutex);
    return m_done;
}

bool CQelThread::IsStopRequested() const {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool CQelThread::WaitDone(std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_signal.wait_for(lock, limit, [this] { return m_done; });
}

bool CQelThread::Finish(std::chrono::milliseconds limit) {
    if (!WaitDone(limit)) {
        return false;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return true;
}

void CQelThread::Stop() {
    bool started = false;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        started = m_started;
        m_signal.notify_all();
    }
    // A thread cannot join itself, so a stop from its own tick code only sets the flag.
    if (started && m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        if (!Finish(kStopLimit)) {
            DetachOwner();
        }
    }
    m_running = false;
}

void CQelThread::StopAndDelete() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_signal.notify_all();
    }
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            // Deleting itself from its own code: the object goes when the
            // thread function returns.
            std::lock_guard lock(m_mutex);
            m_selfDelete = true;
            m_thread.detach();
            m_running = false;
            return;
        }
        // Leaves the idle class so that a busy machine does not keep the thread from noticing the
        // stop.
        SetPolicy(m_thread.native_handle(), SCHED_OTHER);
        if (!Finish(kStopLimit)) {
            DetachOwner();
            std::lock_guard lock(m_mutex);
            // The thread may have ended just after the wait ran out; it is then joined and deleted
            // here as usual.
            if (!m_done) {
                m_selfDelete = true;
                m_thread.detach();
                m_running = false;
                return;
            }
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    m_running = false;
    delete this;
}

CTicker::CTicker(std::unique_ptr<TickReceiver> owner, std::chrono::milliseconds period,
                 uint32_t message, uintptr_t wParam)
    : CQelThread(std::move(owner), period), m_message(message), m_wParam(wParam) {}

CTicker::~CTicker() {
    // The thread is stopped here because OnPeriod uses this class's members, which are gone by the
    // time the base destructor runs.
    Stop();
}

bool CTicker::OnPeriod() {
    SendToOwner(m_message, m_wParam, 1);
    return true;
}

CAutoAddTicker::~CAutoAddTicker() {
    Stop();
}

bool CAutoAddTicker::IsPending() const {
    std::lock_guard lock(m_pendingMutex);
    return m_pending;
}

void CAutoAddTicker::SetPending(bool pending) {
    std::lock_guard lock(m_pendingMutex);
    m_pending = pending;
}

bool CAutoAddTicker::OnPeriod() {
    // Checked before the send, so a clear flag ends the loop without a tick. The flag starts
    // clear: it must be set before the first period is over, and a loop that has ended needs a new
    // object.
    if (!IsPending()) {
        return false;
    }
    return CTicker::OnPeriod();
}

}  // namespace vantrel
