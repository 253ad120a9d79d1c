/*
 * Seals files to a public key, opens them again and compares bytes, sizes, result codes and what
 * is left on disk. The fixture's Seal writes "plain" and seals it to "sealed" in the test folder;
 * a test then reads, damages or cuts that envelope and opens it, usually to "out". Checks that a
 * file is absent count on a folder where no earlier step made it. Other tests force cancelled
 * runs, a limited file size and a 4 GiB source, and the last two run the Python tool against
 * envelopes of both key-block forms.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "security/crypto/ByteOrder.h"
#include "security/envelope/FileEnvelope.h"
#include "tests/security/envelope/EnvelopeTestSupport.h"
#include "tests/security/envelope/TestKeys.h"

namespace vantrel {
namespace {

using test::FileExists;
using test::PathIn;
using test::PatternBytes;
using test::ReadFileBytes;
using test::RunEnvelopeTool;
using test::WriteFileBytes;

// The mixed case matters: HeaderCarriesIdsAndVersionNumbers hashes the lower-case spelling and
// expects the same hash in the header, so the hash must ignore case.
constexpr const char* kAddress = "Ann.Smith@example.com";

class FileEnvelope : public testing::Test {
protected:
    Result Seal(const std::vector<uint8_t>& plain, uint32_t flags = 0,
                const std::vector<uint8_t>& block = {}, const CancelFlag* cancel = nullptr) {
        WriteFileBytes(PathIn("plain"), plain);
        // An empty block goes in as a null pointer, because data() of an empty vector may or may
        // not be null. From 258 and 257 the header ends up with 257 at offset 40 and 259 at offset
        // 42.
        return SealFileToPublicKey(PathIn("plain"), PathIn("sealed"), flags, kAddress, &publicA_,
                                   258, 257, block.empty() ? nullptr : block.data(),
                                   static_cast<uint32_t>(block.size()), cancel);
    }

    const CPrivateKeyInfo privateA_ = test::TestKey("envelope_a");
    const CPrivateKeyInfo privateB_ = test::TestKey("envelope_b");
    const CPublicKeyInfo publicA_ = test::TestPublicKey("envelope_a");
};

// Envelope sizes: 172 bytes of header and Rabin block, then the stream.
class EnvelopeSizes : public FileEnvelope, public testing::WithParamInterface<size_t> {};

TEST_P(EnvelopeSizes, SealsAndOpensWithTheFormatsLength) {
    const size_t size = GetParam();
    const auto plain = PatternBytes(size, 11);
    ASSERT_EQ(Seal(plain), 0);
    // 172 is 44 bytes of fixed header plus the 128-byte Rabin block; the stream adds 24 bytes and
    // rounds up to 8. For 131075 bytes that is 172 + 24 + 131080 = 131276, for 16 bytes 212.
    EXPECT_EQ(ReadFileBytes(PathIn("sealed")).size(), 172 + 24 + (size + 7) / 8 * 8);
    ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
}

INSTANTIATE_TEST_SUITE_P(Lengths, EnvelopeSizes, testing::Values(0, 1, 16, 65536 * 2 + 3));

TEST_F(FileEnvelope, EmptyFileGivesA196ByteEnvelope) {
    ASSERT_EQ(Seal({}), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("sealed")).size(), 196u);
    ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
    EXPECT_TRUE(FileExists(PathIn("out")));
    EXPECT_TRUE(ReadFileBytes(PathIn("out")).empty());
}

TEST_F(FileEnvelope, HeaderCarriesIdsAndVersionNumbers) {
    ASSERT_EQ(Seal(PatternBytes(10)), 0);
    // The fixed header holds 8 bytes of magic, the key id at 8, the address hash at 24 and two
    // 2-byte version numbers at 40 and 42; the Rabin block fills 44 to 171.
    const auto sealed = ReadFileBytes(PathIn("sealed"));
    const uint8_t magic[8] = {0x43, 0xC4, 0x6F, 0xFF, 0x21, 0x5D, 0x57, 0x72};
    EXPECT_TRUE(std::equal(magic, magic + 8, sealed.begin()));

    CBigNumber128 keyId, addressHash;
    CPublicKeyInfo key = publicA_;
    GetKeyId(&key, &keyId);
    ComputeAddressHash("ann.smith@example.com", &addressHash);
    uint8_t id[16], hash[16];
    keyId.WriteBytes(id);
    addressHash.WriteBytes(hash);
    EXPECT_TRUE(std::equal(id, id + 16, sealed.begin() + 8));
    EXPECT_TRUE(std::equal(hash, hash + 16, sealed.begin() + 24));
    EXPECT_EQ(LoadUint16BE(sealed.data() + 40), 257);
    EXPECT_EQ(LoadUint16BE(sealed.data() + 42), 259) << "randomised key block";
    // The stream follows the 128-byte Rabin block.
    EXPECT_EQ(LoadUint32BE(sealed.data() + 172 + 4), 0x215D5773u);

    EnvelopeHeader header;
    ASSERT_EQ(ReadEnvelopeHeader(PathIn("sealed"), header), 0);
    EXPECT_EQ(header.kind, kPlainSecureFileKind);
    EXPECT_EQ(header.keyId.Compare(keyId), 0);
    EXPECT_EQ(header.addressHash.Compare(addressHash), 0);
    EXPECT_EQ(header.streamOffset, 172u);
}

// flags goes into the sealing call, kind is the 32-bit value expected at offset 4 of the file, and
// identify is what IdentifyResultForKind must return for that kind.
struct KindCase {
    uint32_t flags;
    uint32_t kind;
    Result identify;
};

class Kinds : public FileEnvelope, public testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, FirstTableBitChoosesTheKind) {
    const KindCase c = GetParam();
    EXPECT_EQ(SecureFileKindForFlags(c.flags), c.kind);
    EXPECT_EQ(IdentifyResultForKind(c.kind), c.identify);
    // A block is passed only where the kind carries one; elsewhere sealing would return
    // E_INVALIDARG, as BlockOutsideTheCertifiedKindsIsRefused checks.
    const std::vector<uint8_t> block =
        KindCarriesBlock(c.kind) ? PatternBytes(5) : std::vector<uint8_t>{};
    ASSERT_EQ(Seal(PatternBytes(9), c.flags, block), 0);
    EXPECT_EQ(LoadUint32BE(ReadFileBytes(PathIn("sealed")).data() + 4), c.kind);
    EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
}

// The combined rows pin the precedence: 0x3 gives the kind of 0x1, 0x6 that of 0x2, and 0x1100
// that of 0x1000 although 0x100 is the lower bit. Table order decides, not bit order. 0x4 alone
// gives the plain kind, as 0x0 does.
INSTANTIATE_TEST_SUITE_P(Table, Kinds,
                         testing::Values(KindCase{0x0, 0x215D5772, 0}, KindCase{0x4, 0x215D5772, 0},
                                         KindCase{0x1, 0x215D5782, MakeResult(0xA0020002u)},
                                         KindCase{0x3, 0x215D5782, MakeResult(0xA0020002u)},
                                         KindCase{0x2, 0x215D5792, MakeResult(0xA0020003u)},
                                         KindCase{0x6, 0x215D5792, MakeResult(0xA0020003u)},
                                         KindCase{0x8, 0x215D5880, MakeResult(0xA0020004u)},
                                         KindCase{0x10, 0x215D5980, MakeResult(0xA0020005u)},
                                         KindCase{0x1000, 0x215D5793, MakeResult(0xA0020006u)},
                                         KindCase{0x100, 0x215D5981, MakeResult(0xA0020009u)},
                                         KindCase{0x1100, 0x215D5793, MakeResult(0xA0020006u)}));

TEST_F(FileEnvelope, CertifiedBlockOf100PutsTheStreamAt276) {
    const auto block = PatternBytes(100, 42);
    const auto plain = PatternBytes(333);
    ASSERT_EQ(Seal(plain, 0x2, block), 0);
    // 44 bytes of header, 4 of block length, 100 of block and 128 of Rabin block put the stream at
    // 276. The block length is little-endian, while the magic and the version numbers are
    // big-endian.
    const auto sealed = ReadFileBytes(PathIn("sealed"));
    EXPECT_EQ(sealed[44], 100);  // little-endian length
    EXPECT_EQ(sealed[45] | sealed[46] | sealed[47], 0);
    EXPECT_EQ(LoadUint32BE(sealed.data() + 276), 0x43C46FFFu);
    EXPECT_EQ(LoadUint32BE(sealed.data() + 280), 0x215D5773u);

    std::vector<uint8_t> payload;
    // No key is passed: the block is stored readable in the file, between its length and the Rabin
    // block.
    ASSERT_EQ(ReadSecureFilePayload(PathIn("sealed"), payload), 0);
    EXPECT_EQ(payload, block);
    ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
}

// Readers of the certified kinds always read a block length: an envelope of
// such a kind sealed without a block still carries one (of 0) and opens.
TEST_F(FileEnvelope, CertifiedKindWithoutABlockStillOpens) {
    const auto plain = PatternBytes(77);
    for (uint32_t flags : {0x2u, 0x1000u}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(Seal(plain, flags), 0);
        const auto sealed = ReadFileBytes(PathIn("sealed"));
        // 44 + 4 + 0 + 128 = 176: the 4-byte length stays even when the block is empty, whereas a
        // kind without a block has its stream at 172.
        ASSERT_EQ(sealed.size(), 176 + TripleDesStreamLength(plain.size()));
        EXPECT_EQ(LoadUint32BE(sealed.data() + 44), 0u);
        std::vector<uint8_t> payload{1};
        EXPECT_EQ(ReadSecureFilePayload(PathIn("sealed"), payload), 0);
        EXPECT_TRUE(payload.empty());
        ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
        EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
    }
}

TEST_F(FileEnvelope, PayloadOnlyForCertifiedKinds) {
    ASSERT_EQ(Seal(PatternBytes(3), 0x100), 0);
    std::vector<uint8_t> payload;
    // A kind without a block gives E_KEY_NOT_OURS and a missing file E_KEY_READ, so a caller can
    // tell the two apart.
    EXPECT_EQ(ReadSecureFilePayload(PathIn("sealed"), payload), E_KEY_NOT_OURS);
    EXPECT_EQ(ReadSecureFilePayload(PathIn("missing"), payload), E_KEY_READ);
}

TEST_F(FileEnvelope, BlockOutsideTheCertifiedKindsIsRefused) {
    // Readers would take the block for the Rabin block: nothing is written.
    EXPECT_EQ(Seal(PatternBytes(3), 0x0, PatternBytes(10)), E_INVALIDARG);
    EXPECT_FALSE(FileExists(PathIn("sealed")));
}

// The block is a memory envelope of at most 65,535 bytes: a longer one is
// refused before it is read, however much of it the file holds.
TEST_F(FileEnvelope, CertifiedBlockIsBoundedByWhatTheFormatHolds) {
    // 65535 rounds up to 65536, and 194 + 65536 = 65730, so 65731 is the first length refused.
    // Sealing accepts it all the same; the limit is the reader's.
    const size_t most = 194 + 0xFFFF + 1;  // the memory envelope of 65,535 bytes
    for (const auto& [length, expected] :
         {std::pair{most, Result{0}}, std::pair{most + 1, E_KEY_READ},
          std::pair{size_t{3} << 20, E_KEY_READ}}) {
        SCOPED_TRACE(length);
        const auto block = PatternBytes(length, 2);
        ASSERT_EQ(Seal(PatternBytes(10), 0x2, block), 0);
        std::vector<uint8_t> payload;
        EXPECT_EQ(ReadSecureFilePayload(PathIn("sealed"), payload), expected);
        EXPECT_EQ(payload, expected == 0 ? block : std::vector<uint8_t>());
    }
}

TEST_F(FileEnvelope, ForgedBlockLengthIsBoundedByTheFile) {
    ASSERT_EQ(Seal(PatternBytes(50), 0x1000, PatternBytes(20)), 0);
    auto sealed = ReadFileBytes(PathIn("sealed"));
    // The sealed file has 44 + 4 + 20 + 128 + 24 + 56 = 276 bytes. A block claiming 276 bytes from
    // offset 48 would end at 324, past the end. 0xFFFFFFF0 covers wrap-around: adding 48 in 32
    // bits gives 32, which would look like an offset inside the file.
    for (uint32_t forged : {0xFFFFFFF0u, static_cast<uint32_t>(sealed.size())}) {
        SCOPED_TRACE(forged);
        for (int i = 0; i < 4; ++i) {
            sealed[44 + i] = static_cast<uint8_t>(forged >> (8 * i));
        }
        WriteFileBytes(PathIn("forged"), sealed);
        std::vector<uint8_t> payload;
        EXPECT_EQ(ReadSecureFilePayload(PathIn("forged"), payload), E_KEY_READ);
        EXPECT_TRUE(payload.empty());
        EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("forged"), PathIn("out")), E_ENVELOPE_READ);
        EXPECT_FALSE(FileExists(PathIn("out")));
    }
}

TEST_F(FileEnvelope, WrongKeyIsNotOursAndCreatesNoOutput) {
    ASSERT_EQ(Seal(PatternBytes(1000)), 0);
    EXPECT_EQ(OpenSealedFile(&privateB_, PathIn("sealed"), PathIn("out")), E_KEY_NOT_OURS);
    EXPECT_FALSE(FileExists(PathIn("out")));
}

// Damage the format does catch; none leaves plaintext behind.
struct EnvelopeDamage {
    const char* name;
    size_t position;  // from the start, or from the end when fromEnd
    // Counted from the end, position 1 is the last byte; 0 would index one past it.
    bool fromEnd;
    Result expected;
};

class EnvelopeDamages : public FileEnvelope, public testing::WithParamInterface<EnvelopeDamage> {
protected:
    // Seals 5,000 bytes into "sealed" and damages it as the row says.
    void SealDamaged(const EnvelopeDamage& d) {
        ASSERT_EQ(Seal(PatternBytes(5000)), 0);
        auto sealed = ReadFileBytes(PathIn("sealed"));
        // Flipping a bit changes the byte whatever it held, where a fixed new value could equal
        // the old one. 5,000 bytes give a file of 5,196, so position 1 from the end is index 5195.
        sealed[d.fromEnd ? sealed.size() - d.position : d.position] ^= 0x01;
        WriteFileBytes(PathIn("sealed"), sealed);
    }
};

TEST_P(EnvelopeDamages, AreRefused) {
    const EnvelopeDamage d = GetParam();
    SealDamaged(d);
    EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), d.expected);
    EXPECT_FALSE(FileExists(PathIn("out")));
}

// Position 100 lies in the Rabin block, 185 is offset 13 of the stream at 172, and 9 from the end
// is the last byte of the 8-byte block before the final one. A damaged check block gives
// E_KEY_NOT_OURS here, where OpenSealedBuffer gives E_KEY_READ.
INSTANTIATE_TEST_SUITE_P(Format, EnvelopeDamages,
                         testing::Values(EnvelopeDamage{"MagicHigh", 0, false, E_KEY_NOT_OURS},
                                         EnvelopeDamage{"KindOutOfRange", 5, false, E_KEY_NOT_OURS},
                                         // 259 -> 258: read by the doubled-block rule, which fails.
                                         EnvelopeDamage{"SecondVersion", 43, false, E_KEY_NOT_OURS},
                                         EnvelopeDamage{"RabinBlock", 100, false, E_KEY_NOT_OURS},
                                         EnvelopeDamage{"StreamHeader", 185, false, E_KEY_NOT_OURS},
                                         EnvelopeDamage{"LastBlock", 9, true, E_KEY_NOT_OURS},
                                         EnvelopeDamage{"CheckBlock", 1, true, E_KEY_NOT_OURS}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names in the test folder that start with `prefix` other than `prefix`
// itself: what a failed open would leave beside its destination.
std::vector<std::string> LeftBeside(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test::TestRoot())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tries only the start of the name, which makes it a prefix test.
        // Related names count too: once a test has made "sealed-link", LeftBeside("sealed")
        // returns it.
        if (name != prefix && name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// A damaged envelope opened onto a file the user already has: the open fails
// and that file is exactly as it was, with nothing left beside it.
TEST_P(EnvelopeDamages, LeaveAnExistingDestinationAsItWas) {
    const EnvelopeDamage d = GetParam();
    SealDamaged(d);
    const auto kept = PatternBytes(700, 3);
    WriteFileBytes(PathIn("out"), kept);
    EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), d.expected);
    // The last two rows damage the end of the stream, so the destination may be replaced only once
    // the whole stream has been checked.
    EXPECT_EQ(ReadFileBytes(PathIn("out")), kept);
    EXPECT_TRUE(LeftBeside("out").empty());
}

TEST_F(FileEnvelope, SuccessfulOpenReplacesAnExistingDestination) {
    const auto plain = PatternBytes(70000, 4);
    ASSERT_EQ(Seal(plain), 0);
    // Longer than the 70000 new bytes: writing into the old file without cutting it would leave
    // 30000 bytes of it behind.
    WriteFileBytes(PathIn("out"), PatternBytes(100000, 5));
    ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
    EXPECT_TRUE(LeftBeside("out").empty());
}

// The longest name a folder takes still opens: the new file beside it gets a
// short name of its own.
TEST_F(FileEnvelope, OpensOntoTheLongestFileName) {
    const auto plain = PatternBytes(100, 2);
    ASSERT_EQ(Seal(plain), 0);
    // 255 bytes is the usual Linux limit for one name, so a temporary name made by adding a suffix
    // to this one would be refused.
    const std::string longest = PathIn(std::string(255, 'n'));
    ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), longest), 0);
    EXPECT_EQ(ReadFileBytes(longest), plain);
}

// Opening or sealing a file onto itself, by its own name or by another name
// of the same file, is refused and loses nothing.
TEST_F(FileEnvelope, DestinationThatIsTheSourceIsRefused) {
    const auto plain = PatternBytes(3000, 7);
    ASSERT_EQ(Seal(plain), 0);
    const auto sealed = ReadFileBytes(PathIn("sealed"));
    // Hard links give the same file a second name, so comparing paths is not enough to notice that
    // source and destination are one.
    ASSERT_EQ(::link(PathIn("sealed").c_str(), PathIn("sealed-link").c_str()), 0);
    ASSERT_EQ(::link(PathIn("plain").c_str(), PathIn("plain-link").c_str()), 0);
    for (const char* dest : {"sealed", "sealed-link"}) {
        SCOPED_TRACE(dest);
        EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn(dest)), E_DECRYPT_WRITE);
        EXPECT_EQ(ReadFileBytes(PathIn("sealed")), sealed);
    }
    for (const char* dest : {"plain", "plain-link"}) {
        SCOPED_TRACE(dest);
        EXPECT_EQ(SealFileToPublicKey(PathIn("plain"), PathIn(dest), 0, kAddress, &publicA_, 258,
                                      257, nullptr, 0, nullptr),
                  E_ENVELOPE_WRITE);
        EXPECT_EQ(ReadFileBytes(PathIn("plain")), plain);
    }
    EXPECT_TRUE(LeftBeside("sealed").size() == 1);  // the link only
    ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
}

TEST_F(FileEnvelope, TruncatedEnvelopesAreRefused) {
    ASSERT_EQ(Seal(PatternBytes(100)), 0);
    const auto sealed = ReadFileBytes(PathIn("sealed"));
    // 0 is an empty file, 7 ends inside the magic, 43 is one byte short of the fixed header, 171
    // one short of the stream, and the last size lacks only the final byte: 299 of 172 + 24 + 104
    // = 300.
    for (size_t size : {size_t{0}, size_t{7}, size_t{43}, size_t{171}, sealed.size() - 1}) {
        SCOPED_TRACE(size);
        WriteFileBytes(PathIn("cut"), std::vector<uint8_t>(sealed.begin(), sealed.begin() + size));
        const Result r = OpenSealedFile(&privateA_, PathIn("cut"), PathIn("out"));
        EXPECT_TRUE(r == E_ENVELOPE_READ || r == E_KEY_NOT_OURS) << std::hex << r;
        EXPECT_FALSE(FileExists(PathIn("out")));
    }
    EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("missing"), PathIn("out")), E_ENVELOPE_READ);
    EXPECT_EQ(OpenSealedFile(nullptr, PathIn("sealed"), PathIn("out")), E_NO_KEY);
}

TEST_F(FileEnvelope, SealingFailures) {
    WriteFileBytes(PathIn("plain"), PatternBytes(10));
    EXPECT_EQ(SealFileToPublicKey(PathIn("missing"), PathIn("sealed"), 0, kAddress, &publicA_, 258,
                                  257, nullptr, 0, nullptr),
              E_KEY_READ);
    EXPECT_EQ(SealFileToPublicKey(PathIn("plain"), PathIn("sealed"), 0, kAddress, nullptr, 258, 257,
                                  nullptr, 0, nullptr),
              E_SIG_VERIFY_FAILED);
    const CPublicKeyInfo empty;
    EXPECT_EQ(SealFileToPublicKey(PathIn("plain"), PathIn("sealed"), 0, kAddress, &empty, 258, 257,
                                  nullptr, 0, nullptr),
              E_SIG_VERIFY_FAILED);
    // Checked here because the three calls above aim at "sealed"; the next one aims at the test
    // folder itself, which cannot be opened as a file for writing.
    EXPECT_FALSE(FileExists(PathIn("sealed")));
    EXPECT_EQ(SealFileToPublicKey(PathIn("plain"), test::TestRoot().string(), 0, kAddress,
                                  &publicA_, 258, 257, nullptr, 0, nullptr),
              E_ENVELOPE_WRITE);
}

TEST_F(FileEnvelope, FullDiskIsReportedAndOpeningLeavesNoPlaintext) {
    const auto plain = PatternBytes(200000, 6);
    ASSERT_EQ(Seal(plain), 0);
    for (rlim_t room : {rlim_t{100}, rlim_t{20000}}) {  // in the header, in the stream
        SCOPED_TRACE(room);
        // The limit holds for one round and starts after the full envelope of 200196 bytes is
        // written. 100 stops sealing inside the first 172 bytes and 20000 inside the stream; for
        // opening, both fall inside the plaintext.
        test::FileSizeLimit limit(room);
        EXPECT_EQ(SealFileToPublicKey(PathIn("plain"), PathIn("sealed2"), 0, kAddress, &publicA_,
                                      258, 257, nullptr, 0, nullptr),
                  E_ENVELOPE_WRITE);
        EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), E_DECRYPT_WRITE);
        EXPECT_FALSE(FileExists(PathIn("out")));
    }
    // With the limit gone the same envelope opens, so the failed rounds left "sealed" intact.
    ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
    EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
}

TEST_F(FileEnvelope, RefusesFilesOf4GiBAndMore) {
    {
        platform::UniqueFd fd(::open(PathIn("huge").c_str(), O_WRONLY | O_CREAT, 0600));
        ASSERT_TRUE(fd);
        // Extends the file without writing data. 0x100000000 is one more than 32 bits can hold;
        // cut to 32 bits it would be 0, and the file would be taken for an empty one.
        ASSERT_EQ(::ftruncate(fd.get(), 0x100000000ll), 0);
    }
    EXPECT_EQ(SealFileToPublicKey(PathIn("huge"), PathIn("sealed"), 0, kAddress, &publicA_, 258,
                                  257, nullptr, 0, nullptr),
              E_ENCRYPT_OPEN);
    EXPECT_FALSE(FileExists(PathIn("sealed")));
}

TEST_F(FileEnvelope, CancelBeforeCreatesNoDestination) {
    CancelFlag cancel{true};
    EXPECT_EQ(Seal(PatternBytes(100), 0, {}, &cancel), E_CANCELLED);
    EXPECT_FALSE(FileExists(PathIn("sealed")));

    ASSERT_EQ(Seal(PatternBytes(100)), 0);
    EXPECT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out"), &cancel), E_CANCELLED);
    EXPECT_FALSE(FileExists(PathIn("out")));
}

TEST_F(FileEnvelope, CancelDuringTheStreamStopsBetweenBlocks) {
    {
        platform::UniqueFd fd(::open(PathIn("plain").c_str(), O_WRONLY | O_CREAT, 0600));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::ftruncate(fd.get(), 16 << 20), 0);
    }
    CancelFlag cancel{false};
    // Polls the growing output and sets the flag once more than 65536 bytes are there, when the
    // header and part of the stream are written. Nothing else sets it, so the loop, and with it
    // join, ends only after "sealed" passes that size.
    std::thread watcher([&] {
        while (!cancel) {
            struct stat st {};
            if (::stat(PathIn("sealed").c_str(), &st) == 0 && st.st_size > 65536) {
                cancel = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    // EXPECT rather than ASSERT: an early return would destroy a thread not yet joined, which ends
    // the program through std::terminate.
    EXPECT_EQ(SealFileToPublicKey(PathIn("plain"), PathIn("sealed"), 0, kAddress, &publicA_, 258,
                                  257, nullptr, 0, &cancel),
              E_CANCELLED);
    watcher.join();
    // A finished envelope would take 16 MiB + 196 bytes, so a file below 16 MiB was stopped
    // midway.
    EXPECT_LT(ReadFileBytes(PathIn("sealed")).size(), size_t{16} << 20);
}

TEST_F(FileEnvelope, OpensTheDoubledBlockFormThatTheAttackBreaks) {
    const auto plain = PatternBytes(3000, 8);
    WriteFileBytes(PathIn("plain"), plain);
    const std::string modulus = test::ModulusHex(publicA_);
    const std::string key = "0123456789abcdeffedcba98765432100f1e2d3c4b5a6978";
    // One kind without a block and one with a 4-byte block, so the reader has to find the key
    // block at 44 and at 44 + 4 + 4 = 52.
    const std::pair<const char*, const char*> kinds[] = {{"0x215D5772", ""},
                                                         {"0x215D5792", " --block 00112233"}};
    for (const auto& [kind, block] : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(RunEnvelopeTool(std::string("old-file --kind ") + kind + block + " --key " + key +
                                  " --modulus " + modulus + " --input " + PathIn("plain") +
                                  " --output " + PathIn("old")),
                  0);
        // Our reader opens the old form...
        ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("old"), PathIn("out")), 0);
        EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
        EXPECT_EQ(OpenSealedFile(&privateB_, PathIn("old"), PathIn("out2")), E_KEY_NOT_OURS);
        // ...and anyone holding only the public key opens it as well.
        ASSERT_EQ(RunEnvelopeTool("attack --modulus " + modulus + " --envelope " + PathIn("old") +
                                  " --output " + PathIn("stolen")),
                  0);
        EXPECT_EQ(ReadFileBytes(PathIn("stolen")), plain);
    }
}

TEST_F(FileEnvelope, TheAttackFailsOnWhatWeWrite) {
    const auto plain = PatternBytes(3000, 8);
    const std::string modulus = test::ModulusHex(publicA_);
    for (uint32_t flags : {0x0u, 0x2u}) {
        SCOPED_TRACE(flags);
        // Uses the plaintext of the test above, now sealed by SealFileToPublicKey: the tool must
        // end with exit code 1 and write nothing.
        ASSERT_EQ(Seal(plain, flags, flags ? PatternBytes(4) : std::vector<uint8_t>{}), 0);
        EXPECT_EQ(RunEnvelopeTool("attack --modulus " + modulus + " --envelope " +
                                  PathIn("sealed") + " --output " + PathIn("stolen")),
                  1);
        EXPECT_FALSE(FileExists(PathIn("stolen")));
        // Opening with the private key shows that the envelope is intact, so the tool's failure
        // does not come from a broken file.
        ASSERT_EQ(OpenSealedFile(&privateA_, PathIn("sealed"), PathIn("out")), 0);
        EXPECT_EQ(ReadFileBytes(PathIn("out")), plain);
    }
}

}  // namespace
}  // namespace vantrel
