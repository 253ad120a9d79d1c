// The open wizard and the Version Out Of Date dialog over real sealed files:
// identification, refusals, the pass-phrase check and what the frame hands
// back.
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>
#include <filesystem>

#include "app/open/OpenMessageFrame.h"
#include "app/open/QelMSEReadPassPhrase.h"
#include "app/open/ReadOpen.h"
#include "app/open/VersionOutOfDateDlg.h"
#include "app/seams/Notifier.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/Opener.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr char kBob[] = "bob@example.org";
constexpr char kPhrase[] = "the right phrase";

}  // namespace

// Each test gets a fresh environment, a scripted notifier in place of real boxes, and a launcher
// that only records links. Frames are mostly driven without a modal loop: Prepare builds the step,
// Activate readies it, and commands are sent to it directly.
class OpenWizardTest : public QObject {
    Q_OBJECT

    vantrel::test::ScriptedNotifier boxes;
    Notifier* previous = nullptr;
    std::vector<QUrl> launched;
    std::string source, sealed;

    // Leaves a key file for Bob, a plain file of 5000 bytes, and that file sealed to Bob's key.
    // The default version 258 is 0x0102, the 1.2 that the version dialog test shows as this
    // program's own; a higher one makes the file too new to open.
    void Seal(uint32_t flags, uint16_t version = 258) {
        const CPrivateKeyInfo key = test::TestKey(0, test::DayAgo(), test::InAYear());
        // The key written here is the one whose public half seals the file below, so kPhrase is
        // what opens it.
        test::WriteOwnKeyFile(kBob, {key}, kPhrase);
        source = (test::TestRoot() / "plain.bin").string();
        sealed = (test::TestRoot() / "message.qel").string();
        test::WriteFileBytes(source, std::vector<uint8_t>(5000, 0x33));
        CPublicKeyInfo pub = key.PublicKey();
        QCOMPARE(SealFileToPublicKey(source, sealed, flags, kBob, &pub, 259, version, nullptr, 0,
                                     nullptr),
                 0);
    }

    // Types into the step's phrase edit and presses Continue.
    static void Continue(COpenMessageFrame& frame, const char* phrase) {
        // Looked up on every call, so the helper works with whichever phrase step is current.
        QLineEdit* edit = PassPhraseEdit();
        QVERIFY(edit != nullptr);
        edit->setText(QString::fromUtf8(phrase));
        frame.PassPhraseStep()->OnCommand(kStepContinueId);
    }

private slots:
    // The theme is loaded once for all tests, not once for each.
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() {
        ReleaseTheme();
        // The launcher captures this object, so it must not stay installed after the tests are
        // over.
        SetOpenerLauncher(nullptr);
    }
    void init() {
        // Comes before the rest, because the files and settings of a test all live in this
        // environment.
        test::EnterFreshEnvironment();
        previous = SetNotifier(&boxes);
        boxes.Clear();
        launched.clear();
        // Returning true reports the link as opened, so the callers carry on as if a browser had
        // started.
        SetOpenerLauncher([this](const QUrl& url) {
            launched.push_back(url);
            return true;
        });
    }
    void cleanup() {
        // A phrase accepted in one test must not open the file of the next, and a modal answer
        // left unused must not be taken by a later dialog.
        ForgetPassPhrase();
        SetNotifier(previous);
        ModalAnswers::Clear();
        test::LeaveEnvironment();
    }

    // The same frame takes both tries: the wrong phrase shows one box and leaves the step
    // standing, and the right one ends the frame as accepted.
    void aWrongPhraseIsSaidAndTheRightOneHandsBackTheDecryptedFile() {
        Seal(0);
        COpenMessageFrame frame(nullptr, sealed);
        QVERIFY(frame.Prepare());
        QCOMPARE(frame.size(), QSize(544, 337));
        frame.show();
        // The label and edit are read only after the step is activated.
        frame.PassPhraseStep()->Activate();
        QCOMPARE(PassPhraseLabel()->text(), QString::fromLatin1(kBob));

        Continue(frame, "not it");
        QVERIFY(frame.isVisible());
        QCOMPARE(boxes.captions.size(), size_t(1));
        QCOMPARE(boxes.captions[0], std::string("Orvek Error"));
        // The box names the address whose phrase was wrong, in bold markup.
        QVERIFY(boxes.texts[0].find("for <B>bob@example.org</B>.") != std::string::npos);
        // The refused phrase is left selected, so typing replaces it.
        QCOMPARE(PassPhraseEdit()->selectedText(), QStringLiteral("not it"));

        Continue(frame, kPhrase);
        QCOMPARE(frame.result(), int(QDialog::Accepted));
        // The decrypted copy is a file of its own; its bytes must equal the plain source.
        QVERIFY(frame.FilePath() != sealed);
        QCOMPARE(test::ReadFileBytes(frame.FilePath()), test::ReadFileBytes(source));
        QCOMPARE(frame.Address(), std::string(kBob));
        // Sealed with no flags, so there is no receipt to send.
        QCOMPARE(frame.ReceiptType(), 0);
    }

    // Esc in the phrase edit cancels the open, as the step's Cancel does;
    // it never leaves the frame standing empty without its step.
    void escapeInThePhraseStepCancelsTheOpen() {
        Seal(0);
        COpenMessageFrame frame(nullptr, sealed);
        QVERIFY(frame.Prepare());
        frame.show();
        // The key presses below go through the window, so it has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.PassPhraseStep()->Activate();
        QLineEdit* edit = PassPhraseEdit();
        QVERIFY(edit != nullptr);
        // With text already in the edit, one Esc must still cancel the open rather than only clear
        // what was typed.
        QTest::keyClicks(edit, QStringLiteral("half typed"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!frame.isVisible());
        QCOMPARE(frame.result(), int(QDialog::Rejected));
        // Cancelling is the user's choice, so no box comments on it.
        QVERIFY(boxes.texts.empty());
    }

    // The same file is opened both ways: with the box left checked the frame reports receipt type
    // 1, and with it cleared type 0, as for a file that never asked.
    void aDeclinedReturnReceiptComesBackAsPlain_data() {
        QTest::addColumn<bool>("send");
        QTest::addColumn<int>("type");
        QTest::newRow("sent") << true << 1;
        QTest::newRow("declined") << false << 0;
    }
    void aDeclinedReturnReceiptComesBackAsPlain() {
        QFETCH(bool, send);
        QFETCH(int, type);
        // Flag 0x1 is what makes the step offer the receipt check box, which starts out checked.
        Seal(0x1);
        COpenMessageFrame frame(nullptr, sealed);
        QVERIFY(frame.Prepare());
        frame.show();
        frame.PassPhraseStep()->Activate();
        auto* box =
            qobject_cast<QCheckBox*>(FindControl(frame.PassPhraseStep(), kSendReceiptCheckId));
        QVERIFY(box != nullptr);
        QVERIFY(box->isChecked());
        box->setChecked(send);
        Continue(frame, kPhrase);
        QCOMPARE(frame.result(), int(QDialog::Accepted));
        QCOMPARE(frame.ReceiptType(), type);
    }

    // `what` picks how the file is made: 0 leaves the path empty, 1 writes 600 bytes that are no
    // message, and 2 seals a good message whose key is then taken away.
    void refusedFilesShowTheirBoxAndNoStep_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty path") << 0 << QStringLiteral("Unable to read file.");
        QTest::newRow("not ours") << 1 << QStringLiteral("not a Vantrel message file");
        QTest::newRow("no signature here") << 2 << QStringLiteral("Not On This Machine");
    }
    void refusedFilesShowTheirBoxAndNoStep() {
        QFETCH(int, what);
        QFETCH(QString, text);
        std::string path;
        if (what == 1) {
            path = (test::TestRoot() / "other.qel").string();
            test::WriteFileBytes(path, std::vector<uint8_t>(600, 9));
        } else if (what == 2) {
            Seal(0);
            // Sealing needs the key file's public half, so the file is removed only afterwards.
            fs::remove(test::KeyFilePathOf(kBob));
            path = sealed;
        }
        COpenMessageFrame frame(nullptr, path);
        // No modal answer is queued: the frame has to refuse by itself, before any step is added,
        // and return 2.
        QCOMPARE(frame.DoModal(), 2);
        QCOMPARE(frame.StepCount(), 0);
        QCOMPARE(boxes.texts.size(), size_t(1));
        QVERIFY(QString::fromStdString(boxes.texts[0]).contains(text));
    }

    void aNewerFileShowsTheVersionDialogOnly() {
        // 0x0103 is one above the usual 0x0102, which is enough to count as newer.
        Seal(0, 0x0103);
        // Queued before DoModal, since the version dialog opens inside that call.
        ModalAnswers::SetNextAnswer(2);  // the version dialog
        COpenMessageFrame frame(nullptr, sealed);
        QCOMPARE(frame.DoModal(), 2);
        QCOMPARE(frame.StepCount(), 0);
        // The version dialog says it all; the notifier must stay silent.
        QVERIFY(boxes.texts.empty());
    }

    // The high byte of a version is the number before the point and the low byte the one after:
    // 0x0102 reads "1.2" and 0x0103 reads "1.3".
    void versionDialogShowsBothVersionsAndFillsInTheFetchedSite() {
        CVersionOutOfDateDlg dialog(nullptr, 0x0102, 0x0103, [] {
            return std::optional<std::string>("HTTPS://Get.Example/New");
        });
        // Attached before the dialog is shown, so the signal cannot pass unseen.
        QSignalSpy fetched(&dialog, &CVersionOutOfDateDlg::siteFetched);
        dialog.show();
        auto text = [&](int id) { return qobject_cast<QLabel*>(FindControl(&dialog, id))->text(); };
        QCOMPARE(text(kVersionThisId), QStringLiteral("1.2"));
        QCOMPARE(text(kVersionFileId), QStringLiteral("1.3"));
        // The site arrives after the dialog is already up, so its text is checked only after the
        // signal.
        QVERIFY(fetched.wait(5000));
        QCOMPARE(dialog.SiteText(), QStringLiteral("HTTPS://Get.Example/New"));
        // OK opens the fetched site through the launcher, which records it, and closes the dialog
        // as accepted.
        dialog.OnOK();
        QCOMPARE(launched.size(), size_t(1));
        QCOMPARE(launched[0], QUrl(QStringLiteral("HTTPS://Get.Example/New")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aSiteThatIsNoWebLinkIsNotTaken() {
        CVersionOutOfDateDlg dialog(nullptr, 0x0102, 0x0103, [] {
            return std::optional<std::string>("file:///etc/passwd");
        });
        QSignalSpy fetched(&dialog, &CVersionOutOfDateDlg::siteFetched);
        // The text from before the fetch is the yardstick: the signal still comes for a refused
        // site, but the text must not change.
        const QString before = dialog.SiteText();
        dialog.show();
        QVERIFY(fetched.wait(5000));
        QCOMPARE(dialog.SiteText(), before);
    }

    void websiteLinks_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("link");
        QTest::newRow("bare host") << "www.example.org/get"
                                   << "http://www.example.org/get";
        QTest::newRow("http, capitals") << "HTTP://Example.org"
                                        << "HTTP://Example.org";
        QTest::newRow("https kept") << "https://x"
                                    << "https://x";
        QTest::newRow("other scheme") << "javascript:alert(1)"
                                      << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("blank inside") << "a b"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void websiteLinks() {
        QFETCH(QString, site);
        QFETCH(QString, link);
        QCOMPARE(WebsiteLink(site), link);
    }

    // F1 in the file step opens the reading help (item 8), F1 in the phrase
    // step the frame's help (item 7).
    void f1OpensTheHelpOfEachPage() {
        // The two pages are different files, so the recorded link tells which help was opened.
        const fs::path read = test::TestRoot() / "read-help.html";
        const fs::path compose = test::TestRoot() / "compose-help.html";
        test::WriteFileBytes(read, {'r'});
        test::WriteFileBytes(compose, {'c'});
        QCOMPARE(WriteConfigString(kConfigHelpRead, read.string()), 0);
        QCOMPARE(WriteConfigString(kConfigHelpCompose, compose.string()), 0);

        CReadOpen step(nullptr);
        step.show();
        QVERIFY(QTest::qWaitForWindowExposed(&step));
        // The key goes to whichever child has the focus, as it would for a user, and the step
        // still has to act on it.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QTest::keyClick(focus, Qt::Key_F1);
        QCOMPARE(launched.size(), size_t(1));
        QCOMPARE(launched[0], QUrl::fromLocalFile(QString::fromStdString(read.string())));
        step.reject();

        Seal(0);
        COpenMessageFrame frame(nullptr, sealed);
        QVERIFY(frame.Prepare());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.PassPhraseStep()->Activate();
        QTest::keyClick(PassPhraseEdit(), Qt::Key_F1);
        // The list of links runs on from the file step, so the frame's page is the second one.
        QCOMPARE(launched.size(), size_t(2));
        QCOMPARE(launched[1], QUrl::fromLocalFile(QString::fromStdString(compose.string())));
        QVERIFY(boxes.texts.empty());
    }

    // The file list of the step: more than four rows and whole columns.
    void theFileStepShowsRowsAndWholeColumns() {
        const fs::path folder = test::TestRoot() / "inbox";
        fs::create_directories(folder);
        for (const char* name : {"a.qel", "b.qel", "c.qel"}) {
            test::WriteFileBytes(folder / name, {1});
        }
        CReadOpen step(nullptr);
        step.setDirectory(QString::fromStdString(folder.string()));
        step.show();
        QVERIFY(QTest::qWaitForWindowExposed(&step));
        auto* list = step.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(list != nullptr && list->isVisible());
        // The folder's files may appear in the list some time after it is shown, so this polls
        // until all three are there.
        QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) == 3);
        const int rowHeight =
            list->visualRect(list->model()->index(0, 0, list->rootIndex())).height();
        QVERIFY(rowHeight > 0);
        // The division drops the remainder, so more than 4 means at least five full rows: 100 / 20
        // = 5 passes, 99 / 20 = 4 does not.
        QVERIFY2(
            list->viewport()->height() / rowHeight > 4,
            qPrintable(QStringLiteral("%1 / %2").arg(list->viewport()->height()).arg(rowHeight)));
        const QHeaderView* header = list->header();
        int shown = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) {
                continue;
            }
            ++shown;
            // A column is whole when its left edge is not scrolled off and its right edge lies
            // within the viewport.
            QVERIFY(header->sectionViewportPosition(column) >= 0);
            QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <=
                         list->viewport()->width(),
                     qPrintable(QString::number(column)));
            // A column is as wide as its title at least.
            QVERIFY(header->sectionSize(column) >=
                    header->fontMetrics().horizontalAdvance(
                        list->model()->headerData(column, Qt::Horizontal).toString()));
        }
        // Keeps the loop from passing simply because the columns were hidden.
        QVERIFY(shown >= 3);
        step.reject();
    }

    // The name is given as "figures", which does not exist; the step finds "figures.qel" and
    // returns that path.
    void theFileStepTriesQelAndRemembersTheFolder() {
        const fs::path folder = test::TestRoot() / "inbox";
        fs::create_directories(folder);
        test::WriteFileBytes(folder / "figures.qel", {1, 2, 3});
        // Takes the place of the user's pick, so DoModal returns without waiting for input.
        ModalAnswers::SetNextFileName(QString::fromStdString((folder / "figures").string()));
        CReadOpen step(nullptr);
        QCOMPARE(step.DoModal(), 1);
        QCOMPARE(step.GetChosenPath(), QString::fromStdString((folder / "figures.qel").string()));
        std::string remembered;
        QCOMPARE(ReadConfigString(kConfigFileOpenDirectory, remembered), 0);
        // Only the folder is kept, without the file name, and StartFolder then offers it for the
        // next open.
        QCOMPARE(remembered, folder.string());
        QCOMPARE(CReadOpen::StartFolder(), QString::fromStdString(folder.string()));
    }
};

QTEST_MAIN(OpenWizardTest)
#include "OpenWizardTest.moc"
