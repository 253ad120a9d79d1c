/*
 * Seals a file to a public key, then opens it through the key store, which picks the key file by
 * the addressee and the entry by the envelope's key id. One test walks through the stages in
 * order: no pass phrase, a wrong one, the right one, an addressee without a key file, a damaged
 * envelope and a missing file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::FakePrompt;

constexpr const char* kAlice = "alice@example.com";
constexpr const char* kPhrase = "correct horse";

class OwnKeyEnvelope : public testing::Test {
protected:
    void SetUp() override { ForgetPassPhrase(); }
    void TearDown() override {
        SetPassPhrasePrompt(nullptr);
        ForgetPassPhrase();
    }

    CPrivateKeyInfo key0 = test::TestKey(0, test::DayAgo(), test::InAYear());
    CPrivateKeyInfo key1 = test::TestKey(1, test::DayAgo(), test::InAYear());
};

TEST_F(OwnKeyEnvelope, SealedFileOpensWithTheKeyOfItsAddressee) {
    // The last key is the current one, so key1 is current and key0 the older entry.
    test::WriteOwnKeyFile(kAlice, {key0, key1}, kPhrase);
    std::string source = (test::TestRoot() / "plain.txt").string();
    std::string sealed = (test::TestRoot() / "sealed.qel").string();
    std::string opened = (test::TestRoot() / "opened.txt").string();
    test::WriteFileBytes(source, {'h', 'e', 'l', 'l', 'o'});
    // Sealed to the older key: the entry is found by the envelope's key id.
    CPublicKeyInfo older = key0.PublicKey();
    ASSERT_EQ(SealFileToPublicKey(source, sealed, 0, kAlice, &older, 258, 257, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(OpenSealedFileWithOwnKey(sealed, opened), E_NO_PASSPHRASE_PROMPT);
    FakePrompt prompt("wrong");
    SetPassPhrasePrompt(&prompt);
    EXPECT_EQ(OpenSealedFileWithOwnKey(sealed, opened), E_SIG_VERIFY_FAILED);
    // The refused attempt must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(opened));
    prompt.SetText(kPhrase);
    // The key of the wrong phrase is cached by now, and the new text of the prompt has to replace
    // it.
    ASSERT_EQ(OpenSealedFileWithOwnKey(sealed, opened), 0);
    EXPECT_EQ(test::ReadFileBytes(opened), test::ReadFileBytes(source));

    CPublicKeyInfo toBob = key0.PublicKey();
    ASSERT_EQ(SealFileToPublicKey(source, sealed, 0, "bob@example.com", &toBob, 258, 257, nullptr,
                                  0, nullptr),
              0);
    // Alice's file holds key0, which could open this envelope. It is refused all the same, because
    // the key file is chosen by the address and not by the key id.
    EXPECT_EQ(OpenSealedFileWithOwnKey(sealed, opened + "2"), E_KEY_NOT_ON_MACHINE);
    test::WriteFileBytes(sealed, {1, 2, 3});
    // A file that exists but is no envelope and a file that is missing give different codes.
    EXPECT_EQ(OpenSealedFileWithOwnKey(sealed, opened + "3"), E_ENVELOPE_READ);
    EXPECT_EQ(OpenSealedFileWithOwnKey(sealed + "missing", opened + "3"), E_KEY_READ);
}

}  // namespace
}  // namespace vantrel
