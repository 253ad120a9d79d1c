/*
 * Seals pattern plaintext into Triple-DES streams through the file and memory calls and reads it
 * back, with an external tool standing in as writer or reader in some tests. A stream is an 8-byte
 * magic, an encrypted header block carrying the length L, the data padded to whole 8-byte blocks,
 * and a closing check block. Other tests damage, cut, cancel or misdirect a step and expect a
 * given error and no plaintext left over. Files under the test root carry data from one step to
 * the next, so the order of calls within a test matters.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "security/crypto/ByteOrder.h"
#include "security/envelope/TripleDes.h"
#include "security/envelope/TripleDesStream.h"
#include "tests/security/envelope/EnvelopeTestSupport.h"

namespace vantrel {
namespace {

using test::FileExists;
using test::PathIn;
using test::PatternBytes;
using test::ReadFileBytes;
using test::RunEnvelopeTool;
using test::TestRoot;
using test::WriteFileBytes;

const uint8_t kKey[kTripleDesKeySize] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                         0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10,
                                         0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};
// Differs from kKey in the first byte alone, 0x11 against 0x01. The changed bit is not the lowest
// one, which DES ignores as parity, so the two keys really encrypt differently.
const uint8_t kOtherKey[kTripleDesKeySize] = {0x11, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                              0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10,
                                              0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};

std::string KeyHex(const uint8_t* key = kKey) {
    return test::Hex(key, kTripleDesKeySize);
}

TEST(TripleDes, DecryptUndoesEncryptAndMatchesThreeDesBlocks) {
    const CTripleDes cipher(kKey);
    uint32_t block[2] = {0x01234567, 0x89ABCDEF};
    cipher.EncryptBlock(block);

    // EDE by hand from the single-DES schedules.
    uint32_t k1[kDesScheduleWords], k2[kDesScheduleWords], k3[kDesScheduleWords];
    DesKeySchedule(k1, kKey, kDesEncrypt);
    // The middle step of EDE runs DES backwards with the second key, hence the decrypt schedule
    // here between two encrypt schedules. Each DES key takes 8 of the 24 key bytes, at offsets 0,
    // 8 and 16.
    DesKeySchedule(k2, kKey + 8, kDesDecrypt);
    DesKeySchedule(k3, kKey + 16, kDesEncrypt);
    uint32_t expected[2] = {0x01234567, 0x89ABCDEF};
    DesBlock(expected, k1);
    DesBlock(expected, k2);
    DesBlock(expected, k3);
    EXPECT_EQ(block[0], expected[0]);
    EXPECT_EQ(block[1], expected[1]);

    // The block is worked on in place, so it now holds the ciphertext and must return to the two
    // starting words.
    cipher.DecryptBlock(block);
    EXPECT_EQ(block[0], 0x01234567u);
    EXPECT_EQ(block[1], 0x89ABCDEFu);
}

// Sizes around the 8-byte blocks and the 64 KiB file blocks.
class StreamSizes : public testing::TestWithParam<size_t> {};

TEST_P(StreamSizes, FileRoundTripHasTheFormatsLength) {
    const size_t size = GetParam();
    const auto plain = PatternBytes(size, static_cast<uint32_t>(size));
    WriteFileBytes(PathIn("plain"), plain);

    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0), 0);
    const auto stream = ReadFileBytes(PathIn("stream"));
    // The 24 bytes are the magic, the header block and the check block. The data is rounded up to
    // whole blocks: size 9 gives (9 + 7) / 8 * 8 = 16, so 40 bytes in all, while size 0 adds no
    // data block and gives 24.
    EXPECT_EQ(stream.size(), 24 + (size + 7) / 8 * 8);
    EXPECT_EQ(LoadUint32BE(stream.data()), 0x43C46FFFu);
    EXPECT_EQ(LoadUint32BE(stream.data() + 4), 0x215D5773u);

    ASSERT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
}

TEST_P(StreamSizes, BufferRoundTripWritesExactlyL) {
    const size_t size = GetParam();
    const auto plain = PatternBytes(size, 7);
    std::vector<uint8_t> stream(TripleDesStreamLength(size));
    ASSERT_EQ(EncryptBuffer3Des(kKey, plain.data(), stream.data(), static_cast<uint32_t>(size)),
              stream.size());

    // Room for exactly L bytes, then guard bytes that must stay untouched.
    std::vector<uint8_t> out(size + 16, 0xAA);
    // The capacity passed is L itself, not L rounded up. For size 17 the last block carries one
    // data byte and seven of padding, and the reader has to drop the padding instead of writing it
    // past the end.
    EXPECT_EQ(DecryptBuffer3Des(kKey, stream.data(), stream.size(), out.data(), size),
              static_cast<Result>(size));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + size, out.end(), [](uint8_t b) { return b == 0xAA; }));
}

// 200003 is three full 64 KiB blocks plus 3395 bytes, so it covers several full reads followed by
// a short one that does not end on an 8-byte boundary.
INSTANTIATE_TEST_SUITE_P(Lengths, StreamSizes,
                         testing::Values(0, 1, 7, 8, 9, 16, 17, 65535, 65536, 65537, 200003));

TEST(TripleDesStream, LengthIsHeaderPlusWholeBlocks) {
    EXPECT_EQ(TripleDesStreamLength(0), 24u);
    EXPECT_EQ(TripleDesStreamLength(1), 32u);
    EXPECT_EQ(TripleDesStreamLength(16), 40u);
}

TEST(TripleDesStream, OpensStreamsWrittenByAnIndependentWriter) {
    // 70001 bytes cross one 64 KiB boundary and leave a single byte in the last 8-byte block, so
    // both the chaining across reads and the trimming to L are exercised.
    const auto plain = PatternBytes(70001, 3);
    WriteFileBytes(PathIn("plain"), plain);
    // The file reader has to accept both forms the tool can write. The memory reader is stricter
    // and refuses the clear one, as the next test shows.
    for (const char* variant : {"", "--clear"}) {
        SCOPED_TRACE(variant);
        ASSERT_EQ(RunEnvelopeTool("stream --key " + KeyHex() + " --input " + PathIn("plain") +
                                  " --output " + PathIn("stream") + " " + variant),
                  0);
        ASSERT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0), 0);
        EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
    }
}

TEST(TripleDesStream, MemoryReaderRefusesTheClearVariant) {
    const auto plain = PatternBytes(20, 3);
    WriteFileBytes(PathIn("plain"), plain);
    ASSERT_EQ(RunEnvelopeTool("stream --clear --key " + KeyHex() + " --input " + PathIn("plain") +
                              " --output " + PathIn("stream")),
              0);
    const auto stream = ReadFileBytes(PathIn("stream"));
    std::vector<uint8_t> out(64);
    EXPECT_EQ(DecryptBuffer3Des(kKey, stream.data(), stream.size(), out.data(), out.size()),
              E_KEY_READ);
}

TEST(TripleDesStream, IndependentReaderOpensOurStreams) {
    const auto plain = PatternBytes(65536 + 13, 5);
    WriteFileBytes(PathIn("plain"), plain);
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0), 0);
    ASSERT_EQ(RunEnvelopeTool("open-stream --key " + KeyHex() + " --input " + PathIn("stream") +
                              " --output " + PathIn("out")),
              0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);

    // The memory writer has its own path to the stream, so its output is given to the tool as
    // well, under separate names that keep it apart from the file writer's result.
    std::vector<uint8_t> buffer(TripleDesStreamLength(plain.size()));
    EncryptBuffer3Des(kKey, plain.data(), buffer.data(), static_cast<uint32_t>(plain.size()));
    WriteFileBytes(PathIn("buffer"), buffer);
    ASSERT_EQ(RunEnvelopeTool("open-stream --key " + KeyHex() + " --input " + PathIn("buffer") +
                              " --output " + PathIn("out2")),
              0);
    EXPECT_EQ(ReadFileBytes(PathIn("out2")), plain);
}

TEST(TripleDesStream, WrongKeyIsNotOursAndLeavesNoOutput) {
    WriteFileBytes(PathIn("plain"), PatternBytes(1000));
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0), 0);
    // A wrong key gives the same code as a damaged stream, so a caller cannot tell the two apart
    // from the result.
    EXPECT_EQ(DecryptFile3Des(kOtherKey, PathIn("stream"), PathIn("out"), 0), E_KEY_NOT_OURS);
    EXPECT_FALSE(FileExists(PathIn("out")));
}

// What the format guarantees: each of these damages is refused and no
// plaintext is left behind.
struct Damage {
    // Becomes the suffix of the test's name, so it must be unique in the list and made of letters
    // and digits.
    const char* name;
    // Position from the start (>= 0) or from the end (< 0) of the stream.
    long position;
    int resize;  // bytes added (> 0) or cut (< 0) at the end instead
};

class StreamDamage : public testing::TestWithParam<Damage> {};

TEST_P(StreamDamage, IsRefusedAndLeavesNoPlaintext) {
    const Damage damage = GetParam();
    // 3 * 65536 + 5 bytes are padded to 196616, which makes a stream of 196640 bytes. The reader
    // therefore passes several whole file blocks before it can reach the damage near the end, and
    // must still leave no output.
    WriteFileBytes(PathIn("plain"), PatternBytes(3 * 65536 + 5));
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0), 0);
    auto stream = ReadFileBytes(PathIn("stream"));
    // A nonzero resize takes precedence and the position is then ignored; a resize of 0 means that
    // one bit is flipped at the position.
    if (damage.resize > 0) {
        stream.insert(stream.end(), static_cast<size_t>(damage.resize), 0);
    } else if (damage.resize < 0) {
        stream.resize(stream.size() - static_cast<size_t>(-damage.resize));
    } else {
        // Negative positions count back from the end: -1 is the last byte of the check block, and
        // -9 is the last byte of the data, because the check block takes the final 8 bytes.
        const size_t at = damage.position >= 0
                              ? static_cast<size_t>(damage.position)
                              : stream.size() - static_cast<size_t>(-damage.position);
        stream[at] ^= 0x04;
    }
    WriteFileBytes(PathIn("stream"), stream);
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0), E_KEY_NOT_OURS);
    EXPECT_FALSE(FileExists(PathIn("out")));

    // The buffer is larger than L, so a refusal cannot be blamed on missing room. The 0xAA fill
    // separates bytes never written from bytes wiped to 0; anything else would be leftover
    // plaintext.
    std::vector<uint8_t> out(stream.size(), 0xAA);
    EXPECT_EQ(DecryptBuffer3Des(kKey, stream.data(), stream.size(), out.data(), out.size()),
              E_KEY_READ);
    EXPECT_TRUE(
        std::none_of(out.begin(), out.end(), [](uint8_t b) { return b != 0 && b != 0xAA; }));
}

INSTANTIATE_TEST_SUITE_P(
    Format, StreamDamage,
    testing::Values(Damage{"MagicHigh", 0, 0}, Damage{"MagicLow", 7, 0},
                    Damage{"HeaderBlock", 12, 0}, Damage{"LastDataBlock", -9, 0},
                    Damage{"CheckBlock", -1, 0}, Damage{"OneBlockLonger", 0, 8},
                    Damage{"OneBlockShorter", 0, -8}, Damage{"ByteShorter", 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TripleDesStream, BufferReaderBoundsEveryReadByTheBytesGiven) {
    // A stream whose header announces 1000 bytes, handed over with only its
    // first 64 bytes: the reader must not look past them.
    const auto plain = PatternBytes(1000);
    std::vector<uint8_t> stream(TripleDesStreamLength(plain.size()));
    EncryptBuffer3Des(kKey, plain.data(), stream.data(), 1000);
    std::vector<uint8_t> head(stream.begin(), stream.begin() + 64);
    std::vector<uint8_t> out(2000);
    EXPECT_EQ(DecryptBuffer3Des(kKey, head.data(), head.size(), out.data(), out.size()),
              E_KEY_READ);
    // 23 bytes is one less than the shortest possible stream, the 24 bytes of an empty plaintext.
    EXPECT_EQ(DecryptBuffer3Des(kKey, stream.data(), 23, out.data(), out.size()), E_KEY_READ);
    // Here the stream is whole and the room is one byte short of L = 1000, which has its own code
    // so that a caller can tell a small buffer from a bad stream.
    EXPECT_EQ(DecryptBuffer3Des(kKey, stream.data(), stream.size(), out.data(), 999),
              E_DECRYPT_BUFFER);
}

TEST(TripleDesStream, BufferReaderHonoursTheOffset) {
    const auto plain = PatternBytes(33);
    std::vector<uint8_t> data(5 + TripleDesStreamLength(plain.size()), 0x5A);
    EncryptBuffer3Des(kKey, plain.data(), data.data() + 5, 33);
    std::vector<uint8_t> out(33);
    // The size passed is that of the whole buffer including the 5 leading bytes, not of the stream
    // alone: 5 + 24 + 40 = 69.
    ASSERT_EQ(DecryptBuffer3Des(kKey, data.data(), data.size(), out.data(), out.size(), 5), 33);
    EXPECT_EQ(out, plain);
}

TEST(TripleDesStream, AppendsAfterExistingBytesAndReadsFromAnOffset) {
    const std::vector<uint8_t> prefix = {'h', 'e', 'a', 'd', 'e', 'r'};
    const auto plain = PatternBytes(100);
    WriteFileBytes(PathIn("plain"), plain);
    WriteFileBytes(PathIn("stream"), prefix);
    // The last argument of 1 appends, so the stream starts at byte 6, right after the prefix. The
    // reader has to be given that same offset, because it does not search for the start.
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 1), 0);
    const auto all = ReadFileBytes(PathIn("stream"));
    ASSERT_EQ(all.size(), prefix.size() + TripleDesStreamLength(100));
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), all.begin()));
    ASSERT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), prefix.size()), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
}

TEST(TripleDesStream, OpenAndWriteFailures) {
    WriteFileBytes(PathIn("plain"), PatternBytes(10));
    EXPECT_EQ(EncryptFile3Des(kKey, PathIn("missing"), PathIn("stream"), 0), E_ENCRYPT_OPEN);
    // The test root is a directory, so it cannot be opened for writing as a file. This makes the
    // destination fail while the source is fine.
    EXPECT_EQ(EncryptFile3Des(kKey, PathIn("plain"), TestRoot().string(), 0), E_ENVELOPE_WRITE);
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0), 0);
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("missing"), PathIn("out"), 0), E_ENVELOPE_READ);
    // The stream is 24 + 16 = 40 bytes long, so offset 1000 lies beyond its end and counts as a
    // read failure. Offset 1 on the next line is inside the file but misses the magic, so the data
    // is read and then rejected as not ours.
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 1000), E_ENVELOPE_READ);
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 1), E_KEY_NOT_OURS);
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), TestRoot().string(), 0), E_DECRYPT_WRITE);
    EXPECT_FALSE(FileExists(PathIn("out")));
}

// A stream written or read onto its own source, by its name or another name
// of the same file, is refused and the file stays as it was.
TEST(TripleDesStream, DestinationThatIsTheSourceIsRefused) {
    const auto plain = PatternBytes(5000, 3);
    WriteFileBytes(PathIn("plain"), plain);
    // A hard link gives the same file a second name, so comparing path strings would not notice
    // that source and destination are one file.
    ASSERT_EQ(::link(PathIn("plain").c_str(), PathIn("plain-link").c_str()), 0);
    for (const char* dest : {"plain", "plain-link"}) {
        // Both modes matter: overwriting would empty the source before it is read, and appending
        // would make it grow while it is being read.
        for (int append : {0, 1}) {
            SCOPED_TRACE(std::string(dest) + (append ? " appended" : ""));
            EXPECT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn(dest), append),
                      E_ENVELOPE_WRITE);
            EXPECT_EQ(ReadFileBytes(PathIn("plain")), plain);
        }
    }
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0), 0);
    const auto stream = ReadFileBytes(PathIn("stream"));
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("stream"), 0), E_DECRYPT_WRITE);
    EXPECT_EQ(ReadFileBytes(PathIn("stream")), stream);
}

// A disk that fills while the plaintext or the stream is written: the write
// error is reported, and no partial plaintext is left behind.
TEST(TripleDesStream, FullDiskIsReportedAndLeavesNoPlaintext) {
    const auto plain = PatternBytes(3 * kFileBlockSize + 5, 9);
    WriteFileBytes(PathIn("plain"), plain);
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0), 0);
    {
        // The limit falls 100 bytes into the second file block, so the failure comes after output
        // has already been written. It applies to this scope only, since the decryption further
        // down needs the full size again.
        test::FileSizeLimit limit(kFileBlockSize + 100);
        EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0), E_DECRYPT_WRITE);
        EXPECT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream2"), 0), E_ENVELOPE_WRITE);
    }
    EXPECT_FALSE(FileExists(PathIn("out")));
    // The stream itself was never touched and still opens.
    ASSERT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
}

TEST(TripleDesStream, RefusesSourcesOf4GiBAndMore) {
    // A sparse file one byte past what the 32-bit length can say.
    {
        platform::UniqueFd fd(::open(PathIn("huge").c_str(), O_WRONLY | O_CREAT, 0600));
        ASSERT_TRUE(fd);
        // Extending an empty file gives it the size 2^32 without writing the data. The largest
        // length 32 bits can hold is 2^32 - 1, so this is the first size that must be refused.
        ASSERT_EQ(::ftruncate(fd.get(), 0x100000000ll), 0);
    }
    EXPECT_EQ(EncryptFile3Des(kKey, PathIn("huge"), PathIn("stream"), 0), E_ENCRYPT_OPEN);
    // The refusal has to leave no stream behind, not even an empty one.
    EXPECT_FALSE(FileExists(PathIn("stream")));
}

TEST(TripleDesStream, CancelSetBeforeStopsTheWriterAndTheReader) {
    WriteFileBytes(PathIn("plain"), PatternBytes(100));
    CancelFlag cancel{true};
    EXPECT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0, &cancel), E_CANCELLED);
    // The same flag serves all three calls, so it is lowered to let a valid stream be written and
    // raised again for the reader. Without that stream the reader could fail for another reason
    // than the cancel.
    cancel = false;
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0, &cancel), 0);
    cancel = true;
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0, &cancel), E_CANCELLED);
    EXPECT_FALSE(FileExists(PathIn("out")));
}

// Sets the flag once `path` has grown past its first file block.
// Sets `cancel` once a file whose name starts with `prefix` (the stream, or
// the new file the plaintext is written to beside "out") holds a block.
void CancelOnceWritten(const std::string& prefix, CancelFlag& cancel) {
    const std::string name = std::filesystem::path(prefix).filename().string();
    // The flag is the one way out of this loop, so the caller must run an operation that really
    // writes a full file block, or the later join never returns.
    while (!cancel) {
        std::error_code error;
        // Listing the directory finds the output by prefix even when its full name is not known. A
        // file may vanish between the listing and the stat, so a failed stat just skips the entry.
        for (const auto& entry : std::filesystem::directory_iterator(TestRoot(), error)) {
            struct stat st {};
            if (entry.path().filename().string().rfind(name, 0) == 0 &&
                ::stat(entry.path().c_str(), &st) == 0 &&
                st.st_size >= static_cast<off_t>(kFileBlockSize)) {
                cancel = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

TEST(TripleDesStream, CancelDuringStopsBetweenBlocksAndWipesPlaintext) {
    // 16 MiB is 256 file blocks of 64 KiB, which leaves plenty of work after the first block for
    // the watcher to notice it and raise the flag.
    const size_t size = 16u << 20;
    {
        platform::UniqueFd fd(::open(PathIn("plain").c_str(), O_WRONLY | O_CREAT, 0600));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(size)), 0);
    }
    CancelFlag cancel{false};
    // std::ref is needed because std::thread copies its arguments; the watcher has to raise the
    // very flag that the writer polls.
    std::thread watcher(CancelOnceWritten, PathIn("stream"), std::ref(cancel));
    EXPECT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0, &cancel), E_CANCELLED);
    watcher.join();

    // Lowered only after the join, when the watcher can no longer touch it. Left raised, it would
    // end the next watcher at once and cancel the reader before any plaintext was written.
    cancel = false;
    // Runs without a flag and replaces the partial stream, so the reader below starts from a
    // complete one.
    ASSERT_EQ(EncryptFile3Des(kKey, PathIn("plain"), PathIn("stream"), 0, nullptr), 0);
    std::thread reader(CancelOnceWritten, PathIn("out"), std::ref(cancel));
    EXPECT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0, &cancel), E_CANCELLED);
    reader.join();
    EXPECT_FALSE(FileExists(PathIn("out")));
    // The plaintext goes first to a new file beside "out" whose name starts the same way, so
    // checking "out" alone would miss a leftover.
    for (const auto& entry : std::filesystem::directory_iterator(TestRoot())) {
        EXPECT_NE(entry.path().filename().string().rfind("out", 0), 0u) << entry.path();
    }
}

TEST(TripleDesStream, DecryptBlocksIsCbcFromTheFirstBlockMask) {
    // The header block and data of a stream, decrypted in place with the mask
    // as chaining block, give (L, T) and then the plaintext.
    const auto plain = PatternBytes(32);
    std::vector<uint8_t> stream(TripleDesStreamLength(32));
    EncryptBuffer3Des(kKey, plain.data(), stream.data(), 32);
    // Dropping the 8-byte magic in front and the check block at the end leaves 56 - 16 = 40 bytes:
    // the header block and four data blocks. The plaintext therefore starts at byte 8 of the
    // result.
    std::vector<uint8_t> blocks(stream.begin() + 8, stream.end() - 8);
    DecryptBlocks3Des(kKey, blocks.data(), static_cast<int>(blocks.size() / 8));
    EXPECT_EQ(LoadUint32BE(blocks.data()), 32u);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), blocks.begin() + 8));
}

TEST(TripleDesStream, KeyNumbersSealWithTheirByteForm) {
    CBigNumber192 key;
    // The number is loaded from the same 24 bytes as kKey, so a stream sealed with one form of the
    // key must open with the other.
    ASSERT_EQ(key.FromBytes(kKey), 0);
    const auto plain = PatternBytes(77);
    WriteFileBytes(PathIn("plain"), plain);
    ASSERT_EQ(EncryptFileWithKey(PathIn("plain"), PathIn("stream"), key, 0), 0);
    ASSERT_EQ(DecryptFile3Des(kKey, PathIn("stream"), PathIn("out"), 0), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
    // The destination comes first here and the source second, the reverse of EncryptFileWithKey
    // and DecryptFile3Des. Swapping them would aim the output at the stream.
    ASSERT_EQ(DecryptFileWithKey(PathIn("out2"), PathIn("stream"), key, 0), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out2")), plain);
}

}  // namespace
}  // namespace vantrel
