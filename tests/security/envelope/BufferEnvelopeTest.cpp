/*
 * Seals plaintext to a public key in memory, opens it with the matching or an unrelated private
 * key, and pins result codes and byte offsets. The fixture's Seal asks for the size first and then
 * seals into a buffer of exactly that size; the tests cut, flip or reopen those bytes. The last
 * test exchanges files with the Python tool to cover envelopes whose version field is 257 instead
 * of 258.
 */
#include <gtest/gtest.h>

#include "security/crypto/ByteOrder.h"
#include "security/envelope/BufferEnvelope.h"
#include "tests/security/envelope/EnvelopeTestSupport.h"
#include "tests/security/envelope/TestKeys.h"

namespace vantrel {
namespace {

using test::PathIn;
using test::PatternBytes;
using test::ReadFileBytes;
using test::RunEnvelopeTool;
using test::WriteFileBytes;

class BufferEnvelope : public testing::Test {
protected:
    // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. The first
    // call has no buffer and must fail, leaving the needed size in size; the second takes size as
    // the capacity and must leave it at the exact envelope length.
    std::vector<uint8_t> Seal(const std::vector<uint8_t>& plain, uint16_t contentType = 10240) {
        uint32_t size = 0;
        EXPECT_EQ(SealBufferToKey(plain.data(), static_cast<uint32_t>(plain.size()), contentType, 0,
                                  nullptr, &size, &publicA_, 257),
                  E_BUFFER_TOO_SMALL);
        std::vector<uint8_t> out(size);
        EXPECT_EQ(SealBufferToKey(plain.data(), static_cast<uint32_t>(plain.size()), contentType, 0,
                                  out.data(), &size, &publicA_, 257),
                  0);
        EXPECT_EQ(size, out.size());
        return out;
    }

    const CPrivateKeyInfo privateA_ = test::TestKey("envelope_a");
    const CPrivateKeyInfo privateB_ = test::TestKey("envelope_b");
    const CPublicKeyInfo publicA_ = test::TestPublicKey("envelope_a");
};

// Runs once per length. 7, 8 and 9 sit around the 8-byte rounding: (7 + 7) / 8 * 8 = 8, (8 + 7) /
// 8 * 8 = 8 and (9 + 7) / 8 * 8 = 16, so their envelopes take 202, 202 and 210 bytes.
class BufferSizes : public BufferEnvelope, public testing::WithParamInterface<uint32_t> {};

TEST_P(BufferSizes, SizeQueryAnswersL194RoundedUp) {
    const uint32_t length = GetParam();
    const auto plain = PatternBytes(length, length);
    uint32_t size = 0;
    EXPECT_EQ(SealBufferToKey(plain.data(), length, 10240, 0, nullptr, &size, &publicA_, 257),
              E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 194 + (length + 7) / 8 * 8);
    // One byte short is still too small, and nothing is written.
    std::vector<uint8_t> out(size, 0xEE);
    uint32_t shortSize = size - 1;
    EXPECT_EQ(
        SealBufferToKey(plain.data(), length, 10240, 0, out.data(), &shortSize, &publicA_, 257),
        E_BUFFER_TOO_SMALL);
    EXPECT_EQ(shortSize, size);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));

    const auto sealed = Seal(plain);
    std::vector<uint8_t> opened(sealed.size());
    // Success returns the plaintext length, not 0. For 70000 it has to come from the stream, since
    // the record head holds only 70000 - 65536 = 4464.
    EXPECT_EQ(
        OpenSealedBuffer(&privateA_, sealed.data(), opened.data(), static_cast<int>(sealed.size())),
        static_cast<Result>(length));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), opened.begin()));
}

// 70000: the record head keeps only the low 16 bits; the stream carries L.
INSTANTIATE_TEST_SUITE_P(Lengths, BufferSizes, testing::Values(0, 1, 7, 8, 9, 100, 3000, 70000));

TEST_F(BufferEnvelope, LayoutOfTheRecords) {
    // After a 14-byte head, each record is a 2-byte tag, a 2-byte length and its data: 1300 at 14
    // with 16 bytes, 1301 at 14 + 4 + 16 = 34 with 128, 1302 at 34 + 4 + 128 = 166. The stream
    // starts at 170 and adds 24 bytes to the rounded plaintext, which gives the 194 of the size
    // formula.
    const auto sealed = Seal(PatternBytes(21), 4711);
    const uint8_t magic[8] = {0x43, 0xC4, 0x6F, 0xFF, 0x21, 0x5D, 0x57, 0x72};
    EXPECT_TRUE(std::equal(magic, magic + 8, sealed.begin()));
    EXPECT_EQ(LoadUint16BE(sealed.data() + 8), 4711);
    EXPECT_EQ(LoadUint16BE(sealed.data() + 10), 258) << "randomised key block";
    EXPECT_EQ(LoadUint16BE(sealed.data() + 12), 3);
    EXPECT_EQ(LoadUint16BE(sealed.data() + 14), 1300);
    EXPECT_EQ(LoadUint16BE(sealed.data() + 16), 16);
    uint8_t id[16];
    publicA_.keyId.WriteBytes(id);
    EXPECT_TRUE(std::equal(id, id + 16, sealed.begin() + 18));
    EXPECT_EQ(LoadUint16BE(sealed.data() + 34), 1301);
    EXPECT_EQ(LoadUint16BE(sealed.data() + 36), 128);
    EXPECT_EQ(LoadUint16BE(sealed.data() + 166), 1302);
    EXPECT_EQ(LoadUint16BE(sealed.data() + 168), 21);
    EXPECT_EQ(LoadUint32BE(sealed.data() + 174), 0x215D5773u);
}

TEST_F(BufferEnvelope, RefusesAnEmptyKey) {
    const CPublicKeyInfo empty;
    uint32_t size = 0;
    EXPECT_EQ(SealBufferToKey("x", 1, 1, 0, nullptr, &size, &empty, 257), E_SIG_VERIFY_FAILED);
    EXPECT_EQ(SealBufferToKey("x", 1, 1, 0, nullptr, &size, nullptr, 257), E_SIG_VERIFY_FAILED);
    // size still holds its initial 0: a missing or empty key is refused before a size is reported.
    EXPECT_EQ(size, 0u);
}

TEST_F(BufferEnvelope, ShortWrongKindAndWrongKey) {
    auto sealed = Seal(PatternBytes(40));
    std::vector<uint8_t> out(sealed.size());
    // 17 bytes give E_ENVELOPE_READ; the cuts in CutAndDamagedEnvelopes start at 18, where the
    // data of record 1300 begins, and get the key codes instead.
    EXPECT_EQ(OpenSealedBuffer(&privateA_, sealed.data(), out.data(), 17), E_ENVELOPE_READ);
    EXPECT_EQ(
        OpenSealedBuffer(&privateB_, sealed.data(), out.data(), static_cast<int>(sealed.size())),
        E_KEY_NOT_OURS);
    sealed[7] = 0x92;  // the certified kind's magic
    EXPECT_EQ(
        OpenSealedBuffer(&privateA_, sealed.data(), out.data(), static_cast<int>(sealed.size())),
        E_KEY_NOT_OURS);
}

// Every cut or damaged envelope is refused without reading past its bytes
// (the sanitizer build checks that) and without plaintext in out.
TEST_F(BufferEnvelope, CutAndDamagedEnvelopes) {
    const auto sealed = Seal(PatternBytes(64));
    // sealed has 194 + 64 = 258 bytes, so the cuts run from 18 to 256 and end in different records
    // and in the stream. cut and out hold exactly size bytes, which lets a sanitizer notice an
    // access one byte too far.
    for (size_t size = 18; size < sealed.size(); size += 7) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(sealed.begin(), sealed.begin() + size);
        std::vector<uint8_t> out(size, 0);
        const Result r =
            OpenSealedBuffer(&privateA_, cut.data(), out.data(), static_cast<int>(size));
        EXPECT_TRUE(r == E_KEY_NOT_OURS || r == E_KEY_READ) << std::hex << r;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
    }
    struct Case {
        size_t position;
        uint8_t change;
        Result expected;
    };
    // 1300 is 0x0514, so 0x01 at position 15 makes the tag 1301, and 0x01 at position 17 makes the
    // length 17. Only the last row, which leaves the records before the stream untouched, expects
    // E_KEY_READ.
    for (const Case& c : {Case{15, 0x01, E_KEY_NOT_OURS},                // record 1300's tag
                          Case{17, 0x01, E_KEY_NOT_OURS},                // record 1300's length
                          Case{17, 0x80, E_KEY_NOT_OURS},                // ... past the end
                          Case{37, 0x01, E_KEY_NOT_OURS},                // record 1301's length
                          Case{90, 0x01, E_KEY_NOT_OURS},                // the Rabin block
                          Case{167, 0x01, E_KEY_NOT_OURS},               // record 1302's tag
                          Case{11, 0x03, E_KEY_NOT_OURS},                // version 258 -> 257
                          Case{sealed.size() - 1, 0x01, E_KEY_READ}}) {  // check block
        SCOPED_TRACE(c.position);
        auto damaged = sealed;
        damaged[c.position] ^= c.change;
        std::vector<uint8_t> out(damaged.size(), 0);
        EXPECT_EQ(OpenSealedBuffer(&privateA_, damaged.data(), out.data(),
                                   static_cast<int>(damaged.size())),
                  c.expected);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(BufferEnvelope, OutputCapacityIsHonoured) {
    const auto plain = PatternBytes(100);
    const auto sealed = Seal(plain);
    std::vector<uint8_t> out(100);
    // The optional fifth argument is the capacity of out. The stream rounds 100 bytes up to 104,
    // yet a capacity of 100 is enough: only the plaintext counts.
    EXPECT_EQ(OpenSealedBuffer(&privateA_, sealed.data(), out.data(),
                               static_cast<int>(sealed.size()), 99),
              E_DECRYPT_BUFFER);
    EXPECT_EQ(OpenSealedBuffer(&privateA_, sealed.data(), out.data(),
                               static_cast<int>(sealed.size()), 100),
              100);
    EXPECT_EQ(out, plain);
}

// SealBufferToKey writes version 258, so the 257 envelope has to come from the tool.
// OpenSealedBuffer must still read it, while the tool recovers its plaintext from the public
// modulus alone.
TEST_F(BufferEnvelope, OpensTheDoubledBlockFormThatTheAttackBreaks) {
    const auto plain = PatternBytes(250, 4);
    WriteFileBytes(PathIn("plain"), plain);
    const std::string modulus = test::ModulusHex(publicA_);
    ASSERT_EQ(
        RunEnvelopeTool("old-buffer --key 00112233445566778899aabbccddeeff0011223344556677"
                        " --modulus " +
                        modulus + " --input " + PathIn("plain") + " --output " + PathIn("old")),
        0);
    const auto old = ReadFileBytes(PathIn("old"));
    EXPECT_EQ(LoadUint16BE(old.data() + 10), 257);
    std::vector<uint8_t> out(old.size());
    ASSERT_EQ(OpenSealedBuffer(&privateA_, old.data(), out.data(), static_cast<int>(old.size())),
              250);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_EQ(OpenSealedBuffer(&privateB_, old.data(), out.data(), static_cast<int>(old.size())),
              E_KEY_NOT_OURS);

    ASSERT_EQ(RunEnvelopeTool("attack --form buffer --modulus " + modulus + " --envelope " +
                              PathIn("old") + " --output " + PathIn("stolen")),
              0);
    EXPECT_EQ(ReadFileBytes(PathIn("stolen")), plain);

    WriteFileBytes(PathIn("new"), Seal(plain));
    EXPECT_EQ(RunEnvelopeTool("attack --form buffer --modulus " + modulus + " --envelope " +
                              PathIn("new") + " --output " + PathIn("stolen2")),
              1);
    EXPECT_FALSE(test::FileExists(PathIn("stolen2")));
}

}  // namespace
}  // namespace vantrel
