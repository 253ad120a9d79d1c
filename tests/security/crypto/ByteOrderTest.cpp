/*
 * Checks the conversion of 16-, 32- and 64-bit values to and from big-endian bytes, first in
 * memory and then through C streams. The stream tests write to a temporary file that the fixture
 * opens and closes, inspect the raw bytes and read them back. The stream functions return the
 * number of whole values moved, which is how a short transfer is noticed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "security/crypto/ByteOrder.h"
#include "tests/security/crypto/TestHex.h"

namespace vantrel {
namespace {

using test::ToHex;

TEST(ByteOrder, MemoryFormsPutTheMostSignificantByteFirst) {
    uint8_t bytes[8];
    // Uint64Words holds the low word first, whereas the bytes start with the high word, so the two
    // halves change places in memory.
    StoreUint64BE(Uint64Words{0x215D5773, 0x43C46FFF}, bytes);
    EXPECT_EQ(ToHex(bytes, 8), "43c46fff215d5773");
    EXPECT_EQ(LoadUint64BE(bytes), (Uint64Words{0x215D5773, 0x43C46FFF}));
    EXPECT_EQ(LoadUint64ValueBE(bytes), 0x43C46FFF215D5773u);
    StoreUint64BE(uint64_t{0x0102030405060708}, bytes);
    EXPECT_EQ(ToHex(bytes, 8), "0102030405060708");

    StoreUint32BE(0xA1B2C3D4, bytes);
    EXPECT_EQ(ToHex(bytes, 4), "a1b2c3d4");
    EXPECT_EQ(LoadUint32BE(bytes), 0xA1B2C3D4u);
    StoreUint16BE(0xBEEF, bytes);
    EXPECT_EQ(ToHex(bytes, 2), "beef");
    EXPECT_EQ(LoadUint16BE(bytes), 0xBEEF);
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::tmpfile();
        ASSERT_NE(file_, nullptr);
    }
    void TearDown() override { std::fclose(file_); }

    std::vector<uint8_t> Contents() {
        // Buffered output is flushed and the position reset before reading. The second rewind
        // leaves the stream at its start, so a test can go on to read the values it wrote.
        std::fflush(file_);
        std::rewind(file_);
        std::vector<uint8_t> out;
        int c;
        while ((c = std::fgetc(file_)) != EOF) {
            out.push_back(static_cast<uint8_t>(c));
        }
        std::rewind(file_);
        return out;
    }

    std::FILE* file_ = nullptr;
};

TEST_F(StreamTest, WritesAndReadsEachWidth) {
    const Uint64Words magic[2] = {{0x215D5773, 0x43C46FFF}, {1, 2}};
    const uint32_t words[2] = {0xDEADBEEF, 7};
    const uint16_t shorts[3] = {0x1234, 0, 0xFFFF};
    EXPECT_EQ(WriteUint64sBE(magic, 2, file_), 2);
    EXPECT_EQ(WriteUint32sBE(words, 2, file_), 2);
    EXPECT_EQ(WriteUint16sBE(shorts, 3, file_), 3);
    EXPECT_EQ(ToHex(Contents()),
              "43c46fff215d5773"
              "0000000200000001"
              "deadbeef00000007"
              "12340000ffff");

    Uint64Words magicIn[2];
    uint32_t wordsIn[2];
    uint16_t shortsIn[3];
    EXPECT_EQ(ReadUint64sBE(magicIn, 2, file_), 2);
    EXPECT_EQ(ReadUint32sBE(wordsIn, 2, file_), 2);
    EXPECT_EQ(ReadUint16sBE(shortsIn, 3, file_), 3);
    EXPECT_EQ(magicIn[0], magic[0]);
    EXPECT_EQ(magicIn[1], magic[1]);
    EXPECT_EQ(wordsIn[1], 7u);
    EXPECT_EQ(shortsIn[2], 0xFFFF);
}

TEST_F(StreamTest, CountOfZeroOrLessDoesNothing) {
    const uint16_t shorts[1] = {1};
    EXPECT_EQ(WriteUint16sBE(shorts, 0, file_), 0);
    EXPECT_EQ(WriteUint16sBE(shorts, -3, file_), 0);
    EXPECT_TRUE(Contents().empty());
    uint16_t in[1];
    EXPECT_EQ(ReadUint16sBE(in, 0, file_), 0);
}

TEST_F(StreamTest, ShortReadCountsOnlyWholeValues) {
    const uint8_t bytes[10] = {0, 0, 0, 1, 0, 0, 0, 2, 0xAA, 0xBB};
    std::fwrite(bytes, 1, sizeof bytes, file_);
    std::rewind(file_);
    uint32_t in[3] = {};
    // Ten bytes hold two 32-bit values and two bytes over, and the incomplete third value is not
    // counted.
    EXPECT_EQ(ReadUint32sBE(in, 3, file_), 2);
    EXPECT_EQ(in[0], 1u);
    EXPECT_EQ(in[1], 2u);
}

TEST(ByteOrderStream, ShortWriteStopsTheLoop) {
    char buffer[10];
    std::FILE* file = fmemopen(buffer, sizeof buffer, "w");
    ASSERT_NE(file, nullptr);
    // Without buffering, the lack of room shows up during the write itself and not only at the
    // close. The 10-byte buffer takes two words of 4 bytes, so the third write falls short and the
    // count stays at 2.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const uint32_t words[4] = {1, 2, 3, 4};
    EXPECT_EQ(WriteUint32sBE(words, 4, file), 2);
    std::fclose(file);
}

}  // namespace
}  // namespace vantrel
