// The send wizard end to end, as a user drives it: a record with a Cc and
// two attachments (one of 5 MiB) goes through the options step (phrase
// typed, "copy to me" checked), the encrypt-and-send step with its real
// workers over the services stand-in and a real SMTP server, the SafeHandoff
// step for the recipient without a key, and the completion step. Each keyed
// mail then opens through the document's open flow to the record sent.
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>
#include <map>
#include <regex>

#include "app/document/OpenIdentification.h"
#include "app/document/QelEmailDoc.h"
#include "app/drafts/DraftRows.h"
#include "app/message/MessageKinds.h"
#include "app/seams/Notifier.h"
#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendEncrypt.h"
#include "compose/send/QelMSESendOptions.h"
#include "compose/send/QelMSESendPrivate.h"
#include "compose/send/QelMSFSend.h"
#include "compose/send/rules/SendOptionsRules.h"
#include "compose/send/rules/SendStatusItem.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/package/PackageService.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Fills size bytes from a 32-bit linear congruential generator started from seed, so the same
// arguments give the same file on each run, and seeds 1 and 2 give the two attachments different
// contents. A size of zero gives an empty vector.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The product wraps modulo 2^32, which unsigned arithmetic defines; seed 1 starts x at
    // 2654435762.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after short
        // periods: with an odd multiplier and an odd increment, bit 0 just alternates.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Searches the mail's text for the quoted name, a colon, one space and a quoted value, and gives
// that value, or an empty string when nothing matches. The value ends at the next quote, so an
// escaped quote would cut it short. The name goes into the pattern as it stands and must hold no
// regex characters.
std::string Field(const std::string& mail, const char* name) {
    std::smatch found;
    const std::regex field(std::string("\"") + name + "\": \"([^\"]*)\"");
    return std::regex_search(mail, found, field) ? found[1].str() : std::string();
}

}  // namespace

// init() gives every test new addresses and settings, and cleanup() takes the program-wide hooks
// down again even after a failed test. ann is the sender, bob and carol have keys, and dave is
// given none.
class SendRoadTest : public QObject {
    Q_OBJECT

    // The options step as the user fills it: the phrase typed, "copy to
    // me" checked when asked, Continue clicked.
    static void Continue(QelMSFSend& frame, bool copyToMe) {
        QelMSESendOptions* options = frame.OptionsStep();
        if (copyToMe) {
            QTest::mouseClick(qobject_cast<QCheckBox*>(FindControl(options, kOptionCopyToMeId)),
                              Qt::LeftButton);
        }
        // A failing QVERIFY returns from this helper alone, so the calling test still runs its
        // next line.
        QVERIFY(PassPhraseEdit() != nullptr);
        QTest::keyClicks(PassPhraseEdit(), QString::fromLatin1(test::kTestPassPhrase));
        QTest::mouseClick(options->Button(1), Qt::LeftButton);
    }

    // Gives one string per address, such as "sent encrypted / SMTP", with " / red" added for a
    // failed row. The map is keyed by address, so comparisons do not depend on the order of the
    // rows, and two rows for one address would show as one.
    static std::map<std::string, std::string> Rows(QelMSFSend& frame) {
        std::map<std::string, std::string> rows;
        IListRows* list = frame.CompletionStep()->List();
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const auto* row = dynamic_cast<const CSendStatusItem*>(list->GetItem(i));
            rows[row->Address()] = row->GetColumnText(0, list) + " / " +
                                   row->GetColumnText(1, list) + (row->Failed() ? " / red" : "");
        }
        return rows;
    }

    // The subject and body set here are the texts the draft test expects to read back after the
    // draft is loaded.
    static void Plain(CMessageRecord& record, const std::string& from, const std::string& to) {
        record.m_from = from;
        record.m_to = to;
        record.m_publicSubject = "Figures";
        record.m_bodyText = "The figures.";
    }

    test::UseLoopbackPoster poster;
    // Installed by pointer, and just for the opening half of the first test; cleanup() removes it
    // so that the next test does not inherit it.
    test::TypedPhrase prompt;
    test::LogicWizard wizard;
    std::unique_ptr<test::ScriptedNotifier> boxes;
    std::string ann, bob, carol, dave;
    fs::path in;

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void cleanupTestCase() { ReleaseTheme(); }
    // The environment is entered before a setting is written, and the mail server's port is
    // checked before it goes into ann's setup file. A changed order could write settings to the
    // wrong place or a useless port.
    void init() {
        test::EnterFreshEnvironment();
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        boxes = std::make_unique<test::ScriptedNotifier>();
        ann = test::FreshAddress("ann");
        bob = test::FreshAddress("bob");
        carol = test::FreshAddress("carol");
        dave = test::FreshAddress("dave");
        // No identity is made for dave, which is what sends him to the unsigned list and the
        // SafeHandoff step in the first test.
        test::MakeIdentity(ann);
        test::MakeIdentity(bob);
        test::MakeIdentity(carol);
        test::UseOwnIdentity(ann);
        QVERIFY(test::Smtp().Port() > 0);
        QCOMPARE(
            WriteSmtpSetupFile(ann, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
            S_OK);
        // With mode 2 the SafeHandoff step waits for a click; the refused recipient test replaces
        // it with mode 1.
        QCOMPARE(WriteSafeHandoffMenuMode(2), 0);
        ForgetPassPhrase();
    }
    void cleanup() {
        SetPassPhrasePrompt(nullptr);
        ForgetPassPhrase();
        boxes.reset();
        SetRevocationListPath("");
        test::LeaveEnvironment();
    }

    void aRecordGoesThroughTheWizardToEveryRecipientAndOpensAsSent() {
        in = test::TestRoot() / "attach";
        fs::create_directories(in);
        // The size is 5 * 1024 * 1024 = 5,242,880 bytes, against 3000 for the second file.
        test::WriteFileBytes(in / "figures.xls", Pattern(5 * 1024 * 1024, 1));
        test::WriteFileBytes(in / "notes.txt", Pattern(3000, 2));
        CMessageRecord record;
        record.m_from = ann;
        record.m_to = bob + "; " + dave;
        record.m_cc = carol;
        record.m_publicSubject = "Quarterly figures";
        record.m_bodyText = "Dear Bob,\r\nthe figures are attached.\r\nAnn";
        record.AddAttachment("figures.xls", nullptr, (in / "figures.xls").c_str());
        record.AddAttachment("notes.txt", nullptr, (in / "notes.txt").c_str());
        // Copies are taken before the wizard gets the record, because the wizard works on that
        // same object and has to hand it back with these values.
        const std::string to = record.m_to;
        const std::string body = record.m_bodyText;

        QelMSFSend frame(nullptr, &record);
        QVERIFY(frame.Prepare());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        Continue(frame, true);

        // Dave has no key: the SafeHandoff step offers him.
        QTRY_VERIFY_WITH_TIMEOUT(
            frame.CurrentStep() == frame.SafeHandoffStep() || !frame.isVisible(), 60000);
        // The wait above also ends when the window closes, so a send that breaks off early is
        // reported here with the text of the last box instead of running into the 60 second limit.
        QVERIFY2(frame.isVisible(), boxes->texts.empty() ? "" : boxes->texts.back().c_str());
        QCOMPARE(record.GetUnsignedCount(), 1);
        QCOMPARE(record.GetUnsignedRecipient(0), dave);
        QTest::mouseClick(frame.SafeHandoffStep()->Button(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(frame.CurrentStep() == frame.CompletionStep(), 60000);

        const std::map<std::string, std::string> rows = Rows(frame);
        // Three recipients give four rows; the extra one is ann's, from the checked "copy to me"
        // box.
        const std::map<std::string, std::string> expected = {
            {ann, "sent encrypted / SMTP"},
            {bob, "sent encrypted / SMTP"},
            {carol, "sent encrypted / SMTP"},
            {dave, "sent encrypted / SafeHandoff"},
        };
        QCOMPARE(rows, expected);
        QVERIFY(!frame.CompletionStep()->DraftChoicesShown());
        QTest::mouseClick(frame.CompletionStep()->Button(1), Qt::LeftButton);
        QTRY_VERIFY(!frame.isVisible());
        QCOMPARE(frame.Answer(), IDOK);
        QCOMPARE(record.m_to, to);
        QCOMPARE(record.m_bodyText, body);
        // The box was checked for this send, yet the flag must be back at 0 in the caller's
        // record.
        QCOMPARE(record.m_selfCopy, 0u);

        // One mail each, the prefixes as the recipients' places say.
        const std::map<std::string, std::string> prefixes = {
            {bob, "QEL: "}, {carol, "QCC: "}, {ann, "QCC: "}};
        std::map<std::string, std::string> received;
        for (const auto& [address, prefix] : prefixes) {
            const auto mails = test::Smtp().MailsFor(address);
            QCOMPARE(mails.size(), size_t(1));
            QCOMPARE(Field(mails[0], "subject"), prefix + "Quarterly figures");
            // The mail's file is copied to a name of its own, built from the address. copy_file
            // throws when the target exists, so the addresses must differ.
            const fs::path copy = test::TestRoot() / ("received-" + address + ".qel");
            fs::copy_file(Field(mails[0], "file"), copy);
            received[address] = copy.string();
        }
        QCOMPARE(test::Smtp().MailsFor(dave).size(), size_t(0));
        // dave's message went to the SafeHandoff address instead of his own, which is why his own
        // count is zero.
        QCOMPARE(test::Smtp().MailsFor(GetSafeHandoffAddress()).size(), size_t(1));

        // Each keyed mail opens to the record sent.
        SetPassPhrasePrompt(&prompt);
        for (const std::string& own : {bob, carol, ann}) {
            // Each mail must open with its reader's own key, so the identity is switched, and the
            // phrase forgotten, before a new document opens it.
            test::UseOwnIdentity(own);
            ForgetPassPhrase();
            QelEmailDoc doc;
            doc.SetOpenWizardPort(&wizard);
            doc.OpenPendingMessage();
            QCOMPARE(doc.OpenMessage(nullptr, received[own].c_str()), S_OK);
            const CMessageRecord& r = doc.CurrentRecord();
            QCOMPARE(r.m_signatureStatusType, kStatusGood);
            QCOMPARE(r.m_from, ann);
            QCOMPARE(r.m_publicSubject, std::string("Quarterly figures"));
            // A search rather than a comparison: the opened body may hold more than the text that
            // was typed.
            QVERIFY(r.m_bodyText.find(body) != std::string::npos);
            QCOMPARE(r.Attachments().size(), size_t(2));
            CPackageService package;
            QCOMPARE(package.OpenPackage(r.m_packagePath), S_OK);
            for (size_t i = 0; i < 2; ++i) {
                std::string written;
                // One folder per reader and attachment, so no extracted file can overwrite or
                // stand in for another.
                const fs::path out = test::TestRoot() / ("out-" + own + std::to_string(i));
                fs::create_directories(out);
                QCOMPARE(
                    package.ExtractFile(r.Attachments()[i]->displayName, out.string(), &written),
                    S_OK);
                // Index i is used on both sides, so the attachments must come back in the order
                // they were added, with the bytes of the source files.
                QVERIFY(test::ReadFileBytes(written) ==
                        test::ReadFileBytes(record.Attachments()[i]->sourceFile));
            }
        }
    }

    // The refused recipient does have a key, so encryption succeeds and the failure comes from the
    // mail server. The scripted relay answer keeps that error instead of sending another way.
    void aRefusedRecipientWithTheRelayDeclinedIsARedRowAndSavesADraftThatLoads() {
        const std::string refused = test::FreshAddress("refused");
        test::MakeIdentity(refused);
        test::UseOwnIdentity(ann);
        test::ScriptedRelayPort relay(RelayAnswer::kKeepError);
        // Never SafeHandoff: the failed recipient stays in the list.
        QCOMPARE(WriteSafeHandoffMenuMode(1), 0);
        QelEmailDoc document;
        CMessageRecord record;
        Plain(record, ann, bob + "; " + refused);
        QelMSFSend frame(nullptr, &record);
        // The document must be set before the completion step saves a draft through it; it is
        // declared before the frame and so outlives it.
        record.SetDocument(&document);
        QVERIFY(frame.Prepare());
        frame.show();
        Continue(frame, false);
        QTRY_VERIFY_WITH_TIMEOUT(
            frame.CurrentStep() == frame.CompletionStep() || !frame.isVisible(), 60000);
        QVERIFY2(frame.isVisible(), boxes->texts.empty() ? "" : boxes->texts.back().c_str());
        // One question for two recipients: bob's send must not ask about the relay.
        QCOMPARE(relay.asked.size(), size_t(1));
        const std::map<std::string, std::string> expected = {
            {bob, "sent encrypted / SMTP"},
            {refused, "SMTP Host Failed / not sent / red"},
        };
        QCOMPARE(Rows(frame), expected);
        QVERIFY(frame.CompletionStep()->DraftChoicesShown());
        QCOMPARE(test::Smtp().MailsFor(refused).size(), size_t(0));
        QTest::mouseClick(
            qobject_cast<QAbstractButton*>(FindControl(frame.CompletionStep(), kDraftEncryptedId)),
            Qt::LeftButton);
        QTest::mouseClick(frame.CompletionStep()->Button(1), Qt::LeftButton);
        QTRY_VERIFY(!frame.isVisible());
        QVERIFY(!frame.CompletionStep()->DraftSaveFailedShown());
        // bob's mail went out, but one failed recipient is enough to make the wizard answer
        // IDCANCEL.
        QCOMPARE(frame.Answer(), IDCANCEL);
        QCOMPARE(record.m_to, bob + "; " + refused);
        // The encrypted draft is the message as the user wrote it.
        CDraftRowList rows;
        QCOMPARE(document.FillDraftList(&rows), 1);
        CMessageRecord& draft = *rows.Record(0);
        QVERIFY(draft.IsEncryptedDraft());
        // The list row is loaded before its fields are compared; the draft keeps both recipients,
        // including bob, who already has his mail.
        QCOMPARE(draft.LoadDraft(), 0);
        QCOMPARE(draft.m_to, bob + "; " + refused);
        QCOMPARE(draft.m_bodyText, std::string("The figures."));
        QCOMPARE(draft.m_publicSubject, std::string("Figures"));
    }

    // The wizard must close by itself here: no click follows Continue, and the wait ends when the
    // window is gone. The exact comparison of the captions fails if a second box appears.
    void withTheServicesGoneTheFetchIsSaidOnceAndNothingIsSent() {
        QVERIFY(WriteDeploymentString("ServicePort", "1"));  // nothing listens there
        CMessageRecord record;
        Plain(record, ann, bob);
        QelMSFSend frame(nullptr, &record);
        QVERIFY(frame.Prepare());
        frame.show();
        Continue(frame, false);
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 60000);
        QCOMPARE(frame.Answer(), IDCANCEL);
        QCOMPARE(boxes->captions, std::vector<std::string>{"Server Connection Error"});
        QVERIFY(boxes->texts[0].find("Cannot connect to the Orvek Central Key Directory") !=
                std::string::npos);
        // Still pending means the completion step was not reached, so no row list was shown for a
        // send that did not start.
        QCOMPARE(frame.Controller().State(frame.CompletionStep()->StepIndex()), int(kStepPending));
        QCOMPARE(record.m_to, bob);
    }
};

// Runs the private slots as tests; the .moc file is included below because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(SendRoadTest)
#include "SendRoadTest.moc"
