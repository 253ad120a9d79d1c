// The package service against real zip files: ours checked by `unzip -t`,
// Python's read by ours, and hostile packages laid out byte by byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "security/package/PackageService.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::MakeFile;
using test::ReadFileBytes;
using test::TestRoot;
using test::WriteFileBytes;

// Made at build time by make_packages.py.
fs::path FixtureDir() {
    // The path is fixed when the tests are compiled, so they have to run on a machine where that
    // folder still exists.
    return VANTREL_PACKAGE_FIXTURES;
}

// Builds repeatable test data: runs of 4096 bytes alternate between a repeated 12-character text,
// which deflate shrinks well, and generator output, which it can hardly shrink. The same size and
// seed give the same bytes, because the C++ standard fixes the output of mt19937. A size of 300000
// gives 73 full runs (299008 bytes) and a last one of 992 bytes; counted from zero that last run
// is number 73, odd and therefore random.
std::vector<uint8_t> MixedBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(seed);
    for (size_t i = 0; i < size; ++i) {
        // Byte 4095 still belongs to text run 0, byte 4096 opens random run 1. The generator is
        // called in odd runs alone, and the cast keeps the low eight bits of its result.
        bytes[i] = (i / 4096) % 2 == 0 ? static_cast<uint8_t>("lorem ipsum "[i % 12])
                                       : static_cast<uint8_t>(random());
    }
    return bytes;
}

// Pins which check comes first: without a package the calls that need one answer
// E_PACKAGE_NOT_SET, even AddFile with a file that exists.
TEST(PackageServiceTest, OperationsBeforeAPackageIsSetSayNotSet) {
    CPackageService service;
    const fs::path file = MakeFile(TestRoot() / "a.txt", {'a'});
    std::vector<std::string> names;
    EXPECT_EQ(service.AddFile(file), E_PACKAGE_NOT_SET);
    EXPECT_EQ(service.RemoveFile("a.txt"), E_PACKAGE_NOT_SET);
    EXPECT_EQ(service.ExtractFile("a.txt", TestRoot()), E_PACKAGE_NOT_SET);
    EXPECT_EQ(service.ListEntries(&names), E_PACKAGE_NOT_SET);
    EXPECT_EQ(service.DestroyPackage(), E_PACKAGE_NOT_SET);
    // A null output pointer is reported ahead of the absent package, so the argument check has to
    // stay in front of the set check.
    EXPECT_EQ(service.GetFileEnum(nullptr), E_INVALIDARG);
    EXPECT_EQ(service.CreatePackage(""), E_PACKAGE_NOT_FOUND);
}

// CreatePackage accepts a path where a one-byte file that is no zip already lies, and the package
// then counts as set and empty. With no file added, DestroyPackage must drop the path and leave
// that file alone.
TEST(PackageServiceTest, CreatedPackageWithoutAddsListsEmptyAndDestroysNothing) {
    const fs::path path = MakeFile(TestRoot() / "already.zip", {'x'});
    CPackageService service;
    ASSERT_EQ(service.CreatePackage(path), 0);
    // The old element shows that ListEntries clears the caller's vector even when it has no name
    // to put in.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(service.ListEntries(&names), 0);
    EXPECT_TRUE(names.empty());
    // The package is set by now, so the missing entry is the error, where a fresh service would
    // answer E_PACKAGE_NOT_SET.
    EXPECT_EQ(service.RemoveFile("a.txt"), E_PACKAGE_NOT_FOUND);
    EXPECT_EQ(service.DestroyPackage(), 0);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(service.IsSet());
}

TEST(PackageServiceTest, AddedFilesPassUnzipAndExtractToTheSameBytes) {
    const auto letter = MixedBytes(300000, 1);
    // The source lies three folders deep to show that the entry is stored under the file name
    // alone.
    const fs::path a = MakeFile(TestRoot() / "in/deep/folder/letter.txt", letter);
    const fs::path b = MakeFile(TestRoot() / "in/empty.bin", {});
    const fs::path package = TestRoot() / "message.zip";

    CPackageService service;
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(a), 0);
    ASSERT_EQ(service.AddFile(b), 0);
    // A source file that cannot be found fails this one call; the two entries added before it must
    // stay intact, which the checks below confirm.
    EXPECT_EQ(service.AddFile((TestRoot() / "in/missing.txt").string()), E_PACKAGE_NOT_FOUND);

    // The shell sees the path in single quotes, so the test root must not contain one. An exit
    // status of 0 means unzip could inflate the entries and their checksums matched.
    const std::string check = "unzip -tq '" + package.string() + "' >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);

    // A second service shares nothing with the one that packed, so what it lists comes from the
    // file on disk.
    CPackageService reader;
    ASSERT_EQ(reader.OpenPackage(package), 0);
    std::vector<PackageEntry> entries;
    ASSERT_EQ(reader.ListEntries(entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "letter.txt");
    EXPECT_EQ(entries[0].size, letter.size());
    EXPECT_EQ(entries[1].name, "empty.bin");

    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    std::string written;
    ASSERT_EQ(reader.ExtractFile("letter.txt", out, &written), 0);
    EXPECT_EQ(written, (out / "letter.txt").string());
    EXPECT_EQ(ReadFileBytes(written), letter);
    ASSERT_EQ(reader.ExtractFile("empty.bin", out), 0);
    EXPECT_EQ(fs::file_size(out / "empty.bin"), 0u);
    EXPECT_EQ(reader.ExtractFile("nothing.txt", out), E_PACKAGE_NOT_FOUND);
    // The names are expected in alphabetical order although letter.txt was extracted first. The
    // exact list also shows that the failed extraction left nothing behind.
    EXPECT_EQ(FolderNames(out), (std::vector<std::string>{"empty.bin", "letter.txt"}));
}

TEST(PackageServiceTest, AnExtractedFileKeepsTheTimeOfTheFileThatWasAdded) {
    const fs::path a = MakeFile(TestRoot() / "in/report.pdf", MixedBytes(1000, 2));
    // A file last changed well before it was packed, at an odd second.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000001, 0}};
    // The first element is the access time, which UTIME_OMIT leaves alone, and the second the
    // modification time. This must happen before AddFile, which carries the time into the archive.
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    const fs::path package = TestRoot() / "times.zip";
    CPackageService service;
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(a), 0);
    CPackageService reader;
    ASSERT_EQ(reader.OpenPackage(package), 0);
    const fs::path out = TestRoot() / "times";
    fs::create_directories(out);
    std::string written;
    ASSERT_EQ(reader.ExtractFile("report.pdf", out, &written), 0);
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    // The zip keeps the time to two seconds.
    EXPECT_LE(1700000001 - st.st_mtime, 1);
    // The zip time field stores seconds halved, so 1700000001 comes back as 1700000000 and the
    // difference is 1. This bound catches rounding upwards: 1700000002 would give -1.
    EXPECT_GE(1700000001 - st.st_mtime, 0);
}

// Entries are named after the file without its folder, so one/a.txt and two/a.txt both become
// a.txt. The second add must replace the first, or a lookup by name would be ambiguous.
TEST(PackageServiceTest, AddingAFileOfTheSameNameReplacesTheEntryAndRemoveTakesItOut) {
    const fs::path package = TestRoot() / "p.zip";
    CPackageService service;
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "one/a.txt", {'1'})), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "keep.txt", {'k'})), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "two/a.txt", {'2', '2'})), 0);
    std::vector<PackageEntry> entries;
    ASSERT_EQ(service.ListEntries(entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    // keep.txt is one byte long, so a size of 2 at index 0 can only be the new a.txt, still ahead
    // of keep.txt as the old one was.
    EXPECT_EQ(entries[0].size, 2u);

    EXPECT_EQ(service.RemoveFile("missing.txt"), E_PACKAGE_NOT_FOUND);
    EXPECT_EQ(service.RemoveFile("a.txt"), 0);
    // The vector still holds two entries from the earlier call, so a size of 1 also shows that its
    // contents are replaced, not appended to.
    ASSERT_EQ(service.ListEntries(entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "keep.txt");

    // This time the service wrote the archive itself, so DestroyPackage deletes it, unlike after a
    // CreatePackage with no adds.
    EXPECT_EQ(service.DestroyPackage(), 0);
    EXPECT_FALSE(fs::exists(package));
}

TEST(PackageServiceTest, PackageMadeByPythonIsListedAndExtracted) {
    CPackageService service;
    ASSERT_EQ(service.OpenPackage(FixtureDir() / "python.zip"), 0);
    std::vector<std::string> names;
    // The expected names are not in alphabetical order, so the service must not sort them.
    ASSERT_EQ(service.GetFileEnum(&names), 0);
    EXPECT_EQ(names,
              (std::vector<std::string>{"header.tmp", "letter.txt", "empty.bin", "stored.bin"}));
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    ASSERT_EQ(service.ExtractFile("letter.txt", out), 0);
    ASSERT_EQ(service.ExtractFile("stored.bin", out), 0);
    // Both sizes repeat what the fixture script packs, so a change there has to be made here too.
    EXPECT_EQ(fs::file_size(out / "letter.txt"), 13000u);
    EXPECT_EQ(fs::file_size(out / "stored.bin"), 1024u);
}

TEST(PackageServiceTest, ProgressReachesOneHundredAndAnEmptyEntryIsOneHundred) {
    const fs::path package = TestRoot() / "p.zip";
    CPackageService service;
    PKI progress;
    std::vector<int> seen;
    // The service and the callback share one object: the service updates percent and then calls,
    // and the callback reads it. The object must therefore outlive the calls that report into it.
    service.SetCallBack(&progress, [&] { seen.push_back(progress.percent); });
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "big.bin", MixedBytes(1 << 20, 2))), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "zero.bin", {})), 0);

    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    // Adding files reports progress as well; those values would spoil the order checked below.
    seen.clear();
    ASSERT_EQ(service.ExtractFile("big.bin", out), 0);
    // Asking for more than two reports keeps a single jump to 100 from passing the checks that
    // follow.
    ASSERT_GT(seen.size(), 2u);
    // Equal neighbours count as sorted, so a percentage may repeat but must not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(progress.file, "big.bin");

    seen.clear();
    ASSERT_EQ(service.ExtractFile("zero.bin", out), 0);
    ASSERT_FALSE(seen.empty());
    // An empty entry has no bytes to work out a percentage from, so its first report must already
    // be 100.
    EXPECT_EQ(seen.front(), 100);
}

TEST(PackageServiceTest, CancelDuringExtractionLeavesNoPartialFile) {
    const fs::path package = TestRoot() / "p.zip";
    CPackageService service;
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "big.bin", MixedBytes(4 << 20, 3))), 0);
    PKI progress;
    progress.cancel = 1;  // cleared when the extraction starts
    // Registered after AddFile, because adding runs the callback too and would be cancelled
    // itself. Waiting for 30 percent lets part of the 4 MiB through first, so an unfinished file
    // would show in the folder if it were left behind.
    service.SetCallBack(&progress, [&] {
        if (progress.percent >= 30)
            progress.cancel = 1;
    });
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    EXPECT_EQ(service.ExtractFile("big.bin", out), I_PACKAGE_CANCELLED);
    EXPECT_TRUE(FolderNames(out).empty());
}

TEST(PackageServiceTest, CancelDuringAddLeavesTheArchiveAsItWas) {
    const fs::path package = TestRoot() / "p.zip";
    CPackageService service;
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "first.txt", {'f'})), 0);
    // Taken after the first add, so the cancelled one is measured against an archive with content.
    // Comparing all the bytes also reveals a half-written entry that a listing could hide.
    const auto before = ReadFileBytes(package);
    PKI progress;
    // The first progress report already asks for the cancel, so the add ends early in the 4 MiB.
    service.SetCallBack(&progress, [&] { progress.cancel = 1; });
    EXPECT_EQ(service.AddFile(MakeFile(TestRoot() / "big.bin", MixedBytes(4 << 20, 4))),
              I_PACKAGE_CANCELLED);
    EXPECT_EQ(ReadFileBytes(package), before);
    std::vector<std::string> names;
    ASSERT_EQ(service.ListEntries(&names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"first.txt"});
}

TEST(PackageServiceTest, OpeningWhatIsNoPackageFails) {
    CPackageService service;
    EXPECT_EQ(service.OpenPackage((TestRoot() / "missing.zip").string()), E_PACKAGE_NOT_FOUND);
    // A failed open must leave the service unset, so that later calls do not work on a half-read
    // archive.
    EXPECT_FALSE(service.IsSet());
    const fs::path text = MakeFile(TestRoot() / "text.zip", std::vector<uint8_t>(100, 'x'));
    EXPECT_EQ(service.OpenPackage(text), E_PACKAGE_NOT_FOUND);
    // Any failure code will do here, whereas the fixture after it has to give exactly
    // E_PACKAGE_FAILED.
    EXPECT_NE(service.OpenPackage(FixtureDir() / "truncated-directory.zip"), 0);
    EXPECT_FALSE(service.IsSet());
    EXPECT_EQ(service.OpenPackage(FixtureDir() / "many.zip"), E_PACKAGE_FAILED);
}

// Pairs a name as stored in an archive with the plain file name it must shrink to. For a null
// writtenAs, extraction has to fail and the reducing function has to return an empty string.
struct HostileName {
    const char* entry;
    const char* writtenAs;  // nullptr: refused
};

// Entries are looked up by their stored name but written under what follows the last separator:
// "dir/../../deep.txt" ends up as deep.txt. Nothing usable remains of ".." and "sub/", so these
// fail.
TEST(PackageServiceTest, HostileNamesAreReducedToPlainNamesInsideTheFolder) {
    const HostileName cases[] = {
        {"../escape.txt", "escape.txt"},
        {"/tmp/absolute.txt", "absolute.txt"},
        {"C:\\Windows\\drive.txt", "drive.txt"},
        {"dir/../../deep.txt", "deep.txt"},
        {"..", nullptr},
        {"sub/", nullptr},
    };
    const fs::path outer = TestRoot() / "outer";
    // The target sits one level down so that an entry climbing out with ".." would land in outer,
    // where the check at the end would see it.
    const fs::path out = outer / "target";
    fs::create_directories(out);
    const fs::path cwd = fs::current_path();
    CPackageService service;
    ASSERT_EQ(service.OpenPackage(FixtureDir() / "hostile-names.zip"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string written;
        const Result result = service.ExtractFile(c.entry, out, &written);
        if (c.writtenAs == nullptr) {
            EXPECT_EQ(result, E_PACKAGE_FAILED);
            EXPECT_TRUE(written.empty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(written, (out / c.writtenAs).string());
        }
    }
    // The working directory belongs to the whole process, so extraction must not change it even
    // for a while that outlasts the call.
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(FolderNames(outer), std::vector<std::string>{"target"});
    EXPECT_EQ(FolderNames(out),
              (std::vector<std::string>{"absolute.txt", "deep.txt", "drive.txt", "escape.txt"}));
}

TEST(PackageServiceTest, EntriesThatCollideAfterReductionKeepBothFiles) {
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    CPackageService service;
    ASSERT_EQ(service.OpenPackage(FixtureDir() / "hostile-names.zip"), 0);
    std::string first, second, again;
    ASSERT_EQ(service.ExtractFile("a/same.txt", out, &first), 0);
    ASSERT_EQ(service.ExtractFile("b/same.txt", out, &second), 0);
    // Extracting the first entry again must lead back to same.txt and not on to same(2).txt. The
    // number depends on which entry is written, not merely on a file of that name being there.
    ASSERT_EQ(service.ExtractFile("a/same.txt", out, &again), 0);
    EXPECT_EQ(first, (out / "same.txt").string());
    EXPECT_EQ(second, (out / "same(1).txt").string());
    EXPECT_EQ(again, first);
    EXPECT_EQ(ReadFileBytes(first), (std::vector<uint8_t>{'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(ReadFileBytes(second), (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));
}

TEST(PackageServiceTest, ALinkAtTheTargetIsReplacedNotFollowed) {
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    const fs::path victim = MakeFile(TestRoot() / "victim.txt", {'v'});
    // The link has the very name the entry is reduced to. Opening that path for writing in the
    // plain way would follow it and overwrite victim.txt outside the folder.
    fs::create_symlink(victim, out / "escape.txt");
    CPackageService service;
    ASSERT_EQ(service.OpenPackage(FixtureDir() / "hostile-names.zip"), 0);
    ASSERT_EQ(service.ExtractFile("../escape.txt", out), 0);
    EXPECT_EQ(ReadFileBytes(victim), std::vector<uint8_t>{'v'});
    EXPECT_FALSE(fs::is_symlink(out / "escape.txt"));
}

TEST(PackageServiceTest, AnEntryInflatingPastItsDeclaredSizeStopsAndLeavesNothing) {
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    CPackageService service;
    ASSERT_EQ(service.OpenPackage(FixtureDir() / "bomb.zip"), 0);
    EXPECT_EQ(service.ExtractFile("bomb.bin", out), E_PACKAGE_FAILED);
    EXPECT_TRUE(FolderNames(out).empty());
}

TEST(PackageServiceTest, AnEntryClaimingMoreThanDeflateCanExpandIsRefusedBeforeWriting) {
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    CPackageService service;
    ASSERT_EQ(service.OpenPackage(FixtureDir() / "claims-gigabyte.zip"), 0);
    std::vector<PackageEntry> entries;
    ASSERT_EQ(service.ListEntries(entries), 0);
    // Listing passes on the declared size, 1073741824 bytes, unjudged; extraction is where it gets
    // refused. Deflate yields at most about 1032 bytes for one packed byte, so a true gigabyte
    // needs over a million packed bytes.
    EXPECT_EQ(entries.at(0).size, 1u << 30);
    EXPECT_EQ(service.ExtractFile("claims.bin", out), E_PACKAGE_FAILED);
    EXPECT_TRUE(FolderNames(out).empty());
}

// The ceiling on what a packed size may declare, at its edge: an entry that
// declares the most deflate could give is inflated (and found short), one
// byte more is refused before a byte is inflated or a file made.
TEST(PackageServiceTest, DeclaredSizesAboveTheDeflateRatioAreRefusedBeforeInflating) {
    struct Row {
        const char* entry;
        Result extracted;
        // Observed through the callback: a run without a progress call counts as having inflated
        // nothing.
        bool inflated;
    } const rows[] = {
        {"honest.bin", 0, true},
        {"at.bin", E_PACKAGE_FAILED, true},
        {"above.bin", E_PACKAGE_FAILED, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        // A folder for each row keeps the file written for honest.bin out of the emptiness checks
        // of the others.
        const fs::path out = TestRoot() / row.entry;
        fs::create_directories(out);
        CPackageService service;
        PKI progress;
        int calls = 0;
        ASSERT_EQ(service.SetCallBack(&progress, [&] { ++calls; }), 0);
        ASSERT_EQ(service.OpenPackage(FixtureDir() / "ratio.zip"), 0);
        EXPECT_EQ(service.ExtractFile(row.entry, out), row.extracted);
        EXPECT_EQ(calls > 0, row.inflated);
        EXPECT_EQ(FolderNames(out).empty(), row.extracted != 0);
        // Counting starts again so that the read in memory is judged apart from the extraction.
        calls = 0;
        std::vector<uint8_t> bytes;
        // The largest possible limit takes the caller's bound out of play, which leaves the ratio
        // as the reason to refuse above.bin.
        EXPECT_EQ(service.ReadEntry(row.entry, UINT64_MAX, bytes), row.extracted);
        EXPECT_EQ(calls > 0, row.inflated);
        // honest.bin gives 8 MiB, 8388608 bytes; a failed read must hand back no partial data.
        EXPECT_EQ(bytes.size(), row.extracted == 0 ? size_t{8} << 20 : 0);
    }
}

// Reading an entry in memory stops at the caller's limit: an entry declaring
// more is refused before anything is inflated; one inflating past what it
// declares stops there.
TEST(PackageServiceTest, AnEntryReadInMemoryNeverPassesTheLimit) {
    const fs::path package = TestRoot() / "p.zip";
    const auto bytes = MixedBytes(100000, 3);
    CPackageService service;
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "entry.bin", bytes)), 0);
    std::vector<uint8_t> read;
    // The limit is inclusive: 100000 bytes fit a limit of 100000, while 99999 is refused below.
    EXPECT_EQ(service.ReadEntry("entry.bin", bytes.size(), read), 0);
    EXPECT_EQ(read, bytes);
    PKI progress;
    int calls = 0;
    // Set after the successful read, so the count covers the refused one alone.
    ASSERT_EQ(service.SetCallBack(&progress, [&] { ++calls; }), 0);
    EXPECT_EQ(service.ReadEntry("entry.bin", bytes.size() - 1, read), E_PACKAGE_FAILED);
    // The vector still held 100000 bytes from the read that succeeded, so a refusal has to clear
    // it.
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(service.ReadEntry("missing.bin", 1000, read), E_PACKAGE_NOT_FOUND);

    CPackageService bomb;
    ASSERT_EQ(bomb.OpenPackage(FixtureDir() / "bomb.zip"), 0);
    // With no effective limit from the caller, the size declared in the archive is what must stop
    // the inflating.
    EXPECT_EQ(bomb.ReadEntry("bomb.bin", UINT64_MAX, read), E_PACKAGE_FAILED);
    EXPECT_TRUE(read.empty());
    CPackageService unset;
    EXPECT_EQ(unset.ReadEntry("entry.bin", 1000, read), E_PACKAGE_NOT_SET);
}

TEST(PackageServiceTest, AnEntryWhoseChecksumDoesNotMatchLeavesNothing) {
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    CPackageService service;
    ASSERT_EQ(service.OpenPackage(FixtureDir() / "bad-crc.zip"), 0);
    // The checksum can be judged only after the last byte is inflated, so output produced up to
    // then has to be removed again.
    EXPECT_EQ(service.ExtractFile("letter.txt", out), E_PACKAGE_FAILED);
    EXPECT_TRUE(FolderNames(out).empty());
}

// An entry of several write blocks and a ragged end: every byte comes back,
// and the checksum taken over all the blocks matches.
TEST(PackageServiceTest, AnEntryOfManyBlocksExtractsToTheSameBytes) {
    const fs::path package = TestRoot() / "p.zip";
    // That makes 3158073 bytes, an odd number, so blocks of any even size end in a partial one.
    const auto bytes = MixedBytes((3 << 20) + 12345, 5);
    CPackageService service;
    ASSERT_EQ(service.CreatePackage(package), 0);
    ASSERT_EQ(service.AddFile(MakeFile(TestRoot() / "big.bin", bytes)), 0);
    const fs::path out = TestRoot() / "out";
    fs::create_directories(out);
    std::string written;
    ASSERT_EQ(service.ExtractFile("big.bin", out, &written), 0);
    EXPECT_EQ(ReadFileBytes(written), bytes);
}

// The name is cut after the last slash, backslash or colon, whichever system it came from:
// "d:evil.txt" gives evil.txt and "C:" gives nothing. A control character, 0x7f included, refuses
// the whole name instead of being dropped from it.
TEST(PackageNamesTest, ReducedNamesArePlainFileNames) {
    const HostileName cases[] = {
        {"letter.txt", "letter.txt"}, {"a/b\\c.txt", "c.txt"}, {"d:evil.txt", "evil.txt"},
        {"..\\..\\x", "x"},           {"tab\tname", nullptr},  {"del\x7f", nullptr},
        {"line\nfeed", nullptr},      {"", nullptr},           {".", nullptr},
        {"folder/", nullptr},         {"C:", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ReducePackageEntryName(c.entry), c.writtenAs ? c.writtenAs : "");
    }
}

// The number goes in front of the last dot so that the final extension survives, and at the end
// when there is no dot. The collision test above relies on the same pattern for same(1).txt.
TEST(PackageNamesTest, NumberedNamesGoBeforeTheLastDot) {
    EXPECT_EQ(NumberedFileName("report.doc", 1), "report(1).doc");
    EXPECT_EQ(NumberedFileName("a.tar.gz", 2), "a.tar(2).gz");
    EXPECT_EQ(NumberedFileName("notes", 3), "notes(3)");
}

}  // namespace
}  // namespace vantrel
