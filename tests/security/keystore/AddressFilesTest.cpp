/*
 * Exercises the two small files kept per address: a text under the suffix .qid and a mail server
 * setup under .qsm. Both paths come from KeyPathOfAddress, so a write and a later read meet only
 * through the address. The tests write through the public functions, inspect or damage the raw
 * bytes on disk, then read back. The readers treat their outputs differently: the text reader
 * leaves its string alone when it has nothing to give, while the setup reader clears what it was
 * handed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "security/crypto/ByteOrder.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyIds.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

// Already trimmed and in lower case, so a test can write under another spelling of the address and
// still find the file under this one.
constexpr const char* kAlice = "alice@example.com";

std::string EmailIdPath() {
    return KeyPathOfAddress(kAlice) + ".qid";
}
std::string SmtpPath() {
    return KeyPathOfAddress(kAlice) + ".qsm";
}

TEST(EmailIdFile, RoundTripsTheTextWithItsNul) {
    ASSERT_EQ(WriteEmailIdFile(" Alice@Example.com", "Alice Example\r\nExample Ltd."), 0);
    std::vector<uint8_t> bytes = test::ReadFileBytes(EmailIdPath());
    // Eight magic bytes, then a big-endian length that counts the closing NUL: 13 + 2 + 12
    // characters make 27, and the NUL makes 28.
    const std::vector<uint8_t> head = {0x19, 0xF4, 0x6F, 0xFF, 0x03, 0x77, 0x70, 0x01, 0, 0, 0, 28};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), head);
    EXPECT_EQ(bytes.back(), 0);
    std::string text;
    ASSERT_EQ(ReadEmailIdFile(kAlice, text), 0);
    EXPECT_EQ(text, "Alice Example\r\nExample Ltd.");
}

TEST(EmailIdFile, EmptyTextIsTheNulAlone) {
    ASSERT_EQ(WriteEmailIdFile(kAlice, ""), 0);
    // 8 magic bytes, 4 length bytes and the NUL make 13, so an empty text still has a file, with
    // length 1.
    EXPECT_EQ(test::ReadFileBytes(EmailIdPath()).size(), 13u);
    std::string text = "before";
    ASSERT_EQ(ReadEmailIdFile(kAlice, text), 0);
    EXPECT_EQ(text, "");
}

TEST(EmailIdFile, MissingFileLeavesTheTextAsItWas) {
    std::string text = "unchanged";
    // Having no file counts as success, so only the value the caller put in beforehand tells an
    // absent text from an empty one.
    EXPECT_EQ(ReadEmailIdFile(kAlice, text), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST(EmailIdFile, DamagedFilesAreRefused) {
    ASSERT_EQ(WriteEmailIdFile(kAlice, "text"), 0);
    const std::vector<uint8_t> good = test::ReadFileBytes(EmailIdPath());
    // "text" and its NUL take 5 bytes, so length 6 reaches one byte past the end, and length 0
    // leaves no room even for the NUL.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        Result expected;
    } cases[] = {
        {"short head", [](auto& b) { b.resize(10); }, E_KEY_READ},
        {"short magic", [](auto& b) { b.resize(5); }, E_KEY_READ},
        {"wrong magic and no length",
         [](auto& b) {
             // Ten bytes hold the whole magic but only half the length. The changed first byte
             // turns E_KEY_READ into E_KEY_NOT_OURS, so the magic is judged before the length is
             // needed.
             b.resize(10);
             b[0] = 0x18;
         },
         E_KEY_NOT_OURS},
        {"wrong magic", [](auto& b) { b[0] = 0x18; }, E_KEY_NOT_OURS},
        {"length zero", [](auto& b) { StoreUint32BE(0, b.data() + 8); }, E_SIG_VERIFY_FAILED},
        {"length past the end", [](auto& b) { StoreUint32BE(6, b.data() + 8); },
         E_SIG_VERIFY_FAILED},
        {"huge length", [](auto& b) { StoreUint32BE(0xFFFFFFF0u, b.data() + 8); },
         E_SIG_VERIFY_FAILED},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        test::WriteFileBytes(EmailIdPath(), bytes);
        std::string text = "kept";
        EXPECT_EQ(ReadEmailIdFile(kAlice, text), c.expected) << c.name;
        EXPECT_EQ(text, "kept") << c.name;
    }
}

TEST(EmailIdFile, TextEndsAtItsFirstNul) {
    // The length 6 covers both NULs and is valid; the text handed out still stops at the first
    // one, dropping "cd".
    std::vector<uint8_t> bytes = {0x19, 0xF4, 0x6F, 0xFF, 0x03, 0x77, 0x70, 0x01, 0,
                                  0,    0,    6,    'a',  'b',  0,    'c',  'd',  0};
    test::WriteFileBytes(EmailIdPath(), bytes);
    std::string text;
    ASSERT_EQ(ReadEmailIdFile(kAlice, text), 0);
    EXPECT_EQ(text, "ab");
}

TEST(SmtpSetupFile, RoundTripsServerPortAndMode) {
    ASSERT_EQ(WriteSmtpSetupFile(kAlice, "smtp.example.com", 587, 0x10002), 0);
    std::vector<uint8_t> bytes = test::ReadFileBytes(SmtpPath());
    // Magic, server length, 16 characters with their NUL, port and mode: 33 bytes in all.
    ASSERT_EQ(bytes.size(), 8u + 2 + 17 + 2 + 4);
    EXPECT_EQ(bytes[0], 0x99);
    EXPECT_EQ(bytes[7], 0x10);
    EXPECT_EQ(LoadUint16BE(bytes.data() + 8), 17);
    std::string server;
    uint16_t port = 0;
    uint32_t mode = 0;
    ASSERT_EQ(ReadSmtpSetupFile(kAlice, server, port, mode), 0);
    EXPECT_EQ(server, "smtp.example.com");
    EXPECT_EQ(port, 587);
    EXPECT_EQ(mode, 0x10002u);

    // The second write replaces the first, and an empty server name is a valid setup rather than a
    // missing one.
    ASSERT_EQ(WriteSmtpSetupFile(kAlice, "", 25, 0), 0);
    ASSERT_EQ(ReadSmtpSetupFile(kAlice, server, port, mode), 0);
    EXPECT_EQ(server, "");
    EXPECT_EQ(port, 25);
}

TEST(SmtpSetupFile, MissingOrDamagedFileClearsTheOutputs) {
    std::string server = "old";
    uint16_t port = 1;
    uint32_t mode = 2;
    // Unlike the text file, a missing setup is an error, and stale values must not survive it.
    EXPECT_EQ(ReadSmtpSetupFile(kAlice, server, port, mode), E_KEY_READ);
    EXPECT_EQ(server, "");
    EXPECT_EQ(port, 0);
    EXPECT_EQ(mode, 0u);

    ASSERT_EQ(WriteSmtpSetupFile(kAlice, "smtp.example.com", 587, 1), 0);
    const std::vector<uint8_t> good = test::ReadFileBytes(SmtpPath());
    // The cuts fall inside the magic (7), the server length (9), the server name (20) and the mode
    // (32 of 33 bytes).
    for (size_t size : {size_t{7}, size_t{9}, size_t{20}, good.size() - 1}) {
        test::WriteFileBytes(SmtpPath(), std::vector<uint8_t>(good.begin(), good.begin() + size));
        server = "old";
        EXPECT_EQ(ReadSmtpSetupFile(kAlice, server, port, mode), E_KEY_READ) << size;
        EXPECT_EQ(server, "");
    }
    std::vector<uint8_t> wrong = good;
    // A changed magic byte gives E_KEY_READ here, where the text reader answers E_KEY_NOT_OURS.
    wrong[3] = 0;
    test::WriteFileBytes(SmtpPath(), wrong);
    EXPECT_EQ(ReadSmtpSetupFile(kAlice, server, port, mode), E_KEY_READ);
}

TEST(AddressFiles, AFailedWriteLeavesNoTemporaryFile) {
    // A folder in the file's place makes the final rename fail.
    std::string blocked = KeyPathOfAddress(kAlice) + ".qid";
    // This also creates the data folder itself, so the write gets as far as the rename instead of
    // failing earlier.
    std::filesystem::create_directories(blocked);
    EXPECT_EQ(WriteEmailIdFile(kAlice, "text"), E_KEY_WRITE);
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(blocked).parent_path())) {
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
    }
}

TEST(AddressFiles, NothingIsWrittenWithoutADataFolder) {
    // A file where the data folder's parent should be: the folder cannot be made.
    const std::filesystem::path blocker = test::TestRoot() / "not-a-folder";
    test::WriteFileBytes(blocker.string(), {0});
    setenv("XDG_DATA_HOME", (blocker / "share").c_str(), 1);
    std::string expectedPath = KeyPathOfAddress(kAlice);
    // The path falls back to somewhere outside the blocker when the folder cannot be made; the
    // checks below look at that fallback path to see that nothing landed there.
    ASSERT_EQ(expectedPath.find(blocker.string()), std::string::npos) << expectedPath;

    EXPECT_EQ(WriteEmailIdFile(kAlice, "text"), E_KEY_WRITE);
    EXPECT_EQ(WriteSmtpSetupFile(kAlice, "smtp.example.com", 25, 0), E_KEY_WRITE);
    EXPECT_FALSE(std::filesystem::exists(expectedPath + ".qid"));
    EXPECT_FALSE(std::filesystem::exists(expectedPath + ".qsm"));
}

}  // namespace
}  // namespace vantrel
