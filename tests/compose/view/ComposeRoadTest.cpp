// The Compose view end to end over the services stand-in and a real SMTP
// server: a message typed into the form, with files attached through Add
// Attachments and by a drop and the e-mail ID picture turned on, sent
// through the send wizard driven by keys and clicks, opened by the
// recipient's document and shown in the Read view, whose saved attachments
// are the bytes that were attached; the recipient's reply then goes back.
// The wizard's stages run the sender operations on the user-interface
// thread here (the stage runner below): look-up, signing, sealing and the
// SMTP delivery are the real ones.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <regex>

#include "app/document/OpenIdentification.h"
#include "app/document/QelEmailDoc.h"
#include "app/message/MessageRecord.h"
#include "app/read/QelReadView.h"
#include "app/seams/Notifier.h"
#include "app/seams/ViewHub.h"
#include "app/send/MessageSender.h"
#include "app/shell/QelMainView.h"
#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendEncrypt.h"
#include "compose/send/QelMSESendOptions.h"
#include "compose/send/QelMSFSend.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "compose/view/ComposeAttachList.h"
#include "compose/view/ComposeBody.h"
#include "compose/view/QelComposeView.h"
#include "compose/view/RecipientEdit.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "platform/qt/WindowMessages.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/app/shell/MainViewHub.h"
#include "tests/compose/send/DirectSendStages.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Repeatable test bytes: the same size and seed give the same content, and different seeds tell
// the files apart. The arithmetic wraps at 32 bits by design. The byte comes from bits 16 to 23,
// as the low bits of such a generator repeat quickly. A seed of 0 would start at x = 1, step to
// 1103527590 and give 198 as its first byte.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

QWidget* Control(QWidget* view, int id) {
    return FindControl(view, id);
}

}  // namespace

// One document, one main view and one pair of Compose and Read views serve both people. Ann and
// Bob take turns through UseIdentity, and a message passes between them as a file copied from the
// SMTP server's mailbox.
class ComposeRoadTest : public QObject {
    Q_OBJECT

    test::UseLoopbackPoster poster;
    // Answers the pass phrase prompt while it is installed. The test installs it just before each
    // message is opened and takes it out before Bob replies.
    test::TypedPhrase prompt;
    test::LogicWizard openWizard;
    test::MainViewHub hub;
    test::ScriptedNotifier boxes;
    std::unique_ptr<QelEmailDoc> doc;
    std::unique_ptr<QelMainView> main;
    // Both views are looked up in main by init() and not owned here, so they are valid only as
    // long as main is.
    QelComposeView* compose = nullptr;
    QelReadView* read = nullptr;
    std::string ann, bob;
    // Folder of the original attachments. The saved copies are compared with these files, so
    // nothing may write here after init().
    fs::path in;
    // The runner factory in force before this test, kept so that cleanupTestCase can put it back.
    SendStageRunnerFactory previousFactory;

    // What Bob's SMTP mailbox took last, copied out as a received file.
    std::string ReceivedFile(const std::string& to, size_t count) {
        // count is the number of mails the mailbox must hold by now, and the last of them is used.
        // An empty string means failure, so callers check for it before opening the file.
        const auto mails = test::Smtp().MailsFor(to);
        // QCOMPARE returns without a value when it fails, which does not compile in a function
        // returning a string. The lambda gives it a void function to leave, and the test below
        // then ends this one.
        [&] { QCOMPARE(mails.size(), count); }();
        if (mails.size() != count)
            return {};
        std::smatch found;
        // The first group captures the path between the quotes after "file":. The match points
        // into the mail's text, so mails must stay alive until found[1] has been read.
        if (!std::regex_search(mails.back(), found, std::regex("\"file\": \"([^\"]+)\"")))
            return {};
        // Count and recipient go into the name, so Bob's copy and Ann's do not overwrite each
        // other: for count 1 the name starts with "received-1", followed directly by the address.
        const fs::path received =
            test::TestRoot() / ("received-" + std::to_string(count) + to + ".qel");
        fs::copy_file(found[1].str(), received, fs::copy_options::overwrite_existing);
        return received.string();
    }

    void SendFromCompose() {
        bool answered = false;
        // Queued before the click, because the click does not return until the wizard has closed.
        // The timer fires inside the wizard's event loop, where DriveSendWizard works through the
        // pages. Holding a reference to the local flag is fine for the same reason: this function
        // is still waiting.
        QTimer::singleShot(20, [&answered] { test::DriveSendWizard(&answered); });
        QTest::mouseClick(Control(compose, kComposeSend), Qt::LeftButton);
        // If the wizard was not driven to its end, the text of the last message box goes into the
        // failure report, as it usually tells why sending stopped.
        QVERIFY2(answered, boxes.shown.empty() ? "" : boxes.shown.back().text.c_str());
    }

    // Switches the person at the keyboard. Forgetting the pass phrase belongs to the switch: one
    // remembered for the previous person must not carry over to the next.
    void UseIdentity(const std::string& address) {
        test::UseOwnIdentity(address);
        ForgetPassPhrase();
    }

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        // Both views are registered once here, before init() creates the main view and asks it for
        // them by id.
        QelReadView::Register();
        QelComposeView::Register();
        // Sending normally uses another runner; this one carries the job out directly.
        // SetRunnerFactory hands back the factory it replaces.
        previousFactory =
            QelMSESendEncrypt::SetRunnerFactory([](QelMSESendEncrypt& step, const CSendJob& job) {
                return std::make_unique<test::DirectRunner>(&step, job);
            });
    }
    void cleanupTestCase() { QelMSESendEncrypt::SetRunnerFactory(previousFactory); }
    // The order matters: environment and settings first, then the identities, then the document,
    // and last the views that work on it.
    void init() {
        test::EnterFreshEnvironment();
        setenv("TZ", "UTC", 1);
        // setenv alone does not make the C library take up the new zone; tzset does. With UTC
        // fixed, local times do not depend on the machine running the test.
        tzset();
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        VantrelFormView::SetAutoAddAddresses(false);
        ann = test::FreshAddress("ann");
        bob = test::FreshAddress("bob");
        test::MakeIdentity(ann);
        test::MakeIdentity(bob);
        // Both people send through the same loopback server, since Bob's reply has to be delivered
        // just as Ann's message is. The port is asked for at run time.
        for (const std::string& who : {ann, bob}) {
            QCOMPARE(
                WriteSmtpSetupFile(who, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
                S_OK);
        }
        // Only Ann gets this text. It must turn up later in the body that Bob reads, with the CRLF
        // shown as a plain line break.
        QCOMPARE(WriteEmailIdFile(ann, "Ann Smith\r\nExample Ltd."), S_OK);
        UseIdentity(ann);
        doc = std::make_unique<QelEmailDoc>();
        // The document gets its wizard port and hub before it opens anything, and it is made the
        // current document before the main view is built.
        doc->SetOpenWizardPort(&openWizard);
        doc->SetViewHub(&hub);
        doc->OpenPendingMessage();
        SetEmailDocument(doc.get());
        SetViewHub(&hub);
        main = std::make_unique<QelMainView>();
        main->resize(820, 640);
        main->OnInitialUpdate();
        // The hub was set before the main view existed, so it learns of the view here. cleanup()
        // clears the pointer again after the view is gone.
        hub.main = main.get();
        compose = qobject_cast<QelComposeView*>(main->View(kViewCompose));
        read = qobject_cast<QelReadView*>(main->View(kViewRead));
        // The casts give null if a view is missing or of another type; stopping here is clearer
        // than a crash in the test.
        QVERIFY(compose != nullptr && read != nullptr);
        main->SwitchView(kViewCompose);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        in = test::TestRoot() / "attach";
        fs::create_directories(in);
        // The three files differ in size and seed, so an attachment saved under the wrong name
        // would fail the byte comparison. The 300000 bytes also make one attachment much larger
        // than the others.
        test::WriteFileBytes(in / "figures.xls", Pattern(300000, 1));
        test::WriteFileBytes(in / "notes.txt", Pattern(3000, 2));
        test::WriteFileBytes(in / "dropped.pdf", Pattern(20000, 3));
    }
    void cleanup() {
        // The views go first, while their document still exists. The global pointers to the
        // document and the hub are then cleared before the document is destroyed, so none is left
        // pointing at a dead object.
        main.reset();
        hub.main = nullptr;
        SetEmailDocument(nullptr);
        SetViewHub(nullptr);
        doc.reset();
        boxes.Clear();
        ModalAnswers::Clear();
        SetPassPhrasePrompt(nullptr);
        ForgetPassPhrase();
        SetRevocationListPath("");
        test::LeaveEnvironment();
    }

    void writtenSentOpenedAndAnswered() {
        // Ann writes.
        compose->OnUpdate(kHintComposeIdentities, nullptr);
        const int from = compose->FromBox()->findText(QString::fromStdString(ann));
        // findText gives -1 for an address that is not in the box, and setCurrentIndex(-1) would
        // clear the choice instead of failing.
        QVERIFY(from >= 0);
        compose->FromBox()->setCurrentIndex(from);
        compose->ToEdit()->setFocus();
        QTest::keyClicks(compose->ToEdit(), QString::fromStdString(bob));
        QTest::keyClick(compose->ToEdit(), Qt::Key_Return);
        // Cc stays empty: it gets nothing but the Return key. Each key is sent to the field named,
        // so the test does not depend on where the focus went.
        QTest::keyClick(compose->CcEdit(), Qt::Key_Return);
        QTest::keyClicks(compose->SubjectEdit(), QStringLiteral("Quarterly figures"));
        QTest::keyClick(compose->SubjectEdit(), Qt::Key_Return);
        QTest::keyClicks(compose->Body(),
                         QStringLiteral("Dear Bob, the figures are on www.example.org."));
        // Two files through Add Attachments, one dropped.
        ModalAnswers::SetNextFileName(
            QStringLiteral("\"%1\" \"%2\"")
                .arg(QString::fromStdString((in / "figures.xls").string()),
                     QString::fromStdString((in / "notes.txt").string())));
        // The dialog opened by this click takes the two quoted paths queued above, so both files
        // are attached when the click returns.
        QTest::mouseClick(Control(compose, kComposeAttachFile), Qt::LeftButton);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((in / "dropped.pdf").string()))});
        // Drag events are sent to the list's viewport, which is where an item view receives them;
        // the enter event must come before the drop.
        QWidget* target = compose->AttachmentList()->viewport();
        QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(target->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Two files from the dialog and one from the drop.
        QCOMPARE(compose->AttachmentList()->count(), 3);
        QTest::mouseClick(Control(compose, kComposePictureToggle), Qt::LeftButton);
        QCOMPARE(compose->PictureMode(), 2);

        SendFromCompose();
        // Sending must leave the document unmodified while the form keeps its content, as the
        // subject check below shows.
        QVERIFY(!doc->IsModified());
        QCOMPARE(compose->SubjectEdit()->text(), QStringLiteral("Quarterly figures"));
        const std::string received = ReceivedFile(bob, 1);
        QVERIFY(!received.empty());

        // Bob opens it.
        UseIdentity(bob);
        // UseIdentity has just forgotten the pass phrase, so Bob has to be asked for his own when
        // the sealed message is opened.
        SetPassPhrasePrompt(&prompt);
        QCOMPARE(doc->OpenMessage(nullptr, received.c_str()), S_OK);
        // Opening the message must itself switch from Compose to Read; the test does not call
        // SwitchView here.
        QCOMPARE(main->CurrentViewId(), kViewRead);
        QVERIFY(read->Record() != nullptr);
        QCOMPARE(read->Record()->m_publicSubject, std::string("Quarterly figures"));
        QCOMPARE(read->Record()->m_from, ann);
        const QString body = read->Body()->toPlainText();
        // Compared by its beginning and not as a whole, because the body goes on after the typed
        // text with Ann's identity lines.
        QVERIFY2(body.startsWith(QStringLiteral("Dear Bob, the figures are on www.example.org.")),
                 qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("Ann Smith\nExample Ltd.")), qPrintable(body));
        std::vector<std::string> names = read->ListedAttachments();
        // Sorted so that the order in which the view lists attachments does not matter; two came
        // by the dialog and one by the drop.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (std::vector<std::string>{"dropped.pdf", "figures.xls", "notes.txt"}));
        const fs::path saved = test::TestRoot() / "saved";
        fs::create_directories(saved);
        // Save All asks for a folder, so the queued answer is a folder and not a file. The files
        // must land in it under their own names.
        ModalAnswers::SetNextFileName(QString::fromStdString(saved.string()));
        QTest::mouseClick(Control(read, kReadSaveAll), Qt::LeftButton);
        for (const char* name : {"figures.xls", "notes.txt", "dropped.pdf"}) {
            // The real end-to-end check: after attaching, sealing, delivery, opening and saving,
            // the bytes must equal the originals.
            QCOMPARE(test::ReadFileBytes(saved / name), test::ReadFileBytes(in / name));
        }

        // Bob replies: the quote and "QRE: " in the Compose view, and the
        // reply reaches Ann.
        SetPassPhrasePrompt(nullptr);
        QTest::mouseClick(Control(read, kReadReply), Qt::LeftButton);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        QCOMPARE(compose->SubjectEdit()->text(), QStringLiteral("QRE: Quarterly figures"));
        QCOMPARE(compose->ToEdit()->text().toStdString(), ann);
        QVERIFY(
            compose->Body()->toPlainText().contains(QStringLiteral("--- Original Message ---")));
        // The cursor goes to the top so that the reply is typed above the quoted message. The last
        // check of the test relies on it, as the body must start with the typed words.
        compose->Body()->moveCursor(QTextCursor::Start);
        compose->Body()->setFocus();
        QTest::keyClicks(compose->Body(), QStringLiteral("Thanks, Ann."));
        // The form last sent as Ann, so From is set to Bob explicitly before the reply goes out.
        const int own = compose->FromBox()->findText(QString::fromStdString(bob));
        QVERIFY(own >= 0);
        compose->FromBox()->setCurrentIndex(own);
        SendFromCompose();
        // Again a count of 1: the mailboxes are counted per recipient, and this is the first mail
        // to Ann.
        const std::string answer = ReceivedFile(ann, 1);
        QVERIFY(!answer.empty());
        // Ann is back at the same document and views. With her phrase forgotten on the switch, the
        // prompt is installed again before she opens the answer.
        UseIdentity(ann);
        SetPassPhrasePrompt(&prompt);
        QCOMPARE(doc->OpenMessage(nullptr, answer.c_str()), S_OK);
        QCOMPARE(read->Record()->m_publicSubject, std::string("QRE: Quarterly figures"));
        QVERIFY(read->Body()->toPlainText().startsWith(QStringLiteral("Thanks, Ann.")));
    }
};

// Provides the QApplication and runs the slots; the .moc include is needed because the test class
// is declared in this .cpp file.
QTEST_MAIN(ComposeRoadTest)
#include "ComposeRoadTest.moc"
