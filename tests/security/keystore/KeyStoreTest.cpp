/*
 * Runs the key store against key files written into the data folder: unlocking the own private
 * key, caching what a pass phrase yields, signing, listing key files and identifying envelope
 * headers. A test typically writes a file with WriteOwnKeyFile, registers or leaves out a
 * FakePrompt, calls the store and compares the result code. The registered prompt and the cached
 * key outlive a single call and are shared between threads, so the fixture clears both. Several
 * tests withhold a later requirement, such as the prompt or the key file, to pin which check
 * answers first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "foundation/settings/SettingsStore.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/FileSignature.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::DayAgo;
using test::FakePrompt;
using test::InAYear;
using test::ScopedPrompt;
using test::TestKey;
using test::WriteOwnKeyFile;

constexpr const char* kAlice = "alice@example.com";
constexpr const char* kPhrase = "correct horse";

std::string DataFolder() {
    std::string folder;
    EXPECT_EQ(GetDataFolder(folder), 0);
    return folder;
}

class KeyStoreTest : public testing::Test {
protected:
    // A key cached by an earlier test in the same process would unlock files without a prompt, so
    // each test starts with nothing cached.
    void SetUp() override { ForgetPassPhrase(); }
    void TearDown() override {
        // The prompts are locals of the test bodies and are already destroyed when this runs, so
        // the registered pointer has to be cleared before anything asks it for text.
        SetPassPhrasePrompt(nullptr);
        ForgetPassPhrase();
    }

    // Drops the loaded key and its id, for the tests that judge an unlock by its result code
    // alone.
    Result Unlock(const std::string& path) {
        CPrivateKeyInfo key;
        CBigNumber128 keyId;
        return LoadOwnPrivateKey(path, key, keyId);
    }

    // Two different key pairs, so comparing a modulus or file bytes shows which one was used. Both
    // are valid now, which keeps expiry out of the results.
    CPrivateKeyInfo key0 = TestKey(0, DayAgo(), InAYear());
    CPrivateKeyInfo key1 = TestKey(1, DayAgo(), InAYear());
};

TEST_F(KeyStoreTest, PromptUnlocksAndTheDerivedKeyIsCached) {
    std::string path = WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    FakePrompt prompt(kPhrase);
    SetPassPhrasePrompt(&prompt);
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    ASSERT_EQ(LoadOwnPrivateKey(path, key, keyId), 0);
    EXPECT_EQ(key.n.Compare(key0.n), 0);
    EXPECT_EQ(keyId.Compare(key0.PublicKey().keyId), 0);

    // With no prompt registered, success can only come from the cached key. Forgetting that key
    // makes the same call fail, which confirms where the success came from.
    SetPassPhrasePrompt(nullptr);
    EXPECT_EQ(Unlock(path), 0);
    ForgetPassPhrase();
    EXPECT_EQ(Unlock(path), E_NO_PASSPHRASE_PROMPT);
}

TEST_F(KeyStoreTest, WrongPassPhraseIsCachedUntilTheRightOneReplacesIt) {
    std::string path = WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    FakePrompt prompt("wrong");
    SetPassPhrasePrompt(&prompt);
    EXPECT_EQ(Unlock(path), E_SIG_VERIFY_FAILED);
    SetPassPhrasePrompt(nullptr);
    // The signature error, and not E_NO_PASSPHRASE_PROMPT, shows that the key of the wrong phrase
    // stayed cached and was tried again.
    EXPECT_EQ(Unlock(path), E_SIG_VERIFY_FAILED);

    prompt.SetText(kPhrase);
    SetPassPhrasePrompt(&prompt);
    // A cached key that does not fit must not lock the user out: the prompt is read again and its
    // key takes the old one's place, as the call without a prompt below confirms.
    EXPECT_EQ(Unlock(path), 0);
    SetPassPhrasePrompt(nullptr);
    EXPECT_EQ(Unlock(path), 0);
}

TEST_F(KeyStoreTest, MissingKeyFileAndNothingToReadAreToldApart) {
    // Neither a prompt nor a cached key exists here, yet the answer concerns the file: its absence
    // is found before a pass phrase is needed.
    EXPECT_EQ(Unlock(DataFolder() + "/EM_none.qky"), E_KEY_NOT_ON_MACHINE);
    std::string path = WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    // The state is the same except that the file now exists, so the missing prompt becomes the
    // reason.
    EXPECT_EQ(Unlock(path), E_NO_PASSPHRASE_PROMPT);
}

TEST_F(KeyStoreTest, WorkerThreadsNeverReadThePromptAndUseTheCachedKey) {
    std::string path = WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    FakePrompt prompt(kPhrase);
    SetPassPhrasePrompt(&prompt);

    Result beforeUnlock = 0;
    // The join ends the thread before the result is read, so the captured variable needs no lock.
    std::thread([&] { beforeUnlock = Unlock(path); }).join();
    // A prompt is registered, but a thread other than the one that registered it gets the same
    // code as if there were none. The read count of 0 proves that the prompt was not asked.
    EXPECT_EQ(beforeUnlock, E_NO_PASSPHRASE_PROMPT);
    EXPECT_EQ(prompt.Reads(), 0);

    ASSERT_EQ(Unlock(path), 0);
    EXPECT_EQ(prompt.Reads(), 1);
    // Starts at a value other than 0, so that success can only have been set by the thread.
    Result afterUnlock = -1;
    std::thread([&] { afterUnlock = Unlock(path); }).join();
    EXPECT_EQ(afterUnlock, 0);
    // Still 1: the worker took the key cached by the unlock above and did not touch the prompt.
    EXPECT_EQ(prompt.Reads(), 1);
}

TEST_F(KeyStoreTest, PassPhraseGivenByTheCallerIsUsedWithoutAPrompt) {
    WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    CBigNumber128 hash;
    ComputeAddressHash(kAlice, &hash);
    // WriteSignedFile is given no address or key path. The own key file is found through this
    // hash, so it has to be set before signing.
    SetOwnAddressHash(hash);
    std::string signedPath = (test::TestRoot() / "signed.bin").string();
    test::WriteFileBytes(signedPath, {1, 2, 3});
    const char payload[] = "payload";
    // The size includes the ending zero of the literal, so 8 bytes are signed. No prompt is
    // registered, which leaves the phrase in the last argument as the only source of the key.
    ASSERT_EQ(WriteSignedFile(signedPath, payload, sizeof payload, kPhrase), 0);
    CPublicKeyInfo signer;
    ASSERT_EQ(ReadSignerPublicKey(signedPath.c_str(), &signer), 0);
    // The signer is read back from the written file, which shows that the key came from the file
    // of the own address.
    EXPECT_EQ(signer.modulus.Compare(key0.n), 0);
    // The phrase's key is now the cached key.
    CBigNumber1024 signature;
    EXPECT_EQ(SignBufferWithOwnKey(payload, sizeof payload, signature), 0);

    // The right key is cached at this point, yet the wrong phrase is still refused: a phrase given
    // by the caller is checked itself and not covered by the cache.
    EXPECT_EQ(WriteSignedFile(signedPath, payload, sizeof payload, "wrong"), E_SIG_VERIFY_FAILED);
}

TEST_F(KeyStoreTest, OwnKeyIdSignatureChecksItsSlotBeforeLoadingTheKey) {
    uint8_t buffer[40] = {};
    // No key file and no pass phrase: a taken slot is still told first.
    buffer[30] = 1;
    CBigNumber1024 signature;
    // The slot for the key id is the last 16 bytes of the buffer, here offsets 24 to 39, and byte
    // 30 lies inside it. A slot that is not all zero counts as taken.
    EXPECT_EQ(SignBufferWithOwnKeyId(buffer, sizeof buffer, signature), E_KEY_ID_SLOT_USED);
    // Fifteen bytes cannot hold a 16-byte id. That gets the same code as a taken slot.
    EXPECT_EQ(SignBufferWithOwnKeyId(buffer, 15, signature), E_KEY_ID_SLOT_USED);

    WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    CBigNumber128 hash;
    ComputeAddressHash(kAlice, &hash);
    SetOwnAddressHash(hash);
    FakePrompt prompt(kPhrase);
    SetPassPhrasePrompt(&prompt);
    // Clearing the one byte frees the slot, so the same call now goes on to load the key.
    buffer[30] = 0;
    ASSERT_EQ(SignBufferWithOwnKeyId(buffer, sizeof buffer, signature), 0);
    CBigNumber128 written;
    // Signing writes the id into the caller's buffer, at 40 - 16 = 24. The buffer is changed by
    // the call, not only read.
    written.FromBytes(buffer + 24);
    EXPECT_EQ(written.Compare(key0.PublicKey().keyId), 0);
}

TEST_F(KeyStoreTest, PublicKeyAndIdsOfAnAddress) {
    WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    CPublicKeyInfo key;
    // The leading space and the capitals must not matter: the lookup has to reach the file written
    // for the plain lower-case address.
    ASSERT_EQ(LoadPublicKey(" Alice@Example.com", key), 0);
    EXPECT_EQ(key.modulus.Compare(key0.n), 0);
    EXPECT_EQ(key.keyId.Compare(key0.PublicKey().keyId), 0);
    EXPECT_EQ(LoadPublicKey("bob@example.com", key), E_KEY_NOT_ON_MACHINE);

    CBigNumber128 keyId, bound, hash, expectedBound, expectedHash;
    ASSERT_EQ(GetAddressKeyIds(kAlice, keyId, bound, hash), 0);
    // The expected values are computed separately from the key and the address, so the comparisons
    // below pin which of the three outputs receives which value.
    ComputeAddressKeyHash(key0.PublicKey(), kAlice, expectedBound);
    ComputeAddressHash(kAlice, &expectedHash);
    EXPECT_EQ(keyId.Compare(key0.PublicKey().keyId), 0);
    EXPECT_EQ(bound.Compare(expectedBound), 0);
    EXPECT_EQ(hash.Compare(expectedHash), 0);
    // The same missing file that LoadPublicKey reports as E_KEY_NOT_ON_MACHINE is E_KEY_READ here.
    // Callers that tell the two apart depend on this difference.
    EXPECT_EQ(GetAddressKeyIds("bob@example.com", keyId, bound, hash), E_KEY_READ);
}

TEST_F(KeyStoreTest, ListingGivesOwnersAndTheirRecords) {
    // The statuses 1 and 5 differ so that each can be traced back to its owner below.
    WriteOwnKeyFile(kAlice, {key0}, kPhrase, 1);
    WriteOwnKeyFile("bob@example.com", {key1}, kPhrase, 5);
    std::vector<std::string> addresses;
    std::vector<uint32_t> statuses, times;
    ASSERT_EQ(ListKeyFiles(addresses, &statuses, &times, nullptr), 0);
    ASSERT_EQ(addresses.size(), 2u);
    for (size_t i = 0; i < addresses.size(); ++i) {
        // The output lists run in parallel: entry i of each belongs to the same file. The status
        // is looked up by address because the test does not assume an order of the files.
        EXPECT_EQ(statuses[i], addresses[i] == kAlice ? 1u : 5u);
    }
    EXPECT_EQ(times.size(), 2u);
}

TEST_F(KeyStoreTest, ListingOfAnEmptyFolderIsEmpty) {
    // The leftover entry shows that the listing clears its output first and does not append to it.
    // An empty folder is a success, unlike a folder in which no file can be read.
    std::vector<std::string> addresses{"stale"};
    EXPECT_EQ(ListKeyFiles(addresses, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(addresses.empty());
}

TEST_F(KeyStoreTest, MisnamedFileTakesItsOwnersNameWhenThatIsFree) {
    std::string right = WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    std::string wrong = DataFolder() + "/EM_0000000000000000000000000A.qky";
    // The content still names Alice while the file name no longer follows from her address.
    fs::rename(right, wrong);
    std::vector<std::string> addresses;
    // Listing is not a read-only operation: it takes the owner from the content and renames the
    // file to the path that belongs to that owner, provided nothing is there yet.
    ASSERT_EQ(ListKeyFiles(addresses, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(addresses, std::vector<std::string>{kAlice});
    EXPECT_TRUE(fs::exists(right));
    EXPECT_FALSE(fs::exists(wrong));
}

TEST_F(KeyStoreTest, MisnamedFileBesideItsOwnersFileIsMovedAsideNotDeleted) {
    // The rightly named file holds key1 and the misnamed copies hold key0, so their bytes differ
    // and a mix-up would show.
    std::string right = WriteOwnKeyFile(kAlice, {key1}, kPhrase);
    std::vector<uint8_t> older = test::BuildFile(test::MakeContent(kAlice, {key0}, kPhrase), key0);
    for (const char* name : {"EM_0000000000000000000000000A.qky", "EM_ZZZ.qky"}) {
        test::WriteFileBytes(DataFolder() + "/" + name, older);
    }
    std::vector<std::string> addresses;
    std::vector<uint32_t> statuses;
    ASSERT_EQ(ListKeyFiles(addresses, &statuses, nullptr, nullptr), 0);
    EXPECT_EQ(addresses, std::vector<std::string>{kAlice});
    // Three files name the same owner but only one is listed. The files moved aside must add no
    // status either, or the parallel lists would drift apart.
    EXPECT_EQ(statuses.size(), 1u);
    for (const char* name : {"EM_0000000000000000000000000A.qky", "EM_ZZZ.qky"}) {
        EXPECT_FALSE(fs::exists(DataFolder() + "/" + name));
        // Comparing the bytes shows that the file was kept whole, since it may hold the only copy
        // of an older key.
        EXPECT_EQ(test::ReadFileBytes(DataFolder() + "/misnamed/" + name), older) << name;
    }
    EXPECT_TRUE(fs::exists(right));

    // A second file of the same name moved aside later does not replace the first.
    test::WriteFileBytes(DataFolder() + "/EM_ZZZ.qky", older);
    // The side folder already holds an EM_ZZZ.qky from the first listing, so the newcomer gets the
    // suffix \".1\".
    ASSERT_EQ(ListKeyFiles(addresses, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(fs::exists(DataFolder() + "/misnamed/EM_ZZZ.qky.1"));
}

TEST_F(KeyStoreTest, MisnamedFileThatCannotMoveStaysAndIsReported) {
    WriteOwnKeyFile(kAlice, {key1}, kPhrase);
    std::vector<uint8_t> older = test::BuildFile(test::MakeContent(kAlice, {key0}, kPhrase), key0);
    const std::string misnamed = DataFolder() + "/EM_ZZZ.qky";
    test::WriteFileBytes(misnamed, older);
    // A file where the side folder should be: nothing can be moved there.
    test::WriteFileBytes(DataFolder() + "/misnamed", {0});
    std::vector<std::string> addresses;
    // The error does not empty the result: the address is still listed, so a caller can use the
    // list and report the failure as well.
    EXPECT_EQ(ListKeyFiles(addresses, nullptr, nullptr, nullptr), E_KEY_WRITE);
    EXPECT_EQ(addresses, std::vector<std::string>{kAlice});
    // When the move fails the file has to stay where it was with its content unchanged, or the key
    // in it would be lost.
    EXPECT_EQ(test::ReadFileBytes(misnamed), older);
}

// An unreadable file sorting before the readable ones ("EM_!" comes first)
// or after them: either way the error is reported, and every readable
// identity is listed.
TEST_F(KeyStoreTest, UnreadableFileIsSkippedAndReportedWhereverItSorts) {
    WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    WriteOwnKeyFile("bob@example.com", {key1}, kPhrase);
    for (const char* bad : {"EM_!.qky", "EM_ZZZZ.qky"}) {
        SCOPED_TRACE(bad);
        const std::string path = DataFolder() + "/" + bad;
        test::WriteFileBytes(path, {1, 2, 3});
        std::vector<std::string> addresses;
        EXPECT_EQ(ListKeyFiles(addresses, nullptr, nullptr, nullptr), E_KEY_READ);
        // The comparison is about which addresses are listed and not about their order, so they
        // are sorted first.
        std::sort(addresses.begin(), addresses.end());
        EXPECT_EQ(addresses, (std::vector<std::string>{kAlice, "bob@example.com"}));
        EXPECT_TRUE(fs::exists(path));
        // Removed so that the next round has only its own bad file, at the other end of the order.
        fs::remove(path);
    }
}

TEST_F(KeyStoreTest, NothingReadableIsAFailure) {
    test::WriteFileBytes(DataFolder() + "/EM_ZZZZ.qky", {1, 2, 3});
    std::vector<std::string> addresses;
    // The same three bytes gave E_KEY_READ while other files were readable. With no readable file
    // at all the result is a different code and the list stays empty.
    EXPECT_EQ(ListKeyFiles(addresses, nullptr, nullptr, nullptr), E_SIG_VERIFY_FAILED);
    EXPECT_TRUE(addresses.empty());
}

// A file-envelope header addressed to `address`.
std::vector<uint8_t> EnvelopeHeader(uint32_t kind, const std::string& address, uint16_t version,
                                    uint16_t second = 258, uint32_t high = 0x43C46FFF) {
    // The header fills 44 bytes: mark at 0, kind at 4, key id at 8, address hash at 24, version at
    // 40 and the second number at 42. The numbers are big-endian. The 128 bytes after it stay
    // zero.
    std::vector<uint8_t> bytes(44 + 128, 0);
    StoreUint32BE(high, bytes.data());
    StoreUint32BE(kind, bytes.data() + 4);
    CBigNumber128 hash;
    ComputeAddressHash(address, &hash);
    // Fills 16 bytes, offsets 24 to 39, and so ends just where the version begins.
    hash.WriteBytes(bytes.data() + 24);
    bytes[8] = 0x77;  // key id
    StoreUint16BE(version, bytes.data() + 40);
    StoreUint16BE(second, bytes.data() + 42);
    return bytes;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct IdentifyCase {
    const char* name;
    uint32_t kind;
    const char* address;
    uint16_t version;
    bool acceptOld;
    Result expected;
};

// Deriving from KeyStoreTest gives each row the same clearing of prompt and cache as the plain
// tests.
class IdentifySecureFileCases : public KeyStoreTest,
                                public testing::WithParamInterface<IdentifyCase> {};

TEST_P(IdentifySecureFileCases, GivesTheKindOrWhyNot) {
    WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    const IdentifyCase& c = GetParam();
    std::string path = (test::TestRoot() / "message.qel").string();
    test::WriteFileBytes(path, EnvelopeHeader(c.kind, c.address, c.version));
    std::string address;
    // Works in both directions: it goes in as the newest version the caller knows and comes back
    // as the version in the file. With 257 going in, a file of version 300 is reported as newer.
    int16_t version = 257;
    int16_t second = 0;
    CBigNumber128 hash, keyId;
    EXPECT_EQ(IdentifySecureFile(path, &address, &version, &second, &hash, &keyId, c.acceptOld),
              c.expected);
    // A file that is not ours promises nothing in the outputs. In the other rows they are filled,
    // even when the key is missing from this machine.
    if (c.expected != E_KEY_NOT_OURS) {
        EXPECT_EQ(version, static_cast<int16_t>(c.version));
        EXPECT_EQ(second, 258);
        uint8_t id[16];
        keyId.WriteBytes(id);
        // This is the byte that EnvelopeHeader put at offset 8, the first of the key id.
        EXPECT_EQ(id[0], 0x77);
    }
    // Selects the results for which the key file is opened and its owner returned. The range test
    // relies on the numeric order of the I_SECUREFILE codes, so a new code placed between them is
    // expected to give an address too. Newer and beta files are left out because they are decided
    // by version, before the key lookup.
    bool looksFurther =
        c.expected == 0 ||
        (c.expected >= I_SECUREFILE_RETURN_RECEIPT && c.expected <= I_SECUREFILE_OLD &&
         c.expected != I_SECUREFILE_NEWER && c.expected != I_SECUREFILE_BETA);
    if (looksFurther) {
        EXPECT_EQ(address, kAlice);
    }
}

// Kind 0x215D5123 has no code of its own and passes with 0, while 0x215D6000 is refused as out of
// range. Kind 0x215D4772 is accepted or refused by acceptOld alone. The beta and newer rows use an
// address without a key file and still do not give E_KEY_NOT_ON_MACHINE.
INSTANTIATE_TEST_SUITE_P(
    KeyStore, IdentifySecureFileCases,
    testing::Values(
        IdentifyCase{"Plain", 0x215D5772, kAlice, 257, false, 0},
        IdentifyCase{"ReturnReceipt", 0x215D5782, kAlice, 257, false, I_SECUREFILE_RETURN_RECEIPT},
        IdentifyCase{"Certified", 0x215D5792, kAlice, 257, false, I_SECUREFILE_CERTIFIED},
        IdentifyCase{"Kind3", 0x215D5880, kAlice, 257, false, I_SECUREFILE_KIND3},
        IdentifyCase{"Kind4", 0x215D5980, kAlice, 257, false, I_SECUREFILE_KIND4},
        IdentifyCase{"Kind5", 0x215D5793, kAlice, 257, false, I_SECUREFILE_KIND5},
        IdentifyCase{"Kind6", 0x215D5981, kAlice, 257, false, I_SECUREFILE_KIND6},
        IdentifyCase{"OtherKindInRange", 0x215D5123, kAlice, 257, false, 0},
        IdentifyCase{"OldKindAccepted", 0x215D4772, kAlice, 257, true, I_SECUREFILE_OLD},
        IdentifyCase{"OldKindRefused", 0x215D4772, kAlice, 257, false, E_KEY_NOT_OURS},
        IdentifyCase{"OutOfRange", 0x215D6000, kAlice, 257, false, E_KEY_NOT_OURS},
        IdentifyCase{"CertifiedBeta", 0x215D5792, "nobody@example.com", 256, false,
                     I_SECUREFILE_BETA},
        IdentifyCase{"ReturnReceiptBeta", 0x215D5782, "nobody@example.com", 256, false,
                     I_SECUREFILE_BETA},
        IdentifyCase{"Newer", 0x215D5772, "nobody@example.com", 300, false, I_SECUREFILE_NEWER},
        IdentifyCase{"NoKeyForTheAddressee", 0x215D5772, "nobody@example.com", 257, false,
                     E_KEY_NOT_ON_MACHINE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyStoreTest, IdentifyRefusesShortAndForeignFiles) {
    std::string path = (test::TestRoot() / "message.qel").string();
    // Nothing has been written yet, so this is the missing file. All outputs are optional and may
    // be null.
    EXPECT_EQ(IdentifySecureFile(path, nullptr, nullptr, nullptr, nullptr, nullptr, false),
              E_KEY_READ);
    // These are the first three bytes of the right mark: a file too short to judge is a read
    // error, not a foreign file.
    test::WriteFileBytes(path, {0x43, 0xC4, 0x6F});
    EXPECT_EQ(IdentifySecureFile(path, nullptr, nullptr, nullptr, nullptr, nullptr, false),
              E_KEY_READ);
    // The length is right but the last byte of the mark is FE in place of FF, so the file is read
    // and then refused.
    test::WriteFileBytes(path, EnvelopeHeader(0x215D5772, kAlice, 257, 258, 0x43C46FFE));
    EXPECT_EQ(IdentifySecureFile(path, nullptr, nullptr, nullptr, nullptr, nullptr, false),
              E_KEY_NOT_OURS);
    std::vector<uint8_t> header = EnvelopeHeader(0x215D5772, kAlice, 257);
    // Mark and kind are intact in the first 30 bytes, but the address hash breaks off and the
    // version is missing.
    header.resize(30);
    test::WriteFileBytes(path, header);
    EXPECT_EQ(IdentifySecureFile(path, nullptr, nullptr, nullptr, nullptr, nullptr, false),
              E_KEY_READ);
}

// A header with a zero address hash names no key file. Its path would be the
// data folder's own, so the file looked at would lie beside the key folder,
// where a key file planted there must not answer for it.
TEST_F(KeyStoreTest, ZeroAddressHashNamesNoKeyFile) {
    const std::string planted = DataFolder() + ".qky";
    // The planted file is a valid one that the phrase below would unlock, so a lookup that reached
    // it would succeed and the test would notice.
    fs::copy_file(WriteOwnKeyFile(kAlice, {key0}, kPhrase), planted);
    std::vector<uint8_t> header = EnvelopeHeader(0x215D5772, kAlice, 257);
    // Offsets 24 to 39 are the address hash; the rest of the header stays valid.
    std::fill(header.begin() + 24, header.begin() + 40, 0);
    std::string path = (test::TestRoot() / "message.qel").string();
    test::WriteFileBytes(path, header);
    std::string address;
    EXPECT_EQ(IdentifySecureFile(path, &address, nullptr, nullptr, nullptr, nullptr, false),
              E_KEY_NOT_ON_MACHINE);
    EXPECT_TRUE(address.empty());
    FakePrompt prompt(kPhrase);
    // With a working prompt in place, the refusal cannot be blamed on a missing pass phrase.
    ScopedPrompt scoped(&prompt);
    EXPECT_EQ(OpenSealedFileWithOwnKey(path, (test::TestRoot() / "out").string()),
              E_KEY_NOT_ON_MACHINE);
    // The file lies beside the data folder and not in it, so clearing that folder would leave it
    // behind.
    fs::remove(planted);
}

TEST_F(KeyStoreTest, IdentifyWithoutAKnownVersionDoesNotCallItNewer) {
    WriteOwnKeyFile(kAlice, {key0}, kPhrase);
    std::string path = (test::TestRoot() / "message.qel").string();
    test::WriteFileBytes(path, EnvelopeHeader(0x215D5772, kAlice, 999));
    // Zero going in means that the caller knows no version. Even 999 is then not called newer, and
    // the lookup goes on to the key file and its owner.
    int16_t version = 0;
    std::string address;
    EXPECT_EQ(IdentifySecureFile(path, &address, &version, nullptr, nullptr, nullptr, false), 0);
    EXPECT_EQ(version, 999);
    EXPECT_EQ(address, kAlice);
}

}  // namespace
}  // namespace vantrel
