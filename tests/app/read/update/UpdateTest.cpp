// "Get Latest Version" against the services stand-in: the site it names
// opens with the services up, the deployment's site with them down; a site
// that is not http(s) is never opened; the interface keeps running while
// the worker waits for the service.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/read/update/QelUpdate.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;

namespace {

constexpr char kFallback[] = "https://downloads.vantrel.example/latest";

// Searches nested children too, and returns null when no label has the id.
QLabel* Label(QWidget* window, int id) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (GetControlId(label) == id)
            return label;
    }
    return nullptr;
}

}  // namespace

class UpdateTest : public QObject {
    Q_OBJECT

    std::vector<QUrl> opened;
    // What the wait window showed while it was up.
    QStringList shown;

private slots:
    void initTestCase() {
        LoadTheme();
        test::RecordOpenedUrls(opened);
        // The texts are copied while the window is up, since it is gone once the update is over. A
        // failed QVERIFY leaves only this lambda, so shown then stays empty.
        CQelUpdate::SetWaitWindowWatcher([this](CUpdateWaitWindow* window) {
            QVERIFY(window->isVisible());
            shown = {window->windowTitle(), Label(window, kUpdateWaitTitleId)->text(),
                     Label(window, kUpdateWaitTextId)->text()};
        });
    }
    void cleanupTestCase() {
        // The watcher is static and captures this, so it must be removed before the test object
        // goes away.
        CQelUpdate::SetWaitWindowWatcher({});
        SetOpenerLauncher(nullptr);
        ReleaseTheme();
    }
    // Qt Test also runs this before each data row, so every row starts with no opened URL.
    void init() {
        test::EnterFreshEnvironment();
        opened.clear();
        shown.clear();
        // With an empty fetcher the services themselves are asked. This also drops the fetcher of
        // the test before, which may refer to that test's finished local variables.
        CQelUpdate::SetFetcher({});
    }

    void withTheServicesUpTheirSiteOpens() {
        test::Services().InstallClientSettings();
        // Set although it must not be used: the comparison of opened below shows that the
        // service's answer wins over it.
        QVERIFY(WriteDeploymentString("DownloadSite", kFallback));
        QWidget owner;
        owner.show();
        CQelUpdate update(&owner);
        QCOMPARE(update.FetchDownloadSite(), 0);
        const QString site =
            QStringLiteral("http://127.0.0.1:%1/download").arg(test::Services().Port());
        QCOMPARE(update.Site(), site);
        QCOMPARE(update.OpenSite(), OpenStatus::Opened);
        QCOMPARE(opened, std::vector<QUrl>{QUrl(site)});
        QCOMPARE(shown, (QStringList{"Connecting to Orvek Central Key Directory...",
                                     "Downloading Installation Site", "Please standby..."}));
        // The wait window has gone.
        QVERIFY(owner.findChildren<CUpdateWaitWindow*>().isEmpty());
    }

    void withTheServicesDownTheDeploymentSiteOpens() {
        test::Services().InstallClientSettings();
        // Written after the client settings so that this port is the one in force.
        QVERIFY(WriteDeploymentString("ServicePort", "1"));  // nothing listens there
        QVERIFY(WriteDeploymentString("DownloadSite", kFallback));
        CQelUpdate update(nullptr);
        // A failed fetch is reported but does not end the update: OpenSite still has the
        // deployment's site to open.
        QCOMPARE(update.FetchDownloadSite(), E_FAIL);
        QCOMPARE(update.OpenSite(), OpenStatus::Opened);
        QCOMPARE(opened, std::vector<QUrl>{QUrl(kFallback)});
        // The wait window also appears when the fetch fails; its title and two labels make three.
        QCOMPARE(shown.size(), 3);
    }

    void onlyAnHttpSiteOfTheServiceIsOpened_data() {
        QTest::addColumn<QString>("answer");
        // Tells a service that gave no answer (nullopt) from one that answered with an empty
        // string; both rows have "" as their answer.
        QTest::addColumn<bool>("none");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://get.example/v2" << false << "https://get.example/v2";
        QTest::newRow("no answer") << "" << true << kFallback;
        QTest::newRow("empty") << "" << false << kFallback;
        QTest::newRow("blanks") << "   " << false << kFallback;
        QTest::newRow("ftp") << "ftp://get.example/v2" << false << kFallback;
        QTest::newRow("file") << "file:///usr/bin/xterm" << false << kFallback;
        QTest::newRow("script") << "javascript:alert(1)" << false << kFallback;
        QTest::newRow("network path") << "\\\\host\\share\\setup.exe" << false << kFallback;
    }
    void onlyAnHttpSiteOfTheServiceIsOpened() {
        QFETCH(QString, answer);
        QFETCH(bool, none);
        QFETCH(QString, expected);
        QVERIFY(WriteDeploymentString("DownloadSite", kFallback));
        CQelUpdate::SetFetcher([answer, none]() -> std::optional<std::string> {
            if (none)
                return std::nullopt;
            return answer.toStdString();
        });
        CQelUpdate update(nullptr);
        update.FetchDownloadSite();
        update.OpenSite();
        // QCOMPARE leaves the test on failure, so opened[0] is read only when there is an entry.
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0], QUrl(expected));
    }

    void theInterfaceRunsWhileTheServiceIsAsked() {
        // The worker answers only once a timer of the interface thread has
        // fired: a check that blocked that thread would never return.
        std::atomic<bool> released{false};
        // Atomic because the worker writes it and the interface thread reads it.
        std::atomic<bool> onWorker{false};
        const std::thread::id ui = std::this_thread::get_id();
        CQelUpdate::SetFetcher([&]() -> std::optional<std::string> {
            onWorker = std::this_thread::get_id() != ui;
            // The limit turns a blocked interface thread into a failed test: after 20 seconds the
            // worker stops waiting and gives no answer.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!released && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return released ? std::optional<std::string>("https://get.example/v3") : std::nullopt;
        });
        int repaints = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            // With a 10 ms interval the third tick comes after about 30 ms, and the worker sees
            // the flag at its next 5 ms poll. Ticks may go on until the fetch returns, hence the
            // check for at least 3.
            if (++repaints == 3)
                released = true;
        });
        ticker.start(10);
        CQelUpdate update(nullptr);
        QCOMPARE(update.FetchDownloadSite(), 0);
        QVERIFY(onWorker);
        QVERIFY(repaints >= 3);
        QCOMPARE(update.Site(), QStringLiteral("https://get.example/v3"));
    }
};

QTEST_MAIN(UpdateTest)
#include "UpdateTest.moc"
