// Saving through a temporary file beside the target: the content arrives
// whole or not at all, privately, and nothing is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "foundation/files/SaveFile.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Finds leftovers by ".new" anywhere in the name, so this count depends on how temporary files are
// named. A target such as "new.bin" isn't counted, because its dot comes after the word.
size_t TemporaryFilesIn(const fs::path& folder) {
    const std::vector<std::string> names = test::FolderNames(folder);
    return static_cast<size_t>(std::count_if(
        names.begin(), names.end(), [](const std::string& n) { return n.find(".new") != n.npos; }));
}

TEST(SaveFile, ReplacesTheContentPrivatelyAndLeavesNoTemporaryFile) {
    const std::string path = (test::TestRoot() / "file.bin").string();
    test::WriteFileBytes(path, {1, 2, 3});
    ASSERT_TRUE(SaveFile(path, std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(test::ReadFileBytes(path), (std::vector<uint8_t>{4, 5}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TemporaryFilesIn(test::TestRoot()), 0u);
}

TEST(SaveFile, FailedReplacementLeavesNothingBehind) {
    const fs::path folder = test::TestRoot() / "blocked";
    // The target is a folder, and a file can't be renamed over a folder, so the save fails at its
    // last step. The full listing below then catches a leftover under any name.
    fs::create_directories(folder / "target");
    EXPECT_FALSE(SaveFile((folder / "target").string(), std::vector<uint8_t>{1}));
    EXPECT_EQ(test::FolderNames(folder), std::vector<std::string>{"target"});
}

TEST(SaveFile, TheNoReplaceFormNeverTakesAUsedName) {
    const std::string path = (test::TestRoot() / "new.bin").string();
    ASSERT_TRUE(SaveFile(path, std::vector<uint8_t>{1}, SaveMode::kNoReplace));
    EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>{1});
    EXPECT_FALSE(SaveFile(path, std::vector<uint8_t>{2}, SaveMode::kNoReplace));
    // Callers tell a used name from other failures by errno, so clean-up after the refused save
    // must not overwrite it. Nothing may be called between the save and this check that could
    // change it.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>{1});
    EXPECT_EQ(TemporaryFilesIn(test::TestRoot()), 0u);
}

TEST(SaveFile, APieceByPieceSaveShowsNothingUntilItCommits) {
    const std::string path = (test::TestRoot() / "piece.bin").string();
    test::WriteFileBytes(path, {9});
    {
        CSaveFile file;
        ASSERT_TRUE(file.Open(path));
        // The bytes go to the separate file behind fd(), so the target still reads 9 until Commit.
        ASSERT_EQ(::write(file.fd(), "ab", 2), 2);
        EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>{9});
        // Dropped without a commit: the old file stays, the copy is gone.
    }
    EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>{9});
    EXPECT_EQ(TemporaryFilesIn(test::TestRoot()), 0u);

    CSaveFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_EQ(::write(file.fd(), "ab", 2), 2);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test::ReadFileBytes(path), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(TemporaryFilesIn(test::TestRoot()), 0u);
    // Committed once, a second commit has nothing to give.
    EXPECT_FALSE(file.Commit());
}

TEST(SaveFile, ALongNameGetsAShortTemporaryNameInTheSameFolder) {
    // Common file systems allow 255 bytes in a name. With 250 already used, only five are left for
    // a suffix, so a temporary name built by extending the target's would soon be too long.
    const std::string path = (test::TestRoot() / std::string(250, 'n')).string();
    ASSERT_TRUE(SaveFile(path, std::vector<uint8_t>{7}));
    EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>{7});
    EXPECT_EQ(TemporaryFilesIn(test::TestRoot()), 0u);
}

TEST(SaveFile, RenameRefusesToReplace) {
    const std::string a = (test::TestRoot() / "a").string(), b = (test::TestRoot() / "b").string();
    test::WriteFileBytes(a, {1});
    test::WriteFileBytes(b, {2});
    // A plain rename would silently replace b. The same call succeeds once b is removed, which
    // shows that the used name alone caused the refusal.
    EXPECT_FALSE(RenameNoReplace(a, b));
    EXPECT_EQ(test::ReadFileBytes(b), std::vector<uint8_t>{2});
    fs::remove(b);
    EXPECT_TRUE(RenameNoReplace(a, b));
}

// A copy arrives whole and replaces the old file by a rename (a new file,
// not the old one written over); a copy that cannot be made, from a missing
// file, a folder or a FIFO, leaves the target as it was.
TEST(SaveFile, ACopyReplacesTheTargetOnlyWhenComplete) {
    const fs::path folder = test::TestRoot() / "copy";
    fs::create_directories(folder / "dir");
    // The pattern repeats every 256 bytes, since 7 is odd and i * 7 is cut to one byte. A lost
    // block of a multiple of 256 bytes would therefore show only in the length, which the vector
    // comparison also checks.
    std::vector<uint8_t> big(200 * 1024);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    test::WriteFileBytes((folder / "source").string(), big);
    test::WriteFileBytes((folder / "target").string(), {9, 9});
    struct stat before {};
    ASSERT_EQ(stat((folder / "target").c_str(), &before), 0);
    ASSERT_TRUE(SaveFileCopy((folder / "source").string(), (folder / "target").string()));
    EXPECT_EQ(test::ReadFileBytes((folder / "target").string()), big);
    struct stat after {};
    ASSERT_EQ(stat((folder / "target").c_str(), &after), 0);
    // Writing over the old file would keep its inode number. The new file must exist before the
    // rename frees the old one, so the number can't match through reuse.
    EXPECT_NE(after.st_ino, before.st_ino);

    // Opening a FIFO for reading normally waits for a writer, and there is none here. A copy that
    // opened it that way would hang the test instead of returning false.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const char* from : {"missing", "dir", "fifo"}) {
        SCOPED_TRACE(from);
        EXPECT_FALSE(SaveFileCopy((folder / from).string(), (folder / "target").string()));
        // The target holds the content of the successful copy above by now, so each failed source
        // must leave those bytes in place.
        EXPECT_EQ(test::ReadFileBytes((folder / "target").string()), big);
    }
    EXPECT_EQ(TemporaryFilesIn(folder), 0u);
}

}  // namespace
}  // namespace vantrel
