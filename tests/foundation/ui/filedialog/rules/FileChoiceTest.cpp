// The file dialogs' acceptance logic apart from the dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "foundation/ui/filedialog/rules/FileChoice.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

// The extension includes its dot and starts at the last dot of the last component:
// "archive.tar.gz" gives ".gz", not ".tar.gz". Slash and backslash both end a component, so the
// dot in "dir.v2" does not count, whichever separator follows it. No dot, or an empty name, gives
// an empty extension.
TEST(FileChoice, DefaultExtensionComesFromTheLastPathComponent) {
    EXPECT_EQ(DefaultExtensionOf("report.doc"), ".doc");
    EXPECT_EQ(DefaultExtensionOf("/home/ann/archive.tar.gz"), ".gz");
    EXPECT_EQ(DefaultExtensionOf("README"), "");
    EXPECT_EQ(DefaultExtensionOf("dir.v2/file"), "");
    EXPECT_EQ(DefaultExtensionOf("dir.v2\\file"), "");
    EXPECT_EQ(DefaultExtensionOf(""), "");
}

// Two leading separators and a single name count as a folder without being found on disk, with
// either kind of slash and with or without one at the end. As soon as a share follows the server
// name, the folder has to exist.
TEST(FileChoice, ServerNameCountsAsExistingFolder) {
    EXPECT_TRUE(IsExistingFolder("\\\\server"));
    EXPECT_TRUE(IsExistingFolder("//server/"));
    EXPECT_FALSE(IsExistingFolder("//server/share-that-is-not-here"));
    EXPECT_FALSE(IsExistingFolder(""));
}

namespace {

// Gives each test a folder with two subfolders, a file with an extension and one without. "plain"
// has no dot so that the tests can tell an existing name, which is kept, from a new one, which
// gets the extension.
class FileChoiceTest : public testing::Test {
protected:
    void SetUp() override {
        root = test::TestRoot() / "choose";
        // create_directories accepts folders that are already there and the streams empty old
        // files, so running SetUp again gives the same content. The temporary streams close at the
        // end of their statements, before the test body reads the folder.
        fs::create_directories(root / "sub");
        fs::create_directories(root / "other");
        std::ofstream(root / "existing.doc") << "x";
        std::ofstream(root / "plain") << "x";
    }
    // An empty name gives the root with a trailing slash, not an empty string; the table tests
    // have to allow for that.
    std::string Path(const std::string& name) const { return (root / name).string(); }
    fs::path root;
};

}  // namespace

// Shows the order of the rules. A typed name is first looked up as it stands: "sub" is a folder
// and opens, "plain" exists and is kept. Otherwise a name without a dot gets ".doc", and only then
// is the replace question considered, so "existing" asks about "existing.doc" while "new" becomes
// "new.doc" and asks nothing.
TEST_F(FileChoiceTest, TableOfChoices) {
    using Item = FileChoiceInput::Item;
    struct Case {
        const char* what;
        // In order: whether the choice comes from the list, the selected items, the typed text and
        // the folder. The folder is left empty in the table and filled in by the loop.
        FileChoiceInput input;
        bool overwritePrompt;
        // What the replace callback returns; it has an effect only in the cases where asked is 1.
        bool replaceAnswer;
        FileChoiceAction action;
        std::string path;  // relative to the folder; empty: none
        int asked;         // replace questions asked
    } cases[] = {
        {"typed name without a dot gets the extension",
         {false, {}, "summary", ""},
         false,
         false,
         FileChoiceAction::Accept,
         "summary.doc",
         0},
        {"typed name with a dot is taken as typed",
         {false, {}, "summary.txt", ""},
         false,
         false,
         FileChoiceAction::Accept,
         "summary.txt",
         0},
        {"typed folder opens it",
         {false, {}, "sub", ""},
         false,
         false,
         FileChoiceAction::OpenFolder,
         "sub",
         0},
        {"typed folder with a trailing slash",
         {false, {}, "sub/", ""},
         false,
         false,
         FileChoiceAction::OpenFolder,
         "sub/",
         0},
        {"an existing file without a dot keeps its name",
         {false, {}, "plain", ""},
         false,
         false,
         FileChoiceAction::Accept,
         "plain",
         0},
        {"a missing file is left to the dialog's check",
         {false, {}, "missing", ""},
         false,
         false,
         FileChoiceAction::Accept,
         "missing.doc",
         0},
        {"an empty name stays", {false, {}, "", ""}, false, false, FileChoiceAction::Stay, "", 0},
        {"replace answered yes",
         {false, {}, "existing.doc", ""},
         true,
         true,
         FileChoiceAction::Accept,
         "existing.doc",
         1},
        {"replace answered no",
         {false, {}, "existing", ""},
         true,
         false,
         FileChoiceAction::Stay,
         "",
         1},
        {"no question for a new file",
         {false, {}, "new", ""},
         true,
         false,
         FileChoiceAction::Accept,
         "new.doc",
         0},
        {"a file selected in the list",
         {true, {Item{"", true}, Item{"existing.doc", false}}, "", ""},
         false,
         false,
         FileChoiceAction::Accept,
         "existing.doc",
         0},
        {"one folder selected in the list opens it",
         {true, {Item{"sub", true}}, "", ""},
         false,
         false,
         FileChoiceAction::OpenFolder,
         "sub",
         0},
        {"several folders selected stay",
         {true, {Item{"sub", true}, Item{"other", true}}, "", ""},
         false,
         false,
         FileChoiceAction::Stay,
         "",
         0},
        {"from the list without a selection the typed name counts",
         {true, {}, "summary", ""},
         false,
         false,
         FileChoiceAction::Accept,
         "summary.doc",
         0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.input.folder = root.string();
        // Items from the list carry full paths, unlike typed names. The item with the empty name
        // becomes the root folder itself; it is marked as a folder, so the rules pass over it and
        // take existing.doc.
        for (auto& item : c.input.selected) {
            item.path = Path(item.path);
        }
        int asked = 0;
        std::string askedPath;
        FileChoiceRules rules;
        rules.defaultExtension = ".doc";
        rules.overwritePrompt = c.overwritePrompt;
        // Counts the calls as well as answering, so a question asked twice or without need fails
        // the case even when the action comes out right.
        rules.confirmReplace = [&](const std::string& path) {
            ++asked;
            askedPath = path;
            return c.replaceAnswer;
        };
        const FileChoiceResult r = ValidateFileChoice(c.input, rules);
        EXPECT_EQ(r.action, c.action);
        // Only Accept gives 0. Opening a folder and staying both give 1, which keeps the dialog
        // up.
        EXPECT_EQ(r.result, c.action == FileChoiceAction::Accept ? 0 : 1);
        // An empty expected path is compared as an empty string, because Path("") would give the
        // root.
        EXPECT_EQ(r.path, c.path.empty() ? std::string() : Path(c.path));
        EXPECT_EQ(asked, c.asked);
        if (asked > 0) {
            // Both cases that ask end at this file, one typed in full and one as "existing", so
            // the question must name the path after the extension is added.
            EXPECT_EQ(askedPath, Path("existing.doc"));
        }
        if (c.action == FileChoiceAction::Accept) {
            // The folder ends in one slash and the file name is the rest, so the two together make
            // up the path.
            EXPECT_EQ(r.folder, root.string() + "/");
            EXPECT_EQ(r.fileName, c.path);
        }
    }
}

TEST_F(FileChoiceTest, DerivedCheckCanRejectAndNothingIsCaptured) {
    FileChoiceRules rules;
    std::string seen;
    // The check is given the finished choice before it is accepted. Its non-zero answer turns
    // Accept into Stay and empties the path and file name, so a caller cannot pick up a refused
    // file; seen is the test's own copy.
    rules.checkChosenFile = [&](const FileChoiceResult& choice) {
        seen = choice.path;
        return 1;
    };
    FileChoiceInput input{false, {}, "existing.doc", root.string()};
    const FileChoiceResult r = ValidateFileChoice(input, rules);
    EXPECT_EQ(seen, Path("existing.doc"));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.action, FileChoiceAction::Stay);
    EXPECT_TRUE(r.path.empty());
    EXPECT_TRUE(r.fileName.empty());
}

// Whatever the check throws, a standard exception or anything else, is
// reported and rejects; nothing leaves the dialog.
TEST_F(FileChoiceTest, ACheckThatThrowsIsReportedAndRejects) {
    // Has no base class, so a handler for std::exception would not catch it; the same goes for the
    // thrown int. Both need a handler that takes anything.
    struct NotAStandardError {};
    // The return type is spelled out because a lambda that only throws is deduced as void and
    // would not convert to a function returning int.
    const std::function<int()> throwers[] = {
        []() -> int { throw std::runtime_error("unreadable"); },
        []() -> int { throw std::bad_alloc(); },
        []() -> int { throw 42; },
        []() -> int { throw NotAStandardError{}; },
    };
    for (size_t i = 0; i < std::size(throwers); ++i) {
        SCOPED_TRACE(i);
        FileChoiceRules rules;
        int reported = 0;
        rules.checkChosenFile = [&](const FileChoiceResult&) { return throwers[i](); };
        rules.reportInvalid = [&] { ++reported; };
        FileChoiceInput input{false, {}, "existing.doc", root.string()};
        const FileChoiceResult r = ValidateFileChoice(input, rules);
        // Reported once for each throw, and the outcome is the same as when the check returns 1.
        EXPECT_EQ(reported, 1);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.action, FileChoiceAction::Stay);
    }
}

// The typed path is absolute, so "/elsewhere" is not put in front of it. The extension rule still
// applies: "notes" does not exist and has no dot, so it becomes "notes.txt" and is accepted.
TEST_F(FileChoiceTest, AbsoluteTypedPathIgnoresTheFolder) {
    FileChoiceRules rules;
    rules.defaultExtension = ".txt";
    FileChoiceInput input{false, {}, Path("sub") + "/notes", "/elsewhere"};
    const FileChoiceResult r = ValidateFileChoice(input, rules);
    EXPECT_EQ(r.action, FileChoiceAction::Accept);
    EXPECT_EQ(r.path, Path("sub") + "/notes.txt");
}

TEST(FileChoice, SplitTypedNames) {
    // Text without quotes is one name, inner spaces included, with the outer spaces trimmed. Once
    // there are quotes, each quoted part is a name and so is the bare text between them, as "rel"
    // shows; no space is needed between two quoted names. An unclosed quote runs to the end, and
    // empty quotes give no name.
    const struct {
        const char* typed;
        std::vector<std::string> names;
    } cases[] = {
        {"report.doc", {"report.doc"}},
        {"  two words.txt  ", {"two words.txt"}},
        {"\"a.txt\" \"b c.txt\"", {"a.txt", "b c.txt"}},
        {"\"a.txt\"\"b.txt\"", {"a.txt", "b.txt"}},
        {"\"/abs/x\" rel \"y\"", {"/abs/x", "rel", "y"}},
        {"\"unclosed name", {"unclosed name"}},
        {"\"\" \"a\"", {"a"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SplitTypedNames(c.typed), c.names);
    }
}

// A multi-select dialog chooses every typed name or every selected item;
// only one typed folder opens, and folders chosen beside files are handed to
// the dialog's own check with the rest.
TEST_F(FileChoiceTest, MultiSelectChoosesEveryName) {
    using Item = FileChoiceInput::Item;
    struct Case {
        const char* what;
        FileChoiceInput input;
        FileChoiceAction action;
        // Left empty where a folder opens or the dialog stays, since the result then lists no
        // paths.
        std::vector<std::string> paths;  // relative to the folder
    } cases[] = {
        {"several typed names",
         {false, {}, "\"existing.doc\" \"plain\" \"missing\"", ""},
         FileChoiceAction::Accept,
         {"existing.doc", "plain", "missing.doc"}},
        {"a typed folder among files is chosen too",
         {false, {}, "\"sub\" \"plain\"", ""},
         FileChoiceAction::Accept,
         {"sub", "plain"}},
        {"one quoted folder opens it",
         {false, {}, "\"sub\"", ""},
         FileChoiceAction::OpenFolder,
         {}},
        {"one name is one path", {false, {}, "\"plain\"", ""}, FileChoiceAction::Accept, {"plain"}},
        {"the list's items, folders and all",
         {true, {Item{"existing.doc", false}, Item{"sub", true}, Item{"plain", false}}, "", ""},
         FileChoiceAction::Accept,
         {"existing.doc", "sub", "plain"}},
        {"nothing typed stays", {false, {}, "  ", ""}, FileChoiceAction::Stay, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.input.folder = root.string();
        // Turns on splitting of the typed text. The three quoted names of the first case are then
        // judged one by one: "existing.doc" and "plain" exist and are kept, "missing" becomes
        // "missing.doc".
        c.input.multiSelect = true;
        for (auto& item : c.input.selected)
            item.path = Path(item.path);
        FileChoiceRules rules;
        rules.defaultExtension = ".doc";
        std::vector<std::string> checked;
        // Keeps the list as the check sees it. Comparing it with the result below shows that the
        // check is asked about the same paths, in the same order, as are then accepted.
        rules.checkChosenFile = [&](const FileChoiceResult& r) {
            checked = r.paths;
            return 0;
        };
        const FileChoiceResult r = ValidateFileChoice(c.input, rules);
        EXPECT_EQ(r.action, c.action);
        std::vector<std::string> expected;
        for (const auto& p : c.paths)
            expected.push_back(Path(p));
        if (c.action == FileChoiceAction::Accept) {
            EXPECT_EQ(r.paths, expected);
            EXPECT_EQ(checked, expected);
            // The single path is the first of the list, for callers that read only one. The Accept
            // cases each expect at least one path, so front() is valid here.
            EXPECT_EQ(r.path, expected.front());
        } else {
            EXPECT_TRUE(r.paths.empty());
        }
    }
}
