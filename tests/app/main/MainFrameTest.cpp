// The main frame and the application object as a user meets them: the
// placement and minimum size, F1 without a help file, the hand-over of a
// file from a second process (which returns at once while the first opens
// the file after its current open), and the key-created notice.
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/main/ProgramDocument.h"
#include "app/model/AddressBookStore.h"
#include "app/seams/Notifier.h"
#include "app/seams/OpenWizardPort.h"
#include "app/seams/ViewHub.h"
#include "app/shell/MailClientApp.h"
#include "app/shell/QelLeftNavBarView.h"
#include "app/shell/QelMainFrame.h"
#include "app/shell/QelMainView.h"
#include "app/shell/dialogs/NoSignatureDlg.h"
#include "app/shell/rules/WindowPlacement.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/SingleInstance.h"
#include "tests/app/shell/StandInView.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;

namespace {

// Stands in for the hub and keeps the hints in order of arrival; the pointer passed along with
// them is ignored.
class HintRecorder : public ViewHub {
public:
    std::vector<int> hints;
    void UpdateAllViews(int hint, void*) override { hints.push_back(hint); }
};

// Two lists in step: entry i of both belongs to the same open. The wizard writes through a
// reference, so this object must be declared before the document or application that uses it.
struct Opened {
    std::vector<std::string> paths;
    std::vector<std::vector<uint8_t>> contents;
};

// The program's document whose open wizard notes each file it is given
// (and what it holds then) and opens nothing.
class RecordingWizard : public OpenWizardPort {
public:
    explicit RecordingWizard(Opened& opened) : m_opened(opened) {}
    bool ChooseMessageFile(NoticeOwner, std::string*) override { return false; }
    // The content is read during the call because the path may name a temporary copy that is gone
    // by the time the test compares. Returning false ends the open with nothing shown.
    bool RunOpenWizard(NoticeOwner, const std::string& path, OpenWizardAnswer*) override {
        m_opened.paths.push_back(path);
        m_opened.contents.push_back(test::ReadFileBytes(path));
        return false;
    }

private:
    Opened& m_opened;
};

// Holds the wizard in a base class so that it can be built ahead of the document, which needs its
// address in the constructor.
struct WizardHolder {
    explicit WizardHolder(Opened& opened) : wizard(opened) {}
    RecordingWizard wizard;
};

// The order of the bases matters. They are built left to right, so the wizard exists when
// CProgramDocument receives the pointer, and it is destroyed after the document. As an ordinary
// member it would be built too late.
class RecordingProgramDocument : private WizardHolder, public CProgramDocument {
public:
    explicit RecordingProgramDocument(Opened& opened)
        : WizardHolder(opened), CProgramDocument(&wizard) {}
};

std::unique_ptr<CProgramDocument> RecordingDocument(Opened& opened) {
    return std::make_unique<RecordingProgramDocument>(opened);
}

// Startup settings that let InitInstance run through without a user: one usable identity, so the
// start does not end as NoIdentity, and no time spent on the splash.
CMailClientApp::Probes QuickProbes() {
    CMailClientApp::Probes probes;
    probes.countUsableIdentities = [] { return 1; };
    probes.splashMilliseconds = 0;
    return probes;
}

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        test::RegisterStandInViews();
    }
    void init() {
        test::EnterFreshEnvironment();
        SetNotifier(&m_notifier);
        // One notifier object serves the whole class, so notices from the test before must be
        // dropped or the checks for an empty list would fail.
        m_notifier.shown.clear();
    }
    // The temporary files are wiped while the test's environment still stands, before it is left.
    void cleanup() {
        SetNotifier(nullptr);
        WipeRegisteredTempFiles();
        test::LeaveEnvironment();
    }

    void minimumSizeIs640By480() {
        QelMainFrame frame(nullptr);
        frame.LoadFrame();
        const MinimumSize minimum = frame.MinimumFrameSize();
        QCOMPARE(frame.minimumSize(), QSize(minimum.width, minimum.height));
        // The frame may ask for less than 640 by 480 but not for more, so it still fits a screen
        // of that size.
        QVERIFY(minimum.width <= 640 && minimum.height <= 480);
        frame.show();
        // Smaller than the minimum on purpose: the resize must be held at the minimum in both
        // directions.
        frame.resize(300, 200);
        QVERIFY(frame.width() >= minimum.width && frame.height() >= minimum.height);
    }

    void storedPlacementIsUsedOnlyOnScreen_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("used");
        QTest::newRow("on screen") << 40 << true;
        QTest::newRow("right edge less 5") << -5 << false;
    }
    void storedPlacementIsUsedOnlyOnScreen() {
        QFETCH(int, left);
        QFETCH(bool, used);
        QelMainFrame probe(nullptr);
        const QRect area = probe.screen()->availableGeometry();
        // Zero and above count from the left edge, negative values from the right. On an area
        // covering columns 0 to 1919, -5 gives 1919 + 1 - 5 = 1915, which leaves 5 columns of a
        // 700 wide window in sight. The test expects that to be too little.
        const int x = left >= 0 ? area.left() + left : area.right() + 1 + left;
        WindowPlacement stored;
        stored.normal = Rect{x, area.top() + 30, x + 700, area.top() + 530};
        WriteStoredPlacement(stored);
        QelMainFrame frame(nullptr);
        frame.LoadFrame();
        QCOMPARE(frame.geometry().left() == x, used);
        // Whether the stored place was used or refused, the window must end up where the user can
        // see some of it.
        QVERIFY(area.intersects(frame.geometry()));
    }

    void maximisedPlacementOpensMaximisedAndMinimisedLeavesItUnchanged() {
        WindowPlacement stored;
        stored.showCmd = kShowMaximized;
        stored.normal = Rect{20, 20, 720, 520};
        WriteStoredPlacement(stored);
        {
            QelMainFrame frame(nullptr);
            frame.LoadFrame();
            frame.ActivateFrame();
            QVERIFY(frame.isMaximized());
            frame.showMinimized();
            // The window system may report the new state later, so the check turns the event loop
            // until it arrives. Closing earlier would not test a close from the minimised state.
            QTRY_VERIFY(frame.isMinimized());
            frame.close();
        }
        WindowPlacement after;
        QVERIFY(ReadStoredPlacement(after));
        // Closing while minimised must store neither the minimised state nor its geometry: both
        // the maximised flag and the normal rectangle have to come back as they were written.
        QCOMPARE(after.showCmd, kShowMaximized);
        QCOMPARE(after.normal, stored.normal);
    }

    void closingStoresThePlacement() {
        QelMainFrame frame(nullptr);
        frame.LoadFrame();
        frame.show();
        // The frame is shown first, then moved to a size of its own, so the 700 read back must
        // come from this window and not from a default.
        frame.setGeometry(33, 44, 700, 500);
        frame.close();
        WindowPlacement after;
        QVERIFY(ReadStoredPlacement(after));
        QCOMPARE(after.showCmd, kShowNormal);
        QCOMPARE(after.normal.Width(), 700);
    }

    void f1WithoutHelpFileSaysSo() {
        WriteConfigString(kConfigHelpIndex, "");
        QelMainFrame frame(nullptr);
        frame.LoadFrame();
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The same Help Error box as every other window's F1.
        QString caption, text;
        // Set up before the key press because the box runs an event loop of its own, and the press
        // does not return until the box is closed. The timer fires inside that loop, copies the
        // texts and closes the box with Return.
        QTimer::singleShot(0, [&] {
            CMessageDialog* box = test::OpenBox();
            QVERIFY(box != nullptr);
            caption = box->windowTitle();
            text = box->MessageText();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::keyClick(&frame, Qt::Key_F1);
        QCOMPARE(caption, QStringLiteral("Help Error"));
        QCOMPARE(text, QStringLiteral("Unable to find help file"));
        // The box is a dialog of its own and does not pass through the notifier, so nothing may
        // have been recorded there.
        QVERIFY(m_notifier.shown.empty());
    }

    void statusBarHasTheFourIndicators() {
        QelMainFrame frame(nullptr);
        for (int id : {kIndicatorCaps, kIndicatorNum, kIndicatorScroll, kIndicatorOverwrite}) {
            // The labels are found by object name, "indicator" followed by the id, so a change to
            // that naming has to be made here too.
            QVERIFY(frame.findChild<QLabel*>(QStringLiteral("indicator%1").arg(id)) != nullptr);
        }
        frame.SetIndicator(kIndicatorOverwrite, true);
        QVERIFY(frame.IndicatorOn(kIndicatorOverwrite));
        frame.SetIndicator(kIndicatorOverwrite, false);
        QVERIFY(!frame.IndicatorOn(kIndicatorOverwrite));
    }

    void handedFileThatIsGoneOpensNothingAndShowsNothing() {
        Opened opened;
        auto document = RecordingDocument(opened);
        document->OpenPendingMessage();
        QelMainFrame frame(document.get());
        // The file is never created, so the frame is handed a path with nothing behind it. It must
        // answer -1 without reaching the wizard or raising a notice.
        QCOMPARE(frame.OnOpenHandedFile(
                     QString::fromStdString((test::TestRoot() / "deleted.qel").string())),
                 -1);
        QVERIFY(opened.paths.empty());
        QVERIFY(m_notifier.shown.empty());
    }

    void keyCreatedTellsEveryView() {
        HintRecorder hub;
        ViewHub* previous = SetViewHub(&hub);
        QelMainFrame frame(nullptr);
        frame.OnKeyCreated();
        // The former hub is put back before the comparison, because a failed comparison returns at
        // once and would leave the global pointer on a local object that is gone.
        SetViewHub(previous);
        QCOMPARE(hub.hints, std::vector<int>{kHintIdentitiesChanged});
    }

    void startUpWithoutIdentityRunsTheNoSignatureDialog() {
        Opened opened;
        CMailClientApp::Probes probes = QuickProbes();
        // Replaces the count of one from QuickProbes, which turns the start towards the dialog.
        // The dialog is replaced by a counter, so nothing waits for a user.
        probes.countUsableIdentities = [] { return 0; };
        int dialogs = 0;
        probes.runNoSignatureDialog = [&dialogs] { ++dialogs; };
        CMailClientApp app(RecordingDocument(opened), probes);
        QCOMPARE(app.InitInstance(QString()), StartupOutcome::NoIdentity);
        QCOMPARE(dialogs, 1);
        QVERIFY(app.MainFrame() == nullptr);
        app.ExitInstance();
        // The lock is given up: the next start is the first instance again.
        CSingleInstance next;
        QVERIFY(next.Claim());
    }

    void corruptAddressBookEndsTheStartWithItsMessage() {
        std::string path;
        // The default path is asked for inside the fresh environment, where its folder may not
        // exist yet; hence the folders are created before the damaged file is written.
        CAddressBookStore::GetDefaultFileName(path);
        QVERIFY(!path.empty());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::WriteFileBytes(path, std::vector<uint8_t>(4096, 0x42));
        Opened opened;
        CMailClientApp app(RecordingDocument(opened), QuickProbes());
        QCOMPARE(app.InitInstance(QString()), StartupOutcome::AddressBookFailed);
        QVERIFY(app.MainFrame() == nullptr);
        // One notice and no more, and it must name the file, so that the user can tell which
        // address book is meant.
        QCOMPARE(m_notifier.shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(m_notifier.shown[0].caption),
                 QStringLiteral("Vantrel Error"));
        const QString text = QString::fromStdString(m_notifier.shown[0].text);
        QVERIFY(text.contains(QStringLiteral("Invalid or Corrupt WAB File")));
        QVERIFY(text.contains(QString::fromStdString(path)));
        // A failed start must not leave a half-opened store behind for other code to pick up.
        QVERIFY(GetAddressBookStore() == nullptr);
        app.ExitInstance();
        // The file is left as it was.
        QCOMPARE(test::ReadFileBytes(path), std::vector<uint8_t>(4096, 0x42));
    }

    void secondProcessHandsOverAndReturnsAtOnce() {
        Opened opened;
        auto document = RecordingDocument(opened);
        // Ownership moves to the application on the next line, so the plain pointer is taken
        // first. It is valid as long as the application keeps the document.
        CProgramDocument* doc = document.get();
        CMailClientApp app(std::move(document), QuickProbes());
        const auto first = test::TestRoot() / "first.qel";
        test::WriteFileBytes(first, {1, 1, 1});
        QCOMPARE(app.InitInstance(QString::fromStdString(first.string())), StartupOutcome::Running);
        QVERIFY(app.MainFrame()->isVisible());
        QCOMPARE(opened.paths, std::vector<std::string>{first.string()});
        // The first open must be over before the second process starts; this test covers a
        // hand-over to an idle program.
        QVERIFY(!doc->Document().IsBusy());

        const auto handed = test::TestRoot() / "handed.qel";
        const std::vector<uint8_t> bytes(200000, 0x5A);
        test::WriteFileBytes(handed, bytes);
        // The seed is read before the second process runs and compared afterwards. Had that
        // process gone through a start and end of its own, the stored value could have changed.
        std::string seed;
        ReadConfigString(kConfigRandomNumber, seed);
        QProcess second;
        second.setProgram(QStringLiteral(VANTREL_PROGRAM));
        second.setArguments({QString::fromStdString(handed.string())});
        QElapsedTimer clock;
        clock.start();
        second.start();
        // The second process waits only for the answer, which the first
        // gives from its event loop, before it opens anything.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The second process may end before the file is opened here, so the list is polled and not
        // read straight away.
        QTRY_COMPARE(opened.paths.size(), size_t(2));
        QCOMPARE(opened.contents[1], bytes);
        // The second process left the first's random seed alone.
        std::string seedAfter;
        ReadConfigString(kConfigRandomNumber, seedAfter);
        QVERIFY(!seed.empty());
        QCOMPARE(seedAfter, seed);
        // The first opened a private copy; the caller's file is untouched.
        QVERIFY(opened.paths[1] != handed.string());
        QCOMPARE(test::ReadFileBytes(handed), bytes);
        std::string temp;
        QCOMPARE(GetTempFolder(temp), Result(0));
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // path begins with the temporary folder.
        QVERIFY(opened.paths[1].rfind(temp, 0) == 0);
        QVERIFY(std::filesystem::exists(opened.paths[1]));
        app.ExitInstance();
        // The private copy has to last while the program runs and be gone once it has ended.
        QVERIFY(!std::filesystem::exists(opened.paths[1]));
    }

    void handOverDuringStartUpWaitsForTheWindow() {
        Opened opened;
        CMailClientApp::Probes probes = QuickProbes();
        const auto handed = test::TestRoot() / "early.qel";
        test::WriteFileBytes(handed, {7, 7});
        // While the first instance counts its identities another process
        // hands a file over: it is answered, and opened once the window is up.
        probes.countUsableIdentities = [&handed] {
            QProcess second;
            second.start(QStringLiteral(VANTREL_PROGRAM),
                         {QString::fromStdString(handed.string())});
            while (second.state() != QProcess::NotRunning) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                second.waitForFinished(20);
            }
            return second.exitCode() == 0 ? 1 : 0;
        };
        CMailClientApp app(RecordingDocument(opened), probes);
        QCOMPARE(app.InitInstance(QString()), StartupOutcome::Running);
        // Checked without polling: the file handed over early must have been opened by the time
        // InitInstance returns.
        QCOMPARE(opened.paths.size(), size_t(1));
        QCOMPARE(opened.contents[0], (std::vector<uint8_t>{7, 7}));
        app.ExitInstance();
    }

    void secondInstanceWithoutAnAnsweringFirstEndsQuietly() {
        CSingleInstance holder;
        QVERIFY(holder.Claim());  // holds the lock but does not listen yet
        QProcess second;
        second.start(QStringLiteral(VANTREL_PROGRAM), {QStringLiteral("/nowhere.qel")});
        // The limit turns an endless wait for the silent holder into a failure. Exit code 0 shows
        // that a missing answer is not treated as an error.
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
    }

    void keyCreatedNoticeReachesTheViews() {
        Opened opened;
        CMailClientApp app(RecordingDocument(opened), QuickProbes());
        QCOMPARE(app.InitInstance(QString()), StartupOutcome::Running);
        HintRecorder hub;
        ViewHub* previous = SetViewHub(&hub);
        // As the signature manager says it, from another thread of ours.
        bool sent = false;
        // The send runs on a second thread so that this one is free to turn the event loop in
        // which the notice is received.
        std::thread manager([&sent] { sent = CSingleInstance::SendKeyCreated(); });
        QTRY_VERIFY(!hub.hints.empty());
        // The flag is a plain bool written by the other thread, so it may be read only after the
        // join.
        manager.join();
        QVERIFY(sent);
        // Looks for the hint anywhere in the list, since the running program may send other hints
        // to the hub as well.
        QVERIFY(std::find(hub.hints.begin(), hub.hints.end(), kHintIdentitiesChanged) !=
                hub.hints.end());
        SetViewHub(previous);
        app.ExitInstance();
    }

    // A menu hint stands in the status bar while it is shown; when it ends
    // the idle text is back, not an empty bar.
    void statusBarIdleTextComesBackAfterAMenuHint() {
        QelMainFrame frame(nullptr);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
        QStatusTipEvent hint(QStringLiteral("Opens a received message"));
        QApplication::sendEvent(&frame, &hint);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Opens a received message"));
        // An empty tip is how Qt announces that the hint is over; the bar must answer it with the
        // idle text.
        QStatusTipEvent gone{QString()};
        QApplication::sendEvent(&frame, &gone);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
    }

    // Alt+1 to Alt+4 go to the views; Tab reaches the navigation bar, whose
    // buttons Up and Down walk and Space or Enter choose.
    void theViewsAndTheNavigationBarAnswerTheKeyboard() {
        QelMainFrame frame(nullptr);
        frame.LoadFrame();
        frame.CreateMainView();
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The main view exists only after CreateMainView, and the window must be active before
        // keys are sent, or the shortcuts would not be matched.
        QelMainView* main = frame.MainView();
        QVERIFY(main != nullptr);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        QTest::keyClick(&frame, Qt::Key_3, Qt::AltModifier);
        QCOMPARE(main->CurrentViewId(), kViewAddressBook);
        QTest::keyClick(&frame, Qt::Key_2, Qt::AltModifier);
        QCOMPARE(main->CurrentViewId(), kViewRead);

        QelLeftNavBarView* bar = main->NavigationBar();
        QVERIFY(bar->focusPolicy() & Qt::TabFocus);
        bar->setFocus(Qt::TabFocusReason);
        QVERIFY(bar->hasFocus());
        QCOMPARE(bar->FocusedButton(), 1);  // on the current view's button
        // Focus starts at button 1, Read. Two steps down pass Address Book and reach button 3,
        // Drafts, while the view stays on Read until Space is pressed. One more step wraps from 3
        // to 0, Compose.
        QTest::keyClick(bar, Qt::Key_Down);
        QTest::keyClick(bar, Qt::Key_Down);
        QCOMPARE(main->CurrentViewId(), kViewRead);  // walking chooses nothing
        QTest::keyClick(bar, Qt::Key_Space);
        QCOMPARE(main->CurrentViewId(), kViewDrafts);
        QTest::keyClick(bar, Qt::Key_Down);  // round to the first
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        // The bar keeps its own idea of the current view, so it is compared too and must agree
        // with the main view.
        QCOMPARE(bar->CurrentView(), kViewCompose);
    }

    void hostedViewsGetAboutAndKeepTheirHelpKey() {
        QelMainFrame frame(nullptr);
        frame.LoadFrame();
        frame.CreateMainView();
        QAction* about = nullptr;
        for (QAction* entry : frame.menuBar()->actions()) {
            if (entry->menu() == nullptr) {
                continue;
            }
            for (QAction* action : entry->menu()->actions()) {
                // The entry is recognised by the command number in its data and not by its text,
                // so new wording in the menu does not break the test.
                if (action->data().toInt() == 57664) {
                    about = action;
                }
            }
        }
        QVERIFY(about != nullptr);
        // The shown view's help command holds F1, so the frame's gives way
        // and the key is not ambiguous.
        int f1 = 0;
        for (const QAction* action : frame.findChildren<QAction*>()) {
            // Counts the actions that would really answer F1 in the frame: enabled, bound to that
            // key and attached to the frame itself. Two of them would make the shortcut ambiguous
            // and Qt would trigger neither; none would leave the key dead.
            f1 += action->isEnabled() && action->shortcut() == QKeySequence(Qt::Key_F1) &&
                  frame.actions().contains(const_cast<QAction*>(action));
        }
        QCOMPARE(f1, 1);
    }

    void noSignatureButtonsStartTheSignatureManager_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("launches");
        QTest::addColumn<bool>("import");
        QTest::newRow("Create") << kNoSignatureCreate << 1 << false;
        QTest::newRow("Import") << kNoSignatureImport << 1 << true;
        // With Cancel the launcher is not called, so the import flag keeps its initial false.
        QTest::newRow("Cancel") << kNoSignatureCancel << 0 << false;
    }
    void noSignatureButtonsStartTheSignatureManager() {
        QFETCH(int, button);
        QFETCH(int, launches);
        QFETCH(bool, import);
        int started = 0;
        bool asked = false;
        CNoSignatureDlg dialog(nullptr, [&](bool withImport) {
            ++started;
            asked = withImport;
            return true;
        });
        // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside
        // the dialog's own loop. Tying the timer to the dialog cancels it if the dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, button] {
            QTest::mouseClick(static_cast<QPushButton*>(FindControl(&dialog, button)),
                              Qt::LeftButton);
        });
        // The dialog gives 0 for all three buttons, so what was chosen shows only in the launcher
        // calls.
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(started, launches);
        QCOMPARE(asked, import);
    }

    // When the signature manager does not start, a box says so and the
    // dialog stays, so the user is not left with a program that just ends.
    void noSignatureSaysWhenTheManagerDoesNotStart() {
        int tries = 0;
        CNoSignatureDlg dialog(nullptr, [&](bool) {
            ++tries;
            return false;
        });
        QString said;
        bool stillOpen = false;
        QTimer::singleShot(0, &dialog, [&] {
            // Queued before the click on Create further down, because that click does not return
            // while the failure box is open. This inner timer runs in the box's loop, reads the
            // text and presses OK.
            QTimer::singleShot(0, &dialog, [&] {
                CMessageDialog* box = test::OpenBox();
                QVERIFY(box != nullptr);
                said = box->MessageText();
                QTest::mouseClick(box->Button(kMessageButtonOk), Qt::LeftButton);
                // A third timer lets the box finish closing first. Then it notes whether the
                // dialog is still visible and presses Cancel, without which exec() would never
                // return.
                QTimer::singleShot(0, &dialog, [&] {
                    stillOpen = dialog.isVisible();
                    QTest::mouseClick(
                        static_cast<QPushButton*>(FindControl(&dialog, kNoSignatureCancel)),
                        Qt::LeftButton);
                });
            });
            QTest::mouseClick(static_cast<QPushButton*>(FindControl(&dialog, kNoSignatureCreate)),
                              Qt::LeftButton);
        });
        dialog.exec();
        QCOMPARE(tries, 1);
        QVERIFY(said.contains(QStringLiteral("could not be started")));
        QVERIFY(stillOpen);
    }

    void requestsCarryPathsAsTheyAre() {
        CSingleInstance running;
        QVERIFY(running.Claim());
        // Claiming takes the lock, listening makes the instance reachable; the sends below need
        // both done first.
        QVERIFY(running.Listen());
        QSignalSpy opens(&running, &CSingleInstance::openRequested);
        bool sent = false, refused = true;
        std::thread other([&] {
            // Spaces inside and at the end must arrive unchanged, so trimming on either side would
            // fail the comparison. The second path holds a line break and must be refused by
            // SendOpen itself.
            sent = CSingleInstance::SendOpen(QStringLiteral("/tmp/a message .qel "));
            refused = !CSingleInstance::SendOpen(QStringLiteral("/tmp/x\nkey-created"));
        });
        QTRY_COMPARE(opens.count(), 1);
        other.join();
        QVERIFY(sent);
        QVERIFY(refused);
        QCOMPARE(opens.at(0).at(0).toString(), QStringLiteral("/tmp/a message .qel "));
        // A second claim while the first holds the lock fails.
        CSingleInstance second;
        QVERIFY(!second.Claim());
    }

    // The option must print its usage text and end by itself; a program that went on to open its
    // window would run into the time limit.
    void helpOptionAnswers() {
        QProcess program;
        program.start(QStringLiteral(VANTREL_PROGRAM), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().startsWith("usage: vantrel"));
    }

private:
    // Installed by address in init() and taken out in cleanup(). As a member it lives through all
    // the tests, so the program does not hold a dangling pointer between the two.
    test::ScriptedNotifier m_notifier;
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
