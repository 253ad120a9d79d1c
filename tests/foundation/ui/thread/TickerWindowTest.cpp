// Tickers calling windows: a busy owner misses ticks instead of piling them
// up, a handler can stop its ticker, and a ticker that outlives its owner
// never reaches it.
#include <QtTest>
#include <atomic>
#include <thread>

#include "foundation/ui/thread/qt/WindowTickReceiver.h"
#include "platform/qt/WindowMessageHandler.h"
#include "platform/qt/WindowMessages.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

std::atomic<int> g_ticksAfterDeath{0};

class Owner : public WindowMessageTarget<QWidget> {
public:
    ~Owner() override { dead = true; }
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override {
        if (dead) {
            ++g_ticksAfterDeath;
        }
        if (message == WM_TICK_NOTIFY_UPDATE && wParam == 10 && lParam == 1) {
            ++ticks;
            if (onTick) {
                onTick();
            }
        }
        return 0;
    }
    int ticks = 0;
    bool dead = false;
    std::function<void()> onTick;
};

}  // namespace

class TickerWindowTest : public QObject {
    Q_OBJECT

private slots:
    void busyOwnerGetsTicksWithoutAPileUp() {
        Owner owner;
        CNotifyUpdateTicker ticker(TickTo(&owner), 5ms);
        QVERIFY(ticker.Start());
        // The owner is busy: it handles no events for a while.
        std::this_thread::sleep_for(200ms);
        QVERIFY(OutstandingLimitedSends() <= 1);
        QCoreApplication::processEvents();
        // What waited was one tick (two if the next came meanwhile), not forty.
        QVERIFY(owner.ticks <= 2);
        QTRY_VERIFY_WITH_TIMEOUT(owner.ticks >= 5, 10000);
        ticker.Stop();
    }

    void handlerCanStopItsTicker() {
        Owner owner;
        CNotifyUpdateTicker ticker(TickTo(&owner), 5ms);
        bool stopped = false;
        owner.onTick = [&] {
            ticker.Stop();
            stopped = true;
        };
        QVERIFY(ticker.Start());
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 10000);
        QVERIFY(ticker.IsDone());
        QCOMPARE(owner.ticks, 1);
    }

    void tickerOutlivingItsOwnerNeverReachesIt() {
        g_ticksAfterDeath = 0;
        auto* owner = new Owner;
        auto* ticker = new CNotifyUpdateTicker(TickTo(owner), 2ms);
        QVERIFY(ticker->Start());
        QTRY_VERIFY_WITH_TIMEOUT(owner->ticks >= 1, 10000);
        delete owner;
        std::this_thread::sleep_for(30ms);
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCOMPARE(g_ticksAfterDeath.load(), 0);
        QVERIFY(!ticker->IsDone());
        ticker->StopAndDelete();
    }

    void deleteAfterTheEndReturnsAtOnce() {
        Owner owner;
        auto* ticker = new CAutoAddTicker(TickTo(&owner), 5ms);
        QVERIFY(ticker->Start());
        QVERIFY(ticker->WaitDone(10000ms));
        QElapsedTimer timer;
        timer.start();
        ticker->StopAndDelete();
        QVERIFY(timer.elapsed() < 500);
        QCOMPARE(owner.ticks, 0);
    }
};

QTEST_MAIN(TickerWindowTest)
#include "TickerWindowTest.moc"
