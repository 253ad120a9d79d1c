// An entry's signature look-up and contact notice against the running
// services stand-in: a usable key, an unusable one, an error reply and no
// connection, with the connection box answered each way.
#include <gtest/gtest.h>

#include <ctime>

#include "app/model/AddressEntry.h"
#include "app/model/SignatureLookupRequest.h"
#include "foundation/settings/Deployment.h"
#include "platform/AsciiText.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/KeyStore.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tools/qelsignature/SignatureManager.h"

namespace vantrel {
namespace {

constexpr char kPassPhrase[] = "correct horse battery";

std::string FreshAddress(const std::string& name) {
    static int counter = 0;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Entries hold their addresses in lower case, so the registered ones are too.
    return AsciiLower(name + "." + std::to_string(++counter) + "." + info->name() + "@example.org");
}

// Runs the exchange service itself over a loopback poster, with message boxes answered from a
// script. Each test makes its own identities, so none depends on what another registered.
class SignatureLookup : public testing::Test {
protected:
    void SetUp() override {
        // Installed anew for every test, because one of them changes the service port to break the
        // connection.
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        previous_ = SetSignatureService(&service_);
    }
    void TearDown() override {
        // The earlier service goes back before `service_` is destroyed with the fixture.
        SetSignatureService(previous_);
        SetRevocationListPath("");
    }

    // A key file for `address`, unlocked once, registered with the services
    // (as `registeredAs` when given).
    void MakeIdentity(const std::string& address, const std::string& registeredAs = "") {
        CNoKeyPublisher publisher;
        std::string path;
        const auto now = static_cast<uint32_t>(std::time(nullptr));
        // The start time lies a minute back, so the key has already begun when it is used, and the
        // length is two years in seconds: 2 * 365 * 86400 = 63,072,000.
        ASSERT_EQ(CreateIdentity(address, kPassPhrase, now - 60, 2 * 365 * 86400u, publisher, path),
                  S_OK);
        CPrivateKeyInfo key;
        CBigNumber128 keyId;
        // The loaded key and its id are thrown away; the call matters for having unlocked the file
        // with its pass phrase.
        ASSERT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, kPassPhrase, key, keyId), S_OK);
        ASSERT_TRUE(test::Services().Register(registeredAs.empty() ? address : registeredAs, path));
    }

    test::UseLoopbackPoster poster_;
    test::ScriptedNotifier notifier_;
    CExchangeSignatureService service_;
    SignatureService* previous_ = nullptr;
};

// An unusable key and an address nobody registered both end as "no signature", and neither puts up
// a box.
TEST_F(SignatureLookup, UsableAndUnusableKeys) {
    const std::string ann = FreshAddress("ann");
    const std::string gone = FreshAddress("gone");
    MakeIdentity(ann);
    MakeIdentity(gone);
    // Changed only after registration, so the services know the key but no longer report it as
    // usable.
    ASSERT_TRUE(test::Services().SetStatus(gone, 2));

    CAddressEntry annEntry("Ann", ann, kEntryTypeContact);
    EXPECT_EQ(annEntry.LookUpSignature(nullptr), kLookupHasSignature);
    EXPECT_TRUE(annEntry.IsActive());
    CAddressEntry goneEntry("Gone", gone, kEntryTypeContact);
    // Set beforehand so that the check below shows the look-up clearing the flag, not merely
    // leaving it unset.
    goneEntry.SignatureInfo().flags = ENTRY_FLAG_ACTIVE;
    EXPECT_EQ(goneEntry.LookUpSignature(nullptr), kLookupNoSignature);
    EXPECT_FALSE(goneEntry.IsActive());
    CAddressEntry nobody("Nobody", FreshAddress("nobody"), kEntryTypeContact);
    EXPECT_EQ(nobody.LookUpSignature(nullptr), kLookupNoSignature);
    EXPECT_TRUE(notifier_.shown.empty());
    // Three look-ups without a batch cost one exchange each.
    ASSERT_EQ(poster_.Log().size(), 3u);
    EXPECT_EQ(poster_.Log()[0].url, test::Services().BaseUrl() + "/qel");
}

// The address book holds addresses in lower case; a key registered with
// capitals is found for it all the same, and a notice sent from a signature
// typed with capitals is taken.
TEST_F(SignatureLookup, AKeyRegisteredWithCapitalsIsFoundForTheEntry) {
    const std::string ann = FreshAddress("ann");
    std::string typed = ann;
    typed[0] = 'A';
    // 11 is the length of "example.org". With the capital first letter, "ann.…@example.org"
    // becomes "Ann.…@Example.ORG", which differs from the entry's address in case alone.
    typed.replace(typed.find("example.org"), 11, "Example.ORG");
    MakeIdentity(ann, typed);
    CAddressEntry annEntry("Ann", ann, kEntryTypeContact);
    EXPECT_EQ(annEntry.LookUpSignature(nullptr), kLookupHasSignature);
    EXPECT_TRUE(annEntry.IsActive());
    CAddressEntry friendEntry("Friend", FreshAddress("friend"), kEntryTypeContact);
    EXPECT_EQ(friendEntry.SendServiceNotice(typed), 0);
}

// One request asks for both addresses, and the entries then read their answers from the batch. The
// log therefore holds a single exchange, although two entries were looked up.
TEST_F(SignatureLookup, ABatchAnswersForEveryAddressInIt) {
    const std::string ann = FreshAddress("ann");
    MakeIdentity(ann);
    CSignatureLookupRequest lookup(ann);
    lookup.SetAddresses({ann, "someone.else@example.org"});
    ASSERT_EQ(lookup.Execute(), S_OK);
    CKeyLookupBatch batch(lookup);
    CAddressEntry annEntry("Ann", ann, kEntryTypeContact);
    CAddressEntry other("Else", "someone.else@example.org", kEntryTypeContact);
    EXPECT_EQ(annEntry.LookUpSignature(nullptr, &batch), kLookupHasSignature);
    EXPECT_EQ(other.LookUpSignature(nullptr, &batch), kLookupNoSignature);
    EXPECT_EQ(poster_.Log().size(), 1u);
}

TEST_F(SignatureLookup, AnErrorReplyIsShownWithTheServersWords) {
    // Takes over from the fixture's poster until the test ends and replaces every reply body with
    // text that is no proper reply.
    test::UseLoopbackPoster garbage(
        [](test::LoopbackPoster& p) { p.editBody = [](std::string& body) { body = "AAAA"; }; });
    CAddressEntry ann("Ann", FreshAddress("ann"), kEntryTypeContact);
    ann.SignatureInfo().flags = ENTRY_FLAG_ACTIVE;
    // Queued before the look-up, since the box asks for its answer while the look-up is still
    // running. The same value is checked below as the box's whole set of buttons.
    notifier_.answers = {0x100};
    EXPECT_EQ(ann.LookUpSignature(nullptr), kLookupNoSignature);
    EXPECT_FALSE(ann.IsActive());
    ASSERT_EQ(notifier_.shown.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with these words.
    EXPECT_EQ(notifier_.shown[0].text.rfind("Server error code ", 0), 0u)
        << notifier_.shown[0].text;
    EXPECT_NE(notifier_.shown[0].text.find("could not be read"), std::string::npos);
    EXPECT_EQ(notifier_.shown[0].buttons, 0x100u);
}

// First every answer to the connection box is tried with no server to reach, then the connection
// is brought back between the first try and the retry.
TEST_F(SignatureLookup, NoConnectionOffersRetryCancelAndStop) {
    const std::string ann = FreshAddress("ann");
    MakeIdentity(ann);
    struct {
        std::deque<unsigned> answers;
        int expected;
    } cases[] = {
        {{0x1000}, kLookupNoSignature},
        {{0x4000}, kLookupStopped},
        {{0x200, 0x1000}, kLookupNoSignature},  // tried again, still no server
    };
    // Nothing listens on port 1 of the loopback interface.
    WriteDeploymentString("ServicePort", "1");
    // One box appears for each try, so the number shown equals the number of answers: the last
    // case tries twice, taking 0x200 at the first box and 0x1000 at the second. In all cases the
    // active flag, set beforehand, has to be cleared, even when the user stops.
    for (auto& c : cases) {
        notifier_.shown.clear();
        notifier_.answers = c.answers;
        CAddressEntry entry("Ann", ann, kEntryTypeContact);
        entry.SignatureInfo().flags = ENTRY_FLAG_ACTIVE;
        EXPECT_EQ(entry.LookUpSignature(nullptr), c.expected);
        EXPECT_FALSE(entry.IsActive());
        EXPECT_EQ(notifier_.shown.size(), c.answers.size());
        // The three answers used above joined together: 0x200 + 0x1000 + 0x4000 = 0x5200.
        EXPECT_EQ(notifier_.shown[0].buttons, 0x5200u);
    }
    // The server comes back: Retry finds the key.
    notifier_.shown.clear();
    notifier_.answers = {0x200};
    CAddressEntry entry("Ann", ann, kEntryTypeContact);
    SetSignatureService(nullptr);
    // Forwards look-ups to the exchange service and repairs the settings just before the second
    // one. The first call still goes to port 1 and fails, the box is answered with Retry, and the
    // second call reaches the server.
    struct Reconnect final : SignatureService {
        CExchangeSignatureService real;
        int calls = 0;
        Result LookUpKey(const std::string& a, std::unique_ptr<KeyLookupAnswer>& answer,
                         ServiceErrorReply& e) override {
            if (++calls == 2) {
                test::Services().InstallClientSettings();
            }
            return real.LookUpKey(a, answer, e);
        }
        Result SendStatusNotice(const std::string&, const std::string&, int&) override {
            return E_FAIL;
        }
    } reconnect;
    SetSignatureService(&reconnect);
    EXPECT_EQ(entry.LookUpSignature(nullptr), kLookupHasSignature);
    // One box only: it belongs to the failed first try, and the retry succeeded without another.
    EXPECT_EQ(notifier_.shown.size(), 1u);
    EXPECT_TRUE(entry.IsActive());
}

// Repeating the same notice to the same contact is not cut short on the client: five calls make
// five exchanges.
TEST_F(SignatureLookup, EveryNoticeReachesTheServer) {
    const std::string sender = FreshAddress("sender");
    MakeIdentity(sender);
    CAddressEntry friendEntry("Friend", FreshAddress("friend"), kEntryTypeContact);
    // 0 is "sent": the server took every notice.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(friendEntry.SendServiceNotice(sender), 0) << i;
    }
    EXPECT_EQ(poster_.Log().size(), 5u);
    // With the sender's own key at status 5 the same call returns 2 instead of 0, so the result
    // follows the server's view of the sender.
    ASSERT_TRUE(test::Services().SetStatus(sender, 5));
    EXPECT_EQ(friendEntry.SendServiceNotice(sender), 2);
    CAddressEntry other("Other", FreshAddress("other"), kEntryTypeContact);
    // A sender without a signature on this machine cannot sign a notice.
    EXPECT_TRUE(Failed(other.SendServiceNotice(FreshAddress("stranger"))));
}

}  // namespace
}  // namespace vantrel
