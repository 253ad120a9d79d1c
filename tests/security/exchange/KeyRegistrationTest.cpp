// Registration of the signature manager's keys with the running stand-in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>

#include "foundation/settings/Deployment.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/KeyRegistration.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "services/ServiceState.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tools/keygen/KeyGenerator.h"

namespace vantrel {
namespace {

// Whole seconds since 1970. Two calls may fall in the same second, so a test that needs a second,
// different form adds a second or two itself.
uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

// The validity starts a minute back, so the key is already valid when it is first used, and ends
// 365 days ahead. A failed generation is reported but does not stop the caller, which then gets
// the key as it stands.
CPrivateKeyInfo NewKey() {
    CPrivateKeyInfo key;
    EXPECT_EQ(GenerateKeyPair(Now() - 60, Now() + 86400 * 365, &key), S_OK);
    return key;
}

// The keys the services hold for `address`, newest first.
std::vector<services::Identity> Registered(const std::string& address) {
    // Reads the services' state folder directly, so the tests see what was stored and not just
    // what the service answered.
    services::CServiceState state;
    EXPECT_TRUE(state.Open(test::Services().StateFolder()));
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    return state.FindByAddressHash(hash);
}

// Runs qelsignature with a pass phrase on its input; exit code and output.
int RunQelSignature(const std::string& arguments, std::string& output) {
    // One fixed file, written anew by each run, so `output` holds the text of the latest run and
    // two runs must not overlap.
    const std::string outPath = (test::TestRoot() / "qelsignature.txt").string();
    const std::string command = std::string("'") + QELSIGNATURE_PATH + "' " + arguments +
                                " --passphrase-stdin > '" + outPath + "' 2>&1";
    // A pipe from popen goes one way. Here it feeds the program's input, which is why the output
    // has to travel through a file.
    std::FILE* pipe = popen(command.c_str(), "w");
    EXPECT_NE(pipe, nullptr);
    // SenderApproved unlocks the key files with the same phrase, so the two must stay equal.
    std::fputs("blue moon\n", pipe);
    // pclose ends the input and waits for the command, so the output file is complete before it is
    // read.
    const int status = pclose(pipe);
    const auto bytes = test::ReadFileBytes(outPath);
    output.assign(bytes.begin(), bytes.end());
    // An exit code lies between 0 and 255, so -1 stands apart as a command that did not exit
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Posts a registration form as it stands; the service's answer, without
// its line end.
std::string PostForm(const std::string& form) {
    // Posts without RegisterPublicKey, so that a test can send the same form twice or change it
    // after it was signed.
    test::LoopbackPoster poster;
    EXPECT_EQ(poster.SetUrl(test::Services().BaseUrl() + std::string(kRegisterPath)), S_OK);
    poster.AddHeader("Content-Type: application/x-www-form-urlencoded");
    std::string reply;
    // S_OK means that an answer came back. Refused forms pass here as well; the text of the reply
    // tells whether the key was taken.
    EXPECT_EQ(poster.Post(form.data(), static_cast<int>(form.size()), reply, 4096), S_OK);
    while (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return reply;
}

// The default time is worked out at each call, not once. With `previous` null the form asks for a
// first registration; otherwise that key vouches for the new one.
std::string Form(const std::string& address, const CPrivateKeyInfo& key,
                 const CPrivateKeyInfo* previous = nullptr, uint32_t time = Now()) {
    std::string form;
    EXPECT_EQ(BuildRegistrationForm(address, key, previous, time, form), S_OK);
    return form;
}

class KeyRegistration : public testing::Test {
protected:
    // Some tests point the service port at a place where nothing listens. Installing the settings
    // before each test brings the running service back. The tests also use addresses of their own,
    // so that keys left by one are not counted by another.
    void SetUp() override { test::Services().InstallClientSettings(); }
};

TEST_F(KeyRegistration, RegisteringAHeldKeyAgainLeavesItsStatus) {
    const std::string address = "Reg.Replay@example.org";
    const CPrivateKeyInfo key = NewKey();
    // Kept in a variable because the very same bytes are posted a second time below.
    const std::string form = Form(address, key);
    ASSERT_EQ(PostForm(form), "registered");
    // 13 is the status the renewal test below lists as revoked. It is set past the registration
    // path, which is what must not undo it.
    ASSERT_TRUE(test::Services().SetStatus(address, 13));

    // The captured form sent again is refused; a new form for the held key is
    // answered as registered; neither brings the key back to life.
    EXPECT_NE(PostForm(form).find("sent before"), std::string::npos);
    // The added second makes this form differ from the first even when both are built within one
    // second.
    EXPECT_EQ(PostForm(Form(address, key, nullptr, Now() + 1)), "registered");
    const auto held = Registered(address);
    // A single record shows that the second form added none, and the assertion guards the index
    // below.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].status, 13);
}

TEST_F(KeyRegistration, FormsOutOfTimeOrForAnotherAddressAreRefused) {
    // `held` is registered and returns in the last case under another address. `fresh` is used in
    // the forms that must be refused, so it stays unregistered.
    const CPrivateKeyInfo held = NewKey();
    ASSERT_EQ(PostForm(Form("Reg.Owner@example.org", held)), "registered");
    const CPrivateKeyInfo fresh = NewKey();
    std::string noTime = Form("Reg.NoTime@example.org", fresh);
    // Cuts from "&time=" up to "&proof=", so "...&time=1700000000&proof=..." becomes
    // "...&proof=...". This needs the time to stand before the proof in the form.
    noTime.erase(noTime.find("&time="), noTime.find("&proof=") - noTime.find("&time="));
    struct Case {
        const char* name;
        std::string form;
        const char* answer;
    };
    // All the forms are built here, before the first is posted. The hour's distance in the first
    // two is large enough for that delay not to matter.
    const Case cases[] = {
        {"an hour old", Form("Reg.Old@example.org", fresh, nullptr, Now() - 3600), "not current"},
        {"an hour ahead", Form("Reg.Ahead@example.org", fresh, nullptr, Now() + 3600),
         "not current"},
        {"without a time", noTime, "could not be read"},
        {"time changed after signing",
         [&] {
             std::string form = Form("Reg.Changed@example.org", fresh);
             // 6 is the length of "&time=", so `at` is the first digit and at + 9 the last of ten.
             // 1700000007 becomes 1700000000, and a final 0 becomes 1. The time moves by nine
             // seconds at most and stays current, so the refusal must come from the signature.
             const size_t at = form.find("&time=") + 6;
             form[at + 9] = form[at + 9] == '0' ? '1' : '0';
             return form;
         }(),
         "not signed by its key"},
        {"a key held for another address", Form("Reg.Thief@example.org", held, nullptr, Now() + 2),
         "another address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = PostForm(c.form);
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
    }
    // A refusal must also leave nothing stored. The addresses are in lower case here although the
    // forms had capitals.
    for (const char* address :
         {"reg.old@example.org", "reg.ahead@example.org", "reg.notime@example.org",
          "reg.changed@example.org", "reg.thief@example.org"}) {
        EXPECT_TRUE(Registered(address).empty()) << address;
    }
    // The attempt to use the owner's key for another address must not have touched the owner's own
    // record.
    ASSERT_EQ(Registered("reg.owner@example.org").size(), 1u);
    EXPECT_EQ(Registered("reg.owner@example.org")[0].status, 1);
}

TEST_F(KeyRegistration, OnlyAUsableHeldKeySignsItsReplacement) {
    // `taken` tells whether a replacement signed by a key in this state is accepted.
    struct Case {
        const char* name;
        int status;
        bool expired;
        bool taken;
    };
    // The expired key has status 1 like the active one, so its dates alone can cause the refusal.
    const Case cases[] = {
        {"active", 1, false, true},    {"replacement pending", 8, false, true},
        {"revoked", 13, false, false}, {"retired", 2, false, false},
        {"expired", 1, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives reg.renew1 to reg.renew5, so that each case starts from an address without keys.
        const std::string address = "reg.renew" + std::to_string(++n) + "@example.org";
        CPrivateKeyInfo old;
        if (c.expired) {
            // Valid from three days ago until yesterday.
            ASSERT_EQ(GenerateKeyPair(Now() - 3 * 86400, Now() - 86400, &old), S_OK);
        } else {
            old = NewKey();
        }
        {
            // The old key is written straight into the state, past the checks a posted form goes
            // through, so an expired key can be held too. The block closes this state object
            // before the service is asked.
            services::CServiceState state;
            ASSERT_TRUE(state.Open(test::Services().StateFolder()));
            ASSERT_TRUE(state.RegisterKey(address, old.PublicKey(), 1));
        }
        ASSERT_TRUE(test::Services().SetStatus(address, c.status));
        const CPrivateKeyInfo replacement = NewKey();
        const std::string answer = PostForm(Form(address, replacement, &old));
        EXPECT_EQ(answer == "registered", c.taken) << answer;
        // The expired key is left out because just its refusal is tested, not the wording.
        if (!c.taken && !c.expired) {
            EXPECT_NE(answer.find("may no longer be used"), std::string::npos) << answer;
        }
        // An accepted replacement is added beside the old key, giving two records. A refused one
        // leaves the old key alone.
        EXPECT_EQ(Registered(address).size(), c.taken ? 2u : 1u);
    }
}

TEST_F(KeyRegistration, FirstKeyThenOnlyARenewalSignedByIt) {
    const std::string address = "Reg.First@example.org";
    const CPrivateKeyInfo first = NewKey();
    std::string refusal;
    // Goes through the client's own function, unlike the tests above, so the text in `refusal` is
    // what a caller would show.
    ASSERT_EQ(RegisterPublicKey(address, first, nullptr, &refusal), S_OK) << refusal;
    auto held = Registered(address);
    ASSERT_EQ(held.size(), 1u);
    // Compare gives 0 for equal numbers, so this checks that the stored key is the one sent.
    EXPECT_EQ(held[0].key.keyId.Compare(first.PublicKey().keyId), 0);
    EXPECT_EQ(held[0].status, 1);

    // Someone else's key for the same address is refused...
    const CPrivateKeyInfo intruder = NewKey();
    EXPECT_EQ(RegisterPublicKey(address, intruder, nullptr, &refusal), E_FAIL);
    EXPECT_NE(refusal.find("another key"), std::string::npos) << refusal;
    EXPECT_EQ(Registered(address).size(), 1u);
    // ...and so is one whose renewal is signed by another key than the held one.
    EXPECT_EQ(RegisterPublicKey(address, intruder, &intruder, &refusal), E_FAIL);

    // A text that is no address is not registered at all.
    EXPECT_EQ(RegisterPublicKey("not an address", intruder, nullptr, &refusal), E_FAIL);
    EXPECT_NE(refusal.find("could not be read"), std::string::npos) << refusal;

    // A renewal signed by the held key is taken.
    const CPrivateKeyInfo second = NewKey();
    // The same call was refused above with no previous key and with the wrong one; passing the
    // held key as the third argument makes the difference.
    ASSERT_EQ(RegisterPublicKey(address, second, &first, &refusal), S_OK) << refusal;
    EXPECT_EQ(Registered(address).size(), 2u);
}

TEST_F(KeyRegistration, QelSignatureRegistersWhatItMakesAndRenews) {
    std::string output;
    // `create` makes the key and registers it in one run.
    ASSERT_EQ(RunQelSignature("create Made.Here@example.org", output), 0) << output;
    EXPECT_NE(output.find("registered the key of Made.Here@example.org"), std::string::npos)
        << output;
    ASSERT_EQ(Registered("made.here@example.org").size(), 1u);
    // Works on the key file that `create` left, with the same pass phrase on the input.
    ASSERT_EQ(RunQelSignature("renew Made.Here@example.org", output), 0) << output;
    EXPECT_EQ(Registered("made.here@example.org").size(), 2u) << output;
}

// A signed look-up by `address` with its current key file; whether the
// server approved the sender.
bool SenderApproved(const std::string& address) {
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    // Unlocks the newest key once, so that the look-up signs with it.
    EXPECT_EQ(LoadOwnPrivateKeyWithPassPhrase(KeyPathOfAddress(address) + ".qky", "blue moon", key,
                                              keyId),
              S_OK);
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    // Names the identity the look-up sends as, next to the key unlocked above.
    SetOwnAddressHash(hash);
    // This path outlives the call, so it is cleared again at the end and does not reach later
    // tests.
    SetRevocationListPath((test::TestRoot() / "Revocation.lis").string());
    CKeyLookupTransaction lookup;
    // The sender asks for its own address, so no second registered identity is needed.
    lookup.SetAddresses({address});
    (void)DigestString("package", hash);
    // `hash` now holds the digest of "package" and no longer the address hash. It serves for both
    // numbers, as the approval is all that is looked at.
    lookup.SetMessageInfo(address, hash, hash, "", 80, 0);
    // The approval is read only after the look-up succeeded.
    const bool approved = lookup.Execute() == S_OK && lookup.IsSenderApproved();
    SetRevocationListPath("");
    return approved;
}

TEST_F(KeyRegistration, RenewalWithoutTheServerKeepsTheRegisteredKeyInUse) {
    const std::string address = "renew.offline@example.org";
    std::string output;
    ASSERT_EQ(RunQelSignature("create " + address, output), 0) << output;
    CPublicKeyInfo before;
    // Remembered so that the checks below can tell the old key from the renewed one.
    ASSERT_EQ(LoadPublicKey(address, before), S_OK);

    ASSERT_TRUE(WriteDeploymentString(kServicePortSetting, "1"));  // nothing listens there
    // A renewal that cannot be registered ends with 1, and its output names the command that
    // finishes the job.
    EXPECT_EQ(RunQelSignature("renew " + address, output), 1) << output;
    EXPECT_NE(output.find("qelsignature register " + address), std::string::npos) << output;
    ASSERT_EQ(RunQelSignature("list", output), 0);
    EXPECT_NE(output.find("renewal not registered yet"), std::string::npos) << output;

    // The identity still sends with the key the server holds.
    test::Services().InstallClientSettings();
    CPublicKeyInfo current;
    ASSERT_EQ(LoadPublicKey(address, current), S_OK);
    // The new key exists by now, but loading the address's public key must still give the old one,
    // since the server knows no other.
    EXPECT_EQ(current.keyId.Compare(before.keyId), 0);
    EXPECT_TRUE(SenderApproved(address));

    // Once the server can be reached, register puts the new key to use.
    ASSERT_EQ(RunQelSignature("register " + address, output), 0) << output;
    ASSERT_EQ(LoadPublicKey(address, current), S_OK);
    // After `register` the same call yields the new key. The server holds both, and the look-up is
    // approved with the new one.
    EXPECT_NE(current.keyId.Compare(before.keyId), 0);
    EXPECT_EQ(Registered(address).size(), 2u);
    EXPECT_TRUE(SenderApproved(address));
    ASSERT_EQ(RunQelSignature("list", output), 0);
    EXPECT_EQ(output.find("renewal not registered yet"), std::string::npos) << output;
}

TEST_F(KeyRegistration, WithoutTheServiceTheKeyFileIsKept) {
    // A port where nothing listens.
    ASSERT_TRUE(WriteDeploymentString(kServicePortSetting, "1"));
    std::string output;
    // Exit code 0 although the service is out of reach, where `renew` gives 1: a new key has no
    // older one to fall back on, and it stays in its file.
    ASSERT_EQ(RunQelSignature("create Offline@example.org", output), 0) << output;
    EXPECT_NE(output.find("cannot be reached"), std::string::npos) << output;
    // The file is found under the lower-case address although the command was given a capital.
    EXPECT_TRUE(std::filesystem::exists(KeyPathOfAddress("offline@example.org") + ".qky"));
    EXPECT_TRUE(Registered("offline@example.org").empty());
}

}  // namespace
}  // namespace vantrel
