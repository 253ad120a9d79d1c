// The open wizard's logic: its result tables, the identification of a real
// sealed file, and the opening with the pass phrase that leaves no
// plaintext behind when it fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/document/OpenIdentification.h"
#include "foundation/files/TempFiles.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Takes a sealed file through COpenIdentification, from the first look at it to the readable copy.
// The table tests map result codes to a receipt type and a pair of notice ids without touching a
// file. The fixture tests write a key file and a plain source, seal it where they need a real
// envelope, call Identify, and read what it left in the object. OpenWithOwnKey is given no path to
// the sealed file, so it depends on the Identify call made before it.
TEST(OpenResultTables, IdentificationResults) {
    struct Row {
        Result result;
        int receiptType;
        std::optional<NoticeIds> notice;
    };
    // A row with a type from 0 to 5 has no notice, and the failures carry -1 with one.
    // I_SECUREFILE_NEWER has -1 and no notice, so a missing notice alone does not mean that the
    // file can be opened.
    const Row rows[] = {
        {0, 0, std::nullopt},
        {I_SECUREFILE_RETURN_RECEIPT, 1, std::nullopt},
        {I_SECUREFILE_CERTIFIED, 2, std::nullopt},
        {I_SECUREFILE_KIND3, 3, std::nullopt},
        {I_SECUREFILE_KIND4, 4, std::nullopt},
        {I_SECUREFILE_KIND5, 5, std::nullopt},
        {I_SECUREFILE_NEWER, -1, std::nullopt},  // the version dialog instead
        {I_SECUREFILE_BETA, -1, NoticeIds{8160, 5359}},
        {E_KEY_NOT_OURS, -1, NoticeIds{8162, 8163}},
        {E_KEY_NOT_ON_MACHINE, -1, NoticeIds{8008, 8009}},
        {E_SIG_VERIFY_FAILED, -1, NoticeIds{8160, 8161}},
        {E_KEY_READ, -1, NoticeIds{8160, 8161}},
        {I_SECUREFILE_KIND6, -1, NoticeIds{8160, 8161}},
        {I_SECUREFILE_OLD, -1, NoticeIds{8160, 8161}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ReceiptTypeForResult(row.result), row.receiptType) << std::hex << row.result;
        EXPECT_EQ(IdentificationNotice(row.result), row.notice) << std::hex << row.result;
    }
}

TEST(OpenResultTables, PassPhraseResults) {
    // The same code can lead to another notice here than during identification:
    // E_SIG_VERIFY_FAILED gives 8019 and 8020 after a pass phrase, but 8160 and 8161 in the table
    // above.
    const std::pair<Result, std::optional<NoticeIds>> rows[] = {
        {0, std::nullopt},
        {E_SIG_VERIFY_FAILED, NoticeIds{8019, 8020}},
        {E_KEY_READ, NoticeIds{8160, 8161}},
        {E_KEY_NOT_OURS, NoticeIds{8162, 8163}},
        {E_KEY_ID_MISMATCH, NoticeIds{8187, 8186}},
        {E_FILE_DIGEST_BAD, NoticeIds{8187, 8186}},
        {E_KEY_NOT_ON_MACHINE, NoticeIds{8008, 8009}},
        {E_KEY_NOT_ACTIVATED, NoticeIds{8017, 8018}},
        // Every other failure is still told.
        {E_ENVELOPE_READ, NoticeIds{8160, 8161}},
        {E_DECRYPT_WRITE, NoticeIds{8160, 8161}},
    };
    for (const auto& [result, notice] : rows) {
        EXPECT_EQ(PassPhraseNotice(result), notice) << std::hex << result;
    }
}

TEST(OpenResultTables, ADeclinedReturnReceiptOpensPlain) {
    COpenIdentification plain;
    // Identify has not run, so this is the state of a newly made object.
    EXPECT_EQ(plain.AnsweredType(false), 0);
}

constexpr char kBob[] = "bob@example.org";
constexpr char kPhrase[] = "the right phrase";

class OpenIdentificationFile : public testing::Test {
protected:
    void SetUp() override {
        key = test::TestKey(0, test::DayAgo(), test::InAYear());
        // The key file holds the same key whose public half Seal uses, so a sealed file can be
        // opened with kPhrase.
        test::WriteOwnKeyFile(kBob, {key}, kPhrase);
        source = (test::TestRoot() / "plain.bin").string();
        sealed = (test::TestRoot() / "message.qel").string();
        test::WriteFileBytes(source, std::vector<uint8_t>(70000, 0x5A));
    }
    void Seal(uint16_t version) {
        CPublicKeyInfo pub = key.PublicKey();
        // A failing ASSERT leaves Seal but not the test that called it, so the first failure
        // reported is the one to read.
        ASSERT_EQ(
            SealFileToPublicKey(source, sealed, 0, kBob, &pub, 259, version, nullptr, 0, nullptr),
            0);
    }
    size_t FilesInTemp() {
        std::string folder;
        GetTempFolder(folder);
        size_t n = 0;
        // The walk goes into subfolders, so a file left in a folder of its own is counted too.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            n += entry.is_regular_file() ? 1 : 0;
        }
        return n;
    }
    CPrivateKeyInfo key;
    std::string source, sealed;
};

TEST_F(OpenIdentificationFile, EmptyPathIsUnreadable) {
    COpenIdentification id;
    EXPECT_EQ(id.Identify(""), E_KEY_READ);
    EXPECT_EQ(IdentificationNotice(id.IdentifyResult()), (NoticeIds{8160, 8161}));
}

TEST_F(OpenIdentificationFile, AFileNotOursIsRefusedAsNotAMessage) {
    test::WriteFileBytes(sealed, std::vector<uint8_t>(600, 7));
    COpenIdentification id;
    EXPECT_EQ(id.Identify(sealed), E_KEY_NOT_OURS);
}

TEST_F(OpenIdentificationFile, ANewerFileGivesTheVersionItCarries) {
    // 0x0103 is 259, one above the 258 with which the next test gets a plain 0 from Identify.
    Seal(0x0103);
    COpenIdentification id;
    EXPECT_EQ(id.Identify(sealed), I_SECUREFILE_NEWER);
    EXPECT_EQ(id.FileVersion(), 0x0103);
    EXPECT_FALSE(IdentificationNotice(id.IdentifyResult()).has_value());
}

TEST_F(OpenIdentificationFile, WrongPhraseLeavesNoPlaintextRightPhraseOpensPrivately) {
    Seal(258);
    COpenIdentification id;
    ASSERT_EQ(id.Identify(sealed), 0);
    EXPECT_EQ(id.Address(), kBob);
    EXPECT_EQ(id.ReceiptType(), 0);

    test::FakePrompt prompt("not it");
    test::ScopedPrompt scoped(&prompt);
    // Counted after sealing and identifying, so that only files added by the failed opening make a
    // difference.
    const size_t before = FilesInTemp();
    std::string decrypted;
    EXPECT_EQ(id.OpenWithOwnKey(&decrypted), E_SIG_VERIFY_FAILED);
    EXPECT_TRUE(decrypted.empty());
    EXPECT_EQ(FilesInTemp(), before);

    // The same object is used again without a second Identify: a wrong phrase must not spoil it
    // for another try.
    prompt.SetText(kPhrase);
    ASSERT_EQ(id.OpenWithOwnKey(&decrypted), 0);
    EXPECT_EQ(test::ReadFileBytes(decrypted), test::ReadFileBytes(source));
    struct stat st {};
    ASSERT_EQ(::stat(decrypted.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string folder;
    GetTempFolder(folder);
    // rfind with position 0 can match only at the start, so this checks that the path begins with
    // the temp folder.
    EXPECT_EQ(decrypted.rfind(folder, 0), 0u);
}

}  // namespace
}  // namespace vantrel
