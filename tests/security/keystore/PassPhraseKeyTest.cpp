/*
 * Checks how a pass phrase becomes a key: fixed results for known phrases, the variant with a mix
 * table, and the length limit, which counts characters and not bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "security/keystore/PassPhraseKey.h"

namespace vantrel {
namespace {

TEST(PassPhraseKey, DerivationMatchesAnIndependentComputation) {
    // From Python's hashlib, following the published steps.
    struct Case {
        const char* phrase;
        const char* key;
    } cases[] = {
        {"correct horse", "cf87d03716698e05637b98ffda248b3e242365bc37362b8d"},
        {"", "be86b2eec19fc28e7723b8d6f9a8b3cc143741b8fb365663"},
    };
    // Key files already written depend on this derivation, so a changed result here means that
    // their phrases no longer unlock them.
    for (const Case& c : cases) {
        uint8_t key[kPassPhraseKeySize];
        DeriveKeyFromPassPhrase(c.phrase, key);
        std::string hex;
        for (uint8_t byte : key) {
            // Two hex digits and the ending zero that snprintf adds.
            char digits[3];
            snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        EXPECT_EQ(hex, c.key) << c.phrase;
    }
}

TEST(PassPhraseKey, MixTableGivesAnotherKeyOfTheSameText) {
    uint8_t plain[kPassPhraseKeySize], mixed[kPassPhraseKeySize], again[kPassPhraseKeySize];
    DeriveKeyFromPassPhrase("text", plain);
    DeriveKeyWithMixTable("text", mixed);
    // Derived twice to show that the result depends on the text alone.
    DeriveKeyWithMixTable("text", again);
    EXPECT_NE(memcmp(plain, mixed, sizeof plain), 0);
    EXPECT_EQ(memcmp(mixed, again, sizeof plain), 0);
}

TEST(PassPhraseKey, PassPhraseIsLimitedTo128CharactersKeepingUtf8Whole) {
    std::string ascii(200, 'a');
    EXPECT_EQ(LimitPassPhrase(ascii).size(), 128u);
    std::string umlauts;
    for (int i = 0; i < 130; ++i) {
        umlauts += "\xC3\xA4";  // two bytes each
    }
    // The 130 characters take 260 bytes. The limit keeps 128 of them, which is 256 bytes; a limit
    // on bytes would have stopped at 128.
    EXPECT_EQ(LimitPassPhrase(umlauts).size(), 256u);
    EXPECT_EQ(LimitPassPhrase("short"), "short");
}

}  // namespace
}  // namespace vantrel
