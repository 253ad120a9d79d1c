/*
 * Checks the two file helpers on real files: moving a file into a side folder without replacing
 * one there, and reading a file only up to a size limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "security/keystore/SafeFile.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(SafeFile, MovingAsideNeverReplacesAFile) {
    fs::path folder = test::TestRoot() / "keys";
    fs::create_directories(folder);
    std::string path = (folder / "EM_A.qky").string();
    std::string moved;
    for (uint8_t round = 0; round < 3; ++round) {
        // Each round writes its own number, so the content tells which file came first.
        test::WriteFileBytes(path, {round});
        ASSERT_TRUE(MoveFileAside(path, "aside", &moved));
        EXPECT_FALSE(fs::exists(path));
    }
    // The first file keeps its name and later ones get \".1\" and \".2\", so the third round ends
    // at \".2\".
    EXPECT_EQ(moved, (folder / "aside" / "EM_A.qky.2").string());
    EXPECT_EQ(test::FolderNames(folder / "aside"),
              (std::vector<std::string>{"EM_A.qky", "EM_A.qky.1", "EM_A.qky.2"}));
    EXPECT_EQ(test::ReadFileBytes(folder / "aside" / "EM_A.qky"), std::vector<uint8_t>{0});
    // The last round already moved the file away, so there is nothing left to move.
    EXPECT_FALSE(MoveFileAside(path, "aside"));
}

TEST(SafeFile, SmallFilesAreReadWithinTheirLimit) {
    std::string path = (test::TestRoot() / "small").string();
    test::WriteFileBytes(path, std::vector<uint8_t>(100, 7));
    std::vector<uint8_t> bytes;
    // The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99.
    EXPECT_TRUE(ReadSmallFile(path, bytes, 100));
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_FALSE(ReadSmallFile(path, bytes, 99));
    EXPECT_FALSE(ReadSmallFile(path + "x", bytes, 100));
}

}  // namespace
}  // namespace vantrel
