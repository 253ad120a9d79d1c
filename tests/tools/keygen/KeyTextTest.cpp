/*
 * Checks the text form of a private key in both directions: a generated key survives formatting
 * and parsing, and one valid sample is then varied so that each bad text breaks a single rule.
 * Refusals give E_KEY_READ, as does a file that cannot be opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/keygen/KeyGenerator.h"
#include "tools/keygen/KeyText.h"

namespace vantrel {
namespace {

TEST(KeyText, RoundTrip) {
    CPrivateKeyInfo key;
    // The expiry is 2^32 - 1, the largest that fits; one more is among the refused texts below.
    ASSERT_EQ(GenerateKeyPair(17, 4294967295u, &key), 0);
    CPrivateKeyInfo back;
    ASSERT_EQ(ParsePrivateKeyText("# comment\n" + FormatPrivateKeyText(key), &back), 0);
    EXPECT_EQ(back.p.Compare(key.p), 0);
    EXPECT_EQ(back.q.Compare(key.q), 0);
    EXPECT_EQ(back.c1.Compare(key.c1), 0);
    EXPECT_EQ(back.c2.Compare(key.c2), 0);
    EXPECT_EQ(back.n.Compare(key.n), 0);
    EXPECT_EQ(back.creation, 17u);
    EXPECT_EQ(back.expiry, 4294967295u);
}

TEST(KeyText, MalformedTextIsRefused) {
    // This is the key of p = 11 and q = 23, with n = 253. The 0x prefix and the CR LF are accepted
    // variations.
    const std::string good = "p 0xb\r\nq 17\nc1 17\nc2 e7\nn fd\ncreation 5\nexpiry 6\n";
    CPrivateKeyInfo key;
    ASSERT_EQ(ParsePrivateKeyText(good, &key), 0);
    EXPECT_EQ(FormatHexNumber(key.p), "b");
    const std::string bad[] = {
        "q 17\nc1 17\nc2 e7\nn fd\ncreation 5\nexpiry 6\n",         // p missing
        good + "p 3\n",                                             // repeated
        "p 0xg\nq 17\nc1 17\nc2 e7\nn fd\ncreation 5\nexpiry 6\n",  // bad digit
        "p " + std::string(129, '1') + "\nq 17\nc1 17\nc2 e7\nn fd\ncreation 5\nexpiry 6\n",
        "p b\nq 17\nc1 17\nc2 e7\nn fd\ncreation 5x\nexpiry 6\n",
        "p b\nq 17\nc1 17\nc2 e7\nn fd\ncreation 4294967296\nexpiry 6\n",
        good + "colour blue\n",
        good + "lonely\n",
    };
    for (const std::string& text : bad) {
        EXPECT_EQ(ParsePrivateKeyText(text, &key), E_KEY_READ) << text;
    }
    EXPECT_EQ(ReadPrivateKeyTextFile("/nonexistent/key.txt", &key), E_KEY_READ);
}

}  // namespace
}  // namespace vantrel
