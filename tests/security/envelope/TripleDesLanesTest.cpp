// CBC decryption deciphers several blocks side by side; these tests hold it
// to the one-block-at-a-time definition on every count of blocks left over
// and across every way of cutting a run into calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "security/crypto/ByteOrder.h"
#include "security/envelope/TripleDes.h"
#include "security/envelope/TripleDesStream.h"
#include "tests/security/envelope/EnvelopeTestSupport.h"

namespace vantrel {
namespace {

const uint8_t kKey[kTripleDesKeySize] = {0x4A, 0x0B, 0x93, 0x27, 0xE1, 0x5C, 0x66, 0xD8,
                                         0x10, 0xF2, 0x3E, 0x81, 0xA7, 0x49, 0xC5, 0x02,
                                         0x7D, 0x38, 0xB6, 0x5F, 0x2C, 0x94, 0xE0, 0x1B};

// CBC decryption by its definition, one DecryptBlock per block.
std::vector<uint8_t> DecryptOneByOne(const CTripleDes& cipher, std::vector<uint8_t> data,
                                     uint32_t chain[2]) {
    for (size_t at = 0; at < data.size(); at += 8) {
        const uint32_t cipherBlock[2] = {LoadUint32BE(&data[at]), LoadUint32BE(&data[at + 4])};
        uint32_t block[2] = {cipherBlock[0], cipherBlock[1]};
        cipher.DecryptBlock(block);
        StoreUint32BE(block[0] ^ chain[0], &data[at]);
        StoreUint32BE(block[1] ^ chain[1], &data[at + 4]);
        chain[0] = cipherBlock[0];
        chain[1] = cipherBlock[1];
    }
    return data;
}

// Counts below, at and above every multiple of the lanes up to 13, and
// around the 64 KiB file block (8192 blocks).
class BlockCounts : public testing::TestWithParam<size_t> {};

TEST_P(BlockCounts, SideBySideDecryptionIsCbcBlockByBlock) {
    const size_t count = GetParam();
    const CTripleDes cipher(kKey);
    const auto data = test::PatternBytes(count * 8, static_cast<uint32_t>(count) + 7);

    uint32_t expectedChain[2] = {0x0BADF00D, 0xFEEDFACE};
    const auto expected = DecryptOneByOne(cipher, data, expectedChain);

    std::vector<uint8_t> ours = data;
    uint32_t chain[2] = {0x0BADF00D, 0xFEEDFACE};
    cipher.DecryptCbc(ours.data(), count, chain);
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(chain[0], expectedChain[0]);
    EXPECT_EQ(chain[1], expectedChain[1]);

    // The stream's raw block decryption is the same CBC from FirstBlockMask.
    uint32_t maskChain[2] = {FirstBlockMaskHigh, FirstBlockMaskLow};
    const auto fromMask = DecryptOneByOne(cipher, data, maskChain);
    std::vector<uint8_t> raw = data;
    DecryptBlocks3Des(kKey, raw.data(), static_cast<int>(count));
    EXPECT_EQ(raw, fromMask);
}

INSTANTIATE_TEST_SUITE_P(Counts, BlockCounts,
                         testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 8191, 8192,
                                         8193, 8195));

TEST(TripleDesLanes, EveryCutOfARunIntoTwoCallsGivesTheSameBytes) {
    constexpr size_t kCount = 23;
    const CTripleDes cipher(kKey);
    const auto data = test::PatternBytes(kCount * 8, 99);
    std::vector<uint8_t> whole = data;
    uint32_t wholeChain[2] = {1, 2};
    cipher.DecryptCbc(whole.data(), kCount, wholeChain);

    for (size_t cut = 0; cut <= kCount; ++cut) {
        std::vector<uint8_t> parts = data;
        uint32_t chain[2] = {1, 2};
        cipher.DecryptCbc(parts.data(), cut, chain);
        cipher.DecryptCbc(parts.data() + cut * 8, kCount - cut, chain);
        EXPECT_EQ(parts, whole) << "cut after block " << cut;
        EXPECT_EQ(chain[0], wholeChain[0]);
        EXPECT_EQ(chain[1], wholeChain[1]);
    }
}

// Streams whose data blocks end just before, at and after a 64 KiB read, and
// whose last block is short, read back through the file and memory readers.
class StreamAroundReads : public testing::TestWithParam<size_t> {};

TEST_P(StreamAroundReads, FileAndMemoryReadersGiveThePlaintext) {
    const size_t size = GetParam();
    const auto plain = test::PatternBytes(size, 5);
    std::vector<uint8_t> stream(TripleDesStreamLength(size));
    EncryptBuffer3Des(kKey, plain.data(), stream.data(), static_cast<uint32_t>(size));

    std::vector<uint8_t> out(size + 1, 0xAA);
    ASSERT_EQ(DecryptBuffer3Des(kKey, stream.data(), stream.size(), out.data(), out.size()),
              static_cast<Result>(size));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));

    test::WriteFileBytes(test::PathIn("stream"), stream);
    ASSERT_EQ(DecryptFile3Des(kKey, test::PathIn("stream"), test::PathIn("plain"), 0), 0);
    EXPECT_EQ(test::ReadFileBytes(test::PathIn("plain")), plain);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StreamAroundReads,
                         testing::Values(3 * 8 - 5, 65536 - 24, 65536 - 16, 65536 - 9, 65536 + 3,
                                         2 * 65536 + 40 - 1));

}  // namespace
}  // namespace vantrel
