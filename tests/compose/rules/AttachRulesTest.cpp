// The attachable check on every kind of path, and the reading of attach
// list files.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/message/AttachmentEntry.h"
#include "compose/rules/AttachRules.h"
#include "foundation/files/TempFiles.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::TestRoot;

// Binary mode lets "\r\n" and zero bytes reach the disk as given. The unnamed stream closes at the
// end of the statement, so the text is on file before the next call reads it. An existing file is
// replaced, but a failed open goes unreported, so the parent folder has to exist first.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Attachable, OnlyRegularFilesAndLinksToThem) {
    const fs::path root = TestRoot() / "attach";
    fs::create_directories(root / "folder");
    Write(root / "report.pdf", "pdf");
    Write(root / "empty.txt", "");
    Write(root / "Shortcut.LNK", "x");
    // create_symlink throws and mkfifo fails when the path already exists, so the "attach" folder
    // must not hold these names from an earlier run.
    fs::create_symlink(root / "report.pdf", root / "link-to-file");
    fs::create_symlink(root / "folder", root / "link-to-folder");
    fs::create_symlink(root / "gone", root / "dangling");
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = (root / "s").string();
    // sun_path is a small fixed array. The strict "<" keeps one byte for the zero that the {}
    // initialiser left there. Under a root too long for it the socket check is skipped, and the
    // other kinds are still tested.
    bool haveSocket = sockPath.size() < sizeof(address.sun_path);
    if (haveSocket) {
        std::copy(sockPath.begin(), sockPath.end(), address.sun_path);
        // bind is what creates the socket file. It also fails if socket() returned -1, so that
        // case skips the check too.
        haveSocket = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }

    // Kind alone does not decide: Shortcut.LNK is a regular file with content, just like
    // report.pdf, and is still refused. Size does not matter, as the empty file passes.
    const struct {
        std::string path;
        bool attachable;
    } rows[] = {
        {(root / "report.pdf").string(), true},
        {(root / "empty.txt").string(), true},
        {(root / "link-to-file").string(), true},
        {(root / "folder").string(), false},
        {(root / "folder/").string(), false},
        {(root / "link-to-folder").string(), false},
        {(root / "dangling").string(), false},
        {(root / "pipe").string(), false},
        {"/dev/zero", false},
        {"/dev/null", false},
        {(root / "Shortcut.LNK").string(), false},
        {(root / "missing.doc").string(), false},
        {"", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsAttachable(row.path), row.attachable) << row.path;
    }
    // The socket has no row in the table because its file exists only when bind worked.
    if (haveSocket) {
        EXPECT_FALSE(IsAttachable(sockPath));
    }
    ::close(sock);
}

struct ListRow {
    const char* name;
    std::string content;
    AttachListRead result;
    std::vector<std::string> paths;  // relative ones against the list's folder
};

class AttachList : public testing::TestWithParam<ListRow> {};

TEST_P(AttachList, ReadsOnePathALine) {
    const ListRow& row = GetParam();
    const fs::path folder = TestRoot() / "lists";
    fs::create_directories(folder);
    const fs::path list = folder / "files.txt";
    Write(list, row.content);
    // Starts filled to prove that the reader replaces the vector instead of appending to it. For a
    // refused list it must end up empty, even when good lines came before the bad one.
    std::vector<std::string> paths{"left over"};
    EXPECT_EQ(ReadAttachFileList(list.string(), paths), row.result);
    std::vector<std::string> expected;
    for (const std::string& p : row.paths) {
        // front() needs a non-empty path in each row. The join keeps ".." as written, so
        // "../c.doc" is expected as "lists/../c.doc" under the root, not resolved.
        expected.push_back(p.front() == '/' ? p : (folder / p).string());
    }
    EXPECT_EQ(paths, expected);
}

// Sits on the length limit: "/" plus 259 letters makes 260 characters and passes, "/" plus all 260
// makes 261 and is refused.
const std::string k260(260, 'a');

// The limit counts characters without the line end: "/", 258 letters and a two-byte "é" are 260
// characters in 261 bytes and pass. BinaryFile gives its length, 9, because a string built from
// the bare literal would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachList,
    testing::Values(
        ListRow{
            "Plain", "/tmp/a.doc\n/tmp/b.doc\n", AttachListRead::Ok, {"/tmp/a.doc", "/tmp/b.doc"}},
        ListRow{"NoFinalNewline", "/tmp/a.doc", AttachListRead::Ok, {"/tmp/a.doc"}},
        ListRow{"CrLf",
                "/tmp/a.doc\r\n/tmp/b c.doc\r\n",
                AttachListRead::Ok,
                {"/tmp/a.doc", "/tmp/b c.doc"}},
        ListRow{"EmptyLinesSkipped",
                "\n/tmp/a.doc\n\r\n\n/tmp/b.doc\n\n",
                AttachListRead::Ok,
                {"/tmp/a.doc", "/tmp/b.doc"}},
        ListRow{"RelativeAgainstTheListsFolder",
                "a.doc\nsub/b.doc\n../c.doc\n",
                AttachListRead::Ok,
                {"a.doc", "sub/b.doc", "../c.doc"}},
        ListRow{
            "Line260", "/" + k260.substr(1) + "\r\n", AttachListRead::Ok, {"/" + k260.substr(1)}},
        ListRow{"Line261RefusesTheWholeList",
                "/tmp/a.doc\n/" + k260 + "\n/tmp/b.doc\n",
                AttachListRead::NotText,
                {}},
        ListRow{"CharactersNotBytes",
                "/" + std::string(259, 'x') + "\xC3\xA9\n",
                AttachListRead::NotText,
                {}},
        ListRow{"WideCharactersCountOnce",
                "/" + std::string(258, 'x') + "\xC3\xA9\n",
                AttachListRead::Ok,
                {"/" + std::string(258, 'x') + "\xC3\xA9"}},
        ListRow{"BinaryFile", std::string("/tmp/a\0b\n", 9), AttachListRead::NotText, {}},
        ListRow{"Empty", "", AttachListRead::Ok, {}}),
    [](const testing::TestParamInfo<ListRow>& info) { return std::string(info.param.name); });

// The parameterized cases run as "Cases/AttachList", so this plain test can use the same suite
// name without clashing with their fixture.
TEST(AttachList, MissingOrNotAFileIsNotFound) {
    std::vector<std::string> paths{"left over"};
    EXPECT_EQ(ReadAttachFileList((TestRoot() / "none.txt").string(), paths),
              AttachListRead::NotFound);
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(ReadAttachFileList(TestRoot().string(), paths), AttachListRead::NotFound);
    // Reading /dev/zero never reaches an end, so the refusal cannot wait for the whole content.
    EXPECT_EQ(ReadAttachFileList("/dev/zero", paths), AttachListRead::NotFound);
}

// Clear wipes only the copies this run made (registered temporary files),
// never the user's own file, whatever a draft names as its stored copy.
TEST(ClearWipe, OnlyCopiesTheProgramMade) {
    const fs::path root = TestRoot() / "clear";
    fs::create_directories(root);
    Write(root / "mine.doc", "user's own");
    Write(root / "other.doc", "user's other");
    std::string folder;
    std::string made;
    platform::UniqueFd fd;
    ASSERT_EQ(CreateTempFile(folder, made, fd), 0);
    fd.reset();
    std::string shared;
    ASSERT_EQ(CreateTempFile(folder, shared, fd), 0);
    fd.reset();
    const std::string mine = (root / "mine.doc").string();
    const std::string other = (root / "other.doc").string();

    // A draft's attachment as loaded: a copy the program took out of it.
    CAttachmentEntry fromDraft("a.doc", made.c_str(), mine.c_str());
    // Attached from the form: the copy is the source.
    CAttachmentEntry attached(mine.c_str(), mine.c_str(), mine.c_str());
    // A draft that names a user's file as its stored copy.
    CAttachmentEntry named("b.doc", other.c_str(), "/nowhere/b.doc");
    // A registered file that another entry attached as its source.
    CAttachmentEntry copyOfShared("c.doc", shared.c_str(), "/nowhere/c.doc");
    // Its source is the very path copyOfShared has as its copy, so wiping that copy would take
    // this entry's file away.
    CAttachmentEntry sourceIsShared("d.doc", shared.c_str(), shared.c_str());
    const std::vector<const CAttachmentEntry*> entries{&fromDraft, &attached, &named, &copyOfShared,
                                                       &sourceIsShared};

    // The whole list goes along because the answer depends on the other entries: copyOfShared has
    // a registered copy and is refused only because of sourceIsShared.
    EXPECT_TRUE(IsProgramMadeCopy(fromDraft, entries));
    EXPECT_FALSE(IsProgramMadeCopy(attached, entries));
    EXPECT_FALSE(IsProgramMadeCopy(named, entries));
    EXPECT_FALSE(IsProgramMadeCopy(copyOfShared, entries));
    // Of the five entries only fromDraft qualifies. The checks on disk below show that the one
    // file wiped was the right one.
    EXPECT_EQ(WipeProgramMadeCopies(entries), 1);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(shared));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(other));
    // A second Clear finds nothing more to wipe.
    EXPECT_EQ(WipeProgramMadeCopies(entries), 0);
    // The rule spared this temporary file, so the test removes it itself.
    WipeFile(shared);
}

}  // namespace
}  // namespace vantrel
