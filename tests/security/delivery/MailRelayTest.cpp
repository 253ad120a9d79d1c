// The delivery agent through the mail relay of the running services stand-in:
// an authorised mail is stored in the recipient's mailbox; a wrong approval
// number, a replay, a bad signature and a post without the headers are
// refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/KeyInfo.h"
#include "security/crypto/Md5.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/delivery/MailDeliveryAgent.h"
#include "services/Mailboxes.h"
#include "tests/security/delivery/DeliveryPeers.h"
#include "tests/security/transport/TransportTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureManager.h"

namespace vantrel {
namespace {

constexpr char kPassPhrase[] = "correct horse battery";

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
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        sender_ = FreshAddress("sender");
        recipient_ = FreshAddress("ann");
        MakeIdentity(sender_);
        MakeIdentity(recipient_);
        UseOwnKeyOf(sender_);
        const auto path = test::TestRoot() / "sealed.qef";
        envelope_.resize(70000);
        for (size_t i = 0; i < envelope_.size(); ++i) envelope_[i] = static_cast<uint8_t>(i * 7);
        test::WriteFileBytes(path, envelope_);
        file_ = platform::UniqueFd(::open(path.c_str(), O_RDONLY));
        job_.attachmentName = "Message.qef";
        job_.envelopeFile = file_.get();
        job_.recipientAddress = recipient_;
        job_.senderAddress = sender_;
        job_.subject = "Signed papers";
        job_.coverText = "Cover.\r\n.\r\n.x\r\n..\r\nEnd.";
        job_.contentHash = Digest("package");
    }

    void TearDown() override { SetRevocationListPath(""); }

    void MakeIdentity(const std::string& address) {
        ASSERT_TRUE(test::Services().MakeIdentity(address, kPassPhrase));
    }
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
        lookup.SetAddresses({recipient_});
        lookup.SetMessageInfo(sender_, contentHash, Digest("body"), "", 80, 0);
        lookup.SetMessageCounts(1, 1000, 2000);
        lookup.SetHeaderTexts("Public", "Private");
        EXPECT_EQ(lookup.Execute(), S_OK);
        EXPECT_TRUE(lookup.IsSenderApproved());
        return lookup.FindRecipientKey(recipient_);
    }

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
    std::unique_ptr<CRecipientKeyRecord> record;
    for (HttpStack stack : {HttpStack::System, HttpStack::Socket}) {
        lookups.push_back(std::make_unique<CKeyLookupTransaction>());
        record = LookUp(*lookups.back(), job_.contentHash);
        ASSERT_NE(record->approvalNumber, nullptr);
        job_.recipientLookup = record.get();
        CMailDeliveryAgent agent;
        agent.SetHttpStack(stack);
        ASSERT_EQ(agent.Send(&job_), S_OK);
    }
    const auto mails = Stored();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].from, sender_);
    EXPECT_EQ(mails[0].subject, "Signed papers");

    // `mail show` gives the mail back; Python reads it as sent.
    const auto saved = test::TestRoot() / "relayed.eml";
    const std::string command = test::ServicesProgram().string() + " mail show --state '" +
                                test::Services().StateFolder().string() + "' '" + recipient_ +
                                "' > '" + saved.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const test::ParsedMail parsed = test::ParseWithPython(saved);
    ASSERT_TRUE(parsed.ok) << parsed.output;
    EXPECT_EQ(parsed.attachment, envelope_);
    EXPECT_EQ(std::string(parsed.cover.begin(), parsed.cover.end()),
              "Cover.\n.\n.x\n..\nEnd.");

    // The same mail again: the approval number has been used.
    CMailDeliveryAgent again;
    again.SetHttpStack(HttpStack::Socket);
    EXPECT_EQ(again.Send(&job_), kHttpStatusNotFound);
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(RelayDelivery, BlanksAroundTheSubjectAndAddressesAreSignedAsTheRelayReadsThem) {
    std::vector<std::unique_ptr<CKeyLookupTransaction>> lookups;
    std::unique_ptr<CRecipientKeyRecord> record;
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
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(RelayDelivery, RefusedPostsStoreNothing) {
    CKeyLookupTransaction lookup;
    auto record = LookUp(lookup, job_.contentHash);
    ASSERT_NE(record->approvalNumber, nullptr);

    // An approval number the service never issued.
    CBigNumber128 forged = Digest("forged approval");
    CRecipientKeyRecord wrongNumber = *record;
    wrongNumber.approvalNumber = &forged;
    // An approval for another message.
    TransmitJob otherMessage = job_;
    otherMessage.contentHash = Digest("another package");
    otherMessage.recipientLookup = record.get();
    // Signed by another identity's key.
    const std::string intruder = FreshAddress("intruder");
    MakeIdentity(intruder);
    // No relay authorisation at all: status 17 or no record.
    CRecipientKeyRecord unknown = *record;
    unknown.status.Set(17);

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
    TransmitJob noRecord = job_;
    for (const auto& [name, job, signer] :
         std::vector<Case>{{"wrong approval number", wrong, nullptr},
                           {"other message id", otherMessage, nullptr},
                           {"bad signature", badSignature, "intruder"},
                           {"status 17: no headers", noHeaders, nullptr},
                           {"no look-up: no headers", noRecord, nullptr}}) {
        SCOPED_TRACE(name);
        UseOwnKeyOf(signer ? intruder : sender_);
        CMailDeliveryAgent agent;
        agent.SetHttpStack(HttpStack::Socket);
        EXPECT_EQ(agent.Send(&job), kHttpStatusNotFound);
    }
    EXPECT_TRUE(Stored().empty());
    // The refusals did not use the number up.
    UseOwnKeyOf(sender_);
    job_.recipientLookup = record.get();
    CMailDeliveryAgent agent;
    EXPECT_EQ(agent.Send(&job_), S_OK);
    EXPECT_EQ(Stored().size(), 1u);
}

}  // namespace
}  // namespace vantrel
