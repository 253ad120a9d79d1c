/*
 * Makes the keys, key files and prompt registration that the key-store tests start from.
 * WriteOwnKeyFile ties the parts together: MakeContent wraps each private key with a key derived
 * from the pass phrase, BuildFile turns the content into signed bytes, and these are written to
 * the path that follows from the address. The last key of the list counts as the current one and
 * supplies the public key, the status time and the signer.
 */
#include "tests/security/keystore/KeyStoreTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "security/crypto/Md5.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/PassPhraseKey.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"

namespace vantrel::test {

CPrivateKeyInfo TestKey(int index, uint32_t creation, uint32_t expiry) {
    CPrivateKeyInfo key = TestKey("store_" + std::to_string(index));
    key.creation = creation;
    key.expiry = expiry;
    return key;
}

uint32_t DayAgo() {
    return static_cast<uint32_t>(std::time(nullptr) - 86400);
}
uint32_t InAYear() {
    return static_cast<uint32_t>(std::time(nullptr) + 365 * 86400);
}

// The list of keys must not be empty, since the last one is read without a check.
KeyFileContent MakeContent(const std::string& address, const std::vector<CPrivateKeyInfo>& keys,
                           const std::string& passPhrase, uint32_t status) {
    uint8_t passKey[kPassPhraseKeySize];
    DeriveKeyFromPassPhrase(passPhrase, passKey);
    KeyFileContent content;
    content.address = address;
    content.status = status;
    content.statusTime = keys.back().creation;
    content.record1305 = {0, 0, 0, 1};
    for (const CPrivateKeyInfo& key : keys) {
        std::vector<uint8_t> entry;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_EQ(MakePrivateEntry(key, passKey, entry), 0);
        content.entries.push_back(entry);
    }
    content.publicKey = keys.back().PublicKey();
    return content;
}

std::vector<uint8_t> BuildFile(const KeyFileContent& content, const CPrivateKeyInfo& signer) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(BuildKeyFile(content, signer, bytes), 0);
    return bytes;
}

std::string KeyFilePathOf(const std::string& address) {
    return KeyPathOfAddress(address) + kKeyFileExtension;
}

std::string WriteOwnKeyFile(const std::string& address, const std::vector<CPrivateKeyInfo>& keys,
                            const std::string& passPhrase, uint32_t status) {
    std::string path = KeyFilePathOf(address);
    WriteFileBytes(path, BuildFile(MakeContent(address, keys, passPhrase, status), keys.back()));
    return path;
}

// The digest covers all but the last 16 bytes and is written into those: in an image of 100 bytes,
// 0 to 83 are hashed and 84 to 99 replaced. The image must have at least 16 bytes, or the size
// wraps.
void FixTrailer(std::vector<uint8_t>& bytes) {
    DigestBuffer(bytes.data(), static_cast<uint32_t>(bytes.size() - 16),
                 bytes.data() + bytes.size() - 16);
}

ScopedPrompt::ScopedPrompt(IPassPhrasePrompt* prompt) {
    // Done first, so that a key cached earlier cannot answer in place of the new prompt.
    ForgetPassPhrase();
    SetPassPhrasePrompt(prompt);
}

// The prompt is not owned. Declared after its prompt, this object is destroyed first and
// unregisters the pointer while it is still valid.
ScopedPrompt::~ScopedPrompt() {
    SetPassPhrasePrompt(nullptr);
    ForgetPassPhrase();
}

}  // namespace vantrel::test
