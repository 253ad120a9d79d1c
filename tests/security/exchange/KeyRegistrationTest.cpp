// Registration of the signature manager's keys with the running stand-in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>

#include "foundation/settings/Deployment.h"
#include "security/exchange/KeyRegistration.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/keystore/KeyIds.h"
#include "services/ServiceState.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tools/keygen/KeyGenerator.h"

namespace vantrel {
namespace {

uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

CPrivateKeyInfo NewKey() {
    CPrivateKeyInfo key;
    EXPECT_EQ(GenerateKeyPair(Now() - 60, Now() + 86400 * 365, &key), S_OK);
    return key;
}

// The keys the services hold for `address`, newest first.
std::vector<services::Identity> Registered(const std::string& address) {
    services::CServiceState state;
    EXPECT_TRUE(state.Open(test::Services().StateFolder()));
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    return state.FindByAddressHash(hash);
}

// Runs qelsignature with a pass phrase on its input; exit code and output.
int RunQelSignature(const std::string& arguments, std::string& output) {
    const std::string outPath = (test::TestRoot() / "qelsignature.txt").string();
    const std::string command = std::string("'") + QELSIGNATURE_PATH + "' " + arguments +
                                " --passphrase-stdin > '" + outPath + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "w");
    EXPECT_NE(pipe, nullptr);
    std::fputs("blue moon\n", pipe);
    const int status = pclose(pipe);
    const auto bytes = test::ReadFileBytes(outPath);
    output.assign(bytes.begin(), bytes.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class KeyRegistration : public testing::Test {
protected:
    void SetUp() override { test::Services().InstallClientSettings(); }
};

TEST_F(KeyRegistration, FirstKeyThenOnlyARenewalSignedByIt) {
    const std::string address = "Reg.First@example.org";
    const CPrivateKeyInfo first = NewKey();
    std::string refusal;
    ASSERT_EQ(RegisterPublicKey(address, first, nullptr, &refusal), S_OK) << refusal;
    auto held = Registered(address);
    ASSERT_EQ(held.size(), 1u);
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
    ASSERT_EQ(RegisterPublicKey(address, second, &first, &refusal), S_OK) << refusal;
    EXPECT_EQ(Registered(address).size(), 2u);
}

TEST_F(KeyRegistration, QelSignatureRegistersWhatItMakesAndRenews) {
    std::string output;
    ASSERT_EQ(RunQelSignature("create Made.Here@example.org", output), 0) << output;
    EXPECT_NE(output.find("registered the key of Made.Here@example.org"), std::string::npos)
        << output;
    ASSERT_EQ(Registered("made.here@example.org").size(), 1u);
    ASSERT_EQ(RunQelSignature("renew Made.Here@example.org", output), 0) << output;
    EXPECT_EQ(Registered("made.here@example.org").size(), 2u) << output;
}

TEST_F(KeyRegistration, WithoutTheServiceTheKeyFileIsKept) {
    // A port where nothing listens.
    ASSERT_TRUE(WriteDeploymentString(kServicePortSetting, "1"));
    std::string output;
    ASSERT_EQ(RunQelSignature("create Offline@example.org", output), 0) << output;
    EXPECT_NE(output.find("cannot be reached"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(KeyPathOfAddress("offline@example.org") + ".qky"));
    EXPECT_TRUE(Registered("offline@example.org").empty());
}

}  // namespace
}  // namespace vantrel
