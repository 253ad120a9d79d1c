/*
 * Checks that a message encoded into a representative comes back with its bit length, and that a
 * damaged representative is refused with the code of the check it fails. Bytes run from least to
 * most significant: counting from 0, pair i has message byte i at index 2i and its shadow at 2i +
 * 1, and the message repeats to fill the pairs. The pair that ends the message has an indicator r
 * XORed into its shadow, where r - 1 is the number of padding bits. Tests that patch single bytes
 * depend on this layout.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "security/crypto/Iso9796.h"
#include "tests/security/crypto/TestHex.h"

namespace vantrel {
namespace {

using test::FromHex;
using test::ToHex;

// Gives 128-byte representatives with bit 1022 set and bit 1023 clear.
constexpr int kKs = 1023;

std::vector<uint8_t> RandomMessage(int bytes, uint32_t seed) {
    // The standard fixes the output of mt19937, so a seed names the same message on every
    // platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(bytes);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

TEST(Iso9796, MatchesRepresentativesMadeWithPythonIntegers) {
    const auto rows = test::ReadVectorFile("iso9796_vectors.txt");
    // An empty or cut vector file would otherwise pass without comparing anything.
    ASSERT_GE(rows.size(), 8u);
    for (const auto& row : rows) {
        const int ks = std::stoi(row[0]);
        const int bits = std::stoi(row[1]);
        const auto message = FromHex(row[2]);
        std::vector<uint8_t> rep(Iso9796RepresentativeSize(ks));
        ASSERT_EQ(Iso9796Encode(bits, message.data(), ks, rep.data()), 0);
        EXPECT_EQ(ToHex(rep), row[3]) << "ks " << ks << ", " << bits << " bits";

        int recoveredBits = 0;
        // Each message byte is paired with a shadow, so a message fills at most half of the
        // representative.
        std::vector<uint8_t> recovered(rep.size() / 2);
        ASSERT_EQ(Iso9796Recover(&recoveredBits, recovered.data(), ks, rep.data()), 0);
        EXPECT_EQ(recoveredBits, bits);
        recovered.resize((bits + 7) / 8);
        EXPECT_EQ(recovered, message);
    }
}

TEST(Iso9796, DigestSizedMessageForKs1023) {
    const auto message = RandomMessage(32, 1);
    uint8_t rep[128];
    ASSERT_EQ(Iso9796RepresentativeSize(kKs), 128);
    ASSERT_EQ(Iso9796Encode(256, message.data(), kKs, rep), 0);
    EXPECT_EQ(rep[0] & 0x0F, 6);
    // Byte 127 is the most significant; the mask takes bits 1023 and 1022, which must read 0 and
    // 1.
    EXPECT_EQ(rep[127] & 0xC0, 0x40);

    int bits = 0;
    uint8_t out[64] = {};
    ASSERT_EQ(Iso9796Recover(&bits, out, kKs, rep), 0);
    EXPECT_EQ(bits, 256);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 32), message);
}

TEST(Iso9796, MessageBitsAboveTheLengthAreCleared) {
    uint8_t message[2] = {0xAB, 0xFF};
    uint8_t rep[128];
    // 12 bits take all of byte 0 and the low nibble of byte 1, so 0xFF must come back as 0x0F,
    // with r = 2 * 8 + 1 - 12 = 5.
    ASSERT_EQ(Iso9796Encode(12, message, kKs, rep), 0);
    int bits = 0;
    uint8_t out[64] = {};
    ASSERT_EQ(Iso9796Recover(&bits, out, kKs, rep), 0);
    EXPECT_EQ(bits, 12);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0x0F);
}

// No flipped bit gives back the 256-bit message. A flip in the padding
// indicator's nibble can give a valid representative of a shorter message
// (when the top bits it then calls padding are 0); callers that need 256 bits
// check the length.
TEST(Iso9796, NoFlippedBitRecoversTheMessage) {
    for (uint32_t seed : {2u, 5u, 6u}) {
        const auto message = RandomMessage(32, seed);
        uint8_t rep[128];
        ASSERT_EQ(Iso9796Encode(256, message.data(), kKs, rep), 0);
        for (int bit = 0; bit < 1024; ++bit) {
            uint8_t changed[128];
            std::copy(rep, rep + 128, changed);
            changed[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
            int bits = -1;
            uint8_t out[64];
            const Result r = Iso9796Recover(&bits, out, kKs, changed);
            // Byte 63 is the shadow of the 32nd pair, where r = 1. Flipping 2 or 4 in it makes r 3
            // or 5, a claim of 254 or 252 bits that holds if the top 2 or 4 message bits are 0.
            // Flipping 1 or 8 gives 0 or 9, neither of them a usable indicator.
            if (r == 0) {
                EXPECT_EQ(bit / 8, 63) << "bit " << bit;
                EXPECT_LT(bits, 256) << "bit " << bit;
                continue;
            }
            EXPECT_GE(r, 21) << "bit " << bit;
            EXPECT_LE(r, 26) << "bit " << bit;
            EXPECT_EQ(bits, -1) << "bit " << bit;
        }
    }
}

// With a top message byte whose high bits are set, every flip is refused.
TEST(Iso9796, EveryFlippedBitIsRefusedWhenTheTopBitsAreSet) {
    auto message = RandomMessage(32, 7);
    // Bit 7 of the last byte falls inside the padding that a changed indicator of 3 or 5 would
    // claim, so those two flips now fail as well.
    message[31] |= 0xE0;
    uint8_t rep[128];
    ASSERT_EQ(Iso9796Encode(256, message.data(), kKs, rep), 0);
    for (int bit = 0; bit < 1024; ++bit) {
        uint8_t changed[128];
        std::copy(rep, rep + 128, changed);
        changed[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
        int bits = -1;
        uint8_t out[64];
        const Result r = Iso9796Recover(&bits, out, kKs, changed);
        EXPECT_GE(r, 21) << "bit " << bit;
        EXPECT_LE(r, 26) << "bit " << bit;
    }
}

// A representative whose every pair is consistent: message bytes with their
// shadows and no padding indicator anywhere.
std::vector<uint8_t> WithoutIndicator() {
    const auto message = RandomMessage(32, 3);
    std::vector<uint8_t> rep(128);
    // EXPECT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(Iso9796Encode(256, message.data(), kKs, rep.data()), 0);
    rep[63] ^= 1;  // undo the indicator r = 1 of the 32nd pair
    return rep;
}

TEST(Iso9796, CheckCodes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> rep;
        Result expected;
    };
    std::vector<Case> cases;

    uint8_t message[32];
    std::fill(message, message + 32, 0x5A);
    std::vector<uint8_t> good(128);
    ASSERT_EQ(Iso9796Encode(256, message, kKs, good.data()), 0);

    auto noTopBit = good;
    // Byte 127, mask 0x40, is bit 127 * 8 + 6 = 1022.
    noTopBit[127] &= ~0x40;
    cases.push_back({"top bit clear", noTopBit, kIso9796TopBitMissing});

    auto badNibble = good;
    badNibble[0] = (badNibble[0] & 0xF0) | 0x7;
    cases.push_back({"low nibble 7", badNibble, kIso9796BadLowNibble});

    cases.push_back({"no indicator", WithoutIndicator(), kIso9796NoPadIndicator});

    auto bigIndicator = WithoutIndicator();
    // The shadow here carries no indicator, so XOR with 9 yields r = 9. The range ends at 8, since
    // 8 padding bits would be a whole byte.
    bigIndicator[2 * 4 + 1] ^= 9;  // pair 5 ends the message with r = 9
    cases.push_back({"indicator 9", bigIndicator, kIso9796BadPadIndicator});

    // One message byte 0x80 of which 7 bits count: its top bit is padding.
    uint8_t one = 0x80;
    std::vector<uint8_t> padded(128);
    ASSERT_EQ(Iso9796Encode(8, &one, kKs, padded.data()), 0);
    padded[1] ^= 1 ^ 2;  // indicator 1 (no padding) becomes 2 (one padding bit)
    cases.push_back({"padding bit set", padded, kIso9796BadPaddingBits});

    auto lateChange = good;
    // Index 100 is pair 50 counting from 0, which repeats message byte 50 - 32 = 18. The indicator
    // in pair 31 is untouched, so only the repetition is wrong.
    lateChange[100] ^= 0x10;  // a message byte of the second cycle
    cases.push_back({"second copy differs", lateChange, kIso9796EncodingMismatch});

    for (const auto& c : cases) {
        // The -1 must survive: a refused representative reports no length.
        int bits = -1;
        uint8_t out[64];
        EXPECT_EQ(Iso9796Recover(&bits, out, kKs, c.rep.data()), c.expected) << c.name;
        EXPECT_EQ(bits, -1) << c.name;
    }
}

TEST(Iso9796, BadArgumentsWriteNothing) {
    // 513 bits would need 65 bytes, one more than half of a 128-byte representative; the array is
    // that long, so the call is refused for its length alone.
    uint8_t message[65] = {};
    uint8_t rep[130];
    std::fill(rep, rep + 130, 0xEE);
    EXPECT_EQ(Iso9796Encode(0, message, kKs, rep), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Iso9796Encode(513, message, kKs, rep), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Iso9796Encode(8, message, 1025, rep), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Iso9796Encode(8, nullptr, kKs, rep), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Iso9796RepresentativeSize(1025), 0);
    for (uint8_t b : rep) {
        ASSERT_EQ(b, 0xEE);
    }
    // rep still holds the 0xEE fill, whose low nibble is not 6, so this code shows that ks is
    // judged before the content.
    int bits = 0;
    EXPECT_EQ(Iso9796Recover(&bits, message, 1025, rep), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vantrel
