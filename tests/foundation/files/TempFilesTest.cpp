/*
 * Runs the temporary-file functions against a real file system: creating and naming files,
 * overwriting them before deletion, the wipe at exit and the sweep of folders that dead runs left
 * behind. The records of files and folders outlive a single test, so the fixture wipes them in
 * TearDown and expects success; a test that records a path must leave it in a state that can be
 * wiped. What a wipe wrote is read through a second hard link in the test root, because the wiped
 * name is gone by then. The start-up sweep is checked against a helper process, first while it
 * lives and again once it has been killed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "foundation/files/TempFiles.h"
#include "platform/PrivateTemp.h"
#include "tests/support/TestEnvironment.h"

// POSIX leaves this declaration to the program. StartHolder passes it on, so the helper inherits
// this process's environment, TMPDIR included.
extern char** environ;

namespace vantrel {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// Uses lstat, so a symbolic link counts by itself and not through its target. A failing lstat
// reads as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Counts instead of testing membership, because one path can be recorded more than once.
size_t CountRecorded(const std::string& path) {
    auto files = RecordedTempFiles();
    return static_cast<size_t>(std::count(files.begin(), files.end(), path));
}

// Returns only the path; the descriptor ends with this function. EXPECT is used because ASSERT
// cannot return from a function with a result, so a failed creation still hands back whatever path
// holds.
std::string NewFile(std::string_view extension = {}) {
    std::string folder, path;
    platform::UniqueFd fd;
    EXPECT_EQ(CreateTempFile(folder, path, fd, extension), 0);
    return path;
}

class TempFiles : public testing::Test {
protected:
    // Runs after a failed ASSERT too, which keeps one test's records from reaching the next.
    void TearDown() override { EXPECT_EQ(WipeRegisteredTempFiles(), 0); }
};

TEST_F(TempFiles, TempFolderIsThePrivateFolderWithASlash) {
    std::string folder;
    ASSERT_EQ(GetTempFolder(folder), 0);
    EXPECT_EQ(folder, platform::PrivateTempFolder().string() + "/");
}

TEST_F(TempFiles, CreatedFileIsNewPrivateOpenAndRecorded) {
    std::string folder, path;
    platform::UniqueFd fd;
    ASSERT_EQ(CreateTempFile(folder, path, fd), 0);
    EXPECT_EQ(folder, platform::PrivateTempFolder().string() + "/");
    EXPECT_TRUE(std::regex_match(path, std::regex(folder + "Qel[0-9A-F]{1,4}\\.tmp")));
    ASSERT_TRUE(fd.valid());
    // Writing through the descriptor proves that it is open for writing, not merely valid.
    EXPECT_EQ(::write(fd.get(), "abc", 3), 3);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CountRecorded(path), 1u);
}

TEST_F(TempFiles, ExtensionReplacesTheTmpNameWhichIsGone) {
    const std::string path = NewFile("pdf");
    // The 0 before the dot is a counter and not part of the hexadecimal number: Qel1A2.tmp turns
    // into Qel1A20.pdf.
    EXPECT_TRUE(std::regex_search(path, std::regex("/Qel[0-9A-F]{1,4}0\\.pdf$"))) << path;
    EXPECT_TRUE(Exists(path));
    // Cuts the five characters "0.pdf" and puts the old ending back, so Qel1A20.pdf gives
    // Qel1A2.tmp.
    std::string tmpName = path.substr(0, path.size() - 5) + ".tmp";
    EXPECT_FALSE(Exists(tmpName));
    // Only the named file is in the folder.
    std::string folder;
    GetTempFolder(folder);
    // A default-constructed directory_iterator is the end, so the distance is the number of
    // entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

// The counter goes between the stem and the new extension and rises until the name is free: with 0
// and 1 taken, Qel1A2.tmp becomes Qel1A22.pdf. The base file need not exist; it is never created
// here.
TEST_F(TempFiles, AddUniqueExtensionCountsPastNamesInUse) {
    const std::string base = test::TestRoot().string() + "/a.dir/Qel1A2.tmp";
    std::filesystem::create_directories(test::TestRoot() / "a.dir");
    std::string path = base;
    ASSERT_EQ(AddUniqueExtension(path, "pdf"), 0);
    EXPECT_EQ(path, test::TestRoot().string() + "/a.dir/Qel1A20.pdf");

    for (const char* taken : {"Qel1A20.pdf", "Qel1A21.pdf"}) {
        WriteFileBytes(test::TestRoot() / "a.dir" / taken, {});
    }
    // The first call rewrote path in place, so it has to start from the base again.
    path = base;
    ASSERT_EQ(AddUniqueExtension(path, "pdf"), 0);
    EXPECT_EQ(path, test::TestRoot().string() + "/a.dir/Qel1A22.pdf");

    // A dot in a folder name is not the file's extension.
    path = test::TestRoot().string() + "/a.dir/Qel7";
    // The last dot of this path sits in a.dir, and cutting there would lose the file name. Qel7
    // has no dot of its own, so the counter and extension are simply added.
    ASSERT_EQ(AddUniqueExtension(path, "doc"), 0);
    EXPECT_EQ(path, test::TestRoot().string() + "/a.dir/Qel70.doc");
}

TEST_F(TempFiles, AddUniqueExtensionArguments) {
    std::string path;
    EXPECT_EQ(AddUniqueExtension(path, "pdf"), E_INVALIDARG);
    path = "/x/Qel1.tmp";
    EXPECT_EQ(AddUniqueExtension(path, ""), 0);
    EXPECT_EQ(path, "/x/Qel1.tmp");

    std::string longPath = "/" + std::string(252, 'a') + ".tmp";  // 257 characters
    path = longPath;
    // By the sum given for the next case, 257 + 3 + 1 + 2 = 263 is over 260, so the call fails and
    // leaves path as it was.
    EXPECT_EQ(AddUniqueExtension(path, "pdf"), E_FAIL);
    EXPECT_EQ(path, longPath);
    path = "/" + std::string(249, 'a') + ".tmp";  // 254 + "pdf" + "0" + 2 = 260
    EXPECT_EQ(AddUniqueExtension(path, "pdf"), 0);
}

// The sizes cover an empty file, a single byte, exactly one chunk and a longer file. The link must
// be made before the wipe, while the name still exists.
TEST_F(TempFiles, WipeOverwritesTheWholeLengthBeforeDeleting) {
    // A second name of the same file shows what the wipe wrote.
    for (size_t size : {size_t{0}, size_t{1}, kWipeChunk, size_t{120000}}) {
        SCOPED_TRACE(size);
        const std::string path = NewFile();
        WriteFileBytes(path, std::vector<uint8_t>(size, 0x5A));
        const std::string witness = test::TestRoot().string() + "/witness";
        ASSERT_EQ(::link(path.c_str(), witness.c_str()), 0);

        EXPECT_EQ(WipeFile(path), 0);
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(CountRecorded(path), 0u);
        // Zeros at the full old length: truncating without overwriting would leave the witness
        // empty, and stopping early would leave 0x5A bytes at its end.
        EXPECT_EQ(ReadFileBytes(witness), std::vector<uint8_t>(size, 0));
        ::unlink(witness.c_str());
    }
}

// A disk that refuses writes past 20,000 bytes while a 120,000-byte file is
// wiped: the zero writes fail part way, yet the rest of the old content must
// not stay readable, under the old name or through another.
TEST_F(TempFiles, FailedZeroWritesStillTruncateAndDeleteAndReport) {
    const std::string path = NewFile();
    WriteFileBytes(path, std::vector<uint8_t>(120000, 0x5A));
    const std::string witness = test::TestRoot().string() + "/witness";
    ASSERT_EQ(::link(path.c_str(), witness.c_str()), 0);
    Result wiped;
    {
        // The block bounds the life of the limit, so the checks below and the fixture's wipe run
        // after it.
        test::FileSizeLimit limit(20000);
        wiped = WipeFile(path);
    }
    EXPECT_EQ(wiped, E_UNEXPECTED);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(CountRecorded(path), 0u);
    // Empty and not zeroed: both names share one file, so truncating it also takes away the bytes
    // past 20,000 that the zero writes never reached.
    EXPECT_TRUE(ReadFileBytes(witness).empty());
    ::unlink(witness.c_str());
}

// Creation records the path once and RegisterTempFile adds a second entry without merging them. A
// single wipe has to drop both, as the file is gone afterwards and a leftover entry would point at
// nothing.
TEST_F(TempFiles, WipeTakesEveryRecordOfThePath) {
    const std::string path = NewFile();
    RegisterTempFile(path);
    EXPECT_EQ(CountRecorded(path), 2u);
    EXPECT_EQ(WipeFile(path), 0);
    EXPECT_EQ(CountRecorded(path), 0u);
}

// Mode 0400 denies an ordinary owner the open for writing that an overwrite needs; the wipe must
// succeed all the same.
TEST_F(TempFiles, WipeOfAReadOnlyFile) {
    const std::string path = NewFile();
    WriteFileBytes(path, {1, 2, 3});
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    EXPECT_EQ(WipeFile(path), 0);
    EXPECT_FALSE(Exists(path));
}

// An empty path gives E_FAIL, a path without a file E_UNEXPECTED. The record survives the second
// failure, so a later wipe can still succeed, as the last line shows.
TEST_F(TempFiles, WipeFailuresKeepTheRecord) {
    EXPECT_EQ(WipeFile(""), E_FAIL);

    const std::string missing = test::TestRoot().string() + "/tmp/QelFFFF.tmp";
    RegisterTempFile(missing);
    EXPECT_EQ(WipeFile(missing), E_UNEXPECTED);
    EXPECT_EQ(CountRecorded(missing), 1u);
    // Clean the record up for the fixture: make the file and wipe it.
    WriteFileBytes(missing, {});
    EXPECT_EQ(WipeFile(missing), 0);
}

// Neither path is registered, so the link and folder left behind do not reach the fixture's wipe.
TEST_F(TempFiles, WipeNeverFollowsALinkNorTouchesAFolder) {
    const std::string target = test::TestRoot().string() + "/users-document";
    WriteFileBytes(target, {'k', 'e', 'e', 'p'});
    const std::string link = test::TestRoot().string() + "/tmp/QelLINK.tmp";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(WipeFile(link), E_UNEXPECTED);
    // Had the wipe opened the link's target, these four bytes would now be zeros.
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    const std::string folder = test::TestRoot().string() + "/tmp/QelDIR";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(WipeFile(folder), E_UNEXPECTED);
    EXPECT_TRUE(Exists(folder));
}

// The name is recorded before any file exists, so whatever is written there later is already
// covered.
TEST_F(TempFiles, MakeTempFileNameLeavesARecordedNameWithNoFile) {
    std::string path;
    ASSERT_EQ(MakeTempFileName(path, "zip"), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(path.ends_with(".zip"));
    EXPECT_EQ(CountRecorded(path), 1u);
    WriteFileBytes(path, {1});  // a caller writes it; the exit wipe removes it
}

// The returned path ends in a slash, which lets other tests append a file name directly. The
// records keep the order of creation, so the newer folder is last.
TEST_F(TempFiles, FolderIsNewEmptyDirectlyInThePrivateFolderAndRecorded) {
    std::string a, b, temp;
    ASSERT_EQ(CreateTempFolder(a), 0);
    ASSERT_EQ(CreateTempFolder(b), 0);
    ASSERT_EQ(GetTempFolder(temp), 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::regex_match(a, std::regex(temp + "Qel[0-9A-F]{1,4}/")));
    EXPECT_TRUE(std::filesystem::is_empty(a));
    auto folders = RecordedTempFolders();
    EXPECT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders.back(), b);
}

// The folder can only be removed once part.bin is gone, hence files before folders. That file is
// registered by hand, since writing it records nothing.
TEST_F(TempFiles, ExitWipeRemovesFilesNewestFirstThenFolders) {
    std::string folder;
    ASSERT_EQ(CreateTempFolder(folder), 0);
    std::string inside = folder + "part.bin";
    WriteFileBytes(inside, {1, 2});
    RegisterTempFile(inside);
    const std::string file = NewFile();

    EXPECT_EQ(WipeRegisteredTempFiles(), 0);
    EXPECT_FALSE(Exists(inside));
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(RecordedTempFiles().empty());
    EXPECT_TRUE(RecordedTempFolders().empty());
}

// A file without a record keeps its folder from being removed, so the wipe reports failure and the
// folder stays recorded. WipeTempFolder with that path takes unrecorded content as well, which
// lets TearDown succeed.
TEST_F(TempFiles, ExitWipeReportsWhatStays) {
    std::string folder;
    ASSERT_EQ(CreateTempFolder(folder), 0);
    WriteFileBytes(folder + "unrecorded", {1});
    EXPECT_EQ(WipeRegisteredTempFiles(), E_UNEXPECTED);
    EXPECT_EQ(RecordedTempFolders().size(), 1u);
    EXPECT_EQ(WipeTempFolder(folder), 0);
}

// Without an argument, WipeTempFolder goes by what lies in the private folder: nothing here is
// registered. The foreign file fits the name pattern, which shows that the place decides and not
// the name.
TEST_F(TempFiles, ExitSweepCoversOnlyOurPrivateFolder) {
    // A "Qel" file of someone else in the shared temporary folder.
    const std::string foreign = std::string(std::getenv("TMPDIR")) + "/QelABCD.tmp";
    WriteFileBytes(foreign, {'x'});

    std::string temp;
    ASSERT_EQ(GetTempFolder(temp), 0);
    const std::string ours = temp + "Qel1.tmp";
    WriteFileBytes(ours, {'s', 'e', 'c'});
    ASSERT_EQ(::mkdir((temp + "Qel2").c_str(), 0700), 0);
    WriteFileBytes(temp + "Qel2/deep.txt", {'s'});

    EXPECT_EQ(WipeTempFolder(), 0);
    EXPECT_FALSE(Exists(ours));
    EXPECT_FALSE(Exists(temp + "Qel2"));
    EXPECT_FALSE(Exists(temp));  // the emptied private folder is removed
    EXPECT_EQ(ReadFileBytes(foreign), std::vector<uint8_t>{'x'});
}

// Starts the helper run that leaves a secret in its temporary folder; the
// path of that file once the helper has written it.
pid_t StartHolder(std::string& secretPath) {
    const std::string holder = VANTREL_TEMP_HOLDER;
    const std::string report = (test::TestRoot() / "holder-report").string();
    std::vector<std::string> args = {holder, report};
    // posix_spawn wants writable pointers ended by a null. They point into args, which must stay
    // unchanged until the call returns.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, holder.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    // Waits about 10 seconds at most, 1000 times 10 ms. The helper writes a .part file and renames
    // it, so a report that exists is complete.
    for (int i = 0; i < 1000 && !Exists(report); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<uint8_t> bytes = ReadFileBytes(report);
    secretPath.assign(bytes.begin(), bytes.end());
    return pid;
}

// The start-up sweep takes the folders of our runs that are gone, wiping
// their files first, and leaves a living run's folder, another user's, a
// link, a folder open to others, a name that is not ours and our own folder.
TEST_F(TempFiles, StartUpSweepClearsOnlyWhatGoneRunsOfOursLeft) {
    const std::filesystem::path tmp = std::getenv("TMPDIR");
    std::string own;
    ASSERT_EQ(GetTempFolder(own), 0);
    WriteFileBytes(own + "Qel1.tmp", {'o'});

    std::string secret;
    const pid_t holder = StartHolder(secret);
    ASSERT_GT(holder, 0);
    ASSERT_FALSE(secret.empty());
    const std::filesystem::path liveFolder = std::filesystem::path(secret).parent_path();
    // A second name of the secret outside the folder shows what the wipe wrote.
    const std::filesystem::path witness = test::TestRoot() / "witness";
    ASSERT_EQ(::link(secret.c_str(), witness.c_str()), 0);

    // What a run that crashed long ago left: a folder with a sub-folder.
    const std::filesystem::path crashed = tmp / "vantrel-run-Crash1";
    ASSERT_EQ(::mkdir(crashed.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((crashed / "Qel2").c_str(), 0700), 0);
    WriteFileBytes(crashed / "Qel2" / "Qel3.pdf", {'p', 'd', 'f'});

    struct Kept {
        std::filesystem::path folder;
        std::filesystem::path file;
    };
    std::vector<Kept> kept;
    // The mode is set by chmod after the file is written, so the umask cannot alter it and the
    // folder is writable until then.
    auto keep = [&](const std::string& name, mode_t mode) {
        const std::filesystem::path folder = tmp / name;
        EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
        WriteFileBytes(folder / "Qel9.tmp", {'k'});
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        kept.push_back({folder, folder / "Qel9.tmp"});
        return folder;
    };
    const std::filesystem::path foreign = keep("vantrel-run-Other1", 0700);
    // Giving a folder to another user needs root; without it the test stops here.
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    // Each of these misses one condition: mode 0755 is open to others, "toolong" has seven
    // characters after the prefix where Crash1 has six, and the last name lacks "run-".
    keep("vantrel-run-Open01", 0755);
    keep("vantrel-run-toolong", 0700);
    keep("vantrel-Short1", 0700);
    const std::filesystem::path target = keep("linked", 0700);
    ASSERT_EQ(::symlink(target.c_str(), (tmp / "vantrel-run-Link01").c_str()), 0);

    EXPECT_EQ(SweepAbandonedTempFolders(), 0);
    EXPECT_FALSE(Exists(crashed.string()));
    EXPECT_EQ(ReadFileBytes(secret),
              (std::vector<uint8_t>{'d', 'e', 'c', 'r', 'y', 'p', 't', 'e', 'd', ' ',
                                    'a', 't', 't', 'a', 'c', 'h', 'm', 'e', 'n', 't'}))
        << "a living run's folder was swept";
    EXPECT_TRUE(Exists(own + "Qel1.tmp"));

    // SIGKILL cannot be caught, so the helper cleans nothing up. waitpid then reaps it, so that
    // not even a zombie with its process id remains for the second sweep.
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(SweepAbandonedTempFolders(), 0);
    EXPECT_FALSE(Exists(liveFolder.string()));
    // 20 is the length of the helper's secret, "decrypted attachment".
    EXPECT_EQ(ReadFileBytes(witness), std::vector<uint8_t>(20, 0)) << "deleted without a wipe";

    EXPECT_TRUE(Exists(own + "Qel1.tmp"));
    EXPECT_TRUE(Exists((tmp / "vantrel-run-Link01").string()));
    for (const Kept& k : kept) {
        EXPECT_EQ(ReadFileBytes(k.file), std::vector<uint8_t>{'k'}) << k.folder;
    }
    ::chmod((tmp / "vantrel-run-Open01").c_str(), 0700);
}

// Odd rounds take the pdf route and even ones keep .tmp, so eight threads overlap in creating,
// renaming and unrecording. An empty record at the end shows that each wipe removed its own entry.
TEST_F(TempFiles, ThreadsCreatingAndWipingShareTheRecordsSafely) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) {
                std::string folder, path;
                platform::UniqueFd fd;
                // ASSERT inside the lambda ends only this thread's work; the others carry on and
                // are still joined.
                ASSERT_EQ(CreateTempFile(folder, path, fd, i % 2 ? "pdf" : ""), 0);
                fd.reset();
                ASSERT_EQ(WipeFile(path), 0);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(RecordedTempFiles().empty());
}

}  // namespace
}  // namespace vantrel
