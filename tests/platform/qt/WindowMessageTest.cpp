// Window messages: delivery on the target's thread and in order, sends on the
// same thread, and the time-limited send against a busy or hung target.
#include <QSemaphore>
#include <QThread>
#include <QWidget>
#include <QtTest>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/qt/WindowMessageHandler.h"
#include "platform/qt/WindowMessages.h"

using namespace vantrel;

namespace {

// Recorder treats kBlock specially. The other two only need to differ, since limited sends are
// tracked by message.
constexpr uint32_t kBlock = WM_USER + 1;
constexpr uint32_t kTick = WM_USER + 2;
constexpr uint32_t kData = WM_USER + 3;

struct Entry {
    uint32_t message;
    WParam wParam;
    LParam lParam;
    QThread* thread;
};

// Logs each message with the thread it ran on. The handler may run on a target thread while the
// test reads, so entries is touched under the mutex.
class Recorder : public WindowMessageTarget<QObject> {
public:
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override {
        // The wait comes before the lock: a hung target must not hold the mutex, or Snapshot()
        // would hang the test too. The message is logged only after the gate opens.
        if (message == kBlock && gate) {
            gate->acquire();
        }
        std::lock_guard lock(mutex);
        entries.push_back({message, wParam, lParam, QThread::currentThread()});
        return static_cast<LResult>(wParam * 2 + 1);
    }
    // Returns a copy, so callers can walk it without the lock while more messages arrive.
    std::vector<Entry> Snapshot() {
        std::lock_guard lock(mutex);
        return entries;
    }
    size_t Count(uint32_t message) {
        size_t n = 0;
        // Snapshot() takes the lock itself; holding it here as well would deadlock, as std::mutex
        // is not recursive.
        for (const auto& e : Snapshot()) {
            n += e.message == message;
        }
        return n;
    }

    // Not owned. Set it before posting kBlock; while it is null, kBlock is logged like any other
    // message.
    QSemaphore* gate = nullptr;
    std::mutex mutex;
    std::vector<Entry> entries;
};

class MessageWidget : public WindowMessageTarget<QWidget> {
public:
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam) override {
        last = message;
        return static_cast<LResult>(wParam + 100);
    }
    uint32_t last = 0;
};

// A Q_OBJECT class on the handler base keeps its meta-object and signals.
class SignallingWidget : public WindowMessageTarget<QWidget> {
    Q_OBJECT
public:
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam) override {
        emit received(message, static_cast<int>(wParam));
        return 1;
    }
signals:
    void received(uint32_t message, int wParam);
};

// A target living on a thread of its own, ended in the destructor.
struct ThreadTarget {
    ThreadTarget() {
        thread.start();
        recorder = new Recorder;
        // Must be called from the thread the object lives in, here the creating one, and the
        // object must have no parent.
        recorder->moveToThread(&thread);
    }
    // The recorder is deleted on its own thread while the event loop still runs. Were quit()
    // called first, the blocking call might never be served. A recorder still waiting on its gate
    // would block here too, so tests open the gate first.
    ~ThreadTarget() {
        QMetaObject::invokeMethod(
            recorder, [r = recorder] { delete r; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    Recorder* recorder;
};

}  // namespace

// These tests run on the main thread. Its event loop turns only inside the QTRY_ macros, so until
// one is reached, messages posted to targets on this thread stay queued.
class WindowMessageTest : public QObject {
    Q_OBJECT

private slots:
    void sendOnTheSameThreadAnswersAtOnce() {
        MessageWidget widget;
        QCOMPARE(SendWindowMessage(&widget, kData, 5, 0), LResult(105));
        QCOMPARE(widget.last, kData);
        // Starts at a value the handler cannot give for 7, so 107 proves that the call stored the
        // answer.
        LResult result = -1;
        QVERIFY(SendWindowMessageTimeout(&widget, kTick, 7, 0, &result));
        QCOMPARE(result, LResult(107));
    }

    void qobjectSubclassesKeepTheirSignals() {
        SignallingWidget widget;
        QVERIFY(qobject_cast<QWidget*>(&widget));
        // If the class lost its own meta-object through the handler base, the name of a base class
        // would appear here.
        QCOMPARE(widget.metaObject()->className(), "SignallingWidget");
        QSignalSpy spy(&widget, &SignallingWidget::received);
        QVERIFY(PostWindowMessage(&widget, kData, 42, 0));
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy[0][1].toInt(), 42);
    }

    void postedMessagesArriveLaterInOrder() {
        Recorder recorder;
        for (WParam i = 0; i < 50; ++i) {
            // The negated lParam checks that the sign survives the queue.
            QVERIFY(PostWindowMessage(&recorder, kData, i, -static_cast<LParam>(i)));
        }
        QCOMPARE(recorder.Snapshot().size(), size_t(0));  // nothing before the loop runs
        QTRY_COMPARE(recorder.Snapshot().size(), size_t(50));
        const auto entries = recorder.Snapshot();
        for (size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].wParam, WParam(i));
            QCOMPARE(entries[i].lParam, -static_cast<LParam>(i));
            QCOMPARE(entries[i].thread, QThread::currentThread());
        }
    }

    void messagesFromManyThreadsKeepEachSendersOrder() {
        ThreadTarget target;
        constexpr int kSenders = 4;
        constexpr WParam kPerSender = 500;
        std::vector<std::thread> senders;
        for (int s = 0; s < kSenders; ++s) {
            // s is captured by value because the loop changes it. It travels as lParam, so each
            // entry tells its sender.
            senders.emplace_back([&, s] {
                for (WParam i = 0; i < kPerSender; ++i) {
                    PostWindowMessage(target.recorder, kData, i, s);
                }
            });
        }
        for (auto& t : senders) {
            t.join();
        }
        QTRY_COMPARE(target.recorder->Snapshot().size(), size_t(kSenders * kPerSender));
        // next[s] is the wParam expected next from sender s. Senders may interleave freely: 0 from
        // s0, 0 from s2, 1 from s0 passes, but 1 before 0 from the same sender fails.
        std::vector<WParam> next(kSenders, 0);
        for (const auto& e : target.recorder->Snapshot()) {
            QCOMPARE(e.thread, &target.thread);
            QCOMPARE(e.wParam, next[static_cast<size_t>(e.lParam)]);
            ++next[static_cast<size_t>(e.lParam)];
        }
    }

    void limitedSendToAHungTargetNeverWaitsNorPilesUp() {
        ThreadTarget target;
        QSemaphore gate;
        target.recorder->gate = &gate;
        QVERIFY(PostWindowMessage(target.recorder, kBlock, 0, 0));  // the target hangs on this

        QVERIFY(SendWindowMessageTimeout(target.recorder, kTick, 1, 1));
        for (WParam i = 2; i <= 20; ++i) {
            // False means that no new event was queued, yet the parameters still replace those
            // waiting; the check for 20 below relies on it.
            QVERIFY(!SendWindowMessageTimeout(target.recorder, kTick, i, 1));  // still outstanding
        }
        QCOMPARE(OutstandingLimitedSends(), size_t(1));
        QVERIFY(
            SendWindowMessageTimeout(target.recorder, kData, 9, 0));  // another message: own slot
        QCOMPARE(OutstandingLimitedSends(), size_t(2));

        // One permit is enough, as a single kBlock was posted.
        gate.release();
        // Three entries, for kBlock, kTick and kData: the twenty kTick sends ended as one
        // delivery.
        QTRY_COMPARE(target.recorder->Snapshot().size(), size_t(3));
        const auto entries = target.recorder->Snapshot();
        QCOMPARE(entries[1].message, kTick);
        QCOMPARE(entries[1].wParam, WParam(20));  // the newest parameters are delivered
        QCOMPARE(OutstandingLimitedSends(), size_t(0));

        // Caught up: the next send queues again.
        QVERIFY(SendWindowMessageTimeout(target.recorder, kTick, 21, 0));
        QTRY_COMPARE(target.recorder->Count(kTick), size_t(2));
    }

    void goneAndNullTargetsGetNothing() {
        QVERIFY(!PostWindowMessage(nullptr, kData, 0, 0));
        QCOMPARE(SendWindowMessage(nullptr, kData, 1, 0), LResult(0));
        QVERIFY(!SendWindowMessageTimeout(nullptr, kTick, 0, 0));

        QObject plain;  // not a handler
        QVERIFY(!PostWindowMessage(&plain, kData, 0, 0));

        auto* recorder = new Recorder;
        // The cast to QObject* comes first, as that is the address the call receives. Kept as a
        // volatile integer, it gives the compiler no view of a pointer to a deleted object. The
        // target must be recognised as gone from the address alone.
        volatile uintptr_t address = reinterpret_cast<uintptr_t>(static_cast<QObject*>(recorder));
        delete recorder;
        QVERIFY(!PostWindowMessage(reinterpret_cast<QObject*>(address), kData, 0, 0));
    }

    void aTargetDestroyedWithQueuedSendsReleasesThem() {
        auto* recorder = new Recorder;  // lives here; the worker sends across threads
        std::thread worker([&] {
            QVERIFY(SendWindowMessageTimeout(recorder, kTick, 1, 0));
            QVERIFY(PostWindowMessage(recorder, kData, 2, 0));
        });
        // No event loop runs here after the join, so both events are still queued. Only the
        // limited send counts as outstanding, hence 1 and not 2.
        worker.join();
        QCOMPARE(OutstandingLimitedSends(), size_t(1));
        delete recorder;  // drops its queued events
        QCOMPARE(OutstandingLimitedSends(), size_t(0));
    }

    void crossThreadPlainSendBecomesAPost() {
        ThreadTarget target;
        // The handler would answer 4 * 2 + 1 = 9, so 0 shows that the sender did not wait for it.
        QCOMPARE(SendWindowMessage(target.recorder, kData, 4, 0), LResult(0));
        QTRY_COMPARE(target.recorder->Count(kData), size_t(1));
    }
};

// The widgets above need the application object this main creates. The .moc below serves
// SignallingWidget as well as the test class.
QTEST_MAIN(WindowMessageTest)
#include "WindowMessageTest.moc"
