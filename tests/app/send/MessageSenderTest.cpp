// The sender operations over the running services stand-in and a real SMTP
// server: signing, sealing, and mailing by SMTP or by the relay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/send/MessageSender.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/FileSignature.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/AddressFiles.h"
#include "security/messages/AuthorizedFile.h"
#include "security/messages/RevocationList.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::FreshAddress;

// Checks the CMessageSender operations in the order a send uses them: a key look-up, SignPackage
// on the package file, EncryptForRecipient into a separate sealed file, then TransmitPackage of
// that file by SMTP or by the relay. The same look-up transaction is handed to all three, so it
// has to be run first. The relay flag passed by address carries the user's acceptance from one
// recipient to the next, and a port object set for the test answers the relay question in the
// user's place. Attachment names and the wait for an answer are tested without the fixture.
TEST(AttachmentName, FromTheSubject) {
    // The rows fix several rules at once. A QRE, QEL, QCC or QFW prefix is taken off, while QRR
    // stays and loses just its colon. Slashes, brackets and line ends are dropped but dots are
    // kept, so "a/b\..c" becomes "ab..c". The limit of 80 characters is for the name before its
    // extension, and a subject that leaves nothing usable falls back to "Vantrel".
    struct Case {
        std::string subject;
        std::string name;
    } cases[] = {
        {"QRE: Quarterly report (final)", "Quarterly report final.qel"},
        {"QRR: done", "QRR done.qel"},
        {"QEL: Figures", "Figures.qel"},
        {"QCC: Figures", "Figures.qel"},
        {"QFW: Figures", "Figures.qel"},
        {"QEL: QRE: twice", "QRE twice.qel"},  // only the first prefix goes
        {"QEL:", "QEL.qel"},                   // too short for a prefix
        {"  spaced out  ", "spaced out.qel"},
        {"a/b\\..c", "ab..c.qel"},
        {"!!! ??? ***", "Vantrel.qel"},
        {"", "Vantrel.qel"},
        {std::string(100, 'x'), std::string(80, 'x') + ".qel"},
        {"caf\xC3\xA9 menu", "caf menu.qel"},  // non-ASCII letters are dropped
        {"line\r\nbreak", "linebreak.qel"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttachmentNameForSubject(c.subject), c.name) << c.subject;
    }
}

// Gives each test fresh addresses for a sender and for ann, an identity for both, and an unsigned
// package from one to the other. SignPackage changes the package file in place, so a test that
// signs more than once for real needs a new package each time.
class MessageSenderTest : public testing::Test {
protected:
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        sender = FreshAddress("sender");
        ann = FreshAddress("ann");
        annKey = test::MakeIdentity(ann);
        test::MakeIdentity(sender);
        // Comes after both identities are made, and is repeated wherever a test makes further
        // ones, so that the sender's is the one in use when signing.
        test::UseOwnIdentity(sender);
        package = test::BuildTestPackage(sender, ann);
    }
    void TearDown() override { SetRevocationListPath(""); }

    // A signed and sealed package for `recipient` under `lookup`.
    std::string SealedFor(CKeyLookupTransaction& lookup, const std::string& recipient) {
        std::string out;
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a failure
        // the caller still gets a string, and its own checks go on with that.
        EXPECT_EQ(CMessageSender::EncryptForRecipient(&lookup, recipient, package, &out, 0, 0x102,
                                                      0x101, nullptr, nullptr, 0),
                  S_OK);
        return out;
    }

    // The sender's SMTP server set up, and the package signed under a
    // look-up for `refused`, whom that server refuses.
    void SignedForRefusedRecipient(CKeyLookupTransaction& lookup, const std::string& refused) {
        test::MakeIdentity(refused);
        test::UseOwnIdentity(sender);
        // The set-up file is what makes TransmitPackage try SMTP. Without one the relay sends
        // straight away and the user is not asked.
        ASSERT_EQ(
            WriteSmtpSetupFile(sender, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
            S_OK);
        ASSERT_EQ(test::RunLookup(lookup, sender, {refused}, package), S_OK);
        ASSERT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0), S_OK);
    }

    // As a member it is in place before SetUp() runs and until TearDown() has finished.
    test::UseLoopbackPoster poster;
    std::string sender, ann, package;
    // Kept so that a test can open what was sealed for ann and compare it with the package.
    CPrivateKeyInfo annKey;
};

TEST_F(MessageSenderTest, SignedPackageVerifiesAndIsNotSignedTwice) {
    CKeyLookupTransaction lookup;
    ASSERT_EQ(test::RunLookup(lookup, sender, {ann}, package), S_OK);
    ASSERT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0), S_OK);
    const std::string payload = (test::TestRoot() / "payload.zip").string();
    EXPECT_EQ(VerifySignedFile(package.c_str(), payload.c_str()), S_OK);
    const std::vector<uint8_t> once = test::ReadFileBytes(package);

    // A second signing (a batch signing again) leaves the one signature.
    EXPECT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0),
              E_PACKAGE_ALREADY_SIGNED);
    // The refusal must leave the file untouched, byte for byte, and not just return the error.
    EXPECT_EQ(test::ReadFileBytes(package), once);
    fs::remove(payload);
    EXPECT_EQ(VerifySignedFile(package.c_str(), payload.c_str()), S_OK);
}

TEST_F(MessageSenderTest, SigningCarriesTheExtraBytesAfterTheAuthorisation) {
    CKeyLookupTransaction lookup;
    ASSERT_EQ(test::RunLookup(lookup, sender, {ann}, package), S_OK);
    const std::string extra = "the received message's signed payload";
    ASSERT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, extra.data(),
                                          static_cast<uint32_t>(extra.size())),
              S_OK);
    std::vector<uint8_t> embedded;
    ASSERT_EQ(ReadSignedFilePayload(package, &embedded), S_OK);
    const std::vector<uint8_t>& element = lookup.Response().GetAuthorization().GetSignedBytes();
    // The embedded payload is the authorisation element, then 128 bytes, then the extra bytes. For
    // an element of 500 bytes and the 37 characters above, that makes 500 + 128 + 37 = 665. The
    // two checks below compare the front and the tail; the 128 bytes between them are covered by
    // the size alone.
    ASSERT_EQ(embedded.size(), element.size() + 128 + extra.size());
    EXPECT_TRUE(std::equal(element.begin(), element.end(), embedded.begin()));
    EXPECT_EQ(std::string(embedded.end() - extra.size(), embedded.end()), extra);
}

TEST_F(MessageSenderTest, SigningRefusesAnUnapprovedOrInactiveSenderAndACancel) {
    {
        // No reply approves the sender.
        CKeyLookupTransaction lookup;
        // RunLookup() has not been called, so the transaction holds no reply at all.
        EXPECT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0),
                  kSignNotApproved);
    }
    {
        CKeyLookupTransaction lookup;
        ASSERT_EQ(test::RunLookup(lookup, sender, {ann}, package), S_OK);
        // Set before the call, so the cancel is met wherever signing first looks at the flag.
        std::atomic<bool> cancel{true};
        EXPECT_EQ(CMessageSender::SignPackage(&lookup, sender, package, &cancel, nullptr, 0),
                  E_CANCELLED);
    }
    ASSERT_TRUE(test::Services().SetStatus(sender, 4));
    CKeyLookupTransaction lookup;
    ASSERT_EQ(test::RunLookup(lookup, sender, {ann}, package), S_OK);
    // The services may answer for such a sender without any authorisation, so the result code is
    // checked only when one came.
    if (lookup.Response().HasAuthorization()) {
        EXPECT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0),
                  kSignSenderNotActive);
    }
    // All the refusals above were given the same package, so one look at the end covers them
    // together.
    CPublicKeyInfo signer;
    EXPECT_NE(ReadSignerPublicKey(package, &signer), S_OK);  // nothing was appended
}

TEST_F(MessageSenderTest, SealsForTheRecipientOrTellsWhyNot) {
    CKeyLookupTransaction lookup;
    const std::string nobody = FreshAddress("nobody");
    // No identity is made for nobody, so the reply to this look-up has no key to seal with.
    ASSERT_EQ(test::RunLookup(lookup, sender, {ann, nobody}, package), S_OK);
    std::string sealed;
    ASSERT_EQ(CMessageSender::EncryptForRecipient(&lookup, ann, package, &sealed,
                                                  kReceiptEnvelopeFlags, kReceiptEnvelopeSecond,
                                                  kReceiptEnvelopeVersion, nullptr, nullptr, 0),
              S_OK);
    EnvelopeHeader header;
    ASSERT_EQ(ReadEnvelopeHeader(sealed, header), S_OK);
    EXPECT_EQ(header.kind, SecureFileKindForFlags(kReceiptEnvelopeFlags));
    EXPECT_EQ(header.version, kReceiptEnvelopeVersion);
    const std::string opened = (test::TestRoot() / "opened.zip").string();
    // Opening with ann's private key and comparing the bytes shows that the envelope is hers and
    // that the content came through whole.
    ASSERT_EQ(OpenSealedFile(&annKey, sealed, opened), S_OK);
    EXPECT_EQ(test::ReadFileBytes(opened), test::ReadFileBytes(package));

    std::string none;
    EXPECT_EQ(CMessageSender::EncryptForRecipient(&lookup, nobody, package, &none, 0, 0x102, 0x101,
                                                  nullptr, nullptr, 0),
              kEncryptNoKey);
    // The recipient and the missing key stay the same; this setting alone turns kEncryptNoKey into
    // kEncryptNoKeyNoHandoff.
    WriteSafeHandoffMenuMode(1);
    EXPECT_EQ(CMessageSender::EncryptForRecipient(&lookup, nobody, package, &none, 0, 0x102, 0x101,
                                                  nullptr, nullptr, 0),
              kEncryptNoKeyNoHandoff);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(CMessageSender::EncryptForRecipient(&lookup, ann, package, &none, 0, 0x102, 0x101,
                                                  &cancel, nullptr, 0),
              E_CANCELLED);
    // A source that does not open leaves no envelope behind.
    std::string folder;
    ASSERT_EQ(GetTempFolder(folder), S_OK);
    // Reads the folder anew at each call, so a file left by the failed seal would make the second
    // count larger than the first.
    auto count = [&] {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    };
    const auto before = count();
    EXPECT_EQ(CMessageSender::EncryptForRecipient(&lookup, ann, package + ".missing", &none, 0,
                                                  0x102, 0x101, nullptr, nullptr, 0),
              kEncryptFailed);
    EXPECT_EQ(count(), before);
    // The same string went into the four failing calls, so none of them may have written an output
    // name.
    EXPECT_TRUE(none.empty());
}

// Two recipients: the first by the user's SMTP server; the server refuses
// the second, the user accepts the relay, and a third then goes by the relay
// without a question.
TEST_F(MessageSenderTest, SmtpFirstThenTheRelayOnceTheUserAccepts) {
    const std::string refused = FreshAddress("refused");
    const std::string cy = FreshAddress("cy");
    test::MakeIdentity(refused);
    test::MakeIdentity(cy);
    test::UseOwnIdentity(sender);
    ASSERT_GT(test::Smtp().Port(), 0);
    ASSERT_EQ(
        WriteSmtpSetupFile(sender, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
        S_OK);
    CKeyLookupTransaction lookup;
    ASSERT_EQ(test::RunLookup(lookup, sender, {ann, refused, cy}, package), S_OK);
    // Signed once and before any sealing: the envelope for each recipient is made from the same
    // signed package.
    ASSERT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0), S_OK);

    test::ScriptedRelayPort port(RelayAnswer::kUseRelay);
    std::vector<std::pair<unsigned, int>> progress;
    auto record = [&](unsigned message, int value) { progress.emplace_back(message, value); };
    // Lives across the three sends. It is 0 while SMTP is in use, the accepted question sets it to
    // 1 during the second send, and the third starts with 1 and so goes to the relay at once.
    int relay = 0;
    const std::string toAnn = SealedFor(lookup, ann);
    ASSERT_EQ(
        CMessageSender::TransmitPackage(&lookup, toAnn, ann, sender,
                                        "QRE: Quarterly report (final)", &relay, nullptr, record),
        S_OK);
    EXPECT_EQ(relay, 0);
    const std::vector<std::string> mails = test::Smtp().MailsFor(ann);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("\"filename\": \"Quarterly report final.qel\""), std::string::npos)
        << mails[0];
    // The size named in the mail is that of the sealed file, not of the package inside it.
    EXPECT_NE(mails[0].find("\"size\": " + std::to_string(fs::file_size(toAnn))),
              std::string::npos);
    EXPECT_TRUE(port.asked.empty());

    const std::string toRefused = SealedFor(lookup, refused);
    // Emptied so that the step back to 0 looked for below can only come from this send.
    progress.clear();
    ASSERT_EQ(CMessageSender::TransmitPackage(&lookup, toRefused, refused, sender, "QEL: Figures",
                                              &relay, nullptr, record),
              S_OK);
    EXPECT_EQ(relay, 1);
    ASSERT_EQ(port.asked.size(), 1u);
    EXPECT_EQ(port.asked[0].signature, sender);
    EXPECT_EQ(port.asked[0].server, "127.0.0.1");
    // 550 is the SMTP reply for a refused mailbox, so the question shows the user the server's own
    // error.
    EXPECT_NE(port.asked[0].errorText.find("550"), std::string::npos) << port.asked[0].errorText;
    EXPECT_TRUE(test::Smtp().MailsFor(refused).empty());
    EXPECT_EQ(test::RelayMailCount(refused), 1u);
    // The bar was put back to 0 before the relay send.
    EXPECT_NE(std::find(progress.begin(), progress.end(), std::make_pair(kProgressSetPos, 0)),
              progress.end());

    const std::string toCy = SealedFor(lookup, cy);
    ASSERT_EQ(
        CMessageSender::TransmitPackage(&lookup, toCy, cy, sender, "QEL: Figures", &relay, nullptr),
        S_OK);
    // Still the one question from the refused recipient: an acceptance holds for the later sends
    // that share the flag.
    EXPECT_EQ(port.asked.size(), 1u);
    EXPECT_EQ(test::RelayMailCount(cy), 1u);
    EXPECT_TRUE(test::Smtp().MailsFor(cy).empty());
}

TEST_F(MessageSenderTest, DeclinedRelayKeepsTheSmtpError) {
    const std::string refused = FreshAddress("refused");
    CKeyLookupTransaction lookup;
    // An ASSERT inside the helper returns from the helper only; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(SignedForRefusedRecipient(lookup, refused));
    test::ScriptedRelayPort port(RelayAnswer::kKeepError);
    int relay = 0;
    const Result r = CMessageSender::TransmitPackage(&lookup, SealedFor(lookup, refused), refused,
                                                     sender, "Figures", &relay, nullptr);
    EXPECT_EQ(r, E_FAIL);  // the refused RCPT TO
    // The flag stays 0, so declining for this recipient does not move later ones to the relay.
    EXPECT_EQ(relay, 0);
    EXPECT_EQ(port.asked.size(), 1u);
    EXPECT_EQ(test::RelayMailCount(refused), 0u);
}

// A fault inside the send (here, memory running out while the relay question
// is asked) ends it with a result, by neither road.
TEST_F(MessageSenderTest, AFaultInsideTheSendIsAResult) {
    // Installs itself for its own lifetime and puts the previous port back when it goes, so each
    // row below has its fault for one send only.
    class ThrowingPort : public AskRelayPort {
    public:
        explicit ThrowingPort(std::function<void()> fault) : m_fault(std::move(fault)) {
            m_previous = SetAskRelayPort(this);
        }
        ~ThrowingPort() override { SetAskRelayPort(m_previous); }
        RelayAnswer AskRelay(const RelayQuestion&, const std::atomic<bool>*) override {
            // The fault throws in both rows, so the answer below is not reached. It is there
            // because the function has to return one.
            m_fault();
            return RelayAnswer::kUseRelay;
        }

    private:
        std::function<void()> m_fault;
        AskRelayPort* m_previous = nullptr;
    };
    struct Row {
        const char* what;
        std::function<void()> fault;
        Result result;
    } const rows[] = {
        {"memory runs out", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"an exception", [] { throw std::runtime_error("x"); }, E_FAIL},
    };
    // The helper signs the package in place, and a second signing would end with
    // E_PACKAGE_ALREADY_SIGNED, so each row builds its own package. The fresh address keeps the
    // relay's mail count for one row apart from the other's.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        package = test::BuildTestPackage(sender, ann);
        const std::string refused = FreshAddress("refused");
        CKeyLookupTransaction lookup;
        ASSERT_NO_FATAL_FAILURE(SignedForRefusedRecipient(lookup, refused));
        ThrowingPort port(row.fault);
        int relay = 0;
        EXPECT_EQ(CMessageSender::TransmitPackage(&lookup, SealedFor(lookup, refused), refused,
                                                  sender, "Figures", &relay, nullptr),
                  row.result);
        EXPECT_EQ(relay, 0);
        EXPECT_EQ(test::RelayMailCount(refused), 0u);
    }
}

// The send is cancelled while the question is open: the port reports it and
// the send ends cancelled, by neither road.
TEST_F(MessageSenderTest, CancelDuringTheQuestionEndsTheSendCancelled) {
    const std::string refused = FreshAddress("refused");
    CKeyLookupTransaction lookup;
    ASSERT_NO_FATAL_FAILURE(SignedForRefusedRecipient(lookup, refused));
    test::ScriptedRelayPort port(RelayAnswer::kCancelled);
    int relay = 0;
    // No cancel flag is passed, so E_CANCELLED can come from nothing but the port's answer.
    EXPECT_EQ(CMessageSender::TransmitPackage(&lookup, SealedFor(lookup, refused), refused, sender,
                                              "Figures", &relay, nullptr),
              E_CANCELLED);
    EXPECT_EQ(relay, 0);
    EXPECT_EQ(test::RelayMailCount(refused), 0u);
}

TEST_F(MessageSenderTest, WithoutASetupFileTheRelaySendsAndCancelAsksNothing) {
    CKeyLookupTransaction lookup;
    ASSERT_EQ(test::RunLookup(lookup, sender, {ann}, package), S_OK);
    ASSERT_EQ(CMessageSender::SignPackage(&lookup, sender, package, nullptr, nullptr, 0), S_OK);
    const std::string sealed = SealedFor(lookup, ann);
    test::ScriptedRelayPort port(RelayAnswer::kUseRelay);

    int relay = 0;
    std::atomic<bool> cancel{true};
    EXPECT_EQ(
        CMessageSender::TransmitPackage(&lookup, sealed, ann, sender, "Figures", &relay, &cancel),
        E_CANCELLED);
    // A sealed file that does not exist fails the send. With the cancelled call before it, it must
    // add nothing to the relay's count, which is 1 below from the last call alone.
    EXPECT_EQ(CMessageSender::TransmitPackage(&lookup, sealed + ".missing", ann, sender, "Figures",
                                              &relay, nullptr),
              E_FAIL);
    ASSERT_EQ(
        CMessageSender::TransmitPackage(&lookup, sealed, ann, sender, "Figures", &relay, nullptr),
        S_OK);
    // With no SMTP server set up the relay is chosen without asking, and the flag tells the caller
    // so.
    EXPECT_EQ(relay, 1);
    EXPECT_EQ(test::RelayMailCount(ann), 1u);
    EXPECT_TRUE(port.asked.empty());
}

// The question's wait: the answer when it comes, E_CANCELLED soon after the
// cancel flag is set while nobody answers.
TEST(RelayQuestionWait, AnswerOrCancel) {
    std::promise<RelayAnswer> answered;
    std::future<RelayAnswer> future = answered.get_future();
    std::thread user([&] {
        // Delayed so that the wait most likely begins before there is an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        answered.set_value(RelayAnswer::kUseRelay);
    });
    // A null cancel flag is allowed: the wait then ends with the answer alone.
    EXPECT_EQ(WaitForAnswer(future, nullptr), RelayAnswer::kUseRelay);
    user.join();

    // Has to outlive the wait. Destroying a promise without a value makes its future ready with an
    // error, and the wait would no longer be for an answer that does not come.
    std::promise<RelayAnswer> never;
    std::future<RelayAnswer> unanswered = never.get_future();
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForAnswer(unanswered, &cancel), RelayAnswer::kCancelled);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The thread writes to cancel through a reference, so it must be finished before that variable
    // goes.
    canceller.join();
    // The flag is set after about 30 ms and noticed at a later poll. One interval would do on an
    // idle machine, and six are allowed.
    EXPECT_LT(waited, std::chrono::milliseconds(30) +
                          6 * kCancelPollInterval);  // room for a loaded machine
}

}  // namespace
}  // namespace vantrel
