/*
 * Checks the Base64 codec in memory and on files. The memory tests compare it with fixed vectors,
 * cut its plain text into mail lines, and decode what it encoded from seeded random bytes. The
 * file tests share a fixture that writes a source file, hands out descriptors and reads the result
 * back by path. Several sizes and counts rest on work being done in chunks of 12000 bytes, which
 * become 16000 characters.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "security/codec/Base64Codec.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using platform::UniqueFd;

// A literal passed here ends at its first zero byte, so the vectors that contain zeros are written
// as lists.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The same seed gives the same bytes on every run, so a failure can be repeated. Only the low
// eight bits of each number are kept.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

struct Vector {
    std::vector<uint8_t> data;
    const char* text;
};

// The vectors cover each length modulo 3, hence none, one or two padding signs. The last one
// reaches the two characters that are not letters or digits: FB FF BF splits into the six-bit
// values 62, 63, 62, 63, which is "+/+/".
const std::vector<Vector>& Vectors() {
    static const std::vector<Vector> vectors = {
        // RFC 4648 section 10
        {Bytes(""), ""},
        {Bytes("f"), "Zg=="},
        {Bytes("fo"), "Zm8="},
        {Bytes("foo"), "Zm9v"},
        {Bytes("foob"), "Zm9vYg=="},
        {Bytes("fooba"), "Zm9vYmE="},
        {Bytes("foobar"), "Zm9vYmFy"},
        {Bytes("abc"), "YWJj"},
        {{0x00}, "AA=="},
        {{0x00, 0x00}, "AAA="},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    return vectors;
}

TEST(Base64Codec, EncodesAndDecodesTheVectors) {
    CBase64Codec codec;
    for (const auto& v : Vectors()) {
        std::string text;
        ASSERT_EQ(codec.EncodeBlock(v.data.data(), static_cast<int>(v.data.size()), text), 0);
        EXPECT_EQ(text, v.text);
        // Old content in the string shows that Encode replaces its output and does not append to
        // it.
        text = "stale";
        ASSERT_EQ(codec.Encode(v.data.data(), static_cast<int>(v.data.size()), text), 0);
        EXPECT_EQ(text, v.text);

        std::vector<uint8_t> decoded;
        const std::string in = v.text;
        EXPECT_EQ(codec.Decode(in.data(), static_cast<int>(in.size()), decoded), 0) << in;
        EXPECT_EQ(decoded, v.data) << in;
    }
}

// Lines of a mail body: the plain encoding cut into lines, each with CR LF.
TEST(Base64Codec, LinesAreThePlainTextCutIntoLines) {
    CBase64Codec codec;
    std::mt19937 random(5);
    // A line of 72 characters holds 54 bytes, so the sizes lie around one and two full lines. 53
    // and 54 bytes both give 72 characters and one line; 55 give 76, which makes a second line of
    // 4.
    for (size_t size : {0, 1, 2, 3, 53, 54, 55, 107, 108, 109, 4000}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(size);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random());
        std::string plain;
        ASSERT_EQ(codec.EncodeBlock(bytes.data(), static_cast<int>(size), plain), 0);
        std::string expected;
        // Every line gets CR LF, the last one too, and empty input gives no line at all. For 55
        // bytes the expected length is 76 + 4 = 80.
        for (size_t at = 0; at < plain.size(); at += 72)
            expected += plain.substr(at, 72) + "\r\n";
        std::string lines;
        codec.AppendLines(bytes.data(), size, 72, lines);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(CBase64Codec::LinesLength(size, 72), expected.size());
    }
}

// 0x616263 is "abc", and the last argument says how many characters at the end become "=". The
// bits of the dropped bytes are not cleared: "YWJ=" still has bits of "c" in its J, where "ab"
// followed by a zero byte gives "YWI=". The buffer needs a fifth place for the terminator.
TEST(Base64Codec, EncodeGroupPadding) {
    CBase64Codec codec;
    char out[5];
    codec.EncodeGroup(0x616263, out, 0);
    EXPECT_STREQ(out, "YWJj");
    codec.EncodeGroup(0x616263, out, 1);
    EXPECT_STREQ(out, "YWJ=");
    codec.EncodeGroup(0x616263, out, 2);
    EXPECT_STREQ(out, "YW==");
}

TEST(Base64Codec, DecodeCountsOnlyAlphabetCharacters) {
    CBase64Codec codec;
    // The announced sizes follow from the text length alone: three bytes for each started group of
    // four, less one for each "=" among the last two characters. "AA==" gives 3 - 2 = 1, but with
    // CR LF behind it 6 characters give 6. The result is E_BASE64_LENGTH where fewer bytes were
    // really decoded.
    struct Case {
        std::string text;
        Result result;
        size_t announced;
    };
    const Case cases[] = {
        {"AA==", 0, 1},
        {"AA==\r\n", E_BASE64_LENGTH, 6},
        {"Zm9v\nYmFy", E_BASE64_LENGTH, 9},
        {"", 0, 0},
        {"====", E_BASE64_LENGTH, 1},
        {"A", E_BASE64_LENGTH, 3},
        {"Zm9v\x80\xff", E_BASE64_LENGTH, 6},
        {"Zm9vYmFyYmF6", 0, 9},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(codec.Decode(c.text.data(), static_cast<int>(c.text.size()), out), c.result)
            << c.text;
        EXPECT_EQ(out.size(), c.announced) << c.text;
    }
    // The bytes that were decoded stay, the rest is zero.
    std::vector<uint8_t> out;
    const std::string broken = "Zm9v\nYmFy";
    codec.Decode(broken.data(), static_cast<int>(broken.size()), out);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "foobar");
    // The OR of the three bytes is zero only if each of them is.
    EXPECT_EQ(out[6] | out[7] | out[8], 0);
}

// The flag is set before either call, so both must look at it before they deliver anything. Eight
// characters are enough for Decode to notice it.
TEST(Base64Codec, CancelStopsDecodeAndEncode) {
    CBase64Codec codec;
    std::atomic<bool> cancel{true};
    std::vector<uint8_t> out;
    EXPECT_EQ(codec.Decode("Zm9vYmFy", 8, out, &cancel), E_CANCELLED);
    EXPECT_TRUE(out.empty());
    std::string text;
    const auto data = RandomBytes(30000, 1);
    EXPECT_EQ(codec.Encode(data.data(), static_cast<int>(data.size()), text, &cancel), E_CANCELLED);
    EXPECT_TRUE(text.empty());
}

TEST(Base64Codec, BadArguments) {
    CBase64Codec codec;
    std::string text;
    std::vector<uint8_t> out;
    EXPECT_EQ(codec.EncodeBlock(nullptr, 3, text), ERROR_INVALID_PARAMETER);
    // The pointer is valid here, so only the negative length can cause the refusal.
    EXPECT_EQ(codec.EncodeBlock(reinterpret_cast<const uint8_t*>("a"), -1, text),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(codec.Encode(nullptr, 3, text), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(codec.Decode(nullptr, 4, out), ERROR_INVALID_PARAMETER);
    uint32_t length = 0;
    uint32_t written = 0;
    // Each call spoils one argument. Descriptors 0 and 1 are the standard input and output of the
    // test, so the refusal has to come before any reading or writing.
    EXPECT_EQ(codec.EncodeFile(-1, &length, 1, &written), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(codec.EncodeFile(0, nullptr, 1, &written), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(codec.EncodeFile(0, &length, 1, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(Base64Codec, RoundTripsAcrossChunkBoundaries) {
    CBase64Codec codec;
    // The sizes lie on both sides of one and of three chunks. 12000 divides by 3, so a full chunk
    // ends without padding and the next can follow directly; 12001 bytes give 16004 characters.
    for (size_t size : {1u, 2u, 11999u, 12000u, 12001u, 12002u, 36000u, 36001u}) {
        const auto data = RandomBytes(size, static_cast<uint32_t>(size));
        std::string text;
        ASSERT_EQ(codec.Encode(data.data(), static_cast<int>(size), text), 0);
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        std::vector<uint8_t> back;
        ASSERT_EQ(codec.Decode(text.data(), static_cast<int>(text.size()), back), 0);
        EXPECT_EQ(back, data) << size;
    }
}

// The file names are fixed, so each call of Source or Dest replaces the file of the one before.
// The descriptors are closed by their UniqueFd.
class Base64FileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) { return (test::TestRoot() / name).string(); }

    UniqueFd Source(const std::vector<uint8_t>& data) {
        test::WriteFileBytes(Path("source.bin"), data);
        return UniqueFd(::open(Path("source.bin").c_str(), O_RDONLY | O_CLOEXEC));
    }

    UniqueFd Dest() {
        return UniqueFd(
            ::open(Path("dest.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    }

    std::string DestText() {
        const auto bytes = test::ReadFileBytes(Path("dest.txt"));
        return std::string(bytes.begin(), bytes.end());
    }
};

// The text of a file is that of the coreutils base64 program (no wrapping).
TEST_F(Base64FileTest, MatchesAnIndependentEncoder) {
    // 50001 bytes are four full chunks and a rest of 2001, so the last chunk is a short one.
    const auto data = RandomBytes(50001, 7);
    UniqueFd source = Source(data);
    ASSERT_TRUE(source.valid());
    ::lseek(source.get(), 0, SEEK_END);  // read from the start whatever the position
    UniqueFd dest = Dest();
    uint32_t length = static_cast<uint32_t>(data.size());
    uint32_t written = 0;
    CBase64Codec codec;
    ASSERT_EQ(codec.EncodeFile(source.get(), &length, dest.get(), &written), 0);
    // The file is closed before it is read back, and the result of closing counts as part of the
    // test.
    ASSERT_TRUE(dest.reset());

    const std::string command = "base64 -w0 '" + Path("source.bin") + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        expected.append(buffer, n);
    }
    // A status other than 0 also covers the case where the shell cannot find the program.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(DestText(), expected);
    EXPECT_EQ(written, expected.size());
}

TEST_F(Base64FileTest, EncodesOnlyTheGivenLength) {
    UniqueFd source = Source(Bytes("foobarbaz"));
    UniqueFd dest = Dest();
    // Only six of the nine bytes are asked for. They give 8 characters, so the count goes from 10
    // to 18.
    uint32_t length = 6;
    uint32_t written = 10;  // counts on from what the caller had
    CBase64Codec codec;
    ASSERT_EQ(codec.EncodeFile(source.get(), &length, dest.get(), &written), 0);
    dest.reset();
    EXPECT_EQ(DestText(), "Zm9vYmFy");
    EXPECT_EQ(written, 18u);
}

// One byte is missing, and even the three that exist must not reach the destination.
TEST_F(Base64FileTest, SourceShorterThanTheLengthWritesNothing) {
    UniqueFd source = Source(Bytes("foo"));
    UniqueFd dest = Dest();
    uint32_t length = 4;
    uint32_t written = 0;
    CBase64Codec codec;
    EXPECT_EQ(codec.EncodeFile(source.get(), &length, dest.get(), &written), E_BASE64_BUFFER);
    dest.reset();
    EXPECT_EQ(DestText(), "");
    EXPECT_EQ(written, 0u);
}

// The flag is set from the start, yet the first of the three chunks is still written: 12000 / 3 *
// 4 = 16000 characters. Encode in memory differs here and leaves its text empty.
TEST_F(Base64FileTest, CancelTakesEffectWithinOneChunk) {
    UniqueFd source = Source(RandomBytes(36000, 3));
    UniqueFd dest = Dest();
    uint32_t length = 36000;
    uint32_t written = 0;
    std::atomic<bool> cancel{true};
    CBase64Codec codec;
    EXPECT_EQ(codec.EncodeFile(source.get(), &length, dest.get(), &written, &cancel), E_CANCELLED);
    EXPECT_EQ(written, 16000u);
}

TEST_F(Base64FileTest, FullDiskIsReported) {
    UniqueFd source = Source(RandomBytes(1000, 4));
    // Opening this Linux device works, but each write to it fails as on a full disk. The count
    // must stay 0 because nothing was stored.
    UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    uint32_t length = 1000;
    uint32_t written = 0;
    CBase64Codec codec;
    EXPECT_EQ(codec.EncodeFile(source.get(), &length, full.get(), &written), E_BASE64_EXCEPTION);
    EXPECT_EQ(written, 0u);
}

}  // namespace
}  // namespace vantrel
