// Key files written by an independent writer (tests/security/keystore/
// write_key_file.py, standard-library Python) unlock with the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/settings/SettingsStore.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

// Runs the writer and returns the path it printed.
std::string RunWriter(const std::string& arguments) {
    // The writer is pointed at the store's own data folder, so that lookups by address find its
    // file.
    std::string folder;
    EXPECT_EQ(GetDataFolder(folder), 0);
    // The command goes through a shell. The two paths are quoted here but the arguments are not,
    // so callers quote values with spaces themselves, as in 'tea for two'.
    std::string command =
        "/usr/bin/python3 '" +
        (test::SourceDir() / "tests/security/keystore/write_key_file.py").string() +
        "' --folder '" + folder + "' " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    // EXPECT_NE does not end the function, so the loop checks the pipe again before reading from
    // it.
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    // pclose gives the writer's exit status, so a script that failed shows up here along with its
    // command. The -1 stands for a pipe that never opened.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command;
    // The printed path ends with a line break, which would make it differ from the real file name.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

class PythonKeyFile : public testing::Test {
protected:
    // There is no prompt to clear, since these tests hand the phrase over directly. Only the key
    // derived from it may stay cached.
    void TearDown() override { ForgetPassPhrase(); }
};

TEST_F(PythonKeyFile, UnlocksWithTheRightPassPhraseOnly) {
    std::string path = RunWriter("--address Carol@Example.org --passphrase 'tea for two'");
    // The file name follows from the address without regard to capitals, so both writers must
    // arrive at the same path.
    EXPECT_EQ(path, test::KeyFilePathOf("carol@example.org"));

    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    ASSERT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, "tea for two", key, keyId), 0);
    CPublicKeyInfo publicKey;
    ASSERT_EQ(LoadPublicKey("carol@example.org", publicKey), 0);
    EXPECT_EQ(key.n.Compare(publicKey.modulus), 0);
    EXPECT_EQ(keyId.Compare(publicKey.keyId), 0);
    // The right phrase has just been used, and still the wrong one is refused.
    EXPECT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, "tea for three", key, keyId),
              E_SIG_VERIFY_FAILED);

    std::vector<std::string> addresses;
    std::vector<uint32_t> statuses;
    ASSERT_EQ(ListKeyFiles(addresses, &statuses, nullptr, nullptr), 0);
    // The listing returns the address as spelled in the file, capitals included, although lookups
    // ignore them.
    EXPECT_EQ(addresses, std::vector<std::string>{"Carol@Example.org"});
    EXPECT_EQ(statuses, std::vector<uint32_t>{1});
}

TEST_F(PythonKeyFile, OlderEntriesAndStatusesAreRead) {
    std::string path =
        RunWriter("--address dave@example.org --passphrase renew --entries 3 --status 4");
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    // The phrase is right, so the refusal comes from status 4 alone. The same call with status 10
    // succeeds below.
    EXPECT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, "renew", key, keyId), E_KEY_NOT_ACTIVATED);

    path = RunWriter("--address dave@example.org --passphrase renew --entries 3 --status 10");
    ASSERT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, "renew", key, keyId), 0);
    CBigNumber128 newest = keyId;
    // The file has three entries, and the id returned has to belong to the very key returned with
    // it.
    EXPECT_EQ(key.PublicKey().keyId.Compare(newest), 0);
}

TEST_F(PythonKeyFile, ExpiredKeyIsRefused) {
    // The expiry lies long in the past and the phrase is right, which leaves the expiry as the
    // only reason to refuse.
    std::string path =
        RunWriter("--address erin@example.org --passphrase old --expires 1000000000");
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    EXPECT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, "old", key, keyId), E_KEY_EXPIRED);
}

}  // namespace
}  // namespace vantrel
