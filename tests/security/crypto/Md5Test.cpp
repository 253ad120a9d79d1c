/*
 * Checks the MD5 code against known digests, first over a whole buffer, then through init, update
 * and final, and last through the string and file helpers that load the digest into a 128-bit
 * number. The one-shot digest serves as the reference for the piecewise and file tests, so the
 * known digests have to hold for those to mean anything. The helpers must leave the number zero on
 * failure, which keeps a failed read apart from the digest of empty input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "security/crypto/BigNumber.h"
#include "security/crypto/Md5.h"
#include "tests/security/crypto/TestHex.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using test::ToHex;

std::string Md5Hex(const std::string& text) {
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(text.data(), static_cast<uint32_t>(text.size()), digest);
    return ToHex(digest, sizeof digest);
}

struct Md5Vector {
    std::string input;
    const char* digest;
};

TEST(Md5, Rfc1321TestSuite) {
    const Md5Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(Md5Hex(v.input), v.digest) << "input of " << v.input.size() << " bytes";
    }
}

// However the input is cut, the digest is that of the whole; the cuts cover
// the partial-block paths of the update.
TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        // The pattern repeats every 53 bytes, out of step with the 64-byte block, so neighbouring
        // blocks differ and a skipped or repeated one changes the digest.
        text += static_cast<char>('A' + (i * 7) % 53);
    }
    const std::string whole = Md5Hex(text);
    // 63, 64 and 65 lie around the block size: a piece of 65 completes one block and leaves 1 byte
    // waiting for the next call. 4999 leaves a last piece of 1 byte.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 1000u, 4999u}) {
        Md5Context context;
        Md5Init(context);
        for (size_t at = 0; at < text.size(); at += piece) {
            const size_t n = std::min(piece, text.size() - at);
            Md5Update(context, reinterpret_cast<const uint8_t*>(text.data() + at),
                      static_cast<uint32_t>(n));
        }
        uint8_t digest[kMd5DigestSize];
        Md5Final(digest, context);
        EXPECT_EQ(ToHex(digest, sizeof digest), whole) << "pieces of " << piece;
    }
}

TEST(Md5, FinalZeroesTheContext) {
    Md5Context context;
    Md5Init(context);
    Md5Update(context, reinterpret_cast<const uint8_t*>("secret"), 6);
    uint8_t digest[kMd5DigestSize];
    Md5Final(digest, context);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&context);
    // Covers the whole object, so neither chaining state nor buffered input may remain; ASSERT
    // stops at the first byte left over.
    for (size_t i = 0; i < sizeof context; ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
}

std::string BytesOf(const CBigNumber128& number) {
    uint8_t bytes[16];
    number.WriteBytes(bytes);
    return ToHex(bytes, sizeof bytes);
}

// The number's byte form is the digest, byte for byte.
TEST(Md5, DigestStringLoadsTheDigestBytes) {
    CBigNumber128 number;
    ASSERT_EQ(DigestString("abc", number), 0);
    EXPECT_EQ(BytesOf(number), "900150983cd24fb0d6963f7d28e17f72");
    // The first four digest bytes, 90 01 50 98, form word 0 with the first byte most significant.
    EXPECT_EQ(number.Word(0), 0x90015098u);
    ASSERT_EQ(DigestString("", number), 0);
    EXPECT_EQ(BytesOf(number), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, DigestFileReadsTheWholeFile) {
    // 70001 = 1093 * 64 + 49, so the file ends in a partial block.
    std::vector<uint8_t> data(70001);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    const auto path = test::TestRoot() / "data.bin";
    test::WriteFileBytes(path, data);
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(data.data(), static_cast<uint32_t>(data.size()), digest);

    CBigNumber128 number;
    ASSERT_EQ(DigestFile(path.c_str(), number), 0);
    EXPECT_EQ(BytesOf(number), ToHex(digest, sizeof digest));

    // An empty file is valid input and gets the digest of no bytes, not zero.
    test::WriteFileBytes(path, {});
    ASSERT_EQ(DigestFile(path.c_str(), number), 0);
    EXPECT_EQ(BytesOf(number), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, DigestFileFailuresLeaveZero) {
    CBigNumber128 number;
    // Loads a nonzero value first, so that the zero seen below can only come from the failed call.
    ASSERT_EQ(DigestString("abc", number), 0);
    EXPECT_EQ(DigestFile((test::TestRoot() / "missing").c_str(), number), E_KEY_READ);
    EXPECT_TRUE(number.IsZero());

    // A folder opens but cannot be read: no digest of nothing for it.
    ASSERT_EQ(DigestString("abc", number), 0);
    // If the read error passed for end of file, the result would be the empty-input digest
    // d41d8cd9... and success.
    EXPECT_EQ(DigestFile(test::TestRoot().c_str(), number), E_KEY_READ);
    EXPECT_TRUE(number.IsZero());
}

}  // namespace
}  // namespace vantrel
