/*
 * Checks reading and unlocking of key files from images built in memory. MakeContent and BuildFile
 * make a valid file, a test changes some bytes, and Unlock writes the image to disk, derives the
 * key from the pass phrase and reads it through a stream. A changed byte first breaks the digest
 * trailer, so a test aiming at a later check has to call FixTrailer after its change. The results
 * thereby also show the order of the checks: trailer first, then magic, lengths, signature and
 * entry.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "security/crypto/ByteOrder.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/PassPhraseKey.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using test::BuildFile;
using test::DayAgo;
using test::InAYear;
using test::MakeContent;
using test::TestKey;

constexpr const char* kPhrase = "open sesame";

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A stream over an image of a key file.
FilePtr Stream(const std::vector<uint8_t>& bytes) {
    // Each image goes to the same path, so finish with one stream before making the next.
    std::string path = (test::TestRoot() / "key.qky").string();
    test::WriteFileBytes(path, bytes);
    return FilePtr(std::fopen(path.c_str(), "rb"));
}

Result Unlock(const std::vector<uint8_t>& bytes, const std::string& phrase, CPrivateKeyInfo& key,
              CBigNumber128& keyId, bool takeNewest = true) {
    uint8_t passKey[kPassPhraseKeySize];
    DeriveKeyFromPassPhrase(phrase, passKey);
    FilePtr file = Stream(bytes);
    // keyId works both ways: with takeNewest it receives the id of the newest entry, without it it
    // names the entry to look for.
    return ReadPrivateKeyFile(keyId, key, passKey, file.get(), takeNewest);
}

Result Unlock(const std::vector<uint8_t>& bytes, const std::string& phrase = kPhrase) {
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    return Unlock(bytes, phrase, key, keyId);
}

// Offset of the first u32 of the first record with `tag`.
size_t RecordOffset(const std::vector<uint8_t>& bytes, uint16_t tag) {
    KeyFileLayout layout;
    EXPECT_EQ(ParseKeyFileLayout(bytes, layout), 0);
    const KeyFileRecord* record = layout.Find(tag);
    EXPECT_NE(record, nullptr);
    // Points at the record's data; its length is at this offset - 2 and its tag at - 4. A missing
    // record has already failed the test by here, and 0 merely avoids a null pointer.
    return record ? record->offset : 0;
}

class KeyFileTest : public testing::Test {
protected:
    CPrivateKeyInfo key0 = TestKey(0, DayAgo(), InAYear());
    CPrivateKeyInfo key1 = TestKey(1, DayAgo() + 10, InAYear());
    // Built from key0, so it has to be declared after it.
    std::vector<uint8_t> file = BuildFile(MakeContent("alice@example.com", {key0}, kPhrase), key0);
};

TEST_F(KeyFileTest, UnlocksTheNewestEntryAndHandsOutItsId) {
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    ASSERT_EQ(Unlock(file, kPhrase, key, keyId), 0);
    EXPECT_EQ(key.n.Compare(key0.n), 0);
    EXPECT_EQ(key.p.Compare(key0.p), 0);
    EXPECT_EQ(key.c2.Compare(key0.c2), 0);
    EXPECT_EQ(key.creation, key0.creation);
    EXPECT_EQ(keyId.Compare(key0.PublicKey().keyId), 0);
}

TEST_F(KeyFileTest, WrongPassPhraseFailsTheCheckSignature) {
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    EXPECT_EQ(Unlock(file, "open sesame!", key, keyId), E_SIG_VERIFY_FAILED);
    // A failed unlock must not hand out numbers decrypted with the wrong key.
    EXPECT_TRUE(key.n.IsZero());
    EXPECT_TRUE(key.p.IsZero());
}

TEST_F(KeyFileTest, OneChangedByteAnywhereBreaksTheTrailer) {
    // Among these, 0 is in the magic, 13 is the low byte of the record count, and size - 17 is the
    // last byte before the 16-byte trailer.
    for (size_t at : {size_t{0}, size_t{13}, size_t{40}, file.size() / 2, file.size() - 300,
                      file.size() - 17}) {
        std::vector<uint8_t> changed = file;
        changed[at] ^= 0x01;
        EXPECT_EQ(Unlock(changed), E_FILE_DIGEST_BAD) << at;
        FilePtr stream = Stream(changed);
        EXPECT_EQ(CheckFileDigestTrailer(stream.get()), E_FILE_DIGEST_BAD) << at;
        // The check returns the stream to its start even on failure, so a caller can go on reading
        // the header from there.
        EXPECT_EQ(std::ftell(stream.get()), 0);
    }
    FilePtr stream = Stream(file);
    EXPECT_EQ(CheckFileDigestTrailer(stream.get()), 0);
}

TEST_F(KeyFileTest, StatusOutsideTheSignatureDecidesWhetherTheKeyUnlocks) {
    const size_t statusAt = RecordOffset(file, kRecordStatus);
    // Status 0 in a record refuses the key, while a file with no status record at all unlocks, as
    // the last test shows.
    for (uint32_t status = 0; status <= 18; ++status) {
        std::vector<uint8_t> changed = file;
        StoreUint32BE(status, changed.data() + statusAt);
        test::FixTrailer(changed);
        bool allowed = status == 1 || status == 5 || status == 10 || status == 11;
        EXPECT_EQ(Unlock(changed), allowed ? 0 : E_KEY_NOT_ACTIVATED) << status;

        // 99 is outside the tested range, so an output that was never written would be noticed.
        uint32_t read = 99;
        FilePtr stream = Stream(changed);
        ASSERT_EQ(ReadKeyFileStatus(stream.get(), read), 0);
        EXPECT_EQ(read, status);
    }
}

TEST_F(KeyFileTest, SignedRecordChangedWithAFreshTrailerFailsTheSelfSignature) {
    std::vector<uint8_t> changed = file;
    changed[RecordOffset(file, kRecordOwnerAddress)] = 'A';
    test::FixTrailer(changed);
    Result result = Unlock(changed);
    // The exact code depends on how the signature check fails, so each of -4 to -1 is accepted.
    EXPECT_TRUE(result >= -4 && result <= -1) << result;
}

TEST_F(KeyFileTest, ExpiredKeyDoesNotUnlock) {
    // Phrase, signature and trailer are all in order; only the validity, which ended long ago,
    // refuses this key.
    CPrivateKeyInfo old = TestKey(2, 1000000000, 1100000000);
    EXPECT_EQ(Unlock(BuildFile(MakeContent("old@example.com", {old}, kPhrase), old)),
              E_KEY_EXPIRED);
}

TEST_F(KeyFileTest, OlderEntryIsFoundByItsKeyId) {
    std::vector<uint8_t> renewed =
        BuildFile(MakeContent("alice@example.com", {key0, key1}, kPhrase), key1);
    CPrivateKeyInfo key;
    // The older entry stays reachable after a renewal, but only by naming its id and turning
    // takeNewest off.
    CBigNumber128 keyId = key0.PublicKey().keyId;
    ASSERT_EQ(Unlock(renewed, kPhrase, key, keyId, false), 0);
    EXPECT_EQ(key.n.Compare(key0.n), 0);

    keyId.SetZero();
    ASSERT_EQ(Unlock(renewed, kPhrase, key, keyId, true), 0);
    EXPECT_EQ(key.n.Compare(key1.n), 0);
    EXPECT_EQ(keyId.Compare(key1.PublicKey().keyId), 0);

    CBigNumber128 unknown = TestKey(2, 1, 2).PublicKey().keyId;
    EXPECT_EQ(Unlock(renewed, kPhrase, key, unknown, false), E_KEY_ID_MISMATCH);
}

TEST_F(KeyFileTest, NewestEntryOfAnotherKeyIsRefused) {
    // The public block and the self-signature are key 0's, the entry key 1's.
    KeyFileContent content = MakeContent("alice@example.com", {key1}, kPhrase);
    // Every part is valid by itself, so the reader has to compare the entry's key id with that of
    // the public block.
    content.publicKey = key0.PublicKey();
    EXPECT_EQ(Unlock(BuildFile(content, key0)), E_KEY_ID_MISMATCH);
}

TEST_F(KeyFileTest, EntryUnderAnotherKeyIdIsRefused) {
    KeyFileContent content = MakeContent("alice@example.com", {key0}, kPhrase);
    CBigNumber128 other = key1.PublicKey().keyId;
    // The key id follows the private block inside an entry. It is swapped before BuildFile signs,
    // so the signature still holds and the id check alone has to refuse it.
    other.WriteBytes(content.entries[0].data() + kPrivateBlockSize);
    EXPECT_EQ(Unlock(BuildFile(content, key0)), E_KEY_ID_MISMATCH);
}

TEST_F(KeyFileTest, HeaderGivesTheOwnerWithinItsRoom) {
    FilePtr stream = Stream(file);
    std::string address;
    ASSERT_EQ(ReadKeyFileHeader(stream.get(), address, 1024, true), 0);
    EXPECT_EQ(address, "alice@example.com");
    EXPECT_EQ(std::ftell(stream.get()), 0);
    // The address has 17 characters and needs room for a NUL: 17 is too small and 18 just enough.
    EXPECT_EQ(ReadKeyFileHeader(stream.get(), address, 17, true), E_KEY_READ);
    EXPECT_EQ(ReadKeyFileHeader(stream.get(), address, 18, true), 0);

    std::vector<uint8_t> foreign = file;
    foreign[2] = 0x0E;
    FilePtr other = Stream(foreign);
    EXPECT_EQ(ReadKeyFileHeader(other.get(), address, 1024, true), E_KEY_NOT_OURS);
    // The header reader looks at the magic without checking the trailer, while unlocking tests the
    // trailer first and sees the foreign magic only once that is right.
    EXPECT_EQ(Unlock(foreign), E_FILE_DIGEST_BAD);
    test::FixTrailer(foreign);
    EXPECT_EQ(Unlock(foreign), E_KEY_NOT_OURS);
}

TEST_F(KeyFileTest, AnyLastMagicByteIsAccepted) {
    std::vector<uint8_t> changed = file;
    changed[7] = 0xEE;
    test::FixTrailer(changed);
    EXPECT_EQ(Unlock(changed), 0);
}

TEST_F(KeyFileTest, LengthsAreBoundedByTheFile) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        Result expected;
    } cases[] = {
        {"record longer than the file",
         [&](std::vector<uint8_t>& b) {
             StoreUint16BE(0xFFFF, b.data() + RecordOffset(file, kRecordOwnerAddress) - 2);
         },
         E_KEY_READ},
        {"record into the public block",
         [&](std::vector<uint8_t>& b) {
             size_t at = RecordOffset(file, kRecordEntryCount);
             // Makes the record end at size - 295, one byte beyond the limit of size - 296. With
             // size 2000 and at 500 the length is 1205, so the end is 1705 where 1704 is the last
             // allowed.
             StoreUint16BE(static_cast<uint16_t>(b.size() - 296 - at + 1), b.data() + at - 2);
         },
         E_KEY_READ},
        {"more records than there are",
         [](std::vector<uint8_t>& b) { StoreUint16BE(0xFFFF, b.data() + 12); }, E_KEY_READ},
        {"truncated to the header", [](std::vector<uint8_t>& b) { b.resize(12 + 16); }, E_KEY_READ},
        {"truncated before the public block", [](std::vector<uint8_t>& b) { b.resize(300); },
         E_KEY_READ},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = file;
        c.damage(damaged);
        // Without a right trailer each case would stop at the digest error and never reach the
        // length checks.
        test::FixTrailer(damaged);
        EXPECT_EQ(Unlock(damaged), c.expected) << c.name;
        std::string address;
        FilePtr stream = Stream(damaged);
        EXPECT_EQ(ReadKeyFileHeader(stream.get(), address, 1024, true), E_KEY_READ) << c.name;
    }
    // Too short to hold a trailer, so this is a read error rather than a bad digest.
    EXPECT_EQ(Unlock({1, 2, 3}), E_KEY_READ);
}

TEST_F(KeyFileTest, StatusIsUntouchedWithoutAStatusRecord) {
    std::vector<uint8_t> changed = file;
    // Retag record 1304 as an unknown one.
    StoreUint16BE(1399, changed.data() + RecordOffset(file, kRecordStatus) - 4);
    test::FixTrailer(changed);
    // The function returns 0 without writing the output, so a caller has to set a default
    // beforehand.
    uint32_t status = 77;
    FilePtr stream = Stream(changed);
    ASSERT_EQ(ReadKeyFileStatus(stream.get(), status), 0);
    EXPECT_EQ(status, 77u);
    EXPECT_EQ(Unlock(changed), 0);
}

}  // namespace
}  // namespace vantrel
