/*
 * Checks which folders the platform layer picks for profile data, documents and temporary files,
 * and that the private ones are closed to other users on disk. The tests steer it through
 * environment variables such as XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR, which must be set
 * before a test body runs because their values go straight into paths. They then compare the
 * returned path and the real mode bits, often after spoiling a folder on purpose. The last tests
 * cover the user's name and the search for a version record in a file's bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/PrivateTemp.h"
#include "platform/UserName.h"
#include "platform/VersionInfo.h"
#include "platform/XdgFolders.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::platform {
namespace {

// Uses lstat, so a link is judged itself and not its target. The mask keeps the setuid, setgid and
// sticky bits, so a result of 0700 also says that none of these is set. When lstat fails the
// result is 0, which matches no expected mode.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(ProfileFolders, EachKindHasItsOwnPrivateFolderUnderTheDataHome) {
    const std::filesystem::path base =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "vantrel";
    struct Row {
        int kind;
        const char* name;
    };
    for (Row row : {Row{1, "data"}, Row{2, "addressbook"}, Row{3, "drafts"}}) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path folder = ProfileFolder(row.kind);
        EXPECT_EQ(folder, base / row.name);
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(ModeOf(folder), 0700u);
    }
    // The shared parent is checked as well, since it is made on the way to the first profile
    // folder and must be just as closed.
    EXPECT_EQ(ModeOf(base), 0700u);
    // 0 and 4 are the neighbours of the valid kinds 1 to 3; an unknown kind gives an empty path,
    // not a default folder.
    EXPECT_TRUE(ProfileFolder(0).empty());
    EXPECT_TRUE(ProfileFolder(4).empty());
}

TEST(ProfileFolders, WithoutXdgDataHomeTheHomeFolderIsUsed) {
    // The XDG rules name ~/.local/share as the data home when the variable is not set.
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ProfileFolder(1), HomeFolder() / ".local/share/vantrel/data");
}

TEST(ProfileFolders, AnExistingOpenFolderIsClosedToOthers) {
    const auto folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "vantrel";
    std::filesystem::create_directories(folder);
    // The mode is set explicitly because create_directories depends on the umask. Asking for a
    // folder further down must then tighten this existing parent to 0700.
    chmod(folder.c_str(), 0755);
    ASSERT_FALSE(ProfileFolder(1).empty());
    EXPECT_EQ(ModeOf(folder), 0700u);
}

// Our folders and every folder below them must be the user's own and closed
// to writers other than the user; the first that is not is named. (The
// tests run as root, so ownership is tested by giving a folder away.)
TEST(PrivateFolders, TheFirstFolderOthersCanChangeIsNamed) {
    const std::filesystem::path config =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "vantrel";
    const std::filesystem::path data =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "vantrel";
    const std::filesystem::path outside = vantrel::test::TestRoot() / "outside";
    const std::filesystem::path deep = data / "services" / "mail" / "new";
    using Path = std::filesystem::path;
    // Each row damages a freshly made tree and returns the path that must be reported. The comma
    // expressions drop the result of chmod or chown and return their right-hand side. Only write
    // access counts: 0755 passes, while 0770 and 0730 let the group write and 0703 lets everyone
    // else write.
    struct Row {
        const char* what;
        // Spoils the tree; the folder that must be named (empty: none).
        std::function<Path()> spoil;
    } const rows[] = {
        {"all private", [] { return Path(); }},
        {"readable by others is private enough",
         [&] { return ::chmod((data / "data").c_str(), 0755), Path(); }},
        {"the config folder writable by its group",
         [&] { return ::chmod(config.c_str(), 0770), config; }},
        {"the data folder writable by anyone", [&] { return ::chmod(data.c_str(), 0703), data; }},
        {"a folder below owned by someone else",
         [&] { return ::chown((data / "data").c_str(), 12345, 12345), data / "data"; }},
        {"a folder deep below writable by its group",
         [&] { return ::chmod(deep.c_str(), 0730), deep; }},
        {"a link to a folder anyone can write",
         [&] {
             // The target lies outside both private trees, so it can be found only through the
             // link, and the path reported is that of the link.
             EnsurePrivateFolder(outside);
             ::chmod(outside.c_str(), 0777);
             std::filesystem::create_directory_symlink(outside, data / "drafts");
             return data / "drafts";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(config);
        std::filesystem::remove_all(data);
        // Removing the data folder deletes the link but not what it points to, so the target needs
        // its own removal or its 0777 mode would carry over.
        std::filesystem::remove_all(outside);
        EXPECT_EQ(FindUnsafeFolder(), Path());  // none made yet
        // The tree is made anew for each row, so no damage carries over. Asking for the deep
        // folder also makes the services and mail levels above it.
        for (const Path& folder : {config, data / "data", deep}) {
            ASSERT_TRUE(EnsurePrivateFolder(folder));
        }
        const Path named = row.spoil();
        EXPECT_EQ(FindUnsafeFolder(), named);
    }
}

TEST(DocumentsFolder, ReadsTheUserDirsFileThenFallsBack) {
    const auto home = HomeFolder();
    // The three expectations build on each other in one process, so the answer must be worked out
    // at each call and not remembered from the first.
    EXPECT_EQ(DocumentsFolder(), home);  // nothing set up: the home folder
    std::filesystem::create_directories(home / "Documents");
    EXPECT_EQ(DocumentsFolder(), home / "Documents");
    std::filesystem::create_directories(home / "Papers");
    vantrel::test::WriteFileBytes(
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs", [] {
            std::string s = "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
            return std::vector<uint8_t>(s.begin(), s.end());
        }());
    // Documents still exists at this point, so the configured folder wins over it, with $HOME in
    // the entry expanded.
    EXPECT_EQ(DocumentsFolder(), home / "Papers");
}

TEST(PrivateTemp, IsAFreshClosedFolderUnderTmpdirAndIsMadeAgainWhenGone) {
    const std::filesystem::path folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.parent_path(), std::filesystem::path(std::getenv("TMPDIR")));
    EXPECT_EQ(ModeOf(folder), 0700u);
    // While the folder is intact, repeated calls give the same one.
    EXPECT_EQ(PrivateTempFolder(), folder);

    ASSERT_TRUE(ReleasePrivateTempFolder());
    EXPECT_FALSE(std::filesystem::exists(folder));
    const std::filesystem::path again = PrivateTempFolder();
    // The old name is free again by now, so a different path shows that the name is chosen anew
    // each time and is not fixed.
    EXPECT_NE(again, folder);
    EXPECT_TRUE(std::filesystem::is_directory(again));
}

TEST(PrivateTemp, AFolderOpenedToOthersIsNotReused) {
    const std::filesystem::path folder = PrivateTempFolder();
    chmod(folder.c_str(), 0777);
    // The mode is checked at every call: once others could have put something in the folder, a new
    // one is used instead.
    EXPECT_NE(PrivateTempFolder(), folder);
}

TEST(PrivateTemp, ReleaseKeepsAFolderThatStillHoldsFiles) {
    const std::filesystem::path folder = PrivateTempFolder();
    vantrel::test::WriteFileBytes(folder / "left", {1});
    EXPECT_FALSE(ReleasePrivateTempFolder());
    // A refused release leaves the folder in use, so the next call does not move to another one
    // and lose track of the file.
    EXPECT_EQ(PrivateTempFolder(), folder);
}

TEST(LogonName, NamesTheEffectiveUser) {
    EXPECT_FALSE(LogonName().empty());
}

TEST(VersionInfo, FindsARecordAcrossABlockBoundaryAndNothingInAPlainFile) {
    VersionRecord record{PlainVersionMarker(), 0x00010002, 0x00030004, 0x0409, 1200};
    // The record straddles the end of the first 64 KiB block.
    const size_t at = 64 * 1024 - 7;
    std::vector<uint8_t> bytes(at + sizeof record + 100, 0xAA);
    std::memcpy(bytes.data() + at, &record, sizeof record);
    const auto file = vantrel::test::TestRoot() / "module";
    vantrel::test::WriteFileBytes(file, bytes);

    VersionRecord read{};
    ASSERT_TRUE(ReadVersionRecord(file, read));
    EXPECT_EQ(read.fileVersionMs, 0x00010002u);
    EXPECT_EQ(read.fileVersionLs, 0x00030004u);

    // 200000 bytes fill three 64 KiB blocks (196608) and part of a fourth, so the search crosses
    // several boundaries and must still end without a match.
    vantrel::test::WriteFileBytes(file, std::vector<uint8_t>(200000, 0x56));
    EXPECT_FALSE(ReadVersionRecord(file, read));
    // A file that cannot be opened gives the same false as one without a record; the caller cannot
    // tell them apart.
    EXPECT_FALSE(ReadVersionRecord(vantrel::test::TestRoot() / "missing", read));
}

}  // namespace
}  // namespace vantrel::platform
