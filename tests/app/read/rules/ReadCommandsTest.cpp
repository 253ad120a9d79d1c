// What the Read view's commands do with a record: reply and forward records,
// the text export, the message id, and saving attachments out of a package
// into a folder that already holds files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/message/MessageRecord.h"
#include "app/read/rules/ReadCommands.h"
#include "app/read/rules/ReadRules.h"
#include "security/package/PackageService.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Gives one byte per character without a terminating zero, so the result compares directly with a
// file's contents.
std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Every regular file under `folder` with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& folder) {
    // Keys are paths relative to `folder`, in sorted order, so two snapshots of one tree can be
    // compared. Folders themselves are not recorded, and an empty one leaves no trace here.
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            files[fs::relative(item.path(), folder).string()] = test::ReadFileBytes(item.path());
        }
    }
    return files;
}

// A zip written by Python's zipfile with the given entry names and texts, as
// a hostile sender may lay it out.
fs::path MakeZip(const fs::path& path,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
    // Entry names and texts are pasted into single-quoted Python strings, so they must not contain
    // a single quote.
    std::string script = "import zipfile,sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (const auto& [name, text] : entries) {
        std::string quoted;
        for (char c : name) {
            // Python reads a backslash in the string as an escape, so it is doubled here for the
            // zip to receive a single one, as in "..\..\r.pdf".
            if (c == '\\')
                quoted += "\\\\";
            else
                quoted += c;
        }
        script += "z.writestr('" + quoted + "', '" + text + "')\n";
    }
    script += "z.close()\n";
    const fs::path py = path.string() + ".py";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // completely on disk before Python starts.
    std::ofstream(py) << script;
    const std::string command = "/usr/bin/python3 '" + py.string() + "' '" + path.string() + "'";
    // EXPECT is used because gtest's ASSERT macros need a function returning void, and this one
    // returns the path.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
}

// Holds one received message, as bob sees it, from which the tests build replies, forwards and
// exports. gtest makes a new fixture object for each test, so a test may change `shown` freely.
class ReadCommands : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ. The reply header checked below contains a
        // local time, which has to come out as UTC.
        tzset();
        shown.m_from = "ann@example.org";
        shown.m_ownAddress = "bob@example.org";
        shown.m_to = "bob@example.org; cy@example.org";
        shown.m_cc = "dee@example.org";
        shown.m_publicSubject = "Figures";
        shown.m_privateSubject = "Board";
        shown.m_bodyText = "Dear Bob,\r\nthe figures.";
        shown.m_bodyRichText = "{\\rtf1 Dear Bob}";
        shown.m_authorizationTime = 1772600767;  // 2026-03-04 05:06:07 UTC
    }
    CMessageRecord shown;
};

TEST_F(ReadCommands, ReplyAllPutsEveryoneBackWhereTheyStoodOnce) {
    struct Case {
        const char* from;
        const char* own;
        const char* to;
        const char* cc;
        const char* wantTo;
        const char* wantCc;
    } cases[] = {
        {"ann@x.org", "bob@x.org", "bob@x.org; cy@x.org", "dee@x.org", "cy@x.org; ann@x.org",
         "dee@x.org"},
        // The sender and the own address in another case, with blanks.
        {"Ann@X.org", "bob@x.org", " BOB@x.org ;ann@x.org; cy@x.org", "", "cy@x.org; Ann@X.org",
         ""},
        // A Cc that merely contains an address as text does not make it a Cc.
        {"ann@x.org", "bob@x.org", "bob@x.org; jo@x.org", "bojo@x.org", "jo@x.org; ann@x.org",
         "bojo@x.org"},
        // The own address in Cc is not added again; Cc stays Cc.
        {"ann@x.org", "bob@x.org", "cy@x.org", "BOB@X.ORG; dee@x.org", "cy@x.org; ann@x.org",
         "dee@x.org"},
        // An address in both lists comes once, into Cc.
        {"ann@x.org", "bob@x.org", "cy@x.org", "cy@x.org", "ann@x.org", "cy@x.org"},
    };
    for (const Case& c : cases) {
        CMessageRecord r;
        r.m_from = c.from;
        r.m_ownAddress = c.own;
        r.m_to = c.to;
        r.m_cc = c.cc;
        // Both output strings start out empty and are compared whole, so the order and the "; "
        // separator count as well.
        std::string to, cc;
        ReplyAllRecipients(r, &to, &cc);
        EXPECT_EQ(to, c.wantTo) << c.to << " | " << c.cc;
        EXPECT_EQ(cc, c.wantCc) << c.to << " | " << c.cc;
    }
}

TEST_F(ReadCommands, AReplyQuotesTheMessageAndNamesItsAttachments) {
    // The names passed in only feed the trailer. The last flag decides the picture position: false
    // gives -1 here, and true gives 0 for the second reply.
    auto reply = CreateReply(shown, ReplyKind::Reply, {"a.pdf", "b.txt"}, false);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->m_publicSubject, "QRE: Figures");
    EXPECT_EQ(reply->m_privateSubject, "QRE: Board");
    EXPECT_EQ(reply->m_from, "bob@example.org");
    EXPECT_EQ(reply->m_to, "ann@example.org");
    EXPECT_EQ(reply->m_cc, "");
    EXPECT_FALSE(reply->m_resolved);
    // Lists the recipients, the sender and the time of the original, with each line ended by CR
    // LF. The string is compared exactly, so a change of wording in the header has to be made here
    // too.
    EXPECT_EQ(reply->m_replyHeader,
              "\r\n\r\n--- Original Message ---\r\nSent to: bob@example.org; cy@example.org\r\n"
              "CC's to: dee@example.org\r\n"
              "Sent and Signed by: ann@example.org\r\nOn: March 04, 2026 at: 05:06:07 (UTC)\r\n"
              "Subject: Figures\r\n\r\n");
    EXPECT_EQ(reply->m_quotedText, shown.m_bodyText);
    EXPECT_EQ(reply->m_quotedRichText, shown.m_bodyRichText);
    EXPECT_EQ(reply->m_replyTrailer, "\r\n\r\n[a.pdf]\r\n[b.txt]");
    // A reply names the original's files in brackets but carries none of them, and it does not
    // keep the path of the original's package.
    EXPECT_EQ(reply->GetAttachmentCount(), 0);
    EXPECT_TRUE(reply->m_packagePath.empty());
    EXPECT_EQ(reply->m_emailIdPicturePosition, -1);

    // Without attachment names the trailer is entirely empty, with no leading blank lines.
    auto all = CreateReply(shown, ReplyKind::ReplyAll, {}, true);
    EXPECT_EQ(all->m_to, "cy@example.org; ann@example.org");
    EXPECT_EQ(all->m_cc, "dee@example.org");
    EXPECT_EQ(all->m_replyTrailer, "");
    EXPECT_EQ(all->m_emailIdPicturePosition, 0);
}

TEST_F(ReadCommands, AForwardCarriesTheFilesThemselves) {
    const fs::path folder = test::TestRoot() / "forward";
    fs::create_directories(folder);
    test::WriteFileBytes(folder / "a.pdf", Bytes("pdf bytes"));
    test::WriteFileBytes(folder / "b.txt", Bytes("text bytes"));
    CPackageService package;
    const std::string path = (folder / "package.zip").string();
    ASSERT_EQ(package.CreatePackage(path), S_OK);
    ASSERT_EQ(package.AddFile((folder / "a.pdf").string()), S_OK);
    ASSERT_EQ(package.AddFile((folder / "b.txt").string()), S_OK);
    shown.m_packagePath = path;
    int failures = 0;
    // "missing.doc" is not in the package. The callback reports it once and the forward is still
    // made with the two files that could be read.
    auto forward = CreateReply(shown, ReplyKind::Forward, {"a.pdf", "b.txt", "missing.doc"}, false,
                               [&] { ++failures; });
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(forward->m_publicSubject, "QFW: Figures");
    EXPECT_EQ(forward->m_to, "");
    EXPECT_EQ(forward->m_cc, "");
    // This has to be an ASSERT, because the lines below index into the list.
    ASSERT_EQ(forward->Attachments().size(), 2u);
    EXPECT_EQ(forward->Attachments()[0]->displayName, "a.pdf");
    // The contents are compared, not just the names: the forward has its own stored copies, taken
    // out of the package. An empty sourceFile fits that, as they came from no file picked on disk.
    EXPECT_EQ(test::ReadFileBytes(forward->Attachments()[0]->storedCopy), Bytes("pdf bytes"));
    EXPECT_EQ(test::ReadFileBytes(forward->Attachments()[1]->storedCopy), Bytes("text bytes"));
    EXPECT_TRUE(forward->Attachments()[0]->sourceFile.empty());

    // When the package itself is missing there is no partial forward: the result is null, and the
    // failure is again reported once.
    shown.m_packagePath = (folder / "gone.zip").string();
    failures = 0;
    EXPECT_EQ(CreateReply(shown, ReplyKind::Forward, {"a.pdf"}, false, [&] { ++failures; }),
              nullptr);
    EXPECT_EQ(failures, 1);
}

TEST_F(ReadCommands, ExportNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/b:c", "a_b_c.txt"},       {"", "Vantrel.txt"},      {"  spaced  ", "spaced  .txt"},
        {"*<>|?\"\\", "_______.txt"}, {"Report", "Report.txt"},
    };
    // Each character that a file name cannot hold on common systems becomes one underscore, so the
    // seven in the fourth case give seven. Blanks are removed at the front but kept before ".txt",
    // and an empty subject falls back to a fixed name.
    for (const auto& [subject, name] : cases) {
        EXPECT_EQ(SuggestExportName(subject), name) << subject;
    }
}

TEST_F(ReadCommands, TheExportMatchesItsGoldenFile) {
    // The bad icon is passed so that the golden text covers the warning line too. The comparison
    // is byte for byte, so any change to the export format needs a new golden file.
    const std::string text = BuildExportText(shown, kIconBad, {"a.pdf", "b.txt"});
    const fs::path golden = test::SourceDir() / "tests/app/read/rules/golden/export.txt";
    const std::vector<uint8_t> want = test::ReadFileBytes(golden);
    EXPECT_EQ(text, std::string(want.begin(), want.end()));
    // A good message has no warning line.
    EXPECT_EQ(BuildExportText(shown, kIconGood, {}).rfind("Received by: bob@example.org\r\n", 0),
              0u);
}

TEST_F(ReadCommands, TheExportIsWrittenBesideAndFailsWithoutHarm) {
    const fs::path folder = test::TestRoot() / "export";
    fs::create_directories(folder);
    const fs::path file = folder / "Figures.txt";
    test::WriteFileBytes(file, Bytes("old"));
    // An existing file is replaced completely; the old contents must not show through.
    ASSERT_EQ(WriteExportFile(file.string(), "new text"), S_OK);
    EXPECT_EQ(test::ReadFileBytes(file), Bytes("new text"));
    // A folder in the way: the write fails and nothing is left beside it.
    fs::create_directories(folder / "taken.txt");
    EXPECT_EQ(WriteExportFile((folder / "taken.txt").string(), "x"), E_FAIL);
    // A missing target folder is an error and is not created on the way.
    EXPECT_EQ(WriteExportFile((folder / "missing" / "x.txt").string(), "x"), E_FAIL);
    // The two names are Figures.txt and taken.txt. A leftover temporary file or a created
    // "missing" folder would make it three.
    EXPECT_EQ(test::FolderNames(folder).size(), 2u);
}

TEST_F(ReadCommands, TheMessageIdIsTheApprovalNumberAsAFingerprint) {
    // A random number keeps the test from passing only for an empty approval number.
    shown.m_approvalNumber.Randomize();
    const std::string id = MessageIdText(shown);
    // 26 characters in groups of four need six dashes, at 4, 9, 14, 19, 24 and 29, and the last
    // group has just two characters. That makes 32 in all.
    ASSERT_EQ(id.size(), 26u + 6u);
    for (size_t i = 4; i < id.size(); i += 5) {
        EXPECT_EQ(id[i], '-') << id;
    }
}

// Adds a package with two files and a separate, empty target folder. The package lies in `source`,
// so whatever turns up in `out` was put there by the test or by the code under test.
class SaveRules : public ReadCommands {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, so it has to be called by hand to fill `shown`
        // and set the time zone.
        ReadCommands::SetUp();
        source = test::TestRoot() / "source";
        out = test::TestRoot() / "out";
        fs::create_directories(source);
        fs::create_directories(out);
        test::WriteFileBytes(source / "Report.pdf", Bytes("report"));
        test::WriteFileBytes(source / "notes.txt", Bytes("notes"));
        // The service object ends with SetUp, so the tests reach the package through its path
        // alone.
        CPackageService package;
        packagePath = (source / "package.zip").string();
        EXPECT_EQ(package.CreatePackage(packagePath), S_OK);
        EXPECT_EQ(package.AddFile((source / "Report.pdf").string()), S_OK);
        EXPECT_EQ(package.AddFile((source / "notes.txt").string()), S_OK);
    }
    fs::path source, out;
    std::string packagePath;
};

TEST_F(SaveRules, SaveSelectedWritesExactlyTheChosenPath) {
    // The chosen path decides the name and the entry decides the contents. "Report.pdf" and
    // "report.pdf" must become two files, which takes a file system that tells case apart.
    for (const char* chosen : {"Report.pdf", "report.pdf", "renamed.bin"}) {
        ASSERT_EQ(SaveSelectedAttachment(packagePath, "Report.pdf", (out / chosen).string()), S_OK);
        EXPECT_EQ(test::ReadFileBytes(out / chosen), Bytes("report")) << chosen;
    }
    // Three files, and no staging folder left.
    EXPECT_EQ(test::FolderNames(out),
              (std::vector<std::string>{"Report.pdf", "renamed.bin", "report.pdf"}));
    // First an entry the package lacks, then a target folder that does not exist. Both must fail
    // without adding anything to the three files.
    EXPECT_NE(SaveSelectedAttachment(packagePath, "absent.doc", (out / "x").string()), S_OK);
    EXPECT_NE(SaveSelectedAttachment(packagePath, "Report.pdf", (out / "no" / "x").string()), S_OK);
    EXPECT_EQ(test::FolderNames(out).size(), 3u);
}

TEST_F(SaveRules, SaveAllReplacesOnlyWhatTheUserAllowed) {
    // notes.txt collides with an entry of the package. other.doc does not, and is there to show
    // that unrelated files stay untouched.
    test::WriteFileBytes(out / "notes.txt", Bytes("mine"));
    test::WriteFileBytes(out / "other.doc", Bytes("other"));
    std::vector<std::string> asked, failed;
    // The first callback is asked before an existing target is replaced and gets its full path;
    // returning false keeps the file. The second one collects targets that could not be written.
    SaveAllPrompts no{[&](const std::string& t) {
                          asked.push_back(t);
                          return false;
                      },
                      [&](const std::string& t) { failed.push_back(t); }};
    int written = 0;
    ASSERT_EQ(
        SaveAllAttachments(packagePath, {"Report.pdf", "notes.txt"}, out.string(), no, &written),
        S_OK);
    // Report.pdf is new and is written without a question, while notes.txt is refused. A refusal
    // is no failure: the call returns S_OK and `failed` stays empty.
    EXPECT_EQ(written, 1);
    EXPECT_EQ(asked, (std::vector<std::string>{(out / "notes.txt").string()}));
    EXPECT_TRUE(failed.empty());
    auto files = Snapshot(out);
    // The size is checked before the lookups, because operator[] on a map adds an entry for a
    // missing key.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files["notes.txt"], Bytes("mine"));
    EXPECT_EQ(files["Report.pdf"], Bytes("report"));

    asked.clear();
    SaveAllPrompts yes{[&](const std::string& t) {
                           asked.push_back(t);
                           return true;
                       },
                       [&](const std::string& t) { failed.push_back(t); }};
    ASSERT_EQ(
        SaveAllAttachments(packagePath, {"Report.pdf", "notes.txt"}, out.string(), yes, &written),
        S_OK);
    // `written` still held 1 from the first run, so 2 shows that the count is set anew by each
    // call and not added up.
    EXPECT_EQ(written, 2);
    // Report.pdf exists since the first run, so now both targets need the user's consent.
    EXPECT_EQ(asked.size(), 2u);
    files = Snapshot(out);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files["notes.txt"], Bytes("notes"));
    EXPECT_EQ(files["other.doc"], Bytes("other"));

    // Here the package itself is missing, so the whole call fails. The count pointer is optional
    // and is left out.
    EXPECT_EQ(SaveAllAttachments((source / "gone.zip").string(), {"notes.txt"}, out.string(), yes),
              E_FAIL);
}

TEST_F(SaveRules, SaveAllStagesEveryFileInOnePrivateFolderGoneAtTheEnd) {
    // Existing targets make Save All ask before each of them: the moment to
    // look at what the run keeps in the folder.
    const std::vector<std::string> entries = {"Report.pdf", "notes.txt"};
    test::WriteFileBytes(out / "notes.txt", Bytes("mine"));
    // Holds one inner list per question, with the names of the hidden items found in the target
    // folder at that moment.
    std::vector<std::vector<std::string>> seen;
    SaveAllPrompts prompts{[&](const std::string&) {
                               std::vector<std::string> hidden;
                               for (const auto& item : fs::directory_iterator(out)) {
                                   const std::string name = item.path().filename().string();
                                   // A leading dot marks the run's staging folder; the visible
                                   // files are skipped.
                                   if (name[0] != '.')
                                       continue;
                                   EXPECT_TRUE(fs::is_directory(item.path()));
                                   // The folder is empty at the time of the question: Report.pdf
                                   // has already been moved out of it, and notes.txt is not
                                   // unpacked before the user agrees.
                                   EXPECT_TRUE(fs::is_empty(item.path())) << name;
                                   // The permission bits must be exactly 0700, so other accounts
                                   // cannot look into the folder while files pass through it.
                                   EXPECT_EQ(fs::status(item.path()).permissions() & fs::perms::all,
                                             fs::perms::owner_all);
                                   hidden.push_back(name);
                               }
                               seen.push_back(hidden);
                               return true;
                           },
                           {}};
    int written = 0;
    ASSERT_EQ(SaveAllAttachments(packagePath, entries, out.string(), prompts, &written), S_OK);
    EXPECT_EQ(written, 2);
    // Asked once, after the first file went through the run's one folder.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].size(), 1u);
    EXPECT_EQ(test::FolderNames(out), (std::vector<std::string>{"Report.pdf", "notes.txt"}));
    EXPECT_EQ(test::ReadFileBytes(out / "notes.txt"), Bytes("notes"));
}

TEST_F(SaveRules, AHostilePackageWritesNothingOutsideAndReplacesNothingUnasked) {
    // The names try a subfolder, a climb with backslashes and an absolute path. "header" is not
    // among the names requested below.
    const fs::path hostile =
        MakeZip(test::TestRoot() / "hostile.zip", {{"header", "h"},
                                                   {"sub/x.txt", "planted"},
                                                   {"..\\..\\r.pdf", "escaped"},
                                                   {"/etc/abs.txt", "abs"}});
    const fs::path root = test::TestRoot() / "victim";
    // Two levels deep on purpose: "..\..\r.pdf" followed literally from a/b would land on the
    // r.pdf placed in `root`.
    const fs::path into = root / "a" / "b";
    fs::create_directories(into);
    test::WriteFileBytes(into / "x.txt", Bytes("keep me"));
    test::WriteFileBytes(root / "r.pdf", Bytes("keep r"));
    const auto before = Snapshot(root);

    // Only the last part of an entry name is kept, with both slashes counted as separators, and it
    // is joined to the target folder. A name such as ".." leaves nothing usable and gives an empty
    // string.
    EXPECT_EQ(SaveAllTarget(into.string(), "sub/x.txt"), (into / "x.txt").string());
    EXPECT_EQ(SaveAllTarget(into.string(), "..\\..\\r.pdf"), (into / "r.pdf").string());
    EXPECT_EQ(SaveAllTarget(into.string(), ".."), "");

    std::vector<std::string> asked;
    SaveAllPrompts no{[&](const std::string& t) {
                          asked.push_back(t);
                          return false;
                      },
                      {}};
    ASSERT_EQ(SaveAllAttachments(hostile.string(), {"sub/x.txt", "..\\..\\r.pdf", "/etc/abs.txt"},
                                 into.string(), no),
              S_OK);
    // Of the three reduced names only x.txt already exists in the target folder, so it alone leads
    // to a question, and the refusal keeps its contents.
    EXPECT_EQ(asked, (std::vector<std::string>{(into / "x.txt").string()}));
    auto after = Snapshot(root);
    EXPECT_EQ(after["a/b/x.txt"], Bytes("keep me"));
    EXPECT_EQ(after["r.pdf"], Bytes("keep r"));
    EXPECT_EQ(after["a/b/r.pdf"], Bytes("escaped"));
    EXPECT_EQ(after["a/b/abs.txt"], Bytes("abs"));
    // The two files from before plus r.pdf and abs.txt inside a/b make four; anything written
    // elsewhere under `root` would raise the number.
    EXPECT_EQ(after.size(), before.size() + 2);
    EXPECT_FALSE(fs::exists("/etc/abs.txt"));
    EXPECT_EQ(test::FolderNames(into).size(), 3u);  // no staging folder left
}

}  // namespace
}  // namespace vantrel
