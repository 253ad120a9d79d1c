// The compound-file layer: what it writes is read back by olefile, the file
// on disk changes only at a commit and never when a commit fails, readers stay
// inside their stream, and the lock keeps a second document out.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "platform/PrivateTemp.h"
#include "platform/compound/CompoundFile.h"
#include "tests/support/OleReader.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::platform {
namespace {

using test::Crc32;
using test::OleTree;
using test::ReadFileBytes;
using test::TestRoot;

// Fills a buffer from a linear congruential generator, so a test can make the same bytes again as
// its expected value instead of keeping a copy. The seed picks the sequence; the tests give each
// large stream its own seed so that mixed-up streams would not compare equal.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat quickly. This
        // byte sequence starts over only after 2^24 bytes, so even a 1 MiB stream never wraps, and
        // a block read from the wrong offset shows up as a mismatch.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Reads a whole stream with no effective size cap. A failed read is recorded but does not stop the
// test; the caller's comparison then runs on whatever was left in the vector.
std::vector<uint8_t> ReadAll(CompoundFile& file, const CompoundElement& stream) {
    std::vector<uint8_t> out;
    EXPECT_EQ(file.ReadStream(stream, out, UINT64_MAX), S_OK);
    return out;
}

class CompoundFileTest : public ::testing::Test {
protected:
    // Set afresh for each test, because gtest builds a new fixture object every time. The tests
    // count on no file being there at the start: one of them first expects STG_E_FILENOTFOUND for
    // this path.
    std::string path = (TestRoot() / "store.dft").string();
};

// A tree with a small stream, an empty one, one just over a copy block and one
// of several blocks, in nested storages.
void FillTree(CompoundFile& file) {
    CompoundElement* header = file.Root().CreateStorage("HEADER");
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(file.WriteStream(*header, "VERSION", Bytes("1.0")), S_OK);
    ASSERT_EQ(file.WriteStream(*header, "EMPTY", {}), S_OK);
    CompoundElement* drafts = file.Root().CreateStorage("DRAFTS");
    CompoundElement* one = drafts->CreateStorage("1");
    ASSERT_EQ(file.WriteStream(*one, "PUBLIC", Pattern(kCompoundBlock + 1, 1)), S_OK);
    CompoundStreamWriter writer;
    ASSERT_EQ(file.CreateStream(*one, "PACKAGE", writer), S_OK);
    auto big = Pattern(1 << 20, 2);
    // Writes 1048576 bytes as 104 pieces of 10000 and a last one of 8576, which is where the min
    // is needed. The stream is thus put together from many Write calls, unlike the others, which
    // are handed over whole by WriteStream.
    for (size_t at = 0; at < big.size(); at += 10000) {
        ASSERT_EQ(writer.Write(big.data() + at, std::min<size_t>(10000, big.size() - at)), S_OK);
    }
    ASSERT_EQ(writer.Close(), S_OK);
}

TEST_F(CompoundFileTest, WrittenTreeIsWhatOlefileReads) {
    std::unique_ptr<CompoundFile> file;
    ASSERT_EQ(CompoundFile::Create(path, file), S_OK);
    FillTree(*file);
    ASSERT_EQ(file->Commit(), S_OK);

    // The document is still open here, so its lock must not keep an outside reader from reading
    // the committed file.
    auto tree = OleTree(path);
    ASSERT_TRUE(tree);
    // Storages are listed with size 0 and checksum 0. Each level appears as an entry of its own,
    // so a storage that was lost or added changes the count as well as the names.
    std::map<std::string, test::OleEntry> want{
        {"HEADER", {true, 0, 0}},
        {"HEADER/VERSION", {false, 3, Crc32(Bytes("1.0"))}},
        {"HEADER/EMPTY", {false, 0, Crc32({})}},
        {"DRAFTS", {true, 0, 0}},
        {"DRAFTS/1", {true, 0, 0}},
        {"DRAFTS/1/PUBLIC", {false, kCompoundBlock + 1, Crc32(Pattern(kCompoundBlock + 1, 1))}},
        {"DRAFTS/1/PACKAGE", {false, 1 << 20, Crc32(Pattern(1 << 20, 2))}},
    };
    // Equal counts together with every wanted name being found mean that the tree has no extra
    // entries either.
    ASSERT_EQ(tree->size(), want.size());
    for (const auto& [name, entry] : want) {
        // The name must be checked first, because operator[] on a map inserts a default entry for
        // a missing key and the comparisons would then run on that.
        ASSERT_TRUE(tree->count(name)) << name;
        EXPECT_EQ((*tree)[name].storage, entry.storage) << name;
        EXPECT_EQ((*tree)[name].size, entry.size) << name;
        EXPECT_EQ((*tree)[name].crc32, entry.crc32) << name;
    }
}

TEST_F(CompoundFileTest, ReopenedFileGivesBackTheTreeAndTheBytes) {
    {
        // The inner scope destroys this object before the file is opened again; while it lives,
        // its lock makes a second Open fail with STG_E_LOCKVIOLATION.
        std::unique_ptr<CompoundFile> file;
        ASSERT_EQ(CompoundFile::Create(path, file), S_OK);
        FillTree(*file);
        ASSERT_EQ(file->Commit(), S_OK);
        // After the commit the streams are read from the new file.
        EXPECT_EQ(ReadAll(*file, *file->Root().Child("DRAFTS")->Child("1")->Child("PACKAGE")),
                  Pattern(1 << 20, 2));
    }
    std::unique_ptr<CompoundFile> file;
    ASSERT_EQ(CompoundFile::Open(path, file), S_OK);
    CompoundElement* one = file->Root().Child("drafts")->Child("1");  // names ignore case
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->IsStorage());
    EXPECT_EQ(ReadAll(*file, *one->Child("PACKAGE")), Pattern(1 << 20, 2));
    EXPECT_EQ(ReadAll(*file, *one->Child("PUBLIC")), Pattern(kCompoundBlock + 1, 1));
    EXPECT_EQ(ReadAll(*file, *file->Root().Child("HEADER")->Child("EMPTY")).size(), 0u);

    // A reader never goes past its stream.
    CompoundStreamReader reader;
    ASSERT_EQ(file->OpenStream(*file->Root().Child("HEADER")->Child("VERSION"), reader), S_OK);
    EXPECT_EQ(reader.Size(), 3u);
    uint8_t buffer[16] = {};
    size_t got = 0;
    // Asking for 16 bytes of a 3-byte stream is no error: Read returns S_OK and tells the true
    // count in got. At the end it still returns S_OK with a count of 0, so a loop must stop on the
    // count and not on the status.
    EXPECT_EQ(reader.Read(buffer, sizeof(buffer), &got), S_OK);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(reader.Read(buffer, sizeof(buffer), &got), S_OK);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(reader.Seek(1), S_OK);
    // From offset 1 only 2 bytes remain, so asking for exactly 3 fails. The next call gets its 2
    // bytes, which shows that a failed ReadExact leaves the position at 1.
    EXPECT_EQ(reader.ReadExact(buffer, 3), STG_E_READFAULT);
    EXPECT_EQ(reader.ReadExact(buffer, 2), S_OK);
    // Offset 4 lies beyond the 3-byte stream, and the seek is refused rather than cut back to the
    // end.
    EXPECT_EQ(reader.Seek(4), STG_E_INVALIDNAME);
    std::vector<uint8_t> rest;
    // The last argument is a cap on the size: a longer stream makes the whole read fail and is not
    // cut down to 100 bytes.
    EXPECT_EQ(file->ReadStream(*one->Child("PUBLIC"), rest, 100), STG_E_READFAULT);
}

TEST_F(CompoundFileTest, FileChangesOnlyAtCommitAndDeletedBytesAreGone) {
    std::unique_ptr<CompoundFile> file;
    ASSERT_EQ(CompoundFile::Create(path, file), S_OK);
    FillTree(*file);
    ASSERT_EQ(file->Commit(), S_OK);
    const auto committed = ReadFileBytes(path);

    CompoundElement* drafts = file->Root().Child("DRAFTS");
    // Destroying and writing change only the tree held by the object. The second destroy already
    // misses the element although the file on disk still has it.
    ASSERT_EQ(drafts->DestroyElement("1"), S_OK);
    EXPECT_EQ(drafts->DestroyElement("1"), STG_E_FILENOTFOUND);
    CompoundElement* two = drafts->CreateStorage("2");
    ASSERT_EQ(file->WriteStream(*two, "PUBLIC", Bytes("second")), S_OK);
    EXPECT_EQ(ReadFileBytes(path), committed);

    ASSERT_EQ(file->Commit(), S_OK);
    auto tree = OleTree(path);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(tree->count("DRAFTS/1"));
    EXPECT_TRUE(tree->count("DRAFTS/2/PUBLIC"));
    // None of the destroyed stream's bytes are left in the file.
    auto now = ReadFileBytes(path);
    // These are the bytes of DRAFTS/1/PACKAGE, the largest stream destroyed above.
    auto needle = Pattern(1 << 20, 2);
    // Only the first 64 bytes are searched for. A compound file stores a stream in sectors that
    // need not be adjacent, so a longer needle could be split and missed even if the data were
    // still there.
    EXPECT_EQ(std::search(now.begin(), now.end(), needle.begin(), needle.begin() + 64), now.end());
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(CompoundFileTest, FailedCommitLeavesTheOldFileAndTheTreeUsable) {
    std::unique_ptr<CompoundFile> file;
    ASSERT_EQ(CompoundFile::Create(path, file), S_OK);
    FillTree(*file);
    ASSERT_EQ(file->Commit(), S_OK);
    const auto committed = ReadFileBytes(path);

    CompoundElement* two = file->Root().Child("DRAFTS")->CreateStorage("2");
    ASSERT_EQ(file->WriteStream(*two, "PACKAGE", Pattern(300000, 3)), S_OK);
    // The faults strike before the first byte, early, midway and near the end. The two PACKAGE
    // streams alone need 1048576 + 300000 = 1348576 bytes, so a limit of 1300000 still stops the
    // commit before it is complete.
    for (uint64_t after : {uint64_t{0}, uint64_t{511}, uint64_t{70000}, uint64_t{1300000}}) {
        SCOPED_TRACE(after);
        file->InjectWriteFault(after);
        EXPECT_EQ(file->Commit(), STG_E_MEDIUMFULL);
        EXPECT_EQ(ReadFileBytes(path), committed);
        EXPECT_FALSE(std::filesystem::exists(path + ".new"));
        // Both the committed and the new streams still read.
        EXPECT_EQ(ReadAll(*file, *file->Root().Child("DRAFTS")->Child("1")->Child("PACKAGE")),
                  Pattern(1 << 20, 2));
        // This stream has never reached the committed file, so a failed commit must not throw away
        // the pending bytes. The pointer taken before the loop must stay valid too.
        EXPECT_EQ(ReadAll(*file, *two->Child("PACKAGE")), Pattern(300000, 3));
    }
    // Clears the fault. The same object then commits without being reopened, and both the old and
    // the pending stream must arrive.
    file->InjectWriteFault(std::nullopt);
    ASSERT_EQ(file->Commit(), S_OK);
    auto tree = OleTree(path);
    ASSERT_TRUE(tree);
    EXPECT_EQ((*tree)["DRAFTS/2/PACKAGE"].crc32, Crc32(Pattern(300000, 3)));
    EXPECT_EQ((*tree)["DRAFTS/1/PACKAGE"].crc32, Crc32(Pattern(1 << 20, 2)));
}

TEST_F(CompoundFileTest, DetachedStorageReplacesTheOldOneAndCanBePutBack) {
    std::unique_ptr<CompoundFile> file;
    ASSERT_EQ(CompoundFile::Create(path, file), S_OK);
    FillTree(*file);
    ASSERT_EQ(file->Commit(), S_OK);

    // A storage can be built and given streams before it belongs to any tree, so a replacement is
    // complete before it takes the old one's place.
    auto fresh = CompoundElement::NewStorage("1");
    ASSERT_EQ(file->WriteStream(*fresh, "PUBLIC", Bytes("new")), S_OK);
    CompoundElement* drafts = file->Root().Child("DRAFTS");
    // Put takes ownership of the new storage and hands back the child of the same name that it
    // displaced. Holding on to that result is what makes the undo below possible, with the old
    // streams still readable.
    auto old = drafts->Put(std::move(fresh));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(ReadAll(*file, *drafts->Child("1")->Child("PUBLIC")), Bytes("new"));
    drafts->Put(std::move(old));
    EXPECT_EQ(ReadAll(*file, *drafts->Child("1")->Child("PUBLIC")), Pattern(kCompoundBlock + 1, 1));
    EXPECT_EQ(drafts->Children().size(), 1u);
    EXPECT_EQ(CompoundElement::NewStorage("bad/name"), nullptr);
    // The format gives a name 64 bytes of UTF-16 including the terminator, which leaves 31
    // characters; 32 is the first length that must be refused.
    EXPECT_EQ(CompoundElement::NewStorage(std::string(32, 'x')), nullptr);
}

TEST_F(CompoundFileTest, LockKeepsASecondDocumentOut) {
    std::unique_ptr<CompoundFile> first;
    ASSERT_EQ(CompoundFile::Create(path, first), S_OK);
    std::unique_ptr<CompoundFile> second;
    // Both objects live in one process, so the lock has to work between two handles there and not
    // just between processes. POSIX record locks, for example, would let the second one in.
    EXPECT_EQ(CompoundFile::Open(path, second), STG_E_LOCKVIOLATION);
    EXPECT_EQ(CompoundFile::Create(path, second), STG_E_LOCKVIOLATION);
    first.reset();
    // Nothing was committed through the first object, yet the file opens: Create alone already
    // leaves a valid compound file, and the refused Create did not damage it.
    EXPECT_EQ(CompoundFile::Open(path, second), S_OK);
}

TEST_F(CompoundFileTest, WhatIsAndIsNotACompoundFile) {
    EXPECT_EQ(CompoundFile::IsStorageFile(path), STG_E_FILENOTFOUND);
    test::MakeFile(path, Bytes("plain text, not a compound file"));
    // S_FALSE is a success code, so a caller must compare with S_OK; a mere test for failure would
    // take plain text for a compound file.
    EXPECT_EQ(CompoundFile::IsStorageFile(path), S_FALSE);
    std::unique_ptr<CompoundFile> file;
    EXPECT_EQ(CompoundFile::Open(path, file), STG_E_INVALIDHEADER);
    // Two bytes of the signature are fewer than the eight needed, and a file that short is
    // answered with S_FALSE and not with a read error.
    test::MakeFile(path, {0xD0, 0xCF});
    EXPECT_EQ(CompoundFile::IsStorageFile(path), S_FALSE);
    EXPECT_EQ(CompoundFile::IsStorageFile(TestRoot().string()), S_FALSE);
    // The signature alone, then garbage: libgsf refuses it.
    auto forged = Pattern(4096, 9);
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), forged.begin());
    test::MakeFile(path, forged);
    // IsStorageFile goes by the signature only, so S_OK does not promise that Open will succeed.
    EXPECT_EQ(CompoundFile::IsStorageFile(path), S_OK);
    EXPECT_EQ(CompoundFile::Open(path, file), STG_E_INVALIDHEADER);
    EXPECT_EQ(ReadFileBytes(path), forged);
}

TEST_F(CompoundFileTest, StreamBytesNeverSitInANamedTemporaryFile) {
    std::unique_ptr<CompoundFile> file;
    ASSERT_EQ(CompoundFile::Create(path, file), S_OK);
    FillTree(*file);
    auto folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    // The file object is still alive and uncommitted, so its stream bytes are being held somewhere
    // at this moment; none of that may show as a name in the private folder.
    EXPECT_TRUE(test::FolderNames(folder).empty());
}

}  // namespace
}  // namespace vantrel::platform
