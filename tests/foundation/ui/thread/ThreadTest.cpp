// Worker threads and tickers: tick messages, stopping from every side, the
// owner cut off, never-started and ended threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "foundation/ui/thread/QelThread.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

// Shared by the test and the worker thread, hence the atomics. Test and owner each hold it through
// a shared_ptr, so it can still be read after the thread object has destroyed its owner.
struct TickLog {
    std::atomic<int> ticks{0};
    std::atomic<uint32_t> message{0};
    // Starts at a value that no case expects, so a tick carrying 0 can be told from no tick at
    // all.
    std::atomic<uintptr_t> wParam{99};
    std::atomic<intptr_t> lParam{0};
    std::atomic<bool> receiverGone{false};
    std::atomic<int> callsAfterGone{0};
    // Runs on the worker at each tick when set.
    std::function<void()> onTick;
};

// Stands in for the window that receives the ticks and writes down what arrives. The thread object
// owns it, so its destructor tells the test when the owner has gone.
class FakeOwner : public TickReceiver {
public:
    explicit FakeOwner(std::shared_ptr<TickLog> log) : m_log(std::move(log)) {}
    ~FakeOwner() override { m_log->receiverGone = true; }
    bool SendTimeout(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (m_log->receiverGone) {
            ++m_log->callsAfterGone;
        }
        m_log->message = message;
        m_log->wParam = wParam;
        m_log->lParam = lParam;
        // Counted after the message fields are stored, so a test that sees the new count also sees
        // the values of that tick. onTick runs last, when its own tick is already counted.
        ++m_log->ticks;
        if (m_log->onTick) {
            m_log->onTick();
        }
        return true;
    }

private:
    std::shared_ptr<TickLog> m_log;
};

// Polls every 2 ms, so the limit is used up only when the condition stays false. The condition is
// tested before the clock, so one that comes true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

}  // namespace

struct TickerCase {
    const char* name;
    // Builds the thread around the given owner, so one test body serves all the ticker types.
    std::function<std::unique_ptr<CQelThread>(std::unique_ptr<TickReceiver>)> make;
    uint32_t message;
    uintptr_t wParam;
    // Found by GoogleTest, which then prints the case's name in its messages.
    friend void PrintTo(const TickerCase& c, std::ostream* os) { *os << c.name; }
};

class TickerMessages : public testing::TestWithParam<TickerCase> {};

TEST_P(TickerMessages, TicksCarryTheirMessageAndParameters) {
    auto log = std::make_shared<TickLog>();
    auto thread = GetParam().make(std::make_unique<FakeOwner>(log));
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(thread->IsRunning());
    // Two ticks show that the thread repeats and does not stop after the first.
    ASSERT_TRUE(WaitFor([&] { return log->ticks >= 2; }));
    thread->Stop();
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_TRUE(thread->IsDone());
    EXPECT_EQ(log->message, GetParam().message);
    EXPECT_EQ(log->wParam, GetParam().wParam);
    EXPECT_EQ(log->lParam, 1);
    // Nothing ticks after Stop returned.
    const int ticks = log->ticks;
    // Several periods of the 10 ms tickers, enough for a late tick to show.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(log->ticks, ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Tickers, TickerMessages,
    testing::Values(TickerCase{"Base",
                               [](std::unique_ptr<TickReceiver> o) {
                                   return std::make_unique<CQelThread>(std::move(o), 10ms);
                               },
                               0x465, 0},
                    TickerCase{"NotifyUpdate",
                               [](std::unique_ptr<TickReceiver> o) -> std::unique_ptr<CQelThread> {
                                   // No period is given, so this case runs at the ticker's own
                                   // default. The return type is spelled out because the lambda
                                   // must yield the base pointer.
                                   return std::make_unique<CNotifyUpdateTicker>(std::move(o));
                               },
                               0x4C8, 10},
                    TickerCase{"NotifySend",
                               [](std::unique_ptr<TickReceiver> o) -> std::unique_ptr<CQelThread> {
                                   return std::make_unique<CNotifySendTicker>(std::move(o));
                               },
                               0x4C9, 10},
                    TickerCase{"AutoAdd",
                               [](std::unique_ptr<TickReceiver> o) -> std::unique_ptr<CQelThread> {
                                   auto t = std::make_unique<CAutoAddTicker>(std::move(o), 10ms);
                                   // Must be set before the start: with nothing pending this
                                   // ticker ends at its first period without a tick.
                                   t->SetPending(true);
                                   return t;
                               },
                               0x4A7, 10}),
    [](const testing::TestParamInfo<TickerCase>& info) { return info.param.name; });

// Made without a period, the notify tickers tick by themselves; the base
// thread's long wait (5 s) is cut short by Stop, before any tick.
TEST(QelThread, DefaultPeriodsTickAndStopCutsTheLongWaitShort) {
    for (int which = 0; which < 2; ++which) {
        auto log = std::make_shared<TickLog>();
        std::unique_ptr<CQelThread> ticker;
        if (which == 0) {
            ticker = std::make_unique<CNotifyUpdateTicker>(std::make_unique<FakeOwner>(log));
        } else {
            ticker = std::make_unique<CNotifySendTicker>(std::make_unique<FakeOwner>(log));
        }
        ASSERT_TRUE(ticker->Start());
        EXPECT_TRUE(WaitFor([&] { return log->ticks >= 2; })) << which;
        ticker->Stop();
    }
    auto log = std::make_shared<TickLog>();
    CQelThread base(std::make_unique<FakeOwner>(log));
    ASSERT_TRUE(base.Start());
    const auto start = std::chrono::steady_clock::now();
    base.Stop();
    // 4 s is below the 5 s period, so a Stop() that sat out the whole wait would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(log->ticks, 0);
}

TEST(QelThread, NeverStartedThreadIsNotWaitedFor) {
    // Allocated with new because StopAndDelete() frees the object; the pointer must not be used
    // after that call. Stop() before it is allowed, even though there is no thread to stop.
    auto* thread = new CNotifyUpdateTicker(nullptr);
    const auto start = std::chrono::steady_clock::now();
    thread->Stop();
    thread->StopAndDelete();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(QelThread, IsNeverRestarted) {
    auto log = std::make_shared<TickLog>();
    CNotifySendTicker thread(std::make_unique<FakeOwner>(log), 5ms);
    ASSERT_TRUE(thread.Start());
    // Refused while the thread runs, and again below once it has stopped: one object stands for
    // one run.
    EXPECT_FALSE(thread.Start());
    thread.Stop();
    EXPECT_FALSE(thread.Start());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(QelThread, WithoutOwnerOnlyWaits) {
    CNotifyUpdateTicker thread(nullptr, 5ms);
    ASSERT_TRUE(thread.Start());
    std::this_thread::sleep_for(30ms);
    // About six periods have passed. A missing owner does not end the thread; it keeps waiting
    // until it is stopped.
    EXPECT_FALSE(thread.IsDone());
    thread.Stop();
    EXPECT_TRUE(thread.IsDone());
}

TEST(AutoAddTicker, EndsByItselfWhenNothingIsPendingAndDeletesAtOnce) {
    auto log = std::make_shared<TickLog>();
    auto* ticker = new CAutoAddTicker(std::make_unique<FakeOwner>(log), 20ms);
    ticker->SetPending(true);
    ASSERT_TRUE(ticker->Start());
    ASSERT_TRUE(WaitFor([&] { return log->ticks >= 1; }));
    ticker->SetPending(false);
    EXPECT_TRUE(ticker->WaitDone(10s));
    // Read after the thread has ended, so the number is final and can be compared once the ticker
    // is gone.
    const int ticks = log->ticks;
    const auto start = std::chrono::steady_clock::now();
    ticker->StopAndDelete();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(log->ticks, ticks);
}

// Nothing pending from the start: the ticker ends at its first period and
// never ticks its owner.
TEST(AutoAddTicker, StartedWithNothingPendingEndsWithoutATick) {
    auto log = std::make_shared<TickLog>();
    CAutoAddTicker ticker(std::make_unique<FakeOwner>(log), 5ms);
    ASSERT_TRUE(ticker.Start());
    EXPECT_TRUE(ticker.WaitDone(10s));
    EXPECT_EQ(log->ticks, 0);
    // Stopping a thread that has already ended by itself is allowed.
    ticker.Stop();
}

TEST(QelThread, TwoEndedTickersAreDeletedWithoutWaiting) {
    // Nothing is pending, so both end on their own at their first period, and no owner is needed.
    auto* first = new CAutoAddTicker(nullptr, 5ms);
    auto* second = new CAutoAddTicker(nullptr, 5ms);
    ASSERT_TRUE(first->Start());
    ASSERT_TRUE(second->Start());
    ASSERT_TRUE(first->WaitDone(10s));
    ASSERT_TRUE(second->WaitDone(10s));
    const auto start = std::chrono::steady_clock::now();
    first->StopAndDelete();
    second->StopAndDelete();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST(QelThread, StopFromItsOwnTickReturnsAndTheThreadEnds) {
    auto log = std::make_shared<TickLog>();
    CNotifyUpdateTicker ticker(std::make_unique<FakeOwner>(log), 5ms);
    std::atomic<bool> returned{false};
    log->onTick = [&] {
        // Called on the worker thread itself. Waiting for the thread to end would never return
        // here, so Stop() may only give the signal.
        ticker.Stop();
        returned = true;
    };
    ASSERT_TRUE(ticker.Start());
    ASSERT_TRUE(WaitFor([&] { return returned.load(); }));
    EXPECT_TRUE(ticker.WaitDone(10s));
    // The signal given during the first tick ends the loop before a second one.
    EXPECT_EQ(log->ticks, 1);
}

TEST(QelThread, StopAndDeleteFromItsOwnTickDeletesWhenTheThreadEnds) {
    auto log = std::make_shared<TickLog>();
    auto* ticker = new CNotifySendTicker(std::make_unique<FakeOwner>(log), 5ms);
    // The object cannot be deleted while its own tick is still running, so the deletion is left
    // until the thread ends. From then on the test must not touch `ticker` and watches the log
    // instead.
    log->onTick = [ticker] { ticker->StopAndDelete(); };
    ASSERT_TRUE(ticker->Start());
    // The owner (the fake) goes with the object.
    EXPECT_TRUE(WaitFor([&] { return log->receiverGone.load(); }));
    EXPECT_EQ(log->ticks, 1);
}

TEST(QelThread, DetachedOwnerIsNeverCalledAgain) {
    auto log = std::make_shared<TickLog>();
    CNotifyUpdateTicker ticker(std::make_unique<FakeOwner>(log), 2ms);
    ASSERT_TRUE(ticker.Start());
    ASSERT_TRUE(WaitFor([&] { return log->ticks >= 1; }));
    ticker.DetachOwner();
    // The owner is destroyed before DetachOwner() returns, so no waiting is needed here.
    EXPECT_TRUE(log->receiverGone);
    // About fifteen periods, in which a thread that still used the old owner would have called it.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(log->callsAfterGone, 0);
    EXPECT_FALSE(ticker.IsDone());
    ticker.Stop();
}

TEST(QelThread, DestructorStopsARunningTicker) {
    auto log = std::make_shared<TickLog>();
    {
        CNotifyUpdateTicker ticker(std::make_unique<FakeOwner>(log), 2ms);
        ASSERT_TRUE(ticker.Start());
        ASSERT_TRUE(WaitFor([&] { return log->ticks >= 1; }));
    }
    // The ticker owns its owner, so leaving the block has ended the thread and destroyed both.
    EXPECT_TRUE(log->receiverGone);
    EXPECT_EQ(log->callsAfterGone, 0);
}

namespace {

// A thread whose work does not look at the stop signal until released.
class StubbornThread : public CQelThread {
public:
    // Keeps references to the test's own flags, so the test must not return before this object is
    // destroyed.
    StubbornThread(std::atomic<bool>& release, std::atomic<bool>& destroyed)
        : CQelThread(nullptr), m_release(release), m_destroyed(destroyed) {}
    ~StubbornThread() override { m_destroyed = true; }

protected:
    // Takes the place of the ticking loop, so only `release` can end it; a stop signal has no
    // effect.
    void Run() override {
        while (!m_release) {
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    std::atomic<bool>& m_release;
    std::atomic<bool>& m_destroyed;
};

}  // namespace

TEST(QelThread, StopAndDeleteWaitsNoLongerThanTheLimit) {
    std::atomic<bool> release{false};
    std::atomic<bool> destroyed{false};
    auto* thread = new StubbornThread(release, destroyed);
    ASSERT_TRUE(thread->Start());
    const auto start = std::chrono::steady_clock::now();
    thread->StopAndDelete();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The call must use up its limit, with 100 ms allowed for timing, and then give up. The 3 s on
    // the other side leave room for a busy machine.
    EXPECT_GE(waited, CQelThread::kStopLimit - 100ms);
    EXPECT_LT(waited, CQelThread::kStopLimit + 3s);
    // The thread still runs its code: the object waits for it.
    EXPECT_FALSE(destroyed);
    release = true;
    // Once Run() returns, the object deletes itself. Waiting for this also keeps both flags alive
    // for as long as the thread refers to them.
    EXPECT_TRUE(WaitFor([&] { return destroyed.load(); }));
}
