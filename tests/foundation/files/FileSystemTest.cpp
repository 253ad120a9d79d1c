/*
 * Checks path and folder helpers and the reading of version records, using real files under the
 * test root. Mind the return values, which do not agree: CreateDirectoryPath gives 1 for success
 * and 0 for refusal, the version calls and GetSpecialFolderPath give 0 for success, and
 * GetQelProfileDir gives 0 when it has no folder for the number. Output variables start with
 * recognisable values, so a test can tell whether a call set, cleared or left them.
 */
#include <gtest/gtest.h>

#include "foundation/files/FileSystem.h"
#include "foundation/files/FileVersion.h"
#include "foundation/files/UtilLibrary.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

TEST(FileSystem, IsFullPath) {
    EXPECT_TRUE(IsFullPath("/"));
    EXPECT_TRUE(IsFullPath("/home/ann"));
    EXPECT_FALSE(IsFullPath(""));
    EXPECT_FALSE(IsFullPath("home/ann"));
    EXPECT_FALSE(IsFullPath("./a"));
}

TEST(FileSystem, CreateDirectoryPathMakesEveryLevel) {
    const std::string root = test::TestRoot().string();
    EXPECT_EQ(CreateDirectoryPath(root + "/a/b/c/"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a"));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b/c"));
    EXPECT_EQ(CreateDirectoryPath(root + "/a/b/c"), 1);  // already there
}

TEST(FileSystem, CreateDirectoryPathRefusals) {
    const std::string root = test::TestRoot().string();
    test::WriteFileBytes(root + "/file", {1});
    struct Row {
        std::string path;
        const char* why;
    };
    for (const Row& row :
         {Row{"relative/path", "relative"}, Row{"//server/share", "network form"},
          Row{root + "/file/sub", "a file in the way"}, Row{root + "/file", "a file"}}) {
        EXPECT_EQ(CreateDirectoryPath(row.path), 0) << row.why;
    }
}

TEST(FileVersion, ReadsTheProgramsOwnRecord) {
    uint32_t first = 1, second = 1;
    ASSERT_EQ(GetProgramFileVersion(first, second, true), 0);
    // Each number packs two 16-bit parts with the first in the high half, so major 2 and minor 5
    // would give 0x00020005.
    EXPECT_EQ(first, (uint32_t{VANTREL_TEST_VERSION_MAJOR} << 16) | VANTREL_TEST_VERSION_MINOR);
    EXPECT_EQ(second, (uint32_t{VANTREL_TEST_VERSION_PATCH} << 16) | VANTREL_TEST_VERSION_TWEAK);
    // With false the same call fills both numbers with a different pair, so the flag must match
    // what the caller means to read.
    ASSERT_EQ(GetProgramFileVersion(first, second, false), 0);
    EXPECT_EQ(first, 0x0409u);
    EXPECT_EQ(second, 1200u);
}

TEST(FileVersion, AFileWithoutARecordFails) {
    const auto file = test::TestRoot() / "plain";
    test::WriteFileBytes(file, std::vector<uint8_t>(1000, 7));
    uint32_t first = 5, second = 5;
    EXPECT_EQ(GetFileVersion(file, first, second, true), E_FAIL);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
}

TEST(UtilLibrary, ProfileFoldersAndTheDocumentsFolder) {
    // An unknown folder number must leave the caller's string alone, unlike a failed version read,
    // which zeroes its outputs.
    std::string folder = "untouched";
    EXPECT_EQ(UtilLibrary().GetQelProfileDir(folder, 9), 0);
    EXPECT_EQ(folder, "untouched");
    EXPECT_NE(UtilLibrary().GetQelProfileDir(folder, kProfileAddressBook), 0);
    EXPECT_TRUE(folder.ends_with("/vantrel/addressbook"));

    std::string documents;
    EXPECT_EQ(GetSpecialFolderPath(kSpecialFolderPersonal, documents), 0);
    EXPECT_EQ(documents, std::getenv("HOME"));
    EXPECT_EQ(GetSpecialFolderPath(36, documents), E_FAIL);
}

}  // namespace
}  // namespace vantrel
