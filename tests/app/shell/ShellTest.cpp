// The main view, its navigation bar and the mail views' shared commands.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <ctime>

#include "app/seams/ShellDocument.h"
#include "app/shell/QelLeftNavBarView.h"
#include "app/shell/QelMainView.h"
#include "app/shell/SignatureManager.h"
#include "app/shell/VantrelFormView.h"
#include "app/shell/dialogs/SmtpServerSetupDlg.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/Opener.h"
#include "tests/app/shell/StandInView.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureManager.h"

using namespace vantrel;

namespace {

class RecordingHost : public MainViewHost {
public:
    void SetActiveViewAndMenu(VantrelFormView* view, const QList<QMenu*>& menus,
                              const QList<QAction*>&) override {
        views.push_back(view);
        lastMenus = menus;
    }
    std::vector<VantrelFormView*> views;
    QList<QMenu*> lastMenus;
};

class ScriptedDocument : public ShellDocument {
public:
    Result OpenMessage(NoticeOwner, const char*) override { return S_OK; }
    void OpenPendingMessage() override {}
    bool HasPendingOpenRequest() const override { return pending; }
    std::string CurrentFromAddress() const override { return from; }
    // Runs the work inside the call, so a dialog opened by it is over when this returns, and
    // busyRuns tells whether the command went through here.
    void RunBusy(const std::function<void()>& work) override {
        ++busyRuns;
        work();
    }
    int OpenMessageCommand(void*) override {
        ++openCommands;
        // Runs before the result is returned, as a document sends its updates while the open
        // command is still under way.
        if (onOpen) {
            onOpen();
        }
        return openResult;
    }
    std::function<void()> onOpen;
    bool pending = false;
    int openCommands = 0;
    // Stays at the value of the "no file chosen" row unless a test sets another.
    int openResult = -1;
    std::string from;
    int busyRuns = 0;
};

// Searches the actions directly in each menu, not those of submenus, and returns the first match.
// An action without data reads as 0, so 0 is no use as a command to look for.
QAction* FindAction(const QList<QMenu*>& menus, int command) {
    for (QMenu* menu : menus) {
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == command) {
                return action;
            }
        }
    }
    return nullptr;
}

// isVisibleTo() asks whether a view would show if main did, so the count holds in tests that never
// show the main view. More than 1 would mean that a switch left the old page up.
int VisibleViews(const QelMainView& main) {
    int n = 0;
    for (int id : {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts}) {
        n += main.View(id)->isVisibleTo(&main) ? 1 : 0;
    }
    return n;
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        test::RegisterStandInViews();
    }
    void init() {
        test::EnterFreshEnvironment();
        // Repeated before each test, so that a program found under one test's PATH does not serve
        // the next.
        SetSignatureManagerPathForTesting({}, true);
    }
    void cleanup() {
        // Test documents and the launcher's captures live on a test's stack, so the program must
        // let go of them before the next test runs.
        SetShellDocument(nullptr);
        SetOpenerLauncher({});
        test::LeaveEnvironment();
    }

    void initialViewIsReadOnlyForAMessage_data() {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing to open") << false << false << kViewCompose;
        QTest::newRow("file on the command line") << true << false << kViewRead;
        QTest::newRow("message shown before") << false << true << kViewRead;
    }
    void initialViewIsReadOnlyForAMessage() {
        QFETCH(bool, pending);
        QFETCH(bool, shown);
        QFETCH(int, expected);
        ScriptedDocument document;
        document.pending = pending;
        SetShellDocument(&document);
        RecordingHost host;
        QelMainView main(nullptr, &host);
        main.resize(700, 500);
        // No page is current until OnInitialUpdate() has chosen one.
        QCOMPARE(main.CurrentViewId(), -1);
        if (shown) {
            // Arrives before the first page is chosen, so the main view has to remember it until
            // OnInitialUpdate().
            main.OnUpdate(kHintMessageShown, nullptr);
        }
        // An update with another hint must not count as a message; the first row would otherwise
        // start on Read.
        main.OnUpdate(1, nullptr);
        main.OnInitialUpdate();
        QCOMPARE(main.CurrentViewId(), expected);
        QCOMPARE(VisibleViews(main), 1);
        QVERIFY(main.View(expected)->isVisibleTo(&main));
        // Choosing the first page tells the host once, and the early updates tell it nothing.
        QCOMPARE(host.views.size(), size_t(1));
        QCOMPARE(host.views[0], main.View(expected));
        QCOMPARE(main.NavigationBar()->CurrentView(), expected);
    }

    // File Open switches to Read only when a message was opened (the
    // document's "message shown" update), not on a refused or cancelled file.
    void fileOpenShowsTheReadPageOnlyForAnOpenedMessage_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("expected");
        QTest::newRow("opened") << 0 << true << kViewRead;
        // The document returns 0 here as it does for an opened message, so the result cannot
        // decide the page. Only the update does.
        QTest::newRow("refused with its box") << 0 << false << kViewCompose;
        QTest::newRow("no file chosen") << -1 << false << kViewCompose;
        // 0x80004005 is E_FAIL. As an int it is negative, like the -1 of the row before.
        QTest::newRow("failed") << int(0x80004005) << false << kViewCompose;
    }
    void fileOpenShowsTheReadPageOnlyForAnOpenedMessage() {
        QFETCH(int, result);
        QFETCH(bool, shown);
        QFETCH(int, expected);
        ScriptedDocument document;
        SetShellDocument(&document);
        RecordingHost host;
        QelMainView main(nullptr, &host);
        main.resize(700, 500);
        main.OnInitialUpdate();
        QCOMPARE(main.CurrentViewId(), kViewCompose);
        document.openResult = result;
        document.onOpen = [&] {
            if (shown) {
                main.OnUpdate(kHintMessageShown, nullptr);
                // The main view has had the hint already; the pages get it after that, in the
                // order a document's update takes.
                for (int id : {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts}) {
                    main.View(id)->OnUpdate(kHintMessageShown, nullptr);
                }
            }
        };
        QAction* open = FindAction(main.View(kViewCompose)->Menus(), ID_FILE_OPEN);
        QVERIFY(open != nullptr);
        open->trigger();
        QCOMPARE(document.openCommands, 1);
        QCOMPARE(main.CurrentViewId(), expected);
        QCOMPARE(VisibleViews(main), 1);
    }

    void switchingToTheSameViewChangesNothing() {
        RecordingHost host;
        QelMainView main(nullptr, &host);
        main.resize(700, 500);
        main.OnInitialUpdate();
        // SwitchView() returns the page that was current before the call: Compose the first time,
        // Drafts the second.
        QCOMPARE(main.SwitchView(kViewDrafts), kViewCompose);
        QCOMPARE(main.SwitchView(kViewDrafts), kViewDrafts);
        // One entry for the first page and one for Drafts. The repeated switch adds none.
        QCOMPARE(host.views.size(), size_t(2));
        QCOMPARE(host.lastMenus, main.View(kViewDrafts)->Menus());
        QVERIFY(!main.IsSwitching());
        // An id that is no view is refused.
        QCOMPARE(main.SwitchView(999), kViewDrafts);
        QCOMPARE(main.CurrentViewId(), kViewDrafts);
        QCOMPARE(VisibleViews(main), 1);
    }

    void layoutGivesTheBarItsWidthAndTheViewsTheRest() {
        QelMainView main;
        main.resize(700, 500);
        main.OnInitialUpdate();
        const int n = QelLeftNavBarView::NavigationWidth();
        // Bar and views start 5 pixels down, which leaves 500 - 5 = 495 of the height. With a bar
        // 120 wide, the views would stand at x 120 and be 700 - 120 = 580 wide.
        QCOMPARE(main.NavigationBar()->geometry(), QRect(0, 5, n, 495));
        QCOMPARE(main.View(kViewRead)->geometry(), QRect(n, 5, 700 - n, 495));
    }

    void navigationHitTestAndClicks() {
        RecordingHost host;
        QelMainView main(nullptr, &host);
        main.resize(700, 500);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.OnInitialUpdate();
        QelLeftNavBarView* bar = main.NavigationBar();
        const QRect compose = bar->ItemRect(0);
        QCOMPARE(compose.top(), kNavButtonsTop);
        const int h = compose.height();
        // The rows probe both sides of each edge. With buttons 40 high, Compose takes the offsets
        // 0 to 39 below kNavButtonsTop, Read begins at 40, the last row of Drafts is 159, and 160
        // is past the buttons. The right edge is exclusive too, and 0 stands for no button.
        const struct {
            QPoint point;
            int view;
        } rows[] = {
            {QPoint(1, kNavButtonsTop), kViewCompose},
            {QPoint(1, kNavButtonsTop + h - 1), kViewCompose},
            {QPoint(1, kNavButtonsTop + h), kViewRead},
            {QPoint(1, kNavButtonsTop + 2 * h), kViewAddressBook},
            {QPoint(compose.width() - 1, kNavButtonsTop + 4 * h - 1), kViewDrafts},
            {QPoint(1, kNavButtonsTop - 1), 0},
            {QPoint(1, kNavButtonsTop + 4 * h), 0},
            {QPoint(compose.width(), kNavButtonsTop), 0},
        };
        for (const auto& row : rows) {
            QCOMPARE(bar->HitTest(row.point), row.view);
        }
        // The decorations follow the buttons.
        QCOMPARE(bar->ItemRect(4).top(), kNavButtonsTop + 4 * h);
        // QRect::bottom() is the last row inside the rectangle, so the + 1 means that item 5
        // follows item 4 without a gap.
        QCOMPARE(bar->ItemRect(5).top(), bar->ItemRect(4).bottom() + 1);

        // Drafts twice switches once; outside the buttons nothing happens.
        const QPoint drafts = bar->ItemRect(3).center();
        QTest::mouseClick(bar, Qt::LeftButton, {}, drafts);
        QTest::mouseClick(bar, Qt::LeftButton, {}, drafts);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(1, 2));
        QCOMPARE(main.CurrentViewId(), kViewDrafts);
        // The first page and a single switch to Drafts.
        QCOMPARE(host.views.size(), size_t(2));
        QCOMPARE(bar->CurrentView(), kViewDrafts);
    }

    void signatureManagerIsLookedUpOnceAndGreysItsCommand() {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("qelsignature"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // The file needs its execute bit to pass as a program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // PATH belongs to the whole process, so the old value is kept and put back before the test
        // ends.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        {
            QelMainView main;
            QelMainView again;
            // Two main views exist by now, yet the count is 1: the second one used what the first
            // had found.
            QCOMPARE(SetSignatureManagerPathForTesting({}, false), 1);
            QVERIFY(FindAction(main.View(kViewDrafts)->Menus(), ID_SIG_MANAGER)->isEnabled());
        }
        qputenv("PATH", path);
        // Forgets the program found above. Without this the next main view would still have it,
        // whatever PATH says.
        SetSignatureManagerPathForTesting({}, true);
        qputenv("PATH", QByteArray("/nonexistent"));
        QelMainView missing;
        for (int id : {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts}) {
            QAction* manager = FindAction(missing.View(id)->Menus(), ID_SIG_MANAGER);
            QVERIFY(manager != nullptr);
            QVERIFY(!manager->isEnabled());
        }
        // The command itself refuses too, so a call that does not come through the greyed menu
        // item still does nothing.
        QVERIFY(!missing.View(kViewCompose)->OnSigManager());
        qputenv("PATH", path);
    }

    // The signature manager is found beside the program, in an installed
    // layout's helper folder and in the build tree, before the search path.
    void signatureManagerIsFoundInEachLayout_data() {
        // program is the folder the running program is taken to be in, and manager is where the
        // helper is made. Both are relative to the temporary folder, and an empty manager means
        // that none is made.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("manager");
        QTest::newRow("beside") << "bin"
                                << "bin/qelsignature";
        QTest::newRow("installed") << "bin"
                                   << "libexec/vantrel/qelsignature";
        // The common root is two levels above app/main here, where the installed row has it one
        // level above bin.
        QTest::newRow("build tree") << "app/main"
                                    << "tools/qelsignature/qelsignature";
        QTest::newRow("nowhere") << "bin"
                                 << "";
    }
    void signatureManagerIsFoundInEachLayout() {
        QFETCH(QString, program);
        QFETCH(QString, manager);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(program));
        QString made;
        if (!manager.isEmpty()) {
            made = dir.filePath(manager);
            QVERIFY(QDir().mkpath(QFileInfo(made).path()));
            QFile file(made);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexit 0\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // Resolves links, as when the temporary folder is itself reached through one, so that
            // the comparison is between real paths. It needs an existing file and so comes after
            // the writing. In the "nowhere" row made stays empty, which is the expected answer.
            made = QFileInfo(made).canonicalFilePath();
        }
        const QByteArray path = qgetenv("PATH");
        // With nothing on the search path, a find can only come from the layout.
        qputenv("PATH", QByteArray("/nonexistent"));
        QCOMPARE(FindSignatureManager(dir.filePath(program)), made);
        qputenv("PATH", path);
    }

    void autoAddToggledTwiceIsAsBefore() {
        WriteConfigFlag(kConfigAutoAddAddress, true);
        {
            QelMainView main;
            QVERIFY(VantrelFormView::AutoAddAddresses());
            QVERIFY(!VantrelFormView::ToggleAutoAddAddresses());
            // Starts at a value that is neither on nor off, so a read that leaves it alone cannot
            // pass.
            int flag = -1;
            // The toggle is stored at once, not when the main view goes. A return of 0 means that
            // the flag was read.
            QCOMPARE(ReadConfigFlag(kConfigAutoAddAddress, flag), 0);
            QCOMPARE(flag, 0);
            QVERIFY(VantrelFormView::ToggleAutoAddAddresses());
            QAction* toggle = FindAction(main.View(kViewRead)->Menus(), ID_AUTO_ADD_ADDRESSES);
            QVERIFY(toggle != nullptr && toggle->isChecked());
            // The switch has gone from on to off and on again by now; the menu item turns it off a
            // third way, and the call after it leaves it on. The stored value read below is
            // therefore 1.
            toggle->trigger();
            QVERIFY(!VantrelFormView::AutoAddAddresses());
            VantrelFormView::SetAutoAddAddresses(true);
        }
        int flag = -1;
        QCOMPARE(ReadConfigFlag(kConfigAutoAddAddress, flag), 0);
        QCOMPARE(flag, 1);
        // Only Compose and Read carry the switch.
        QelMainView main;
        QVERIFY(FindAction(main.View(kViewDrafts)->Menus(), ID_AUTO_ADD_ADDRESSES) == nullptr);
    }

    void webLinksComeFromTheDeploymentThroughTheOpener() {
        std::vector<QUrl> opened;
        // Takes the place of the desktop's launcher: it notes the address, reports success and
        // opens nothing.
        SetOpenerLauncher([&opened](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        QelMainView main;
        VantrelFormView* view = main.View(kViewCompose);
        // With neither link set, both fall back to the download page on this port of the local
        // machine.
        WriteDeploymentString("ServicePort", "8517");
        QVERIFY(view->OnWebLink1());
        QVERIFY(view->OnWebLink2());
        WriteDeploymentString(kWebLink1Setting, "https://example.org/vantrel");
        QVERIFY(view->OnWebLink1());
        // The opener refuses what is not a web link.
        WriteDeploymentString(kWebLink2Setting, "file:///bin/sh");
        QVERIFY(!view->OnWebLink2());
        // Four calls but three entries: the refused link never reached the launcher.
        QCOMPARE(opened.size(), size_t(3));
        QCOMPARE(opened[0], QUrl(QStringLiteral("http://127.0.0.1:8517/download")));
        QCOMPARE(opened[1], QUrl(QStringLiteral("http://127.0.0.1:8517/download")));
        QCOMPARE(opened[2], QUrl(QStringLiteral("https://example.org/vantrel")));
    }

    void smtpSettingsRunForTheSenderUnderTheBusyGuard() {
        CNoKeyPublisher publisher;
        std::string path;
        // A minute in the past, so that the start time given to the identities has already come
        // when they are used.
        const auto now = static_cast<uint32_t>(std::time(nullptr)) - 60;
        for (const char* address : {"ann@example.org", "bob@example.org"}) {
            QCOMPARE(CreateIdentity(address, "correct horse battery", now, kDefaultKeyLifetime,
                                    publisher, path),
                     0);
        }
        ScriptedDocument document;
        // Two identities exist, so the dialog has to follow the document's sender and cannot just
        // take the first.
        document.from = "bob@example.org";
        SetShellDocument(&document);
        QelMainView main;
        QString shownFor;
        bool modal = false;
        // Queued before the command is triggered, because trigger() does not return while the
        // modal dialog is open. Cancelling the dialog from here is what ends it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CSmtpServerSetupDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            modal = true;
            shownFor = dialog->Address();
            dialog->OnCancel();
        });
        FindAction(main.View(kViewAddressBook)->Menus(), ID_SMTP_SETTINGS)->trigger();
        // Shows that the timer's code did find the dialog; the checks inside it would return
        // without ending the test.
        QVERIFY(modal);
        QCOMPARE(shownFor, QStringLiteral("bob@example.org"));
        QCOMPARE(document.busyRuns, 1);
    }

    void registeredViewsAreTheMainViewsViews() {
        VantrelFormView* made = nullptr;
        RegisterMailView(kViewDrafts, [&made](QWidget* parent) {
            // The parent owns the view, so made only watches it and must not delete it.
            made = new VantrelFormView(parent, 104, -1);
            return made;
        });
        QelMainView main;
        // The maker writes to a local of this test, so it is taken out as soon as the main view
        // has been built. Views that exist already are not affected.
        RegisterMailView(kViewDrafts, nullptr);
        QCOMPARE(main.View(kViewDrafts), made);
        QCOMPARE(made->parentWidget(), &main);
        QVERIFY(main.View(kViewRead) != nullptr);
        // Without a maker the page is an empty themed view.
        QelMainView bare;
        QVERIFY(bare.View(kViewDrafts) != nullptr);
        QVERIFY(bare.View(kViewDrafts)->Menus().isEmpty());
        test::RegisterStandInViews();
    }
};

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
