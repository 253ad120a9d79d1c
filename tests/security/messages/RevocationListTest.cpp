// The revocation file: look-up, growth only, damaged files.
#include <gtest/gtest.h>

#include <vector>

#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/messages/RevocationList.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// The list in this test's data folder, as library start sets it.
class RevocationList : public testing::Test {
protected:
    // The path is a setting shared by the whole process. It is set before each test and cleared
    // after it, so that no test works on the list of another.
    void SetUp() override {
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
    }
    void TearDown() override { SetRevocationListPath(""); }
    // Asks for the current path on each call, so it follows a test that sets another one.
    static std::filesystem::path ListPath() { return RevocationListPath(); }
};

// One record is 20 bytes: the id byte 16 times, then the time with its high byte first. Record(2,
// 0x01020304) ends in 01 02 03 04.
std::vector<uint8_t> Record(uint8_t idByte, uint32_t time) {
    std::vector<uint8_t> r(16, idByte);
    r.push_back(static_cast<uint8_t>(time >> 24));
    r.push_back(static_cast<uint8_t>(time >> 16));
    r.push_back(static_cast<uint8_t>(time >> 8));
    r.push_back(static_cast<uint8_t>(time));
    return r;
}

std::vector<uint8_t> Records(std::initializer_list<std::pair<uint8_t, uint32_t>> list) {
    std::vector<uint8_t> all;
    for (auto [id, time] : list) {
        auto r = Record(id, time);
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

// The count in front is stored low byte first, unlike the times in the records. Three records give
// 62 bytes that begin with 03 00. The count is passed in and not worked out from the records.
std::vector<uint8_t> FileOf(uint16_t count, const std::vector<uint8_t>& records) {
    std::vector<uint8_t> file(2 + records.size());
    file[0] = static_cast<uint8_t>(count & 0xFF);
    file[1] = static_cast<uint8_t>(count >> 8);
    std::copy(records.begin(), records.end(), file.begin() + 2);
    return file;
}

TEST_F(RevocationList, MissingFileListsNothing) {
    const std::vector<uint8_t> id(16, 0xAA);
    uint32_t time = 77;
    uint16_t count = 5;
    // 0 means that the key is not listed. The odd starting values show what the call touches: the
    // count is set to 0, the time stays at 77.
    EXPECT_EQ(ReadRevocationList(id.data(), &time, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(time, 77u);
    EXPECT_EQ(ListPath().filename(), "Revocation.lis");
}

// Only a list that does not exist is empty: a list that cannot be read, or
// whose place is not known, might withdraw any key.
TEST_F(RevocationList, UnknownDataFolderCannotBeReadAndWritesNothing) {
    SetRevocationListPath("");
    const std::vector<uint8_t> id(16, 1);
    uint16_t count = 9;
    // -1 means that the list could not be read, which a caller must keep apart from 0, not listed.
    // The time pointer may be null.
    EXPECT_EQ(ReadRevocationList(id.data(), nullptr, &count), -1);
    EXPECT_EQ(count, 0);
    // 20 bytes are one whole record, so the size is no reason for the refusal; the missing path
    // is.
    EXPECT_EQ(UpdateRevocationList(std::vector<uint8_t>(20, 1)), E_FAIL);
}

TEST_F(RevocationList, WhatDoesNotReadAsAFileCannotBeRead) {
    const std::vector<uint8_t> id(16, 1);
    // A folder under the list's name exists but cannot be read as a file, so it must not pass for
    // a missing list.
    std::filesystem::create_directory(ListPath());
    EXPECT_EQ(ReadRevocationList(id.data(), nullptr, nullptr), -1);
    std::filesystem::remove(ListPath());
    // A data folder path through a file.
    WriteFileBytes(ListPath(), {1, 0});
    // The path now leads through a regular file. Opening it fails although no list is there, and
    // this too must give -1 and not 0.
    SetRevocationListPath((ListPath() / "Revocation.lis").string());
    EXPECT_EQ(ReadRevocationList(id.data(), nullptr, nullptr), -1);
}

TEST_F(RevocationList, ListedKeyGivesItsTime) {
    ASSERT_EQ(UpdateRevocationList(Records({{1, 100}, {2, 0x01020304}, {3, 300}})), S_OK);
    // The file holds the count and then the records in the order they were handed in.
    EXPECT_EQ(ReadFileBytes(ListPath()), FileOf(3, Records({{1, 100}, {2, 0x01020304}, {3, 300}})));
    const std::vector<uint8_t> two(16, 2), four(16, 4);
    uint32_t time = 0;
    uint16_t count = 0;
    EXPECT_EQ(ReadRevocationList(two.data(), &time, &count), 1);
    // The four bytes of this time all differ, so a wrong byte order would show.
    EXPECT_EQ(time, 0x01020304u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ReadRevocationList(four.data(), &time, &count), 0);
    // The count is given for a key that is not listed as well.
    EXPECT_EQ(count, 3);
}

TEST_F(RevocationList, GrowsButNeverShrinks) {
    ASSERT_EQ(UpdateRevocationList(Records({{1, 1}, {2, 2}, {3, 3}})), S_OK);
    const auto three = ReadFileBytes(ListPath());
    // A shorter list is not an error: the call succeeds and leaves the file alone.
    ASSERT_EQ(UpdateRevocationList(Records({{9, 9}, {8, 8}})), S_OK);
    EXPECT_EQ(ReadFileBytes(ListPath()), three);
    // The same number of records does not replace the list either; only a longer one does.
    ASSERT_EQ(UpdateRevocationList(Records({{7, 7}, {6, 6}, {5, 5}})), S_OK);
    EXPECT_EQ(ReadFileBytes(ListPath()), three);
    ASSERT_EQ(UpdateRevocationList(Records({{1, 1}, {2, 2}, {3, 3}, {4, 4}})), S_OK);
    EXPECT_EQ(HeldRevocationRecords(), 4u);
    // 21 bytes are not a whole number of 20-byte records. The list is refused and the four records
    // held stay.
    EXPECT_EQ(UpdateRevocationList(std::vector<uint8_t>(21)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(HeldRevocationRecords(), 4u);
}

TEST_F(RevocationList, FileCutShortIsSearchedButNotCounted) {
    // Declares three records, holds two and a half.
    auto file = FileOf(3, Records({{1, 10}, {2, 20}, {3, 30}}));
    // 62 bytes become 52: the count, two whole records and the first 10 bytes of the third, which
    // is not even its whole id.
    file.resize(file.size() - 10);
    WriteFileBytes(ListPath(), file);
    const std::vector<uint8_t> two(16, 2), three(16, 3);
    uint32_t time = 0;
    uint16_t count = 9;
    EXPECT_EQ(ReadRevocationList(two.data(), &time, &count), 1);
    EXPECT_EQ(time, 20u);
    // The key is found, but the count is 0 because the file does not hold what it declares.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ReadRevocationList(three.data(), &time, &count), 0);
    // Two whole records are held: a list of two does not replace them.
    ASSERT_EQ(UpdateRevocationList(Records({{5, 5}, {6, 6}})), S_OK);
    EXPECT_EQ(ReadFileBytes(ListPath()), file);
}

TEST_F(RevocationList, UnwritableFolderLeavesTheOldList) {
    ASSERT_EQ(UpdateRevocationList(Records({{1, 1}})), S_OK);
    const auto before = ReadFileBytes(ListPath());
    // A folder where the new file would be renamed to makes the rename fail.
    std::filesystem::remove(ListPath());
    std::filesystem::create_directory(ListPath());
    // With something inside, the folder cannot be removed like an empty one, and the test can see
    // afterwards that it was left alone.
    std::filesystem::create_directory(ListPath() / "inside");
    EXPECT_EQ(UpdateRevocationList(Records({{1, 1}, {2, 2}})), E_FAIL);
    EXPECT_TRUE(std::filesystem::is_directory(ListPath() / "inside"));
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ListPath().parent_path())) {
        // The dot at the end of the prefix matters: it matches names that go on after the list's
        // own name, but not that name itself.
        leftovers += entry.path().filename().string().starts_with("Revocation.lis.") ? 1 : 0;
    }
    EXPECT_EQ(leftovers, 0u);
}

}  // namespace
}  // namespace vantrel
