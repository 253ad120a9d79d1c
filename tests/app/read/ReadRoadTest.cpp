// The Read view end to end: a message with a rich body, a Cc and three
// attachments (one of 5 MiB) sent by the sender operations over the services
// stand-in and a real SMTP server, opened by the recipient's document through
// a scripted wizard, shown in the Read view and worked on with its buttons:
// both saves, the opener, reply, reply to all and forward, verification with
// the service up, after a status change and with the service gone, the
// message id and the export.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "app/document/OpenIdentification.h"
#include "app/document/QelEmailDoc.h"
#include "app/message/MessageRecord.h"
#include "app/read/QelReadView.h"
#include "app/read/rules/ReadCommands.h"
#include "app/read/rules/ReadRules.h"
#include "app/seams/Notifier.h"
#include "app/seams/ViewHub.h"
#include "app/send/MessageSender.h"
#include "app/shell/QelMainView.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/app/shell/MainViewHub.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Stands in for the real boxes so that no test stops at one. Each Show keeps a copy of the notice
// and takes the first scripted answer off the list. With the list empty it returns the notice's
// own fallback, so a test scripts only the answers it cares about.
class Boxes : public Notifier {
public:
    unsigned Show(const Notice& notice) override {
        shown.push_back(notice);
        if (!answers.empty()) {
            const unsigned a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return notice.fallback;
    }
    std::vector<Notice> shown;
    std::vector<unsigned> answers;
};

// Fills a buffer with repeatable bytes: the same size and seed give the same content, so a saved
// file can be checked against its source. The arithmetic wraps at 32 bits by design. Each byte
// comes from bits 16 to 23, because the low bits of such a generator repeat after very few steps.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Every file under `folder` by name with the MD5 of its bytes.
std::map<std::string, std::string> Hashes(const fs::path& folder) {
    // The keys are paths relative to the folder, such as "a/b/notes.txt", so files of the same
    // name in different subfolders stay apart. Comparing two of these maps shows added, removed
    // and changed files. Folders are left out, so a new empty one does not show.
    std::map<std::string, std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        const auto bytes = test::ReadFileBytes(item.path());
        uint8_t digest[kMd5DigestSize];
        DigestBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), digest);
        out[fs::relative(item.path(), folder).string()] =
            QByteArray(reinterpret_cast<const char*>(digest), kMd5DigestSize).toHex().toStdString();
    }
    return out;
}

QWidget* Control(QWidget* view, int id) {
    return FindControl(view, id);
}

}  // namespace

// Every test starts from a message already delivered. init sets up the environment, the
// identities, the main view and the document, then Send builds, signs, seals and mails the package
// and keeps the received copies. A test opens Bob's copy through the document, which reaches the
// Read view by way of the hub, and then works the view's controls. Boxes, file dialogs and the
// desktop opener are scripted or recorded.
class ReadRoadTest : public QObject {
    Q_OBJECT

    test::UseLoopbackPoster poster;
    test::TypedPhrase prompt;
    test::LogicWizard wizard;
    test::MainViewHub hub;
    Boxes boxes;
    std::unique_ptr<QelEmailDoc> doc;
    std::unique_ptr<QelMainView> main;
    // Belongs to the main view, so it is valid only while main lives. init looks it up again for
    // each test.
    QelReadView* view = nullptr;
    std::string sender, bob, cy;
    // Made anew for each test, so that fields and attachments of one message cannot carry over to
    // the next. Tests compare the received message against it.
    std::unique_ptr<CMessageRecord> sentRecord;
    CMessageRecord& sent() { return *sentRecord; }
    fs::path in;
    // Maps a recipient's address to the path of the sealed file taken from that recipient's mail.
    std::map<std::string, std::string> receivedFor;
    std::vector<QUrl> opened;
    // Entry names put into the package before it is signed, as a hostile
    // sender's own program may write them (ours writes plain names only).
    std::map<std::string, std::string> entryNames;

    // Rewrites the package with its attachment entries renamed, the header
    // entry first as before, by Python's zipfile.
    void RenameEntries(const std::string& package) {
        // Builds the body of a Python dictionary from old name to new name. Backslashes are
        // doubled for the Python literal, so ..\..\figures.xls is written as ..\\..\\figures.xls
        // and read back with single ones. A name with a single quote would end the literal early,
        // so none may be used here.
        std::string renames;
        for (const auto& [from, to] : entryNames) {
            std::string quoted;
            for (char c : to)
                quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
            renames += "'" + from + "': '" + quoted + "', ";
        }
        const fs::path script = test::TestRoot() / "rename.py";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before Python starts. The script reads all entries into memory before
        // it opens the same path for writing, because opening with 'w' empties the archive. Names
        // missing from the dictionary are kept, which leaves the header entry alone.
        std::ofstream(script) << "import sys, zipfile\n"
                                 "names = {"
                              << renames
                              << "}\n"
                                 "src = zipfile.ZipFile(sys.argv[1])\n"
                                 "items = [(names.get(i.filename, i.filename), src.read(i)) for i "
                                 "in src.infolist()]\n"
                                 "src.close()\n"
                                 "out = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                 "for name, data in items: out.writestr(name, data)\n"
                                 "out.close()\n";
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + package + "'";
        QCOMPARE(std::system(command.c_str()), 0);
    }

    // The first test carries a 5 MiB attachment; the others a small one, so
    // that they stay quick.
    void Send(size_t big) {
        in = test::TestRoot() / "attach";
        fs::create_directories(in);
        // The three seeds differ, so a mix-up between attachments shows as different bytes and not
        // just as a different length.
        test::WriteFileBytes(in / "figures.xls", Pattern(big, 1));
        test::WriteFileBytes(in / "notes.txt", Pattern(3000, 2));
        test::WriteFileBytes(in / "summary.pdf", Pattern(20000, 3));
        sent().m_from = sender;
        // Cy is listed here as well as under Cc. The Read view is expected to show only Bob under
        // To, so it has to separate the two again.
        sent().m_to = bob + "; " + cy;
        sent().m_cc = cy;
        sent().m_publicSubject = "Quarterly figures";
        sent().m_privateSubject = "For the board";
        // The plain text uses CR LF. The reply and the export must give it back unchanged, while
        // the view's text widget reports single line feeds.
        sent().m_bodyText = "Dear Bob,\r\nthe figures are attached.\r\nAnn";
        sent().m_bodyRichText =
            "{\\rtf1\\ansi Dear Bob,\\par the {\\b figures} are attached.\\par Ann}";
        for (const char* name : {"figures.xls", "notes.txt", "summary.pdf"}) {
            sent().AddAttachment(name, nullptr, (in / name).c_str());
        }
        std::string package;
        QCOMPARE(sent().BuildPackage(&package), S_OK);
        // Renaming has to happen between building and signing. Done later, it would change the
        // bytes under the signature, and the message would no longer count as validly signed.
        if (!entryNames.empty())
            RenameEntries(package);
        // One transaction serves the whole sending: the look-up covers the sender and both
        // recipients, and the same object is then passed to signing, sealing and transmitting. The
        // look-up must come first.
        CKeyLookupTransaction lookup;
        QCOMPARE(test::RunLookup(lookup, sender, {bob, cy}, package), S_OK);
        QCOMPARE(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0), S_OK);
        int relay = 0;
        // The package is signed once but sealed separately for each recipient, so Bob's file and
        // Cy's file are different copies of the same signed content.
        for (const std::string& to : {bob, cy}) {
            std::string sealed;
            QCOMPARE(CMessageSender::EncryptForRecipient(&lookup, to, package, &sealed, 0, 0x102,
                                                         0x101, nullptr, nullptr, 0),
                     S_OK);
            QCOMPARE(CMessageSender::TransmitPackage(&lookup, sealed, to, sender,
                                                     "QEL: Quarterly figures", &relay, nullptr),
                     S_OK);
            const auto mails = test::Smtp().MailsFor(to);
            // Exactly one mail per address shows that nobody got a second copy, although Cy is
            // named under both To and Cc.
            QCOMPARE(mails.size(), size_t(1));
            std::smatch found;
            // The mail's record holds the path of the attached file in a "file" field. From
            // "file": "/tmp/x.qel" the bracketed group takes /tmp/x.qel.
            QVERIFY(std::regex_search(mails[0], found, std::regex("\"file\": \"([^\"]+)\"")));
            const fs::path received = test::TestRoot() / ("received-" + to + ".qel");
            fs::copy_file(found[1].str(), received);
            receivedFor[to] = received.string();
        }
    }

    // Bob opens his copy; the Read view shows it.
    void OpenAsBob() {
        QCOMPARE(doc->OpenMessage(nullptr, receivedFor[bob].c_str()), S_OK);
        // OpenMessage succeeding is not enough: a record in the view shows that the message also
        // travelled from the document through the hub.
        QVERIFY(view->Record() != nullptr);
    }

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        // Registered once and before init builds a main view, which is then asked for the Read
        // view by its id.
        QelReadView::Register();
    }
    void init() {
        // Comes before the settings, the revocation list path and the identities below, which are
        // meant for this test's own environment.
        test::EnterFreshEnvironment();
        // The reply header is expected to end its time with "(UTC)", whatever zone the machine
        // uses. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        // Installed before anything is sent or opened, so that an unexpected notice is recorded
        // instead of waiting for a user.
        SetNotifier(&boxes);
        test::RecordOpenedUrls(opened);
        VantrelFormView::SetAutoAddAddresses(false);
        sender = test::FreshAddress("ann");
        bob = test::FreshAddress("bob");
        cy = test::FreshAddress("cy");
        test::MakeIdentity(sender);
        test::MakeIdentity(bob);
        test::MakeIdentity(cy);
        test::UseOwnIdentity(sender);
        QVERIFY(test::Smtp().Port() > 0);
        QCOMPARE(
            WriteSmtpSetupFile(sender, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
            S_OK);
        // A pass phrase remembered from before would be used without asking. Forgetting it makes
        // the scripted prompt supply this test's phrase.
        ForgetPassPhrase();
        SetPassPhrasePrompt(&prompt);
        main = std::make_unique<QelMainView>();
        main->resize(820, 640);
        main->OnInitialUpdate();
        view = qobject_cast<QelReadView*>(main->View(kViewRead));
        QVERIFY(view != nullptr);
        main->show();
        // The hub needs its main view before the document uses it, since the document's updates
        // reach the views through this hub.
        hub.main = main.get();
        SetViewHub(&hub);
        doc = std::make_unique<QelEmailDoc>();
        doc->SetOpenWizardPort(&wizard);
        doc->SetViewHub(&hub);
        doc->OpenPendingMessage();
        sentRecord = std::make_unique<CMessageRecord>();
        entryNames.clear();
        // QTest gives the name as a char pointer, so the QByteArray is there to compare the text
        // and not the addresses. The name must match the slot exactly: after a rename of the slot,
        // this branch would be skipped and the ordinary names sent.
        if (QTest::currentTestFunction() ==
            QByteArray("aSignedPackageWithHostileNamesStaysInTheFolder")) {
            // Hostile names, then signed and authorised as usual.
            entryNames = {{"notes.txt", "sub/notes.txt"},
                          {"figures.xls", "..\\..\\figures.xls"},
                          {"summary.pdf", "../../summary.pdf"}};
        }
        // The slot named here gets 5 * 1024 * 1024 = 5242880 bytes, all others 65536. This name
        // too has to follow a rename of its slot.
        Send(QTest::currentTestFunction() ==
                     QByteArray("theRecipientSeesEveryFieldAndAGoodSignature")
                 ? 5 * 1024 * 1024
                 : 64 * 1024);
    }
    void cleanup() {
        // The document and the main view go first, while the hub, the notifier and the prompt they
        // may use are still installed. The global pointers are cleared after that, so none of them
        // outlives what the test set up.
        doc.reset();
        main.reset();
        hub = test::MainViewHub();
        boxes.shown.clear();
        boxes.answers.clear();
        opened.clear();
        receivedFor.clear();
        sentRecord.reset();
        // An answer that a test scripted but did not use must not reach the first file dialog of
        // the next test.
        ModalAnswers::Clear();
        SetViewHub(nullptr);
        SetPassPhrasePrompt(nullptr);
        ForgetPassPhrase();
        SetOpenerLauncher({});
        SetNotifier(nullptr);
        SetRevocationListPath("");
        test::LeaveEnvironment();
    }

    void theRecipientSeesEveryFieldAndAGoodSignature() {
        OpenAsBob();
        QCOMPARE(main->CurrentViewId(), kViewRead);
        QCOMPARE(view->ToEdit()->toPlainText().toStdString(), bob);
        QCOMPARE(view->CcEdit()->toPlainText().toStdString(), cy);
        QCOMPARE(qobject_cast<QLabel*>(Control(view, kReadFrom))->text().toStdString(), sender);
        QCOMPARE(qobject_cast<CMarkupLabel*>(Control(view, kReadPublicSubject))->Text(),
                 QStringLiteral("Quarterly figures"));
        // The CR LF pairs of the plain text and the \par marks of the rich text both show up as
        // single line feeds here.
        QCOMPARE(view->Body()->toPlainText(),
                 QStringLiteral("Dear Bob,\nthe figures are attached.\nAnn"));
        // The parentheses around the vector keep the macro from taking the commas inside the
        // braces as separators between its own arguments.
        QCOMPARE(view->ListedAttachments(),
                 (std::vector<std::string>{"figures.xls", "notes.txt", "summary.pdf"}));
        QCOMPARE(view->StatusText(), QStringLiteral("Orvek Signature was valid when sent."));
        QVERIFY(!view->SignatureCollapsed());
        // Opening a message with a good signature must not raise a notice. This is checked before
        // the message id is asked for, which does show one.
        QVERIFY(boxes.shown.empty());
        // The message id is the approval number the service issued.
        QTest::mouseClick(Control(view, kReadOpen), Qt::LeftButton);  // no document command here
        view->OnViewMessageId();
        const std::string id = MessageIdText(*view->Record());
        QCOMPARE(id.size(), size_t(32));
        QCOMPARE(boxes.shown.back().text, "Message ID : " + id);
    }

    void savedAttachmentsAreTheBytesThatWereSent() {
        OpenAsBob();
        const fs::path out = test::TestRoot() / "saved";
        fs::create_directories(out);
        // The folder starts with one file that clashes with an attachment and one that does not,
        // so both replacing and leaving alone can be seen.
        test::WriteFileBytes(out / "notes.txt", Bytes("my own notes"));
        test::WriteFileBytes(out / "unrelated.doc", Bytes("unrelated"));
        const auto before = Hashes(out);
        QListWidget* list = view->AttachmentList();
        // Save Selected under the same name and another one.
        list->setCurrentRow(0);
        for (const char* name : {"figures.xls", "copy of figures.xls"}) {
            // Sets the answer for the file dialog that the following click opens. It is set again
            // before each click because it serves the next dialog only.
            ModalAnswers::SetNextFileName(
                QString::fromStdString((test::TestRoot() / name).string()));
            QTest::mouseClick(Control(view, kReadSaveSelected), Qt::LeftButton);
            QCOMPARE(test::ReadFileBytes(test::TestRoot() / name),
                     test::ReadFileBytes(in / "figures.xls"));
        }
        // Save All: No keeps my notes, then Yes replaces them.
        ModalAnswers::SetNextFileName(QString::fromStdString(out.string()));
        // One answer is enough, as only notes.txt exists already. The other two attachments are
        // written without a question.
        boxes.answers = {kNoticeNo};
        QTest::mouseClick(Control(view, kReadSaveAll), Qt::LeftButton);
        auto after = Hashes(out);
        QCOMPARE(after["notes.txt"], before.at("notes.txt"));
        QCOMPARE(after["unrelated.doc"], before.at("unrelated.doc"));
        // The two files from before plus figures.xls and summary.pdf make four. The refused
        // notes.txt did not turn up under some other name.
        QCOMPARE(after.size(), size_t(4));
        QCOMPARE(test::ReadFileBytes(out / "figures.xls"), test::ReadFileBytes(in / "figures.xls"));
        QCOMPARE(test::ReadFileBytes(out / "summary.pdf"), test::ReadFileBytes(in / "summary.pdf"));
        ModalAnswers::SetNextFileName(QString::fromStdString(out.string()));
        // Now all three attachments exist in the folder, so Save All asks once for each.
        boxes.answers = {kNoticeYes, kNoticeYes, kNoticeYes};
        QTest::mouseClick(Control(view, kReadSaveAll), Qt::LeftButton);
        after = Hashes(out);
        QCOMPARE(after.size(), size_t(4));
        QCOMPARE(after["unrelated.doc"], before.at("unrelated.doc"));
        QCOMPARE(test::ReadFileBytes(out / "notes.txt"), test::ReadFileBytes(in / "notes.txt"));
        // Counts the whole test, so it also shows that the two Save Selected clicks raised no
        // notice.
        QCOMPARE(boxes.shown.size(), size_t(4));  // one question, then three
        // The package itself never changes.
        QVERIFY(fs::exists(view->Record()->m_packagePath));
    }

    void aSignedPackageWithHostileNamesStaysInTheFolder() {
        OpenAsBob();
        // The signature and the authorisation held: the message is shown.
        QCOMPARE(view->StatusText(), QStringLiteral("Orvek Signature was valid when sent."));
        // The entries carry the names as the sender gave them.
        std::vector<std::string> listed = view->ListedAttachments();
        // The order of the entries is not the point here, so the list is sorted. "/" sorts before
        // "\", which puts summary.pdf ahead of figures.xls in the expected list.
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, (std::vector<std::string>{"../../summary.pdf", "..\\..\\figures.xls",
                                                   "sub/notes.txt"}));
        // The target lies two folders deep on purpose. From a/b, "../../summary.pdf" leads to
        // victim/summary.pdf, which is one of the files placed below, so a write that followed the
        // name would change its hash.
        const fs::path root = test::TestRoot() / "victim";
        const fs::path into = root / "a" / "b";
        fs::create_directories(into);
        test::WriteFileBytes(into / "notes.txt", Bytes("keep my notes"));
        test::WriteFileBytes(root / "figures.xls", Bytes("keep the figures"));
        test::WriteFileBytes(root / "summary.pdf", Bytes("keep the summary"));
        const auto before = Hashes(root);
        ModalAnswers::SetNextFileName(QString::fromStdString(into.string()));
        // "sub/notes.txt" comes down to notes.txt, which exists in the target, so one question is
        // expected and answered with No.
        boxes.answers = {kNoticeNo};
        QTest::mouseClick(Control(view, kReadSaveAll), Qt::LeftButton);
        const auto after = Hashes(root);
        // Everything outside a/b and the file not to be replaced are as they
        // were; the two others land in a/b under their plain names.
        for (const auto& [name, hash] : before)
            QCOMPARE(after.at(name), hash);
        // Three files were there before, so five are expected. Together with the hash check above,
        // this rules out an extra file anywhere under victim.
        QCOMPARE(after.size(), before.size() + 2);
        QCOMPARE(test::ReadFileBytes(into / "figures.xls"),
                 test::ReadFileBytes(in / "figures.xls"));
        QCOMPARE(test::ReadFileBytes(into / "summary.pdf"),
                 test::ReadFileBytes(in / "summary.pdf"));
        QCOMPARE(test::FolderNames(into),
                 (std::vector<std::string>{"figures.xls", "notes.txt", "summary.pdf"}));
        // The count covers only what lies under victim, so its parent folder is checked as well.
        QVERIFY(!fs::exists(test::TestRoot() / "summary.pdf"));
        QVERIFY(!fs::exists(test::TestRoot() / "figures.xls"));
    }

    void openSelectedHandsTheDocumentToTheDesktop() {
        OpenAsBob();
        // Row 2 is summary.pdf, as the list counts from 0 and keeps the order in which the files
        // were attached.
        view->AttachmentList()->setCurrentRow(2);
        QTest::mouseClick(Control(view, kReadOpenSelected), Qt::LeftButton);
        // The recorder set in init takes the URL in place of a desktop program, so the file can be
        // examined here.
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("summary.pdf"));
        QCOMPARE(test::ReadFileBytes(opened[0].toLocalFile().toStdString()),
                 test::ReadFileBytes(in / "summary.pdf"));
        // The extracted copy is wiped at exit.
        const auto recorded = RecordedTempFiles();
        QVERIFY(std::find(recorded.begin(), recorded.end(),
                          opened[0].toLocalFile().toStdString()) != recorded.end());
    }

    void replyReplyAllAndForwardRecords() {
        OpenAsBob();
        // Each of these buttons fills a new compose record and switches to the Compose view. The
        // view's latest record is therefore fetched again after each click, and the Read view is
        // brought back before the next one.
        QTest::mouseClick(Control(view, kReadReply), Qt::LeftButton);
        const CMessageRecord* reply = view->LastComposeRecord();
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        QCOMPARE(reply->m_publicSubject, std::string("QRE: Quarterly figures"));
        QCOMPARE(reply->m_privateSubject, std::string("QRE: For the board"));
        // The roles turn round: Bob, who received the message, becomes the sender, and the signer
        // becomes the only recipient. A plain reply drops the Cc.
        QCOMPARE(reply->m_from, bob);
        QCOMPARE(reply->m_to, sender);
        QCOMPARE(reply->m_cc, std::string());
        // The time in the header is the authorisation time of the message, not the time of the
        // reply, so it is formatted here from the record that was opened.
        const std::string when =
            FormatTime(view->Record()->m_authorizationTime, "%B %d, %Y at: %H:%M:%S");
        QCOMPARE(reply->m_replyHeader, "\r\n\r\n--- Original Message ---\r\nSent to: " + bob +
                                           "\r\nCC's to: " + cy +
                                           "\r\nSent and Signed by: " + sender + "\r\nOn: " + when +
                                           " (UTC)\r\nSubject: Quarterly figures\r\n\r\n");
        QCOMPARE(reply->m_quotedText, sent().m_bodyText);
        QCOMPARE(reply->m_quotedRichText, sent().m_bodyRichText);
        // A reply names the original attachments in its text but carries none of them, which the
        // count of 0 below confirms.
        QCOMPARE(reply->m_replyTrailer,
                 std::string("\r\n\r\n[figures.xls]\r\n[notes.txt]\r\n[summary.pdf]"));
        QCOMPARE(reply->GetAttachmentCount(), 0);
        main->SwitchView(kViewRead);
        QTest::mouseClick(Control(view, kReadReplyAll), Qt::LeftButton);
        QCOMPARE(view->LastComposeRecord()->m_to, sender);
        // Reply to all adds the Cc address. Bob is not in it, so he does not write to himself.
        QCOMPARE(view->LastComposeRecord()->m_cc, cy);
        main->SwitchView(kViewRead);
        QTest::mouseClick(Control(view, kReadForward), Qt::LeftButton);
        const CMessageRecord* forward = view->LastComposeRecord();
        QCOMPARE(forward->m_publicSubject, std::string("QFW: Quarterly figures"));
        QCOMPARE(forward->m_to, std::string());
        QCOMPARE(forward->Attachments().size(), size_t(3));
        for (const auto& a : forward->Attachments()) {
            // Forwarding takes the files along. Each stored copy is compared with the source file
            // that has its display name, so the order of the attachments does not matter.
            QCOMPARE(test::ReadFileBytes(a->storedCopy), test::ReadFileBytes(in / a->displayName));
        }
        // One hint for each of the three clicks: no record was passed to the hub twice or left
        // out.
        QCOMPARE(std::count(hub.hints.begin(), hub.hints.end(), kHintComposeRecord), 3);
    }

    void verificationFollowsTheService() {
        OpenAsBob();
        view->OnVerifySignature();
        // The same record is checked again after each change at the service, so every verification
        // must replace the earlier status, text and icon.
        QCOMPARE(view->Record()->m_signatureStatusType, 10);
        QVERIFY(view->StatusText().startsWith(QStringLiteral("Orvek Signature valid as of ")));
        QCOMPARE(view->IconClass(), kIconGood);
        QVERIFY(!view->SignatureCollapsed());
        // The sender's key revoked at the service.
        QVERIFY(test::Services().SetStatus(sender, 6));
        view->OnVerifySignature();
        QCOMPARE(view->Record()->m_signatureStatusType, 14);
        QVERIFY(
            view->StatusText().startsWith(QStringLiteral("Orvek Signature was revoked as of ")));
        QCOMPARE(view->IconClass(), kIconDoubtful);
        // The service gone.
        QVERIFY(WriteDeploymentString("ServicePort", "1"));
        view->OnVerifySignature();
        QCOMPARE(view->Record()->m_signatureStatusType, 4);
        QCOMPARE(view->StatusText(), QStringLiteral("Cannot connect to Central Key Directory"));
        QCOMPARE(view->IconClass(), kIconNoConnection);
        // None of the three results, not even the failed connection, moves the user away from the
        // message.
        QCOMPARE(main->CurrentViewId(), kViewRead);
    }

    void aBlockCollapsedAtFirstStaysCollapsedAfterAGoodVerification() {
        OpenAsBob();
        // As shown first with a bad status.
        auto* shown = const_cast<CMessageRecord*>(view->Record());
        shown->m_signatureStatusType = 2;
        // The update gets a separate copy, so the view is not handed the very record it already
        // holds.
        CMessageRecord copy;
        copy.CopyFrom(*shown);
        view->OnUpdate(kHintMessageShown, &copy);
        QVERIFY(view->SignatureCollapsed());
        view->OnVerifySignature();
        QCOMPARE(view->Record()->m_signatureStatusType, 10);
        QCOMPARE(view->IconClass(), kIconGood);
        // The icon turns good but the block stays closed. In verificationFollowsTheService it
        // starts open and stays open after a good result, so verifying leaves the state chosen at
        // first display as it is.
        QVERIFY(view->SignatureCollapsed());
    }

    void theExportOfTheReceivedMessage() {
        OpenAsBob();
        const fs::path out = test::TestRoot() / "Quarterly figures.txt";
        ModalAnswers::SetNextFileName(QString::fromStdString(out.string()));
        view->OnSaveAsText();
        const auto bytes = test::ReadFileBytes(out);
        const std::string text(bytes.begin(), bytes.end());
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the export begins with these two lines.
        QVERIFY(text.rfind("Received by: " + bob + "\r\nSigned by: " + sender + "\r\n", 0) == 0);
        QVERIFY(text.find("Attached Files: "
                          "\r\n----------------\r\nfigures.xls\r\nnotes.txt\r\nsummary.pdf\r\n") !=
                std::string::npos);
        // The body keeps its CR LF line ends in the export, so it is compared with the text as
        // sent and not with what the widget shows.
        QVERIFY(text.find("Message: \r\n---------\r\n" + sent().m_bodyText + "\r\n\r\n\r\n") !=
                std::string::npos);
    }

private:
    // Goes through string_view, so the bytes of a literal are taken without its closing zero and
    // the file holds just the visible text.
    static std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
};

QTEST_MAIN(ReadRoadTest)
#include "ReadRoadTest.moc"
