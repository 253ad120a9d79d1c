#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "security/keystore/SafeFile.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(SafeFile, ReplacesTheContentPrivatelyAndLeavesNoTemporaryFile) {
    std::string path = (test::TestRoot() / "file.bin").string();
    test::WriteFileBytes(path, {1, 2, 3});
    ASSERT_TRUE(WriteFileReplacing(path, std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(test::ReadFileBytes(path), (std::vector<uint8_t>{4, 5}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> names = test::FolderNames(test::TestRoot());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".new") != n.npos; }),
              0);
}

TEST(SafeFile, FailedReplacementLeavesNothingBehind) {
    fs::path folder = test::TestRoot() / "blocked";
    fs::create_directories(folder / "target");
    EXPECT_FALSE(WriteFileReplacing((folder / "target").string(), std::vector<uint8_t>{1}));
    EXPECT_EQ(test::FolderNames(folder), std::vector<std::string>{"target"});
}

TEST(SafeFile, MovingAsideNeverReplacesAFile) {
    fs::path folder = test::TestRoot() / "keys";
    fs::create_directories(folder);
    std::string path = (folder / "EM_A.qky").string();
    std::string moved;
    for (uint8_t round = 0; round < 3; ++round) {
        test::WriteFileBytes(path, {round});
        ASSERT_TRUE(MoveFileAside(path, "aside", &moved));
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(moved, (folder / "aside" / "EM_A.qky.2").string());
    EXPECT_EQ(test::FolderNames(folder / "aside"),
              (std::vector<std::string>{"EM_A.qky", "EM_A.qky.1", "EM_A.qky.2"}));
    EXPECT_EQ(test::ReadFileBytes(folder / "aside" / "EM_A.qky"), std::vector<uint8_t>{0});
    EXPECT_FALSE(MoveFileAside(path, "aside"));
}

TEST(SafeFile, RenameRefusesToReplace) {
    std::string a = (test::TestRoot() / "a").string(), b = (test::TestRoot() / "b").string();
    test::WriteFileBytes(a, {1});
    test::WriteFileBytes(b, {2});
    EXPECT_FALSE(RenameNoReplace(a, b));
    EXPECT_EQ(test::ReadFileBytes(b), std::vector<uint8_t>{2});
    fs::remove(b);
    EXPECT_TRUE(RenameNoReplace(a, b));
}

TEST(SafeFile, SmallFilesAreReadWithinTheirLimit) {
    std::string path = (test::TestRoot() / "small").string();
    test::WriteFileBytes(path, std::vector<uint8_t>(100, 7));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadSmallFile(path, bytes, 100));
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_FALSE(ReadSmallFile(path, bytes, 99));
    EXPECT_FALSE(ReadSmallFile(path + "x", bytes, 100));
}

}  // namespace
}  // namespace vantrel
