/*
 * Drives UpdateContactKeyStatus against real key files and checks what is left on disk. A status
 * change builds a .new file, reads it back and renames it over the key file; a hook called at each
 * step lets a test stop, fail or tamper at that point. ReplacementTest adds a waiting .rep file,
 * which either takes the key file's place or is set aside, depending on the reported status. The
 * hook and the remembered pass phrase outlive a test, so TearDown resets both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "security/crypto/ByteOrder.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyFileRewrite.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::DayAgo;
using test::FolderNames;
using test::InAYear;
using test::TestKey;

constexpr const char* kAlice = "alice@example.com";
constexpr const char* kPhrase = "status phrase";

uint32_t FirstWord(const std::vector<uint8_t>& bytes, uint16_t tag) {
    KeyFileLayout layout;
    EXPECT_EQ(ParseKeyFileLayout(bytes, layout), 0);
    // Stays in place when the record is missing, so that a test comparing against a real status
    // fails instead of reading a 0.
    uint32_t value = 0xFFFFFFFF;
    if (const KeyFileRecord* record = layout.Find(tag)) {
        RecordFirstWord(bytes, *record, value);
    }
    return value;
}

class KeyFileRewriteTest : public testing::Test {
protected:
    void SetUp() override {
        ComputeAddressHash(kAlice, &hash);
        // Status 1 lets the key unlock, so a later refusal comes from what the test did.
        path = test::WriteOwnKeyFile(kAlice, {key}, kPhrase, 1);
        original = test::ReadFileBytes(path);
        folder = fs::path(path).parent_path().string();
    }
    void TearDown() override {
        // The hook may hold references to locals of the test that set it, so it must not reach the
        // next test.
        SetKeyFileRewriteHook({});
        ForgetPassPhrase();
    }

    // Unlocks the key file with the right pass phrase.
    Result Unlock() {
        CPrivateKeyInfo unlocked;
        CBigNumber128 keyId;
        return LoadOwnPrivateKeyWithPassPhrase(path, kPhrase, unlocked, keyId);
    }

    CPrivateKeyInfo key = TestKey(0, DayAgo(), InAYear());
    CBigNumber128 hash;
    // Members are initialized in the order they are declared, so key has to stay above keyId.
    CBigNumber128 keyId = key.PublicKey().keyId;
    std::string path, folder;
    std::vector<uint8_t> original;
};

TEST_F(KeyFileRewriteTest, NewStatusIsRecordedAndTheKeyStillUnlocks) {
    ASSERT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(5)), 0);
    std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    EXPECT_EQ(FirstWord(bytes, kRecordStatus), 5u);
    // A day has 86400 seconds, so this bound lies 400 seconds short of a full day after DayAgo()
    // and leaves the test some slack.
    EXPECT_GE(FirstWord(bytes, kRecordStatusTime), DayAgo() + 86000);
    // The status is overwritten inside its existing record; an equal size shows that no second
    // record was added.
    EXPECT_EQ(bytes.size(), original.size());
    EXPECT_EQ(CheckFileDigestTrailer(bytes), 0);
    EXPECT_EQ(Unlock(), 0);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{fs::path(path).filename()});

    // Status 3 is stored just as readily, but it is not one that lets a key unlock.
    ASSERT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(3)), 0);
    EXPECT_EQ(Unlock(), E_KEY_NOT_ACTIVATED);
}

TEST_F(KeyFileRewriteTest, SameStatusChangesNothing) {
    fs::file_time_type before = fs::last_write_time(path);
    EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(1)), 0);
    EXPECT_EQ(test::ReadFileBytes(path), original);
    // Equal bytes alone could come from a rewrite with the same content; the unchanged time shows
    // that no write took place.
    EXPECT_EQ(fs::last_write_time(path), before);
}

TEST_F(KeyFileRewriteTest, AnotherKeyIdLeavesTheFileUntouched) {
    CBigNumber128 other = TestKey(1, 1, 2).PublicKey().keyId;
    EXPECT_EQ(UpdateContactKeyStatus(hash, other, CSignatureStatus(5)), E_KEY_ID_MISMATCH);
    EXPECT_EQ(test::ReadFileBytes(path), original);
}

TEST_F(KeyFileRewriteTest, DamagedFileIsNotGivenAFreshTrailer) {
    std::vector<uint8_t> damaged = original;
    // One flipped bit in the middle breaks the digest. A rewrite computes a new trailer, so
    // without checking the old one first it would make the damage look genuine.
    damaged[damaged.size() / 2] ^= 0x40;
    test::WriteFileBytes(path, damaged);
    EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(5)), E_FILE_DIGEST_BAD);
    EXPECT_EQ(test::ReadFileBytes(path), damaged);
}

TEST_F(KeyFileRewriteTest, MissingFileIsAReadErrorAndABackupComesBack) {
    CBigNumber128 bob;
    ComputeAddressHash("bob@example.com", &bob);
    EXPECT_EQ(UpdateContactKeyStatus(bob, keyId, CSignatureStatus(5)), E_KEY_READ);

    fs::rename(path, KeyPathOfAddress(kAlice) + ".oyx");
    // With only the .oyx backup present, the call puts it back as the key file but still reports
    // the read error. The new status is not recorded, so the caller has to report it again.
    EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(5)), E_KEY_READ);
    EXPECT_EQ(test::ReadFileBytes(path), original);
}

TEST_F(KeyFileRewriteTest, FileWithoutAStatusRecordGetsOne) {
    std::vector<uint8_t> bytes = original;
    KeyFileLayout layout;
    ASSERT_EQ(ParseKeyFileLayout(bytes, layout), 0);
    // A record starts with a 16-bit tag and a 16-bit length, and offset points behind them, so the
    // tag sits at offset - 4. Under an unknown tag the old status record no longer counts.
    StoreUint16BE(1399, bytes.data() + layout.Find(kRecordStatus)->offset - 4);
    test::FixTrailer(bytes);
    test::WriteFileBytes(path, bytes);

    // No record is status 0: reporting none changes nothing, and the key
    // that unlocked without a status still does.
    ASSERT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(0)), 0);
    EXPECT_EQ(test::ReadFileBytes(path), bytes);
    EXPECT_EQ(Unlock(), 0);

    ASSERT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(10)), 0);
    EXPECT_EQ(FirstWord(test::ReadFileBytes(path), kRecordStatus), 10u);
    EXPECT_EQ(Unlock(), 0);
    // Reporting 10 again finds the record that was just added and succeeds.
    EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(10)), 0);
}

// In the order the rewrite reaches them; the tests below run once for each entry, so a new step
// belongs here too.
const KeyFileRewriteStep kRewriteSteps[] = {
    KeyFileRewriteStep::kTempCreated, KeyFileRewriteStep::kRecordsWritten,
    KeyFileRewriteStep::kBodyWritten, KeyFileRewriteStep::kTrailerWritten,
    KeyFileRewriteStep::kSynced,      KeyFileRewriteStep::kVerified,
    KeyFileRewriteStep::kRenamed,
};

TEST_F(KeyFileRewriteTest, InterruptedAtAnyStepTheKeyFileStillUnlocks) {
    for (KeyFileRewriteStep stop : kRewriteSteps) {
        SCOPED_TRACE(static_cast<int>(stop));
        // The previous round left status 11 behind, so each round starts again from the file with
        // status 1.
        test::WriteFileBytes(path, original);
        SetKeyFileRewriteHook([stop](KeyFileRewriteStep step) {
            // kStop imitates a crash: the update ends at this step without tidying up.
            return step == stop ? RewriteHookAction::kStop : RewriteHookAction::kContinue;
        });
        EXPECT_NE(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(5)), 0);
        SetKeyFileRewriteHook({});

        // Whatever the crash left, the key file is whole and unlocks, and the
        // listing shows the identity once.
        std::vector<uint8_t> bytes = test::ReadFileBytes(path);
        EXPECT_EQ(CheckFileDigestTrailer(bytes), 0);
        uint32_t status = FirstWord(bytes, kRecordStatus);
        // Only the rename makes the new status visible. Stopped at any earlier step the file still
        // says 1; stopped at kRenamed it says 5, although the call returned an error.
        EXPECT_EQ(status, stop == KeyFileRewriteStep::kRenamed ? 5u : 1u);
        EXPECT_EQ(Unlock(), 0);
        std::vector<std::string> addresses;
        ListKeyFiles(addresses, nullptr, nullptr, nullptr);
        // A .new file left by the stop must not show up as a second identity.
        EXPECT_EQ(addresses, std::vector<std::string>{kAlice});

        // The next update goes through.
        EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(11)), 0);
        EXPECT_EQ(FirstWord(test::ReadFileBytes(path), kRecordStatus), 11u);
        EXPECT_EQ(Unlock(), 0);
    }
}

TEST_F(KeyFileRewriteTest, FailureAtAnyStepKeepsTheFileAndLeavesNothingBehind) {
    for (KeyFileRewriteStep fail : kRewriteSteps) {
        SCOPED_TRACE(static_cast<int>(fail));
        SetKeyFileRewriteHook([fail](KeyFileRewriteStep step) {
            // kFail imitates an error the update can still react to, so it has to remove its
            // temporary file, which kStop does not ask of it.
            return step == fail ? RewriteHookAction::kFail : RewriteHookAction::kContinue;
        });
        EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(5)), E_KEY_WRITE);
        // This holds for kRenamed as well: a failure there keeps the old file, whereas a stop
        // there leaves the new one.
        EXPECT_EQ(test::ReadFileBytes(path), original);
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{fs::path(path).filename()});
        // The checks above do not end the test, so restoring the file keeps one bad step from
        // spoiling the rounds after it.
        test::WriteFileBytes(path, original);
    }
}

// The written file is read back before it replaces the key file: a file that
// the disk gives back other than written (here changed just before the read
// back, its trailer still right, or cut short) never takes the key file's place.
TEST_F(KeyFileRewriteTest, FileThatReadsBackWrongIsNotInstalled) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"status changed",
         [](std::vector<uint8_t>& bytes) {
             KeyFileLayout layout;
             ASSERT_EQ(ParseKeyFileLayout(bytes, layout), 0);
             // Parses well and carries a right trailer, but says 7 instead of 5. Only comparing
             // with what was meant to be written catches it.
             StoreUint32BE(7, bytes.data() + layout.Find(kRecordStatus)->offset);
             test::FixTrailer(bytes);
         }},
        {"trailer wrong", [](std::vector<uint8_t>& bytes) { bytes.back() ^= 1; }},
        {"cut short", [](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetKeyFileRewriteHook([&](KeyFileRewriteStep step) {
            // The hook gets kVerified before the file is read back, which makes this the last
            // moment to change it unnoticed.
            if (step == KeyFileRewriteStep::kVerified) {
                for (const std::string& name : FolderNames(folder)) {
                    if (name.find(".new") != std::string::npos) {
                        auto bytes = test::ReadFileBytes(folder + "/" + name);
                        c.damage(bytes);
                        test::WriteFileBytes(folder + "/" + name, bytes);
                    }
                }
            }
            return RewriteHookAction::kContinue;
        });
        EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(5)), E_KEY_WRITE);
        // The hook refers to c, so it is cleared before the loop moves on.
        SetKeyFileRewriteHook({});
        EXPECT_EQ(test::ReadFileBytes(path), original);
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{fs::path(path).filename()});
    }
}

// Starts from a key file that does not unlock (status 8) with a replacement waiting beside it. The
// replacement holds the old key and a newer one, has status 1 and is signed by the newer key.
class ReplacementTest : public KeyFileRewriteTest {
protected:
    void SetUp() override {
        // The base sets hash and folder, which stay right because the file written next belongs to
        // the same address.
        KeyFileRewriteTest::SetUp();
        path = test::WriteOwnKeyFile(kAlice, {key}, kPhrase, 8);
        original = test::ReadFileBytes(path);
        CBigNumber128 bound;
        // The waiting file is named after the hash of key and address together, so it belongs to
        // this one key and not just to the contact.
        ComputeAddressKeyHash(key.PublicKey(), kAlice, bound);
        BuildKeyFilePath(bound, replacementPath);
        replacementPath += ".rep";
        replacement = test::BuildFile(test::MakeContent(kAlice, {key, next}, kPhrase, 1), next);
        test::WriteFileBytes(replacementPath, replacement);
    }

    CPrivateKeyInfo next = TestKey(1, DayAgo() + 60, InAYear());
    std::string replacementPath;
    std::vector<uint8_t> replacement;
};

TEST_F(ReplacementTest, RetiredKeyGivesWayToTheReplacementAndStaysAside) {
    ASSERT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(13)), 0);
    EXPECT_EQ(test::ReadFileBytes(path), replacement);
    EXPECT_FALSE(fs::exists(replacementPath));
    EXPECT_FALSE(fs::exists(KeyPathOfAddress(kAlice) + ".oyx"));
    // The old file is kept byte for byte, so it still says status 8: the reported 13 is not
    // written into it.
    EXPECT_EQ(test::ReadFileBytes(folder + "/superseded/" + fs::path(path).filename().string()),
              original);
    CPrivateKeyInfo unlocked;
    CBigNumber128 newest;
    ASSERT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, kPhrase, unlocked, newest), 0);
    // The newest entry is now the new key, opened with the same pass phrase.
    EXPECT_EQ(unlocked.n.Compare(next.n), 0);
}

TEST_F(ReplacementTest, InterruptedReplacementLeavesAWorkingKeyFile) {
    for (KeyFileRewriteStep stop :
         {KeyFileRewriteStep::kReplacementLinkedAside, KeyFileRewriteStep::kReplacementInstalled}) {
        // The round before may have moved either file, so both are put back.
        test::WriteFileBytes(path, original);
        test::WriteFileBytes(replacementPath, replacement);
        SetKeyFileRewriteHook([stop](KeyFileRewriteStep step) {
            return step == stop ? RewriteHookAction::kStop : RewriteHookAction::kContinue;
        });
        // The result is not checked, since a stop may fall before or after the exchange; what
        // matters is that the path holds one of the two whole files.
        UpdateContactKeyStatus(hash, keyId, CSignatureStatus(2));
        SetKeyFileRewriteHook({});
        std::vector<uint8_t> now = test::ReadFileBytes(path);
        EXPECT_TRUE(now == original || now == replacement);
        CPrivateKeyInfo unlocked;
        CBigNumber128 newest;
        EXPECT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, kPhrase, unlocked, newest),
                  now == original ? E_KEY_NOT_ACTIVATED : 0);
    }
}

TEST_F(ReplacementTest, ActiveAgainSetsTheReplacementAside) {
    // An active key needs no successor, so the .rep file moves to superseded under its own name
    // and the old key file gets the status.
    ASSERT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(1)), 0);
    EXPECT_FALSE(fs::exists(replacementPath));
    EXPECT_EQ(test::ReadFileBytes(folder + "/superseded/" +
                                  fs::path(replacementPath).filename().string()),
              replacement);
    EXPECT_EQ(FirstWord(test::ReadFileBytes(path), kRecordStatus), 1u);
    EXPECT_EQ(Unlock(), 0);
}

TEST_F(ReplacementTest, RetiredWithoutAReplacementRecordsTheStatus) {
    fs::remove(replacementPath);
    // With nothing to install, the status goes into the existing file as in any other update.
    ASSERT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(12)), 0);
    EXPECT_EQ(FirstWord(test::ReadFileBytes(path), kRecordStatus), 12u);
}

TEST_F(ReplacementTest, DamagedReplacementIsNotInstalled) {
    std::vector<uint8_t> damaged = replacement;
    damaged[100] ^= 1;
    test::WriteFileBytes(replacementPath, damaged);
    // The trailer no longer matches, so neither file is touched, and status 14 is not recorded in
    // the old key file either.
    EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(14)), E_FILE_DIGEST_BAD);
    EXPECT_EQ(test::ReadFileBytes(path), original);
    EXPECT_EQ(test::ReadFileBytes(replacementPath), damaged);
}

// A replacement with a right digest trailer is still taken only when it
// would pass an import: self-signed by its own key, its stored key id that
// key's own, and the contact's own address.
TEST_F(ReplacementTest, ReplacementThatWouldNotPassAnImportIsNotInstalled) {
    const auto selfSigned = [](std::vector<uint8_t> bytes, size_t fromEnd) {
        // Counts back from the end of the file. kSelfSignatureFromEnd - 5 hits the sixth byte of
        // the signature, and kPublicKeyBlockFromEnd + 20 lands 20 bytes before the public key
        // block, among the records.
        bytes[bytes.size() - fromEnd] ^= 1;
        test::FixTrailer(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"self-signature broken", selfSigned(replacement, kSelfSignatureFromEnd - 5)},
        {"signed content changed", selfSigned(replacement, kPublicKeyBlockFromEnd + 20)},
        {"stored key id wrong",
         [&] {
             KeyFileContent content = test::MakeContent(kAlice, {key, next}, kPhrase, 1);
             // Set before the file is built, so the signature covers the wrong id and holds; only
             // working out the id from the key itself shows the mismatch.
             content.publicKey.keyId.SetUint32(42);  // signed as it stands
             return test::BuildFile(content, next);
         }()},
        {"another owner",
         test::BuildFile(test::MakeContent("mallory@example.com", {key, next}, kPhrase, 1), next)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(replacementPath, c.bytes);
        // These files fail with the digest error although their trailer is right, so a caller
        // cannot tell the reasons apart by the code.
        EXPECT_EQ(UpdateContactKeyStatus(hash, keyId, CSignatureStatus(13)), E_FILE_DIGEST_BAD);
        EXPECT_EQ(test::ReadFileBytes(path), original);
        EXPECT_EQ(test::ReadFileBytes(replacementPath), c.bytes);
    }
}

}  // namespace
}  // namespace vantrel
