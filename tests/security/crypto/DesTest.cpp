/*
 * Checks the DES block cipher against known answers and against its own inverse. A key is first
 * expanded into a schedule for one direction, and the block function then changes two 32-bit words
 * in place using that schedule. The direction lives only in the schedule, so the same block
 * function serves encryption and decryption. The last tests look at the schedule itself, namely
 * which key bits it depends on and whether a copy works like the original.
 */
#include <gtest/gtest.h>

#include <random>

#include "security/crypto/ByteOrder.h"
#include "security/crypto/Des.h"
#include "tests/security/crypto/TestHex.h"

namespace vantrel {
namespace {

using test::FromHex;
using test::ToHex;

std::string DesHex(const std::string& keyHex, const std::string& blockHex, short mode) {
    const auto key = FromHex(keyHex);
    const auto in = FromHex(blockHex);
    uint32_t schedule[kDesScheduleWords];
    DesKeySchedule(schedule, key.data(), mode);
    // The cipher works on two words with the first byte of the block as the most significant, so
    // the text is loaded and stored big-endian to match the printed vectors.
    uint32_t block[2] = {LoadUint32BE(in.data()), LoadUint32BE(in.data() + 4)};
    DesBlock(block, schedule);
    uint8_t out[8];
    StoreUint32BE(block[0], out);
    StoreUint32BE(block[1], out + 4);
    return ToHex(out, 8);
}

struct DesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS 81's ECB example and vectors of the NBS validation suite
// (SP 500-20): variable plaintext, variable key, and the all-zero and
// all-one cases.
TEST(Des, PublishedVectors) {
    const DesVector vectors[] = {
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
        {"0123456789abcdef", "68652074696d6520", "6a271787ab8883f9"},
        {"0123456789abcdef", "666f7220616c6c20", "893d51ec4b563b53"},
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
        {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
        {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
        {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
        {"ffffffffffffffff", "ffffffffffffffff", "7359b2163e4edc58"},
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(DesHex(v.key, v.plain, kDesEncrypt), v.cipher) << v.key << " " << v.plain;
        // Decrypting the expected cipher text tests the reverse schedule on its own, without
        // relying on the encryption above being right.
        EXPECT_EQ(DesHex(v.key, v.cipher, kDesDecrypt), v.plain) << v.key << " " << v.cipher;
    }
}

// Vectors made by OpenSSL (data/make_des_vectors.py), both directions.
TEST(Des, IndependentVectors) {
    const auto rows = test::ReadVectorFile("des_vectors.txt");
    // The lower bound stops an empty or shortened vector file from passing without a check. A row
    // holds key, plain text and cipher text.
    ASSERT_GE(rows.size(), 40u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(DesHex(row[0], row[1], kDesEncrypt), row[2]) << row[0] << " " << row[1];
        EXPECT_EQ(DesHex(row[0], row[2], kDesDecrypt), row[1]) << row[0] << " " << row[2];
    }
}

TEST(Des, DecryptScheduleUndoesEncryptSchedule) {
    // The fixed seed repeats the same keys and blocks on every run.
    std::mt19937 rng(46);
    for (int n = 0; n < 200; ++n) {
        uint8_t key[8];
        for (auto& b : key) {
            b = static_cast<uint8_t>(rng());
        }
        uint32_t encrypt[kDesScheduleWords];
        uint32_t decrypt[kDesScheduleWords];
        DesKeySchedule(encrypt, key, kDesEncrypt);
        DesKeySchedule(decrypt, key, kDesDecrypt);
        const uint32_t plain[2] = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
        uint32_t block[2] = {plain[0], plain[1]};
        DesBlock(block, encrypt);
        // Two functions that did nothing would also restore the block, so the encrypted block has
        // to differ from the plain one.
        EXPECT_FALSE(block[0] == plain[0] && block[1] == plain[1]);
        DesBlock(block, decrypt);
        EXPECT_EQ(block[0], plain[0]);
        EXPECT_EQ(block[1], plain[1]);
    }
}

TEST(Des, ParityBitsAreIgnored) {
    const auto key = FromHex("0123456789abcdef");
    uint8_t flipped[8];
    for (int i = 0; i < 8; ++i) {
        // DES leaves the lowest bit of each key byte to parity. Flipping all eight must give the
        // same schedule word for word.
        flipped[i] = key[i] ^ 1;
    }
    uint32_t a[kDesScheduleWords];
    uint32_t b[kDesScheduleWords];
    DesKeySchedule(a, key.data(), kDesEncrypt);
    DesKeySchedule(b, flipped, kDesEncrypt);
    for (int i = 0; i < kDesScheduleWords; ++i) {
        EXPECT_EQ(a[i], b[i]) << "word " << i;
    }
}

TEST(Des, CopiedScheduleEncryptsTheSame) {
    const auto key = FromHex("133457799bbcdff1");
    uint32_t schedule[kDesScheduleWords];
    uint32_t copy[kDesScheduleWords] = {};
    DesKeySchedule(schedule, key.data(), kDesEncrypt);
    CopyDesSchedule(schedule, copy);
    uint32_t block[2] = {0x01234567, 0x89abcdef};
    DesBlock(block, copy);
    // Key and block are those of the last published vector, so the copy is held to a known answer
    // and not merely to the schedule it came from.
    EXPECT_EQ(block[0], 0x85e81354u);
    EXPECT_EQ(block[1], 0x0f0ab405u);
}

}  // namespace
}  // namespace vantrel
