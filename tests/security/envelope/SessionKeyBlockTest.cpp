/*
 * Checks how a session key is packed into a 1008-bit block and sealed under a 1024-bit modulus.
 * The encoding tests use fixed key and seed bytes, so the result can be compared with an external
 * tool and damaged at chosen bits. The sealing tests use key pairs and a generated key, and check
 * that opening needs the matching private key and the matching block rule. Numbers are handled as
 * 32 words of 32 bits, least significant word first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "security/envelope/SessionKeyBlock.h"
#include "tests/security/envelope/EnvelopeTestSupport.h"
#include "tests/security/envelope/TestKeys.h"

namespace vantrel {
namespace {

using test::Hex;
using test::RunEnvelopeTool;

void Fill(uint8_t* out, size_t size, uint8_t start) {
    for (size_t i = 0; i < size; ++i) {
        // The sum is cut to a byte, so start 200 gives 200, 237, 18 and so on.
        out[i] = static_cast<uint8_t>(start + 37 * i);
    }
}

std::string BigEndianHex(const CBigNumber1024& x) {
    std::string out;
    char word[9];
    // Counting down from word 31 puts the most significant digits first, and %08x keeps leading
    // zeros, so the text is 256 digits long.
    for (int i = 31; i >= 0; --i) {
        std::snprintf(word, sizeof word, "%08x", x.Word(static_cast<uint32_t>(i)));
        out += word;
    }
    return out;
}

TEST(SessionKeyBlock, MatchesAnIndependentEncoderAndStaysBelow2To1008) {
    uint8_t key[kTripleDesKeySize], seed[kKeyBlockSeedSize];
    Fill(key, sizeof key, 3);
    Fill(seed, sizeof seed, 200);
    CBigNumber1024 x;
    EncodeSessionKeyBlock(key, seed, x);
    EXPECT_LT(x.BitLength(), 1009u);

    std::string expected;
    ASSERT_EQ(RunEnvelopeTool(
                  "key-block --key " + Hex(key, sizeof key) + " --seed " + Hex(seed, sizeof seed),
                  expected),
              0);
    EXPECT_EQ(BigEndianHex(x) + "\n", expected);

    uint8_t decoded[kTripleDesKeySize] = {};
    ASSERT_TRUE(DecodeSessionKeyBlock(x, decoded));
    EXPECT_EQ(std::memcmp(decoded, key, sizeof key), 0);
}

// A changed bit anywhere in the block (key, check or seed) or above 2^1008
// is refused.
class KeyBlockDamage : public testing::TestWithParam<int> {};

TEST_P(KeyBlockDamage, IsRefused) {
    uint8_t key[kTripleDesKeySize], seed[kKeyBlockSeedSize];
    Fill(key, sizeof key, 9);
    Fill(seed, sizeof seed, 77);
    CBigNumber1024 x;
    EncodeSessionKeyBlock(key, seed, x);
    const int bit = GetParam();
    // Bit 751 lands on bit 15 of word 23, and bit 1008 on bit 16 of word 31.
    x.Words()[bit / 32] ^= 1u << (bit % 32);
    uint8_t decoded[kTripleDesKeySize];
    EXPECT_FALSE(DecodeSessionKeyBlock(x, decoded));
}

// Bits counted from the least significant: 0-751 the seed, 752-815 the
// check, 816-1007 the key, 1008 and above must be zero.
INSTANTIATE_TEST_SUITE_P(Bits, KeyBlockDamage,
                         testing::Values(0, 400, 751, 752, 815, 816, 1007, 1008, 1023));

TEST(SessionKeyBlock, OpensWithTheRightKeyOnly) {
    const CPrivateKeyInfo a = test::TestKey("envelope_a");
    const CPrivateKeyInfo b = test::TestKey("envelope_b");
    uint8_t key[kTripleDesKeySize];
    MakeSessionKey(key);
    uint8_t block[kRabinBlockSize], again[kRabinBlockSize];
    ASSERT_EQ(SealSessionKey(a.n, key, block), 0);
    ASSERT_EQ(SealSessionKey(a.n, key, again), 0);
    EXPECT_NE(std::memcmp(block, again, sizeof block), 0) << "the padding must be random";

    uint8_t opened[kTripleDesKeySize];
    ASSERT_TRUE(OpenSessionKey(a, block, true, opened));
    EXPECT_EQ(std::memcmp(opened, key, sizeof key), 0);
    EXPECT_FALSE(OpenSessionKey(b, block, true, opened));
    // The buffer still held the key from the successful open above, so this shows that a failed
    // open clears it.
    EXPECT_TRUE(std::all_of(opened, opened + sizeof opened, [](uint8_t v) { return v == 0; }));
    // Read by the doubled-block rule, a randomised block does not open.
    EXPECT_FALSE(OpenSessionKey(a, block, false, opened));
}

TEST(SessionKeyBlock, RefusesModuliThatCannotCarryTheBlock) {
    const uint8_t key[kTripleDesKeySize] = {1, 2, 3};
    uint8_t block[kRabinBlockSize];
    CBigNumber1024 zero;
    EXPECT_EQ(SealSessionKey(zero, key, block), E_SIG_VERIFY_FAILED);
    CBigNumber1024 even = test::TestKey("envelope_a").n;
    // Clearing the lowest bit leaves the size unchanged, so the refusal comes from the modulus
    // being even.
    even.Words()[0] &= ~1u;
    EXPECT_EQ(SealSessionKey(even, key, block), E_SIG_VERIFY_FAILED);
    CBigNumber1024 small;
    small.Words()[31] = 0xFFFF;  // below 2^1008
    small.Words()[0] = 1;
    EXPECT_EQ(SealSessionKey(small, key, block), E_SIG_VERIFY_FAILED);
    // Bit 16 of word 31 is bit 31 * 32 + 16 = 1008, which makes this odd modulus larger than any
    // 1008-bit block.
    small.Words()[31] = 0x10000;  // 2^1008 + 1
    EXPECT_EQ(SealSessionKey(small, key, block), 0);
}

}  // namespace
}  // namespace vantrel
