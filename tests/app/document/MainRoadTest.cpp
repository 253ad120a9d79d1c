// The main road end to end: a record sent by the sender operations over the
// running services stand-in and a real SMTP server, the attachment taken
// from each received mail, and the document's open flow (the wizard's logic
// answering for the wizard) loading the record that was sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "app/document/OpenIdentification.h"
#include "app/document/QelEmailDoc.h"
#include "app/message/CertifiedFile.h"
#include "app/receipts/ReceiptDatabase.h"
#include "app/send/MessageSender.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/package/PackageService.h"
#include "services/Mailboxes.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ReceiptRequests.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::FreshAddress;

// The phrase is a changeable member so that a test can type a wrong one. The class of the same
// name in `test` returns a constant, and an unqualified `TypedPhrase` here means this one, since
// only `FreshAddress` is brought in from that namespace.
class TypedPhrase : public IPassPhrasePrompt {
public:
    std::string PassPhraseText() const override { return text; }
    std::string text = test::kTestPassPhrase;
};

// The open wizard without its windows: identifies the file and opens it
// with the typed phrase, as its frame and pass-phrase step do.
class LogicWizard : public OpenWizardPort {
public:
    bool ChooseMessageFile(NoticeOwner, std::string*) override { return false; }
    bool RunOpenWizard(NoticeOwner, const std::string& path, OpenWizardAnswer* answer) override {
        // The path is recorded before anything can fail, so `opened` also lists files that are
        // refused further down.
        opened.push_back(path);
        // The hook runs while the document is still inside its open, which is how a test makes
        // requests during a busy open. It is moved out and cleared before the call because it may
        // re-enter the document, and a later run of the wizard must not fire it again. A
        // moved-from std::function has an unspecified state, hence the explicit nullptr.
        if (during) {
            auto run = std::move(during);
            during = nullptr;
            run();
        }
        COpenIdentification id;
        lastIdentify = id.Identify(path);
        // A negative receipt type means the file was not identified as something that can be
        // opened. `lastOpen` then keeps the value of the previous run, so it says nothing about
        // this file.
        if (ReceiptTypeForResult(lastIdentify) < 0) {
            return false;
        }
        lastOpen = id.OpenWithOwnKey(&answer->decryptedFile);
        if (lastOpen != 0) {
            return false;
        }
        // The address and kind are filled in only after the file has opened, so an answer that
        // returns false carries neither.
        answer->ownAddress = id.Address();
        answer->kind = id.AnsweredType(true);
        return true;
    }
    std::vector<std::string> opened;
    std::function<void()> during;
    Result lastIdentify = 0;
    Result lastOpen = 0;
};

// Keeps the hints in order of arrival and drops the pointer. Tests read the last hint for what the
// views were told, and the count for how many times they were told.
class Hub : public ViewHub {
public:
    void UpdateAllViews(int hint, void*) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Repeatable bytes from a linear congruential generator: the same size and seed give the same
// content, and different seeds keep the two attachments apart.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat after
        // very few steps; bit 0 would simply alternate.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Counts regular files at any depth, whoever made them. The number means something only as a
// difference, so callers take one count before the step they test and one after it.
size_t PlainFilesInTemp() {
    std::string folder;
    GetTempFolder(folder);
    size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
}

// The attachment of the one relay mail stored for `recipient`, written to
// `out` (Python's mail parser reads the MIME, as a mail program would).
bool RelayAttachment(const std::string& recipient, const fs::path& out) {
    services::CMailboxes mailboxes(test::Services().StateFolder());
    const auto mails = mailboxes.List(recipient);
    // No mail and two mails both fail, so a true result also proves that exactly one was stored.
    if (mails.size() != 1)
        return false;
    const auto bytes = mailboxes.Read(recipient, mails[0].id);
    if (!bytes)
        return false;
    const fs::path mail = out.string() + ".eml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(mail, std::ios::binary) << *bytes;
    // The script takes the first part that has a file name and undoes its transfer encoding. With
    // no such part, `parts[0]` raises, Python exits with a non-zero status and the function
    // returns false.
    const std::string command =
        "python3 -c \"import email,sys\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
        "parts = [p for p in m.walk() if p.get_filename()]\n"
        "open(sys.argv[2], 'wb').write(parts[0].get_payload(decode=True))\" '" +
        mail.string() + "' '" + out.string() + "'";
    return std::system(command.c_str()) == 0 && fs::exists(out);
}

class MainRoad : public testing::Test {
protected:
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        // New addresses for each test keep mail counts and look-ups free of what earlier tests
        // left in the services and the SMTP server, both of which outlive the fixture.
        sender = FreshAddress("ann");
        bob = FreshAddress("bob");
        cy = FreshAddress("cy");
        test::MakeIdentity(sender);
        test::MakeIdentity(bob);
        test::MakeIdentity(cy);
        test::UseOwnIdentity(sender);
        ASSERT_GT(test::Smtp().Port(), 0);
        ASSERT_EQ(
            WriteSmtpSetupFile(sender, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
            S_OK);
        // Making the identities unlocked their keys with the test phrase. Forgetting it here makes
        // the opens ask `prompt`, without which the wrong-phrase test could succeed on a
        // remembered phrase.
        ForgetPassPhrase();
        SetPassPhrasePrompt(&prompt);
        doc.SetOpenWizardPort(&wizard);
        doc.SetViewHub(&hub);
        doc.OpenPendingMessage();  // start-up is over
    }
    void TearDown() override {
        // The prompt is a member of this fixture but is registered globally, so it has to be
        // withdrawn before the fixture is destroyed or a dangling pointer would remain.
        SetPassPhrasePrompt(nullptr);
        ForgetPassPhrase();
        SetRevocationListPath("");
    }

    // Sends the record to Bob and Cy; the files their mails carried. The
    // main road carries an attachment of 5 MiB; the tests of what goes
    // wrong a small one, so that they stay quick under the sanitizers.
    void Send(size_t bigAttachment = 64 * 1024, int envelopeFlags = 0) {
        const fs::path in = test::TestRoot() / "attach";
        fs::create_directories(in);
        test::WriteFileBytes(in / "figures.xls", Pattern(bigAttachment, 1));
        test::WriteFileBytes(in / "notes.txt", Pattern(3000, 2));
        sent.m_from = sender;
        // `sent.m_to` therefore differs from what a reader gets back: "bob; cy" goes out with Cc
        // "cy", and the loaded To is "bob" alone.
        sent.m_to = bob + "; " + cy;  // the wizard appends the Cc addresses to To
        sent.m_cc = cy;
        sent.m_publicSubject = "Quarterly figures";
        sent.m_privateSubject = "For the board";
        sent.m_bodyText = "Dear Bob,\r\nthe figures are attached.\r\nAnn";
        sent.m_bodyRichText = "{\\rtf1 Dear Bob}";
        sent.AddAttachment("figures.xls", nullptr, (in / "figures.xls").c_str());
        sent.AddAttachment("notes.txt", nullptr, (in / "notes.txt").c_str());
        std::string package;
        // A failed ASSERT returns only from this helper, not from the test that called it, so
        // callers wrap `Send` in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(sent.BuildPackage(&package), S_OK);
        // One look-up serves the whole sending: it covers both recipients and is used for signing,
        // for both envelopes and for both transmissions.
        CKeyLookupTransaction lookup;
        ASSERT_EQ(test::RunLookup(lookup, sender, {bob, cy}, package), S_OK);
        // The package is signed once, before the loop. Each recipient then gets a separate
        // envelope around the same signed file.
        ASSERT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0), S_OK);
        int relay = 0;
        for (const std::string& to : {bob, cy}) {
            std::string sealed;
            ASSERT_EQ(
                CMessageSender::EncryptForRecipient(&lookup, to, package, &sealed, envelopeFlags,
                                                    0x102, 0x101, nullptr, nullptr, 0),
                S_OK);
            ASSERT_EQ(CMessageSender::TransmitPackage(&lookup, sealed, to, sender,
                                                      "QEL: Quarterly figures", &relay, nullptr),
                      S_OK);
            const auto mails = test::Smtp().MailsFor(to);
            ASSERT_EQ(mails.size(), 1u);
            std::smatch found;
            // Captures the value of the "file" entry, so `"file": "/tmp/3.bin"` yields
            // `/tmp/3.bin`. The match holds iterators into `mails[0]`, so `mails` has to live
            // until the copy below is done.
            ASSERT_TRUE(std::regex_search(mails[0], found, std::regex("\"file\": \"([^\"]+)\"")));
            const fs::path received = test::TestRoot() / ("received-" + to + ".qel");
            // copy_file throws if the target exists; the unique address in the name prevents that.
            fs::copy_file(found[1].str(), received);
            receivedFor[to] = received.string();
        }
        // Both mails must have gone through the SMTP server; a non-zero count would mean the relay
        // was used as well.
        EXPECT_EQ(relay, 0);
    }

    void ExpectLoadedAsSent(const std::string& own) {
        const CMessageRecord& r = doc.CurrentRecord();
        EXPECT_EQ(r.m_signatureStatusType, kStatusGood);
        EXPECT_EQ(r.m_ownAddress, own);
        EXPECT_EQ(r.m_from, sent.m_from);
        // Compared with `bob` and not with `sent.m_to`, because the loaded To no longer holds the
        // Cc address. This is so for both recipients.
        EXPECT_EQ(r.m_to, bob);
        EXPECT_EQ(r.m_cc, sent.m_cc);
        EXPECT_EQ(r.m_publicSubject, sent.m_publicSubject);
        EXPECT_EQ(r.m_privateSubject, sent.m_privateSubject);
        EXPECT_EQ(r.m_bodyText, sent.m_bodyText);
        EXPECT_EQ(r.m_bodyRichText, sent.m_bodyRichText);
        ASSERT_EQ(r.Attachments().size(), 2u);
        // Opening the package by the record's own path also proves that the file is still there
        // after the open has cleaned up.
        CPackageService package;
        ASSERT_EQ(package.OpenPackage(r.m_packagePath), S_OK);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(r.Attachments()[i]->displayName, sent.Attachments()[i]->displayName);
            std::string written;
            // The folder name holds the recipient and the index, so equal attachment names from
            // different recipients cannot overwrite each other.
            const fs::path out = test::TestRoot() / ("out-" + own + std::to_string(i));
            fs::create_directories(out);
            ASSERT_EQ(package.ExtractFile(r.Attachments()[i]->displayName, out.string(), &written),
                      S_OK);
            // The comparison is with the source files `Send` wrote, so it covers the whole way
            // from attaching to extracting.
            EXPECT_EQ(test::ReadFileBytes(written),
                      test::ReadFileBytes(sent.Attachments()[i]->sourceFile));
        }
    }

    test::UseLoopbackPoster poster;
    TypedPhrase prompt;
    LogicWizard wizard;
    Hub hub;
    // Installed for the life of the test.
    vantrel::test::ScriptedNotifier boxes;
    // Declared after the prompt, wizard, hub and notifier. Members are destroyed in reverse order,
    // so the document goes first and never outlives the objects it was given pointers to.
    QelEmailDoc doc;
    std::string sender, bob, cy;
    // Filled by the sending step and kept as the expected values for what is loaded.
    CMessageRecord sent;
    std::map<std::string, std::string> receivedFor;
};

TEST_F(MainRoad, EachRecipientOpensTheRecordThatWasSent) {
    ASSERT_NO_FATAL_FAILURE(Send(5 * 1024 * 1024));
    for (const std::string& own : {bob, cy}) {
        SCOPED_TRACE(own);
        // Counted anew for each recipient, so the temporary files left by sending and by the
        // previous open are already included.
        const size_t before = PlainFilesInTemp();
        // The own identity is still Ann's here, yet each file must open as the recipient it was
        // sealed to; `ExpectLoadedAsSent` checks that through `m_ownAddress`.
        ASSERT_EQ(doc.OpenMessage(nullptr, receivedFor[own].c_str()), S_OK);
        EXPECT_EQ(wizard.lastOpen, S_OK);
        ExpectLoadedAsSent(own);
        EXPECT_EQ(hub.hints.back(), kHintShowOpenedMessage);
        // What stays is the package the record shows; the plaintext of the
        // envelope is gone. (The previous message's package went with it.)
        EXPECT_LE(PlainFilesInTemp(), before + 1);
    }
    // Cy's To text keeps Bob only once the Cc is taken off.
    EXPECT_EQ(doc.CurrentRecord().m_to, bob);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(MainRoad, AChangedByteIsNeverShownAsGood) {
    ASSERT_NO_FATAL_FAILURE(Send());
    const std::vector<uint8_t> good = test::ReadFileBytes(receivedFor[bob]);
    const size_t n = good.size();
    // The places are spread over the start, middle and end of the envelope. The file must be
    // longer than 700 bytes, or the fixed offsets would fall outside it; that also keeps the
    // unsigned subtractions from wrapping.
    const size_t places[] = {0, 9, 40, 200, 700, n / 3, n / 2, n - 300, n - 130, n - 1};
    for (const size_t at : places) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> bad = good;
        // Flipping one bit always changes the byte, whatever it was: 0x41 becomes 0x61, and 0x61
        // becomes 0x41.
        bad[at] ^= 0x20;
        const fs::path path = test::TestRoot() / ("tampered-" + std::to_string(at) + ".qel");
        test::WriteFileBytes(path, bad);
        // A new document for each place, so that a record loaded in one round cannot be mistaken
        // for the result of the next.
        QelEmailDoc fresh;
        fresh.SetOpenWizardPort(&wizard);
        fresh.OpenPendingMessage();
        // A marker that tells the two permitted outcomes apart: it survives if the open is refused
        // and is replaced if a record is loaded.
        fresh.CurrentRecord().m_publicSubject = "before";
        const Result result = fresh.OpenMessage(nullptr, path.c_str());
        const CMessageRecord& r = fresh.CurrentRecord();
        // A changed file may still load, but then the status must not be good. When the marker
        // survives, nothing was shown and the result code is left open.
        if (r.m_publicSubject != "before") {
            EXPECT_EQ(result, S_OK);
            EXPECT_NE(r.m_signatureStatusType, kStatusGood);
        }
    }
}

TEST_F(MainRoad, AWrongPhraseIsRefusedAndLeavesNoPlaintext) {
    ASSERT_NO_FATAL_FAILURE(Send());
    prompt.text = "not the phrase";
    const size_t before = PlainFilesInTemp();
    EXPECT_EQ(doc.OpenMessage(nullptr, receivedFor[bob].c_str()), S_OK);  // the wizard said no
    // `OpenMessage` returns success for a declined wizard, so the real reason is visible only in
    // the wizard's own result.
    EXPECT_EQ(wizard.lastOpen, E_SIG_VERIFY_FAILED);
    EXPECT_EQ(PassPhraseNotice(wizard.lastOpen), (NoticeIds{8019, 8020}));
    EXPECT_EQ(PlainFilesInTemp(), before);
    EXPECT_TRUE(doc.CurrentRecord().m_publicSubject.empty());
    EXPECT_TRUE(hub.hints.empty());
}

TEST_F(MainRoad, TwoRequestsDuringABusyOpenOpenOnlyTheSecond) {
    ASSERT_NO_FATAL_FAILURE(Send());
    const std::string first = (test::TestRoot() / "first.qel").string();
    const std::string second = (test::TestRoot() / "second.qel").string();
    const std::string third = (test::TestRoot() / "third.qel").string();
    for (const auto& copy : {first, second, third}) {
        fs::copy_file(receivedFor[bob], copy);
    }
    // Both calls arrive while the first file is still in the wizard. Neither enters the wizard at
    // once; the document holds a single waiting request, and the later one replaces the earlier.
    wizard.during = [&] {
        doc.OpenMessage(nullptr, second.c_str());
        doc.OpenMessage(nullptr, third.c_str());
    };
    ASSERT_EQ(doc.OpenMessage(nullptr, first.c_str()), S_OK);
    // The second of the two requests is `third.qel`; `second.qel` never reaches the wizard. Only
    // this check shows which files were opened, since all three copies hold the same message.
    EXPECT_EQ(wizard.opened, (std::vector<std::string>{first, third}));
    ExpectLoadedAsSent(bob);
    // One view update for each finished load: the first file, then the one that waited.
    EXPECT_EQ(hub.hints.size(), 2u);
}

TEST_F(MainRoad, AReturnReceiptGoesOutOnceAndTheSenderSeesIt) {
    ASSERT_NO_FATAL_FAILURE(Send(64 * 1024, 0x1));
    std::string data;
    ASSERT_EQ(GetDataFolder(data), 0);
    const fs::path receipts = fs::path(data) / kReturnReceiptFile;
    // The receipt is sent in Bob's name, so his key must be the own key before the message is
    // opened.
    test::UseOwnIdentity(bob);
    ASSERT_EQ(doc.OpenMessage(nullptr, receivedFor[bob].c_str()), S_OK);
    ExpectLoadedAsSent(bob);
    EXPECT_EQ(test::RelayMailCount(sender), 1u);
    ASSERT_TRUE(fs::exists(receipts));
    // The size of the receipt file stands for its content: if it is unchanged after the second
    // open, no record was added.
    const auto recorded = fs::file_size(receipts);
    EXPECT_GT(recorded, 0u);

    // The second open mails nothing more and records nothing more.
    doc.CurrentRecord().m_publicSubject.clear();
    ASSERT_EQ(doc.OpenMessage(nullptr, receivedFor[bob].c_str()), S_OK);
    // The subject was cleared just before, so finding it again proves that the second open really
    // loaded the message and did not just leave the old record.
    EXPECT_EQ(doc.CurrentRecord().m_publicSubject, sent.m_publicSubject);
    EXPECT_EQ(test::RelayMailCount(sender), 1u);
    EXPECT_EQ(fs::file_size(receipts), recorded);

    // Ann opens the receipt mail she got.
    const fs::path receipt = test::TestRoot() / "receipt.qel";
    ASSERT_TRUE(RelayAttachment(sender, receipt));
    test::UseOwnIdentity(sender);
    ASSERT_EQ(doc.OpenMessage(nullptr, receipt.c_str()), S_OK);
    const CMessageRecord& r = doc.CurrentRecord();
    EXPECT_EQ(r.m_ownAddress, sender);
    EXPECT_EQ(r.m_signatureStatusType, kStatusGood);
    EXPECT_EQ(r.m_receiptKind, kReceiptKindReturn);
    // `rfind` with position 0 can match only at the start, so this tests that the body begins with
    // the title line.
    EXPECT_EQ(r.m_bodyText.rfind("Vantrel Return Receipt\r\n", 0), 0u);
    EXPECT_NE(r.m_bodyText.find(sent.m_publicSubject), std::string::npos);
    EXPECT_TRUE(boxes.texts.empty());
}

// A receipt for a message Ann never sent: Bob asks the service, unsigned,
// for a look-up in Ann's name (anyone may, as the address book does) and
// carries its answer as the authorisation of Ann's message in a receipt he
// signs and seals to her. Ann sees it as tampered, where the receipt of a
// message she sent shows as good (above).
TEST_F(MainRoad, AReceiptMadeOfAnUnsignedLookUpIsShownAsTampered) {
    CPublicKeyInfo annKey;
    ASSERT_EQ(LoadPublicKey(sender, annKey), S_OK);
    CKeyLookupTransaction inAnnsName;
    inAnnsName.SetAddresses({bob});
    // The digest of an invented text stands in for a message hash, so the service's answer refers
    // to a message that does not exist.
    CBigNumber128 never;
    DigestString("a message Ann never sent", never);
    inAnnsName.SetMessageInfo(sender, never, never, "", 80, 0);
    inAnnsName.SetOptions(kLookupOptionLookupOnly);
    inAnnsName.SetSenderKey(annKey);
    ASSERT_EQ(inAnnsName.Execute(), S_OK);
    ASSERT_TRUE(inAnnsName.IsResponseValid());
    std::vector<uint8_t> answered = inAnnsName.Response().GetAuthorization().GetSignedBytes();
    // The authorisation is the signed bytes followed by a 128-byte signature. With 200 signed
    // bytes the buffer grows to 328 and the signature starts at offset 200. Resizing comes first
    // because it may move the buffer.
    answered.resize(answered.size() + 128);
    inAnnsName.Response().GetAuthorizationSignature().WriteBytes(answered.data() + answered.size() -
                                                                 128);

    test::UseOwnIdentity(bob);
    CMessageRecord receipt;
    receipt.m_to = sender;
    receipt.m_from = bob;
    receipt.m_ownAddress = bob;
    receipt.m_publicSubject = "QRR: Quarterly figures";
    receipt.ResolveToAddresses(true, false);
    std::string package;
    ASSERT_EQ(receipt.BuildOutgoingFile(&package, true), S_OK);
    CKeyLookupTransaction lookup;
    ASSERT_EQ(test::RunLookup(lookup, bob, {sender}, package), S_OK);
    // The last two arguments carry the service's answer into the signed package; an ordinary
    // message passes nullptr and 0 here.
    ASSERT_EQ(CMessageSender::SignPackage(&lookup, bob, package, nullptr, answered.data(),
                                          static_cast<uint32_t>(answered.size())),
              S_OK);
    std::string sealed;
    ASSERT_EQ(CMessageSender::EncryptForRecipient(&lookup, sender, package, &sealed,
                                                  kReceiptEnvelopeFlags, kReceiptEnvelopeSecond,
                                                  kReceiptEnvelopeVersion, nullptr, nullptr, 0),
              S_OK);

    test::UseOwnIdentity(sender);
    ASSERT_EQ(doc.OpenMessage(nullptr, sealed.c_str()), S_OK);
    EXPECT_EQ(doc.CurrentRecord().m_arrivedKind, 3);
    // The file is still recognised as a return receipt and opens normally. Only the status gives
    // away that its authorisation does not hold.
    EXPECT_EQ(doc.CurrentRecord().m_receiptKind, kReceiptKindReturn);
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusTampered);
}

TEST_F(MainRoad, ACertifiedMessageReleasesItsKeyOnceAndReopensWithoutTheService) {
    // Ann's certified message to Bob: the package under a message key in a
    // certified file, signed for Bob and the certified-mail service, in an
    // envelope carrying her receipt request sealed to the service.
    const std::string mailbox = ReadDeploymentString("RelayMailboxAddress", "");
    ASSERT_FALSE(mailbox.empty());
    sent.m_from = sender;
    sent.m_to = bob;
    sent.m_publicSubject = "Quarterly figures";
    sent.m_bodyText = "Dear Bob,\r\ncertified.";
    std::string package, certified;
    ASSERT_EQ(sent.BuildPackage(&package), S_OK);
    CBigNumber192 messageKey;
    messageKey.Randomize();
    ASSERT_EQ(WriteCertifiedFileFrom(package, messageKey, sender, sent.m_publicSubject, certified),
              0);
    CKeyLookupTransaction lookup;
    // The look-up is made for the certified file, not the inner package, because the certified
    // file is what gets signed. The service's mailbox is a second recipient so that its key comes
    // back in the same answer.
    ASSERT_EQ(test::RunLookup(lookup, sender, {bob, mailbox}, certified), S_OK);
    ASSERT_EQ(CMessageSender::SignPackage(&lookup, sender, certified, nullptr, nullptr, 0), S_OK);
    // The request names the package its look-up was for, as the send step's does.
    const CBigNumber128 content = lookup.Request().contentHash;
    const auto service = lookup.FindRecipientKey(mailbox);
    ASSERT_NE(service->key, nullptr);
    const std::vector<uint8_t> block = test::SealedReceiptRequest(
        messageKey, sender, bob, content, static_cast<uint32_t>(std::time(nullptr)), *service->key);
    ASSERT_FALSE(block.empty());
    std::string sealed;
    // Only Bob gets an envelope. The service's part travels inside it as `block`, which holds the
    // message key sealed to the service.
    ASSERT_EQ(CMessageSender::EncryptForRecipient(&lookup, bob, certified, &sealed, 0x2, 0x102,
                                                  0x101, nullptr, block.data(),
                                                  static_cast<uint32_t>(block.size())),
              S_OK);
    // Counts over the poster's whole log, so the number never falls and a repeated call to the
    // service would show as 2.
    const auto certmailPosts = [&] {
        size_t n = 0;
        for (const test::PostRecord& post : poster.Log()) {
            n += post.url == test::Services().BaseUrl() + "/certmail" ? 1 : 0;
        }
        return n;
    };
    std::string data;
    ASSERT_EQ(GetDataFolder(data), 0);
    const fs::path records = fs::path(data) / kCertifiedReceiptFile;
    // The record file may already exist from another test of this program, so the check below
    // looks for growth and not for a fixed size.
    const auto recordedBefore = fs::exists(records) ? fs::file_size(records) : 0;

    test::UseOwnIdentity(bob);
    ASSERT_EQ(doc.OpenMessage(nullptr, sealed.c_str()), S_OK);
    EXPECT_EQ(certmailPosts(), 1u);
    // The document was never handed the key; equality shows that it was recovered through the one
    // call to the service.
    EXPECT_EQ(doc.MessageKey().Compare(messageKey), 0);
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusGood);
    EXPECT_EQ(doc.CurrentRecord().m_bodyText, sent.m_bodyText);
    ASSERT_TRUE(fs::exists(records));
    const auto recorded = fs::file_size(records);
    EXPECT_GT(recorded, recordedBefore);

    // The second open takes the key from the record: no service call.
    doc.CurrentRecord().m_bodyText.clear();
    ASSERT_EQ(doc.OpenMessage(nullptr, sealed.c_str()), S_OK);
    // Still one post in total, and the record file has not grown, so the key compared below can
    // only have come from what the first open left behind.
    EXPECT_EQ(certmailPosts(), 1u);
    EXPECT_EQ(fs::file_size(records), recorded);
    EXPECT_EQ(doc.MessageKey().Compare(messageKey), 0);
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusGood);
    EXPECT_EQ(doc.CurrentRecord().m_bodyText, sent.m_bodyText);
    EXPECT_TRUE(boxes.texts.empty());
}

}  // namespace
}  // namespace vantrel
