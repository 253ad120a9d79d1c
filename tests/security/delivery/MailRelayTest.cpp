// The delivery agent through the mail relay of the running services stand-in:
// an authorised mail is stored in the recipient's mailbox; a wrong approval
// number, a replay, a bad signature and a post without the headers are
// refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"
#include "security/codec/Base64Codec.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/KeyInfo.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/delivery/MailDeliveryAgent.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/KeyRegistration.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "services/MailRelay.h"
#include "services/Mailboxes.h"
#include "services/ServiceState.h"
#include "tests/security/delivery/DeliveryPeers.h"
#include "tests/security/transport/TransportTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tools/keygen/KeyGenerator.h"
#include "tools/qelsignature/SignatureManager.h"

namespace vantrel {
namespace {

// These tests run the delivery agent against the mail relay of a running services program and then
// read the recipient's mailbox to see what arrived. Each test builds identities and a job, runs a
// key look-up that yields an approval number, and passes the look-up record to the agent, whose
// result is S_OK or the relay's HTTP status. The look-up has to come before the send, because the
// number is tied to message, sender and recipient and is spent by the first stored mail. A second
// fixture skips the agent: it signs headers itself and calls the relay in this process on the same
// state folder.
constexpr char kPassPhrase[] = "correct horse battery";

// The counter separates calls within one run and the process id separates runs, so tests that
// share a state folder never share a mailbox. The second call in a run, given "ann", returns
// "ann.relay2." followed by the process id and the domain.
std::string FreshAddress(const std::string& name) {
    static int counter = 0;
    return name + ".relay" + std::to_string(++counter) + "." + std::to_string(::getpid()) +
           "@example.org";
}

CBigNumber128 Digest(std::string_view text) {
    CBigNumber128 out;
    (void)DigestString(text, out);
    return out;
}

class RelayDelivery : public testing::Test {
protected:
    // Order matters here: the identities must exist before the sender's key can be loaded from its
    // key file.
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        sender_ = FreshAddress("sender");
        recipient_ = FreshAddress("ann");
        MakeIdentity(sender_);
        MakeIdentity(recipient_);
        UseOwnKeyOf(sender_);
        const auto path = test::TestRoot() / "sealed.qef";
        // The content repeats every 256 bytes, since i * 7 is cut to one byte: 0, 7, 14 and so on
        // up to 252, then 3.
        envelope_.resize(70000);
        for (size_t i = 0; i < envelope_.size(); ++i)
            envelope_[i] = static_cast<uint8_t>(i * 7);
        test::WriteFileBytes(path, envelope_);
        file_ = platform::UniqueFd(::open(path.c_str(), O_RDONLY));
        job_.attachmentName = "Message.qef";
        // The job only borrows the descriptor; file_ owns it and has to stay open until the last
        // send of the test.
        job_.envelopeFile = file_.get();
        job_.recipientAddress = recipient_;
        job_.senderAddress = sender_;
        job_.subject = "Signed papers";
        // Lines that are or start with a dot are in here on purpose: a lone dot also ends the
        // message on the wire, so the text arrives whole only if dots are added on sending and
        // taken off again by the relay.
        job_.coverText = "Cover.\r\n.\r\n.x\r\n..\r\nEnd.";
        job_.contentHash = Digest("package");
    }

    // The path is set through a free function and so outlives the fixture object; it is put back
    // here for whatever test runs next.
    void TearDown() override { SetRevocationListPath(""); }

    // ASSERT_TRUE leaves only this helper. A failure is recorded, but the caller goes on with its
    // next line.
    void MakeIdentity(const std::string& address) {
        ASSERT_TRUE(test::Services().MakeIdentity(address, kPassPhrase));
    }
    // Makes the given address the signer of later sends: first the own address hash is switched,
    // then the key is unlocked. Both settings last beyond the call, so a test that changes the
    // signer has to call this again to change back.
    static void UseOwnKeyOf(const std::string& address) {
        CBigNumber128 hash;
        (void)ComputeAddressHash(address, &hash);
        SetOwnAddressHash(hash);
        CPrivateKeyInfo key;
        CBigNumber128 keyId;
        // Unlocks the key once so that signing takes the cached key.
        ASSERT_EQ(LoadOwnPrivateKeyWithPassPhrase(KeyFilePathOf(address), kPassPhrase, key, keyId),
                  S_OK);
    }
    static std::string KeyFilePathOf(const std::string& address);

    // A key look-up for this mail; the record of the recipient.
    std::unique_ptr<CRecipientKeyRecord> LookUp(CKeyLookupTransaction& lookup,
                                                const CBigNumber128& contentHash) {
        // The look-up uses the fixture's bare addresses, not those in job_, so a test may pad or
        // alter the job without changing what the approval is issued for.
        lookup.SetAddresses({recipient_});
        lookup.SetMessageInfo(sender_, contentHash, Digest("body"), "", 80, 0);
        lookup.SetMessageCounts(1, 1000, 2000);
        lookup.SetHeaderTexts("Public", "Private");
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form. Callers check the approval number themselves before they use it.
        EXPECT_EQ(lookup.Execute(), S_OK);
        EXPECT_TRUE(lookup.IsSenderApproved());
        return lookup.FindRecipientKey(recipient_);
    }

    // Opens the mailboxes on the state folder at each call, so it sees what the services program
    // has stored up to that moment.
    std::vector<services::StoredMail> Stored() const {
        return services::CMailboxes(test::Services().StateFolder()).List(recipient_);
    }

    test::UseLoopbackPoster poster;
    std::string sender_;
    std::string recipient_;
    std::vector<uint8_t> envelope_;
    platform::UniqueFd file_;
    TransmitJob job_;
};

std::string RelayDelivery::KeyFilePathOf(const std::string& address) {
    return KeyPathOfAddress(address) + ".qky";
}

TEST_F(RelayDelivery, AuthorisedMailIsStoredForTheRecipient) {
    // Over both HTTP stacks, each mail with its own look-up.
    std::vector<std::unique_ptr<CKeyLookupTransaction>> lookups;
    // Declared after the look-ups and therefore destroyed before them, so the record never
    // outlives the transaction it came from. The job holds a plain pointer to this record, which
    // is why it is set again in each round.
    std::unique_ptr<CRecipientKeyRecord> record;
    for (HttpStack stack : {HttpStack::System, HttpStack::Socket}) {
        lookups.push_back(std::make_unique<CKeyLookupTransaction>());
        // Each round needs a new number, because the first delivery uses up the one it was sent
        // with.
        record = LookUp(*lookups.back(), job_.contentHash);
        ASSERT_NE(record->approvalNumber, nullptr);
        job_.recipientLookup = record.get();
        CMailDeliveryAgent agent;
        agent.SetHttpStack(stack);
        ASSERT_EQ(agent.Send(&job_), S_OK);
    }
    const auto mails = Stored();
    ASSERT_EQ(mails.size(), 2u);
    // Both mails were sent from the same job, so it does not matter which of them is listed first.
    EXPECT_EQ(mails[0].from, sender_);
    EXPECT_EQ(mails[0].subject, "Signed papers");

    // `mail show` gives the mail back; Python reads it as sent.
    const auto saved = test::TestRoot() / "relayed.eml";
    // The single quotes keep the shell from splitting the paths and the address; none of them may
    // contain a single quote itself.
    const std::string command = test::ServicesProgram().string() + " mail show --state '" +
                                test::Services().StateFolder().string() + "' '" + recipient_ +
                                "' > '" + saved.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const test::ParsedMail parsed = test::ParseWithPython(saved);
    ASSERT_TRUE(parsed.ok) << parsed.output;
    EXPECT_EQ(parsed.attachment, envelope_);
    // The lone dot, ".x" and ".." come back exactly as they were given, so the added dots were
    // removed. Only the line ends differ, as the parser returns LF for CR LF.
    EXPECT_EQ(std::string(parsed.cover.begin(), parsed.cover.end()), "Cover.\n.\n.x\n..\nEnd.");

    // The same mail again: the approval number has been used.
    CMailDeliveryAgent again;
    // The job still points at the record of the second round, whose number that round has already
    // spent.
    again.SetHttpStack(HttpStack::Socket);
    EXPECT_EQ(again.Send(&job_), kHttpStatusNotFound);
    // The count is checked as well as the status, since a mail could be stored even though the
    // answer was a refusal.
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(RelayDelivery, BlanksAroundTheSubjectAndAddressesAreSignedAsTheRelayReadsThem) {
    std::vector<std::unique_ptr<CKeyLookupTransaction>> lookups;
    std::unique_ptr<CRecipientKeyRecord> record;
    // Blanks around a header value are lost when the header is read. Were the signature made over
    // the padded text, the relay would check it against "Signed papers" and refuse the mail.
    job_.subject = "  Signed papers \t";
    job_.senderAddress = " " + sender_ + "  ";
    job_.recipientAddress = "\t" + recipient_ + " ";
    for (HttpStack stack : {HttpStack::System, HttpStack::Socket}) {
        SCOPED_TRACE(test::StackName(stack));
        lookups.push_back(std::make_unique<CKeyLookupTransaction>());
        record = LookUp(*lookups.back(), job_.contentHash);
        ASSERT_NE(record->approvalNumber, nullptr);
        job_.recipientLookup = record.get();
        CMailDeliveryAgent agent;
        agent.SetHttpStack(stack);
        EXPECT_EQ(agent.Send(&job_), S_OK);
    }
    // The list is asked for under the bare address, so two mails here also show that the padded
    // recipient was stored under its trimmed form.
    EXPECT_EQ(Stored().size(), 2u);
}

// A subject with line breaks is signed and sent as the one line the relay
// reads: the relay takes the mail and stores it under that subject.
TEST_F(RelayDelivery, ASubjectWithLineBreaksIsSignedAsOneLine) {
    // The last line looks like a relay header of its own. It must end up as subject text and must
    // not redirect the mail to the other address.
    job_.subject = "Signed\r\npapers\nqel-rcpt-to: eve@example.org";
    CKeyLookupTransaction lookup;
    auto record = LookUp(lookup, job_.contentHash);
    ASSERT_NE(record->approvalNumber, nullptr);
    job_.recipientLookup = record.get();
    CMailDeliveryAgent agent;
    agent.SetHttpStack(HttpStack::Socket);
    ASSERT_EQ(agent.Send(&job_), S_OK);
    const auto mails = Stored();
    ASSERT_EQ(mails.size(), 1u);
    // CR LF counts as one break and gives one space, and so does the lone LF: "Signed", "papers"
    // and the rest are joined by single spaces.
    EXPECT_EQ(mails[0].subject, "Signed papers qel-rcpt-to: eve@example.org");
}

TEST_F(RelayDelivery, RefusedPostsStoreNothing) {
    CKeyLookupTransaction lookup;
    auto record = LookUp(lookup, job_.contentHash);
    ASSERT_NE(record->approvalNumber, nullptr);

    // An approval number the service never issued.
    CBigNumber128 forged = Digest("forged approval");
    // The copy lets the number be swapped while the real record stays usable for the final send.
    // It points at the local forged, which must live as long as the copy is used.
    CRecipientKeyRecord wrongNumber = *record;
    wrongNumber.approvalNumber = &forged;
    // An approval for another message.
    TransmitJob otherMessage = job_;
    // The number is genuine, but it was issued for the hash of "package", so it does not fit this
    // message.
    otherMessage.contentHash = Digest("another package");
    otherMessage.recipientLookup = record.get();
    // Signed by another identity's key.
    const std::string intruder = FreshAddress("intruder");
    MakeIdentity(intruder);
    // No relay authorisation at all: status 17 or no record.
    CRecipientKeyRecord unknown = *record;
    unknown.status.Set(17);

    // A null signer means the job is signed with the sender's own key; any other value selects the
    // intruder's key. The text itself is never used as an address.
    struct Case {
        const char* name;
        TransmitJob job;
        const char* signer;
    };
    TransmitJob wrong = job_;
    wrong.recipientLookup = &wrongNumber;
    TransmitJob badSignature = job_;
    badSignature.recipientLookup = record.get();
    TransmitJob noHeaders = job_;
    noHeaders.recipientLookup = &unknown;
    // job_ has not been given a look-up yet at this point, so this copy carries none.
    TransmitJob noRecord = job_;
    for (const auto& [name, job, signer] :
         std::vector<Case>{{"wrong approval number", wrong, nullptr},
                           {"other message id", otherMessage, nullptr},
                           {"bad signature", badSignature, "intruder"},
                           {"status 17: no headers", noHeaders, nullptr},
                           {"no look-up: no headers", noRecord, nullptr}}) {
        SCOPED_TRACE(name);
        // Set afresh in every round, because the key chosen for the bad signature case would
        // otherwise stay in force for the cases after it. The job in that case still names the
        // real sender.
        UseOwnKeyOf(signer ? intruder : sender_);
        CMailDeliveryAgent agent;
        agent.SetHttpStack(HttpStack::Socket);
        EXPECT_EQ(agent.Send(&job), kHttpStatusNotFound);
    }
    // Checked before the good send below, which puts a mail into the same mailbox.
    EXPECT_TRUE(Stored().empty());
    // The refusals did not use the number up.
    UseOwnKeyOf(sender_);
    // This is the same record that the bad signature case posted, so a success here proves that
    // the refusal left its number unspent.
    job_.recipientLookup = record.get();
    CMailDeliveryAgent agent;
    EXPECT_EQ(agent.Send(&job_), S_OK);
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(RelayDelivery, ApprovalIsBoundToItsRecipient) {
    const std::string bob = FreshAddress("bob");
    MakeIdentity(bob);
    // One look-up for both: Ann's number, posted for Bob.
    CKeyLookupTransaction lookup;
    // One transaction covers both addresses and yields a separate number for each, for the same
    // sender and the same message.
    lookup.SetAddresses({recipient_, bob});
    lookup.SetMessageInfo(sender_, job_.contentHash, Digest("body"), "", 80, 0);
    ASSERT_EQ(lookup.Execute(), S_OK);
    ASSERT_TRUE(lookup.IsSenderApproved());
    auto annRecord = lookup.FindRecipientKey(recipient_);
    auto bobRecord = lookup.FindRecipientKey(bob);
    ASSERT_NE(annRecord->approvalNumber, nullptr);
    ASSERT_NE(bobRecord->approvalNumber, nullptr);
    TransmitJob toBob = job_;
    toBob.recipientAddress = bob;
    // Everything else in this job is right for Bob, so the borrowed number is the only reason for
    // a refusal.
    toBob.recipientLookup = annRecord.get();
    CMailDeliveryAgent agent;
    agent.SetHttpStack(HttpStack::Socket);
    EXPECT_EQ(agent.Send(&toBob), kHttpStatusNotFound);
    services::CMailboxes mailboxes(test::Services().StateFolder());
    EXPECT_TRUE(mailboxes.List(bob).empty());
    // Each number carries the mail of its own recipient.
    toBob.recipientLookup = bobRecord.get();
    EXPECT_EQ(agent.Send(&toBob), S_OK);
    // Ann's number was already posted once, in the refused mail for Bob. That it still works shows
    // that a mismatch does not spend it.
    job_.recipientLookup = annRecord.get();
    EXPECT_EQ(agent.Send(&job_), S_OK);
    EXPECT_EQ(mailboxes.List(bob).size(), 1u);
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(RelayDelivery, StorageFailureLeavesTheApprovalForTheRetry) {
    CKeyLookupTransaction lookup;
    auto record = LookUp(lookup, job_.contentHash);
    ASSERT_NE(record->approvalNumber, nullptr);
    job_.recipientLookup = record.get();
    // The recipient's mailbox cannot be made: a file stands where it goes.
    const std::filesystem::path mail = test::Services().StateFolder() / "mail";
    // The parent folder may not exist yet if no mail has been stored so far, and the blocking file
    // could not be written without it.
    std::filesystem::create_directories(mail);
    CBigNumber128 hash;
    (void)ComputeAddressHash(recipient_, &hash);
    // An address hash has 128 bits, hence 16 bytes; their hex text is the name of the mailbox
    // folder.
    uint8_t bytes[16];
    hash.WriteBytes(bytes);
    const std::filesystem::path blocker = mail / HexText(bytes);
    test::WriteFileBytes(blocker, {'x'});
    CMailDeliveryAgent agent;
    agent.SetHttpStack(HttpStack::Socket);
    // Any failure will do here. What counts is that the number survives it, which the next send
    // shows.
    EXPECT_NE(agent.Send(&job_), S_OK);
    std::filesystem::remove(blocker);
    EXPECT_EQ(agent.Send(&job_), S_OK);
    EXPECT_EQ(Stored().size(), 1u);
    EXPECT_EQ(agent.Send(&job_), kHttpStatusNotFound);  // now it is used up
}

// The relay's own checks, in this process, for posts the program's client
// would not make: the headers signed here with a key of the test's choice.
class RelayChecks : public RelayDelivery {
protected:
    // The encoding check is not fatal: on failure the test is marked as failed and the text is
    // returned as it stands.
    static std::string Base64(const void* data, size_t size) {
        std::string text;
        EXPECT_EQ(
            CBase64Codec().Encode(static_cast<const uint8_t*>(data), static_cast<int>(size), text),
            S_OK);
        return text;
    }
    // Width() is in bits, so a 128-bit number gives 16 bytes before encoding.
    static std::string Base64(const CBigNumber& number) {
        std::vector<uint8_t> bytes(number.Width() / 8);
        number.WriteBytes(bytes.data());
        return Base64(bytes.data(), bytes.size());
    }
    // Gives the time as eight bytes, lowest byte first. One second is 1000, or 0x3E8, so the bytes
    // are E8 03 and six zeros. The product is formed in 64 bits, because in 32 bits it would
    // overflow for present-day times.
    static std::string Milliseconds(uint32_t seconds) {
        std::string bytes;
        uint64_t value = uint64_t{seconds} * 1000;
        for (int i = 0; i < 8; ++i, value >>= 8)
            bytes += static_cast<char>(value & 0xFF);
        return bytes;
    }

    // The headers of a post from `from`, signed by `key` at `signedAt`, with
    // an approval number issued for `to`.
    std::map<std::string, std::string> Headers(const std::string& from, const std::string& to,
                                               const CPrivateKeyInfo& key, uint32_t signedAt) {
        // Derived from both addresses, so each pair of sender and recipient gets its own number,
        // and the same pair always gets the same one.
        CBigNumber128 number = Digest("approval " + to + from);
        CBigNumber128 toHash, fromHash;
        (void)ComputeAddressHash(to, &toHash);
        (void)ComputeAddressHash(from, &fromHash);
        // The approval has to be on record before the post, bound to the recipient, the message
        // hash and the sender, or the relay would not know the number.
        EXPECT_TRUE(state.RecordApprovals({{number, toHash}}, job_.contentHash, fromHash));
        const CPublicKeyInfo pub = key.PublicKey();
        std::map<std::string, std::string> h{
            {"qel-rcpt-to", to},
            {"qel-mail-from", from},
            {"qel-subject", "Papers"},
            {"qel-auth-approval-num", Base64(number)},
            {"qel-auth-pub-key", Base64(pub.modulus)},
            {"qel-auth-validity-from", Base64(Milliseconds(pub.creation).data(), 8)},
            {"qel-auth-validity-to", Base64(Milliseconds(pub.expiry).data(), 8)},
            {"qel-message-id", Base64(job_.contentHash)},
        };
        // The order of the parts is fixed, and the two forms must not be mixed up: the number, the
        // key and the message id go in as their Base64 text, but the two times as raw bytes,
        // although their headers carry Base64. The subject has to equal the qel-subject header.
        std::string block = to + from + "Papers" + h["qel-auth-approval-num"] +
                            h["qel-auth-pub-key"] + h["qel-message-id"] +
                            Milliseconds(pub.creation) + Milliseconds(pub.expiry);
        uint8_t keyId[16];
        pub.keyId.WriteBytes(keyId);
        // Appended with an explicit length, since the key id is binary and may contain zero bytes.
        block.append(reinterpret_cast<const char*>(keyId), sizeof keyId);
        CBigNumber1024 signature;
        EXPECT_EQ(SignBlock(&key, block.data(), static_cast<uint32_t>(block.size()), signedAt,
                            &signature),
                  S_OK);
        h["qel-auth-sender-sig"] = Base64(signature);
        return h;
    }

    // Calls the relay directly, without HTTP. A header that is not in the map reads as empty text,
    // and the body ends with the dot line that closes a message.
    services::RelayAnswer Post(const std::map<std::string, std::string>& headers) {
        services::CMailboxes mailboxes(test::Services().StateFolder());
        services::CMailRelay relay(state, mailboxes);
        return relay.Handle(
            [&](std::string_view name) {
                auto it = headers.find(std::string(name));
                return it == headers.end() ? std::string() : it->second;
            },
            "Subject: Papers\r\n\r\nBody.\r\n.\r\n");
    }

    void SetUp() override {
        // The base part comes first, because it prepares the services' settings and the addresses
        // used here.
        RelayDelivery::SetUp();
        ASSERT_TRUE(state.Open(test::Services().StateFolder()));
    }
    // Opened on the same folder that Stored() reads, so mails accepted by the relay in this
    // process show up there.
    services::CServiceState state;
};

TEST_F(RelayChecks, ExpiredSenderKeyIsRefused) {
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    struct Case {
        const char* name;
        uint32_t from, to;
        int status;
    };
    // The first key runs from a day ago to a day ahead; the second ended a day ago after a life of
    // two days.
    const Case cases[] = {
        {"valid key", now - 86400, now + 86400, 200},
        {"expired key", now - 3 * 86400, now - 86400, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = FreshAddress("keyholder");
        CPrivateKeyInfo key;
        ASSERT_EQ(GenerateKeyPair(c.from, c.to, &key), S_OK);
        ASSERT_TRUE(state.RegisterKey(from, key.PublicKey(), 1));
        // Signed one minute into the key's life, so in both cases the signature was made while the
        // key was valid. The expired key is still refused: the present time decides, not the time
        // of signing.
        const services::RelayAnswer answer = Post(Headers(from, recipient_, key, c.from + 60));
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status != 200) {
            // The status alone could stem from some other refusal, so the answer has to name the
            // reason too.
            EXPECT_NE(answer.text.find("expired"), std::string::npos) << answer.text;
        }
    }
    EXPECT_EQ(Stored().size(), 1u);
}

}  // namespace
}  // namespace vantrel
