// The signature manager's window: a signature made from an address and a
// pass phrase typed twice, refused when the two differ; a key file
// imported; and the real program telling a running Vantrel about a new key
// over the single-instance socket.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <sstream>

#include "platform/XdgFolders.h"
#include "platform/qt/SingleInstance.h"
#include "security/keystore/KeyStore.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureWindow.h"

using namespace vantrel;

namespace {

// Drives CSignatureWindow through its edits and its button, then checks the status text it shows
// and the key files left on disk. RecordingPublisher takes the place of the signature server and
// of the running program: it counts the calls and returns the result a test has chosen. A fresh
// environment surrounds each test, so the list of identities starts empty. The last test works
// differently: it starts the real program as a process and listens for its message on a
// CSingleInstance.
class RecordingPublisher : public IKeyPublisher {
public:
    int published = 0;
    int announced = 0;
    // Set it before the action runs. 0 lets the registration succeed; a failure code such as
    // E_FAIL plays a server that does not take the key.
    Result answer = 0;  // what the signature server says
    Result PublishKey(std::string_view, const CPublicKeyInfo&) override {
        // Counted before the answer is given, so a refused registration counts too.
        ++published;
        return answer;
    }
    void AnnounceKeyCreated() override { ++announced; }
};

// Reads the addresses back from the key files rather than from the window, so a test sees what was
// really stored. The three null arguments are outputs not wanted here.
std::vector<std::string> Identities() {
    std::vector<std::string> addresses;
    ListKeyFiles(addresses, nullptr, nullptr, nullptr);
    return addresses;
}

}  // namespace

class SignatureWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and cleanup() after it, also when a check has
    // failed, so no key file passes from one test to the next.
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() { test::LeaveEnvironment(); }

    void differentPassPhrasesMakeNothing() {
        RecordingPublisher publisher;
        CSignatureWindow window(CSignatureWindow::Mode::Create, publisher);
        window.AddressEdit()->setText(QStringLiteral("ann@example.org"));
        window.PassPhraseEdit()->setText(QStringLiteral("one phrase"));
        window.AgainEdit()->setText(QStringLiteral("another"));
        QTest::mouseClick(window.ActionButton(), Qt::LeftButton);
        QVERIFY(window.StatusText().contains(QStringLiteral("differ")));
        QVERIFY(!window.Succeeded());
        QVERIFY(Identities().empty());
        // The refused pass phrase is wiped from its field, so the next try starts from nothing.
        // aShortPassPhraseIsRefused relies on this when it types a second time.
        QVERIFY(window.PassPhraseEdit()->text().isEmpty());
        QCOMPARE(publisher.announced, 0);
    }

    // The two pass phrases agree and have eleven characters, so the address is the only ground
    // left for a refusal.
    void badAddressIsSaid() {
        RecordingPublisher publisher;
        CSignatureWindow window(CSignatureWindow::Mode::Create, publisher);
        window.AddressEdit()->setText(QStringLiteral("not an address"));
        window.PassPhraseEdit()->setText(QStringLiteral("long phrase"));
        window.AgainEdit()->setText(QStringLiteral("long phrase"));
        window.OnAction();
        QVERIFY(window.StatusText().contains(QStringLiteral("not an e-mail address")));
        QVERIFY(Identities().empty());
    }

    void createsRegistersAndAnnounces() {
        RecordingPublisher publisher;
        CSignatureWindow window(CSignatureWindow::Mode::Create, publisher);
        window.AddressEdit()->setText(QStringLiteral("ann@example.org"));
        window.PassPhraseEdit()->setText(QStringLiteral("a good phrase"));
        window.AgainEdit()->setText(QStringLiteral("a good phrase"));
        window.OnAction();
        QVERIFY2(window.Succeeded(), qPrintable(window.StatusText()));
        QCOMPARE(Identities(), std::vector<std::string>{"ann@example.org"});
        QCOMPARE(publisher.published, 1);
        QCOMPARE(publisher.announced, 1);
        // After a success the address can no longer be edited in this window.
        QVERIFY(!window.AddressEdit()->isEnabled());
    }

    // A pass phrase under eight characters protects nothing; it is refused
    // before a key is made. Eight are taken.
    void aShortPassPhraseIsRefused() {
        RecordingPublisher publisher;
        CSignatureWindow window(CSignatureWindow::Mode::Create, publisher);
        window.show();
        QTest::keyClicks(window.AddressEdit(), QStringLiteral("ann@example.org"));
        QTest::keyClicks(window.PassPhraseEdit(), QStringLiteral("1234567"));
        QTest::keyClicks(window.AgainEdit(), QStringLiteral("1234567"));
        QTest::mouseClick(window.ActionButton(), Qt::LeftButton);
        QVERIFY(window.StatusText().contains(QStringLiteral("at least 8 characters")));
        QVERIFY(window.Failed());
        QVERIFY(Identities().empty());
        // The refusal comes before the publisher is asked, not after a key has been made.
        QCOMPARE(publisher.published, 0);

        // keyClicks adds to the text already in the field. Had the refused seven characters
        // stayed, both fields would now hold fifteen, and this would no longer test that exactly
        // eight are enough.
        QTest::keyClicks(window.PassPhraseEdit(), QStringLiteral("12345678"));
        QTest::keyClicks(window.AgainEdit(), QStringLiteral("12345678"));
        QTest::mouseClick(window.ActionButton(), Qt::LeftButton);
        QVERIFY2(window.Succeeded(), qPrintable(window.StatusText()));
        QCOMPARE(Identities(), std::vector<std::string>{"ann@example.org"});
    }

    // A key the server would not register is kept but reported as a
    // failure, never as ready; the window grows to show the whole report.
    void aKeyThatIsNotRegisteredIsAFailure() {
        RecordingPublisher publisher;
        publisher.answer = E_FAIL;
        // RecordingPublisher writes no notes, so the stream is filled beforehand with a report
        // long enough to need several lines. It is declared before the window, which holds a
        // pointer to it, and so outlives it.
        std::ostringstream notes;
        notes << "qelsignature: the signature server at http://127.0.0.1:9 cannot be reached "
                 "(0x80004005); the key of ann@example.org is not registered yet; "
                 "\"qelsignature register ann@example.org\" registers it once the server can "
                 "be reached\n";
        CSignatureWindow window(CSignatureWindow::Mode::Create, publisher, &notes);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken once the window is on screen and before the report appears, so that the later
        // comparison measures only the growth.
        const int before = window.height();
        QTest::keyClicks(window.AddressEdit(), QStringLiteral("ann@example.org"));
        QTest::keyClicks(window.PassPhraseEdit(), QStringLiteral("a good phrase"));
        QTest::keyClicks(window.AgainEdit(), QStringLiteral("a good phrase"));
        QTest::mouseClick(window.ActionButton(), Qt::LeftButton);
        QVERIFY(window.Failed());
        QVERIFY(!window.Succeeded());
        QVERIFY(!window.StatusText().contains(QStringLiteral("is ready")));
        QVERIFY(window.StatusText().contains(QStringLiteral("could not be registered")));
        // The failed registration does not remove the key: its file is still listed.
        QCOMPARE(Identities(), std::vector<std::string>{"ann@example.org"});
        // Every line of the report is inside the window.
        auto* status = window.findChild<QLabel*>(QStringLiteral("status"));
        QVERIFY(status != nullptr);
        QVERIFY(window.height() > before);
        // heightForWidth() gives the height the wrapped text needs at the label's present width; a
        // smaller label would cut off the last lines.
        QVERIFY(status->height() >= status->heightForWidth(status->width()));
        // bottom() is the last pixel row inside the label. A label at y 100 with height 50 ends at
        // row 149, which fits a window 150 high.
        QVERIFY(status->geometry().bottom() < window.height());
        // Its button now closes the window.
        QTest::mouseClick(window.ActionButton(), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    void importsAKeyFile() {
        RecordingPublisher publisher;
        {
            // The inner block destroys the creating window before its key file is moved away.
            CSignatureWindow maker(CSignatureWindow::Mode::Create, publisher);
            maker.AddressEdit()->setText(QStringLiteral("bob@example.org"));
            maker.PassPhraseEdit()->setText(QStringLiteral("long phrase"));
            maker.AgainEdit()->setText(QStringLiteral("long phrase"));
            maker.OnAction();
            QVERIFY(maker.Succeeded());
        }
        // The key file goes elsewhere, as if made on another computer.
        const auto data = platform::ProfileFolder(1);
        std::filesystem::path keyFile;
        // The environment is fresh and one key has been made, so a single .qky file is expected;
        // with several, the last one visited would be taken.
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            if (entry.path().extension() == ".qky") {
                keyFile = entry.path();
            }
        }
        QVERIFY(!keyFile.empty());
        const auto saved = test::TestRoot() / "saved.qky";
        std::filesystem::rename(keyFile, saved);
        // Without this check a key left behind could make the import below look successful.
        QVERIFY(Identities().empty());

        CSignatureWindow window(CSignatureWindow::Mode::Import, publisher);
        // The same window goes through three tries: no file chosen, a file that does not exist,
        // then the saved key. A failed try must leave it usable for the next.
        window.OnAction();
        QVERIFY(window.StatusText().contains(QStringLiteral("Choose")));
        window.FileEdit()->setText(
            QString::fromStdString((test::TestRoot() / "none.qky").string()));
        window.OnAction();
        QVERIFY(!window.Succeeded());
        window.FileEdit()->setText(QString::fromStdString(saved.string()));
        window.OnAction();
        QVERIFY2(window.Succeeded(), qPrintable(window.StatusText()));
        QCOMPARE(Identities(), std::vector<std::string>{"bob@example.org"});
    }

    void programTellsTheRunningVantrel() {
        CSingleInstance running;
        // The instance must be claimed and listening, with the spy attached, before the program
        // starts; otherwise its message could find no receiver or go uncounted.
        QVERIFY(running.Claim());
        QVERIFY(running.Listen());
        QSignalSpy created(&running, &CSingleInstance::keyCreated);
        QProcess manager;
        manager.start(QStringLiteral(QELSIGNATURE_PATH),
                      {QStringLiteral("create"), QStringLiteral("cy@example.org"),
                       QStringLiteral("--passphrase-stdin")});
        QVERIFY(manager.waitForStarted());
        manager.write("phrase of cy\n");
        // Closing the channel gives the program the end of its input after the one line with the
        // pass phrase.
        manager.closeWriteChannel();
        // The listener lives in this process, so its event loop must keep running while the
        // program works. This macro runs the loop between its checks; a blocking wait would leave
        // the socket unserved.
        QTRY_VERIFY_WITH_TIMEOUT(manager.state() == QProcess::NotRunning, 30000);
        QCOMPARE(manager.exitCode(), 0);
        // The signal may be delivered only after the program has ended, so the count is waited for
        // too.
        QTRY_COMPARE(created.count(), 1);
        QVERIFY(manager.readAllStandardError().contains("told the running Vantrel"));
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SignatureWindowTest)
#include "SignatureWindowTest.moc"
