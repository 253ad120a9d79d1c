// Return and certified receipts against the running services stand-in: sent
// once, recorded, and not sent or asked for again.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/message/MessageRecord.h"
#include "app/receipts/ReceiptDatabase.h"
#include "app/receipts/ReceiptSender.h"
#include "app/seams/Notifier.h"
#include "app/seams/ReceiptPort.h"
#include "app/seams/WaitBoxPort.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/messages/SendAuthorizationElement.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/ForgedReplies.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ReceiptRequests.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::FreshAddress;

// Takes the place of the wait box port for as long as it lives: the constructor installs it and
// keeps the port it displaced, and the destructor puts that one back. Calls are written down as
// text instead of drawn, so a test can compare them word for word.
class RecordingWaitBox : public WaitBoxPort {
public:
    RecordingWaitBox() { m_previous = SetWaitBoxPort(this); }
    ~RecordingWaitBox() override { SetWaitBoxPort(m_previous); }
    void Open(NoticeOwner, const std::string& caption, const std::string& text) override {
        opened.push_back(caption + " / " + text);
        ++open;
    }
    void Close() override { --open; }
    // A timed box leaves `open` alone. No Close() follows it, so counting it would unbalance the
    // check in TearDown.
    void ShowFor(NoticeOwner, const std::string& caption, const std::string& text,
                 int milliseconds) override {
        timed.push_back(caption + " / " + text + " / " + std::to_string(milliseconds));
    }
    std::vector<std::string> opened, timed;
    // Opens minus closes. One Close() too many makes it negative, which TearDown catches just as
    // it catches a box left open.
    int open = 0;

private:
    WaitBoxPort* m_previous = nullptr;
};

class ReceiptSenderTest : public testing::Test {
protected:
    // Client settings go in before the mailbox address is read from the deployment settings. The
    // addresses are made anew for each test, so mail counts and recorded receipts belong to that
    // test's own sender and reader.
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        sender = FreshAddress("sender");
        reader = FreshAddress("reader");
        mailbox = ReadDeploymentString("RelayMailboxAddress", "");
        test::MakeIdentity(sender);
        test::MakeIdentity(reader);
    }
    // Runs before the fixture's members are destroyed, so the recording wait box can still be read
    // here.
    void TearDown() override {
        EXPECT_EQ(waitBox.open, 0);  // every wait box was closed
        SetRevocationListPath("");
    }

    // The received message: the sender's look-up for the reader (and, for a
    // certified message, the certified-mail service), whose authorisation and
    // signature the message carried.
    ReceiptJob ReceivedMessage(bool certified) {
        // The look-up is made in the sender's name, so the authorisation names the sender. The own
        // identity goes back to the reader at the end, because the reader is the one who sends
        // receipts.
        test::UseOwnIdentity(sender);
        CKeyLookupTransaction lookup;
        std::vector<std::string> to = {reader};
        if (certified)
            to.push_back(mailbox);
        lookup.SetAddresses(to);
        CBigNumber128 content, body;
        // SealedRequest digests the same text, so the sealed request and the authorisation speak
        // of the same content. Change both together.
        DigestString("the received package", content);
        DigestString("", body);
        lookup.SetMessageInfo(sender, content, body, "", 80, 0);
        // EXPECT and not ASSERT, because the fatal gtest macros return without a value and do not
        // compile in a function that returns a job.
        EXPECT_EQ(lookup.Execute(), S_OK);
        EXPECT_TRUE(lookup.IsSenderApproved());
        // A reference into the look-up's response, which dies with this function. What the job
        // needs is therefore copied out of it below.
        const CSendAuthorizationElement& authorization = lookup.Response().GetAuthorization();
        ReceiptJob job;
        job.sender = sender;
        job.ownAddress = reader;
        job.publicSubject = "Contract  ";
        job.privateSubject = "the signed contract";
        job.signedPayload = authorization.GetSignedBytes();
        // The payload is the signed bytes with the 128-byte signature straight after them. With
        // 200 signed bytes the vector grows to 328 and the signature is written from offset 200 to
        // the end.
        job.signedPayload.resize(job.signedPayload.size() + 128);
        lookup.Response().GetAuthorizationSignature().WriteBytes(job.signedPayload.data() +
                                                                 job.signedPayload.size() - 128);
        job.authorizationTime = authorization.authorizationTime;
        // The approval number is optional in the answer; without one the job keeps its default
        // value.
        auto found = lookup.FindRecipientKey(reader);
        if (found->approvalNumber != nullptr)
            job.approvalNumber = *found->approvalNumber;
        if (certified) {
            auto service = lookup.FindRecipientKey(mailbox);
            // A failed EXPECT does not stop the function, so the check below is still needed
            // before the key is dereferenced.
            EXPECT_NE(service->key, nullptr);
            if (service->key != nullptr)
                job.receiptRequestBlock = SealedRequest(*service->key);
            // SealedRequest sets the member `keyDigest` as a side effect, so this copy has to come
            // after that call.
            job.keyDigest = keyDigest;
        }
        test::UseOwnIdentity(reader);
        return job;
    }

    // The sender's request for the certified-mail service, sealed to it,
    // for a fresh message key.
    std::vector<uint8_t> SealedRequest(const CPublicKeyInfo& serviceKey) {
        // A new key for each call, kept in the fixture so that a test can compare it with the key
        // the service releases. A second certified message in one test replaces the first one's
        // key and digest.
        messageKey.Randomize();
        uint8_t keyBytes[24], digest[16];
        messageKey.WriteBytes(keyBytes);
        // The digest is taken over the 24 raw key bytes (192 bits) and gives 16 bytes (128 bits).
        // It goes into the job, where it ties a key to this message without containing the key.
        DigestBuffer(keyBytes, sizeof keyBytes, digest);
        keyDigest.FromBytes(digest);
        CBigNumber128 content;
        DigestString("the received package", content);
        std::vector<uint8_t> sealed =
            test::SealedReceiptRequest(messageKey, sender, reader, content,
                                       static_cast<uint32_t>(std::time(nullptr)), serviceKey);
        EXPECT_FALSE(sealed.empty());
        return sealed;
    }

    // What a forger of the reader's receipt look-up for `addresses` needs:
    // a registered stranger, whose key is put in the place of `victim`'s.
    test::ForgeryMaterial Forgeries(const std::vector<std::string>& addresses,
                                    const std::string& victim) {
        test::ForgeryMaterial material;
        material.stranger = FreshAddress("stranger");
        material.substitute = test::MakeIdentity(material.stranger).PublicKey();
        // Callers send receipts right after this, so it ends with the reader as the own identity.
        test::UseOwnIdentity(reader);
        material.requester = reader;
        material.addresses = addresses;
        material.victim = victim;
        return material;
    }

    // Counts exact URL matches in the fixture's own poster. Posts made while a test has a second
    // poster installed are read from that poster's log instead.
    size_t PostsTo(const std::string& path) const {
        size_t n = 0;
        for (const test::PostRecord& post : poster.Log()) {
            if (post.url == test::Services().BaseUrl() + path)
                ++n;
        }
        return n;
    }

    test::UseLoopbackPoster poster;
    test::ScriptedNotifier notifier;
    RecordingWaitBox waitBox;
    std::string sender, reader, mailbox;
    // Both are set by SealedRequest, so they mean something only after ReceivedMessage(true).
    CBigNumber192 messageKey;
    CBigNumber128 keyDigest;
};

// The same job is sent twice. The first call mails the receipt and records it under authorisation
// time, digest, sender and reader; the second finds that record and stops before any post.
TEST_F(ReceiptSenderTest, ReturnReceiptIsMailedOnceAndRecorded) {
    const ReceiptJob job = ReceivedMessage(false);
    ASSERT_EQ(SendReturnReceipt(job), S_OK);
    EXPECT_EQ(test::RelayMailCount(sender), 1u);
    EXPECT_TRUE(notifier.shown.empty());
    ASSERT_EQ(waitBox.opened.size(), 1u);
    EXPECT_EQ(waitBox.opened[0], "Sending Receipt / Creating Return Receipt.  Please wait.");
    // The same digest that ReceivedMessage passes to the look-up for the body; the receipt is
    // recorded under it.
    CBigNumber128 empty;
    DigestString("", empty);
    EXPECT_TRUE(
        CReceiptDatabase().LookupReturnReceipt(job.authorizationTime, empty, sender, reader));

    // The second open: no wait box, no exchange, no second mail.
    const size_t posts = poster.Log().size();
    ASSERT_EQ(SendReturnReceipt(job), S_OK);
    EXPECT_EQ(poster.Log().size(), posts);
    EXPECT_EQ(waitBox.opened.size(), 1u);
    EXPECT_EQ(test::RelayMailCount(sender), 1u);
}

// Only the job's sender is replaced; the signed payload is still the one made for the real sender.
// The call returns S_OK so that the message opens, yet nothing is mailed, shown or recorded.
TEST_F(ReceiptSenderTest, SenderWithoutAUsableKeyGetsNoReceiptAndTheMessageOpens) {
    ReceiptJob job = ReceivedMessage(false);
    const std::string stranger = FreshAddress("stranger");
    job.sender = stranger;  // no key registered for it
    ASSERT_EQ(SendReturnReceipt(job), S_OK);
    EXPECT_EQ(test::RelayMailCount(stranger), 0u);
    EXPECT_TRUE(notifier.shown.empty());
    CBigNumber128 empty;
    DigestString("", empty);
    EXPECT_FALSE(
        CReceiptDatabase().LookupReturnReceipt(job.authorizationTime, empty, stranger, reader));
}

TEST_F(ReceiptSenderTest, UnreachableServerKeepsTheMessageClosedAndLeavesNothing) {
    // Both jobs are built while the services can still be reached, because ReceivedMessage makes a
    // look-up of its own.
    const ReceiptJob job = ReceivedMessage(false);
    const ReceiptJob certified = ReceivedMessage(true);
    ASSERT_TRUE(WriteDeploymentString("ServicePort", "1"));
    std::string temp;
    ASSERT_EQ(GetTempFolder(temp), S_OK);
    // Counts the entries directly in the folder, without going into subfolders.
    const auto files = [&] {
        return std::distance(fs::directory_iterator(temp), fs::directory_iterator());
    };
    // Taken after the jobs are built, so whatever building them left behind is in both counts.
    const auto before = files();
    EXPECT_EQ(SendReturnReceipt(job), kReceiptLookupFailed);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].caption, "Server Connection Error");
    EXPECT_EQ(files(), before);  // the receipt package was wiped
    CBigNumber192 key;
    EXPECT_NE(SendCertifiedReceipt(certified, &key), S_OK);
    EXPECT_EQ(files(), before);
}

// The receipt is mailed before it is recorded. A failure to record therefore comes too late to
// hold the message back: the call returns S_OK and shows one notice that names the file.
TEST_F(ReceiptSenderTest, ReceiptThatCannotBeRecordedIsReportedAndTheMessageOpens) {
    const ReceiptJob job = ReceivedMessage(false);
    std::string data;
    ASSERT_EQ(GetDataFolder(data), 0);
    fs::create_directories(fs::path(data) / kReturnReceiptFile);  // a folder where the file goes
    ASSERT_EQ(SendReturnReceipt(job), S_OK);
    EXPECT_EQ(test::RelayMailCount(sender), 1u);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].caption, "Receipt Not Recorded");
    EXPECT_NE(notifier.shown[0].text.find(kReturnReceiptFile), std::string::npos);
}

TEST_F(ReceiptSenderTest, CertifiedReceiptReleasesTheKeyOnceAndTheSecondOpenAsksNoOne) {
    const ReceiptJob job = ReceivedMessage(true);
    CBigNumber192 key;
    ASSERT_EQ(SendCertifiedReceipt(job, &key), S_OK);
    // Compare returns 0 for equal numbers: the released key is the one that SealedRequest sealed
    // into the request.
    EXPECT_EQ(key.Compare(messageKey), 0);
    EXPECT_EQ(PostsTo("/certmail"), 1u);
    ASSERT_EQ(waitBox.opened.size(), 1u);
    EXPECT_EQ(waitBox.opened[0], "Sending Receipt / Creating Certified Receipt.  Please wait.");
    // The receipt package itself is not mailed.
    EXPECT_EQ(test::RelayMailCount(sender), 0u);

    // From here the key has to come from the record. It is returned without a single post, and a
    // timed box takes the place of the wait box.
    const size_t posts = poster.Log().size();
    CBigNumber192 again;
    ASSERT_EQ(SendCertifiedReceipt(job, &again), S_OK);
    EXPECT_EQ(again.Compare(messageKey), 0);
    EXPECT_EQ(poster.Log().size(), posts);
    ASSERT_EQ(waitBox.timed.size(), 1u);
    EXPECT_EQ(waitBox.timed[0],
              "Certified Mail / Opening Vantrel. Receipt previously sent. / 2000");
}

// A key is planted under the very values the job is looked up by, so the record is found but its
// key does not fit the job's key digest. The sender of the receipt must then treat the record as
// absent.
TEST_F(ReceiptSenderTest, RecordedKeyThatIsNotTheMessagesAsksTheServiceAgain) {
    const ReceiptJob job = ReceivedMessage(true);
    CBigNumber192 wrong;
    wrong.Randomize();
    ASSERT_EQ(CReceiptDatabase().StoreCertifiedReceipt(job.authorizationTime, job.approvalNumber,
                                                       sender, reader, wrong),
              kReceiptStored);
    CBigNumber192 key;
    ASSERT_EQ(SendCertifiedReceipt(job, &key), S_OK);
    EXPECT_EQ(key.Compare(messageKey), 0);
    EXPECT_EQ(PostsTo("/certmail"), 1u);
    EXPECT_TRUE(waitBox.timed.empty());
    // The new key has replaced the planted one under the same values, so a later open finds the
    // right key.
    CBigNumber192 stored;
    ASSERT_TRUE(CReceiptDatabase().LookupCertifiedReceipt(job.authorizationTime, job.approvalNumber,
                                                          sender, reader, &stored));
    EXPECT_EQ(stored.Compare(messageKey), 0);
}

TEST_F(ReceiptSenderTest, CertifiedReceiptForAnotherMessageIsRefused) {
    ReceiptJob job = ReceivedMessage(true);
    // The digest of another key: the service will not release this one.
    CBigNumber192 other;
    other.Randomize();
    uint8_t bytes[24], digest[16];
    other.WriteBytes(bytes);
    DigestBuffer(bytes, sizeof bytes, digest);
    // The sealed request still carries `messageKey`, while the job now names the digest of
    // `other`. The two no longer agree, so the call must fail and leave no record.
    job.keyDigest.FromBytes(digest);
    CBigNumber192 key;
    EXPECT_NE(SendCertifiedReceipt(job, &key), S_OK);
    EXPECT_FALSE(CReceiptDatabase().LookupCertifiedReceipt(
        job.authorizationTime, job.approvalNumber, sender, reader, &key));
}

// The look-up of a receipt answered by someone on the way (the transport
// key is in every installation): an answer that is not the service's answer
// to this look-up is a failed exchange. The message stays closed, nothing is
// mailed, asked of the certified-mail service or recorded; before, a forged
// or replayed answer, or one with the sender's key swapped, opened the
// message without its return receipt.
TEST_F(ReceiptSenderTest, ReturnReceiptLookupTamperingTable) {
    const ReceiptJob job = ReceivedMessage(false);
    // The return receipt look-up asks for the sender alone, so the sender's key is the one to
    // swap.
    const test::ForgeryMaterial material = Forgeries({sender}, sender);
    CBigNumber128 empty;
    DigestString("", empty);
    for (const test::ReplyForgery forgery : test::kAllReplyForgeries) {
        SCOPED_TRACE(test::ForgeryName(forgery));
        // The notifier lives through the whole table. Without this, the count of one below would
        // fail from the second row on.
        notifier.shown.clear();
        // Stands in for the fixture's poster during one row and goes out of scope with it, so each
        // row starts with an unaltered transport.
        test::UseLoopbackPoster forged(
            [&](test::LoopbackPoster& p) { test::ForgeLookupReplies(p, forgery, material); });
        // EXPECT keeps the table going after a failed row, and the trace above names that row. For
        // the same reason the notices are checked for emptiness before the first is read.
        EXPECT_EQ(SendReturnReceipt(job), kReceiptLookupFailed);
        EXPECT_EQ(notifier.shown.size(), 1u);
        if (!notifier.shown.empty()) {
            EXPECT_EQ(notifier.shown[0].caption, "Server Connection Error");
            EXPECT_NE(notifier.shown[0].text.find("The message will not be opened."),
                      std::string::npos);
        }
        EXPECT_EQ(test::RelayMailCount(sender), 0u);
        // All rows share one job, so a receipt recorded by one row would be found by the next,
        // which would then make no look-up at all.
        EXPECT_FALSE(
            CReceiptDatabase().LookupReturnReceipt(job.authorizationTime, empty, sender, reader));
    }
}

TEST_F(ReceiptSenderTest, CertifiedReceiptLookupTamperingTable) {
    const ReceiptJob job = ReceivedMessage(true);
    const test::ForgeryMaterial material =
        Forgeries({sender, mailbox}, mailbox);  // the receipt would go sealed to another key
    for (const test::ReplyForgery forgery : test::kAllReplyForgeries) {
        SCOPED_TRACE(test::ForgeryName(forgery));
        test::UseLoopbackPoster forged(
            [&](test::LoopbackPoster& p) { test::ForgeLookupReplies(p, forgery, material); });
        CBigNumber192 key;
        EXPECT_NE(SendCertifiedReceipt(job, &key), S_OK);
        // A failed exchange must leave the caller's key at zero, so that nothing can be taken for
        // a released key.
        EXPECT_TRUE(key.IsZero());
        // Without this the loop below would pass on an empty log, that is, when no look-up was
        // made.
        EXPECT_FALSE(forged.Log().empty());
        // Every post went to the look-up path, so the certified-mail service was not asked.
        for (const test::PostRecord& post : forged.Log()) {
            EXPECT_EQ(post.url, test::Services().BaseUrl() + "/qel");
        }
        CBigNumber192 stored;
        EXPECT_FALSE(CReceiptDatabase().LookupCertifiedReceipt(
            job.authorizationTime, job.approvalNumber, sender, reader, &stored));
    }
}

// The open flow's request as the document makes it (the record read so far,
// the authorisation and its signature) reaches the services as the receipt
// job that the direct call above sends.
TEST_F(ReceiptSenderTest, TheDocumentsReceiptPortMailsTheReceiptOfTheRequest) {
    test::UseOwnIdentity(sender);
    // Lives to the end of the test because `authorization` refers into its response and the
    // request points at that.
    CKeyLookupTransaction lookup;
    lookup.SetAddresses({reader});
    CBigNumber128 content, body;
    DigestString("the received package", content);
    DigestString("", body);
    lookup.SetMessageInfo(sender, content, body, "", 80, 0);
    ASSERT_EQ(lookup.Execute(), S_OK);
    const CSendAuthorizationElement& authorization = lookup.Response().GetAuthorization();
    CMessageRecord record;
    record.m_from = sender;
    record.m_publicSubject = "Contract";
    record.m_privateSubject = "the signed contract";
    record.m_authorizationTime = authorization.authorizationTime;
    auto found = lookup.FindRecipientKey(reader);
    if (found->approvalNumber != nullptr)
        record.m_approvalNumber = *found->approvalNumber;
    test::UseOwnIdentity(reader);

    ReceiptRequest request;
    // The request holds pointers to the record and the authorisation, so both must outlive the
    // call to the port.
    request.record = &record;
    request.authorization = &authorization;
    request.authorizationSignature = lookup.Response().GetAuthorizationSignature();
    request.ownAddress = reader;
    request.signedPayload = authorization.GetSignedBytes();
    // The same layout as in ReceivedMessage: signed bytes first, the signature in the last 128.
    request.signedPayload.resize(request.signedPayload.size() + 128);
    request.authorizationSignature.WriteBytes(request.signedPayload.data() +
                                              request.signedPayload.size() - 128);

    ASSERT_EQ(ProgramReceipts().SendReturnReceipt(request), S_OK);
    EXPECT_EQ(test::RelayMailCount(sender), 1u);
    EXPECT_TRUE(notifier.shown.empty());
    // `body` is made in the same way as the digest the other tests look return receipts up by.
    EXPECT_TRUE(
        CReceiptDatabase().LookupReturnReceipt(record.m_authorizationTime, body, sender, reader));
}

}  // namespace
}  // namespace vantrel
