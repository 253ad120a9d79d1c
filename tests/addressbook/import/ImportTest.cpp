// The address-book importers against files written by other programs' writers
// (Python's csv module and python-ldap's ldif module), the import sources and
// the decision per imported contact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "addressbook/rules/import/ImportDecision.h"
#include "addressbook/rules/import/ImportReaders.h"
#include "addressbook/rules/import/WabDllImporter.h"
#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "app/model/EntryList.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Checks the import path from raw file bytes to the decision on a single contact. A Python script
// writes the input files into a temporary folder before each suite that derives from the fixture,
// and the static folder path lets every test of that suite find them by name. The reader table
// parses each file as LDIF or CSV and compares contacts, groups or the failure. The source tests
// drive CWabDllImporter through Open, LoadInto and Finish beside the user's own store. The last
// tests turn entries into candidates with MakeImportCandidate and pass them to DecideImport.
class ImportFiles : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a string literal.
        char tmpl[] = "/tmp/vantrel-import-fixtures-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        const std::string command =
            "/usr/bin/python3 '" +
            (test::SourceDir() / "tests/addressbook/import/write_import_fixtures.py").string() +
            "' '" + folder_.string() + "'";
        // Zero means that the shell started and the script exited without an error. Without this
        // check, a failed script would only show later as files that cannot be opened.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        // The overload with an error code does not throw, so a folder that cannot be removed
        // leaves the test results as they are.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    static fs::path File(const std::string& name) { return folder_ / name; }

private:
    static inline fs::path folder_;
};

struct Contact {
    std::string nickname;
    std::string email;
    // Compares both fields, which lets a whole vector of contacts be checked with one EXPECT_EQ.
    // The order of the contacts counts too.
    bool operator==(const Contact&) const = default;
};

// GoogleTest finds this function through the argument's namespace and uses it to show readable
// contacts when two vectors differ.
void PrintTo(const Contact& c, std::ostream* os) {
    *os << "{" << c.nickname << ", " << c.email << "}";
}

struct ReaderCase {
    const char* file;
    std::vector<Contact> contacts;    // when it reads
    // Name and count alternate in one flat list, the count as text: a group Friends with two
    // members is {"Friends", "2"}.
    std::vector<std::string> groups;  // group name, then its member count
    int failLine;                     // >= 0: it fails at that line (0: not at a line)
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const ReaderCase& c) {
    return os << c.file;
}

// Shared by book.ldif and book-crlf.ldif, so both files must give the same contacts in the same
// order. Where the nickname equals the address, the reader had no usable name and fell back to the
// e-mail.
const std::vector<Contact> kLdifContacts = {
    {"zoe-with-a-rather-long-nickname-that-folds", "zoe@example.com"},
    {"Bo Lind", "bo@example.com"},
    {"nocn@example.com", "nocn@example.com"},
    {"url@example.com", "url@example.com"},  // its cn named a file: never read
};

std::vector<ReaderCase> ReaderCases() {
    std::vector<Contact> hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(
            {"person " + std::to_string(i), "p" + std::to_string(i) + "@example.com"});
    }
    return {
        // Header variants, encodings and quoting.
        {"outlook.csv",
         {{"Anna Berg", "anna@example.com"},
          {"Carl Smith, Jr.", "carl@example.com"},
          {"only@example.com", "only@example.com"}},
         {},
         -1,
         ""},
        {"thunderbird.csv",
         {{"zoe", "zoe@example.com"}, {"Bo Lind", "bo@example.com"}},
         {},
         -1,
         ""},
        {"google.csv",
         {{"J\u00fcrgen M\u00fcller", "jm@example.com"}, {"Tab\tInside", "tab@example.com"}},
         {},
         -1,
         ""},
        {"semicolon.csv",
         {{"Dee; Dee", "dee@example.com"}, {"Quote \"Q\" Man", "q@example.com"}},
         {},
         -1,
         ""},
        {"latin1.csv", {{"Ren\u00e9", "rene@example.com"}}, {}, -1, ""},
        {"hundred.csv", hundred, {}, -1, ""},
        // Folding, base64, comments, groups, change records, URL values.
        {"book.ldif", kLdifContacts, {"Friends", "2"}, -1, ""},
        {"book-crlf.ldif", kLdifContacts, {"Friends", "2"}, -1, ""},
        // Damaged.
        {"unclosed.csv", {}, {}, 3, "quoted field is not closed"},
        {"nomail.csv", {}, {}, 1, "no e-mail column"},
        {"odd-utf16.csv", {}, {}, 0, "middle of a character"},
        {"empty.csv", {}, {}, 1, "no header row"},
        {"badbase64.ldif", {}, {}, 7, "base64 value of \"description\" is damaged"},
        {"nocolon.ldif", {}, {}, 3, "not an attribute"},
        {"nodn.ldif", {}, {}, 1, "does not start with its dn"},
    };
}

class ReaderTable : public ImportFiles, public ::testing::WithParamInterface<ReaderCase> {};

// Loads the bytes first and parses them in a second step, so a file that cannot be opened stops
// the test before any parser runs. The extension alone picks the parser, which means a new row
// needs a file name ending in .ldif to reach ReadLdifBook.
TEST_P(ReaderTable, ReadsWhatTheWriterWrote) {
    const ReaderCase& c = GetParam();
    std::vector<uint8_t> bytes;
    ImportFailure failure;
    ASSERT_TRUE(ReadImportFile(File(c.file), bytes, failure)) << failure.reason;
    ImportedBook book;
    const bool ldif = fs::path(c.file).extension() == ".ldif";
    const bool ok = ldif ? ReadLdifBook(bytes, book, failure) : ReadCsvBook(bytes, book, failure);
    if (c.failLine >= 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure.line, c.failLine);
        // Only a part of the reason has to match: the row for unclosed.csv holds "quoted field is
        // not closed", while the full text begins with "a quoted field".
        EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << failure.reason;
        // A damaged file must not hand over the contacts that were read before the bad line. A
        // caller therefore never sees half a book.
        EXPECT_TRUE(book.contacts.empty());
        return;
    }
    ASSERT_TRUE(ok) << "line " << failure.line << ": " << failure.reason;
    std::vector<Contact> got;
    for (const auto& contact : book.contacts) {
        got.push_back({contact.nickname, contact.email});
        EXPECT_EQ(contact.nickname.find("SECRET"), std::string::npos);
        // Lines count from 1, so a contact left at 0 would have lost its place in the file.
        EXPECT_GT(contact.line, 0);
    }
    EXPECT_EQ(got, c.contacts);
    // Flattens the groups into the same name and count pairs that the table uses, so names, sizes
    // and order are compared at once.
    std::vector<std::string> groups;
    for (const auto& g : book.groups) {
        groups.push_back(g.name);
        groups.push_back(std::to_string(g.memberKeys.size()));
    }
    EXPECT_EQ(groups, c.groups);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderTable, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so book-crlf.ldif becomes book_crlf_ldif. The
                             // results must stay unique, so two files may not differ in
                             // punctuation alone. The cast is needed because isalnum is undefined
                             // for negative char values.
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(ImportText, Utf16BigEndianAndBrokenSurrogates) {
    std::string text;
    ImportFailure failure;
    // FE FF marks big-endian text. 00 41 is the letter A, and the pair D83D DE00 combines to
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F 98 80 in UTF-8.
    const std::vector<uint8_t> be = {0xFE, 0xFF, 0x00, 'A', 0xD8, 0x3D, 0xDE, 0x00};
    ASSERT_TRUE(DecodeImportText(be, text, failure));
    EXPECT_EQ(text, "A\xF0\x9F\x98\x80");
    // FF FE marks little-endian text. The high surrogate D800 is followed by the letter B instead
    // of a low surrogate, and the decoder has to fail rather than drop or replace it.
    const std::vector<uint8_t> lone = {0xFF, 0xFE, 'A', 0x00, 0x00, 0xD8, 'B', 0x00};
    EXPECT_FALSE(DecodeImportText(lone, text, failure));
}

// ---- the import sources ----

class Sources : public ImportFiles {
protected:
    // Entries without an entry point are skipped before the comparison, because a std::string
    // cannot be built from a null pointer. An unknown name is recorded as a failure, and the last
    // source is returned only because a reference must refer to something.
    const ImportSource& SourceOf(const char* entry) {
        for (const auto& s : ImportSources()) {
            if (s.entryPoint != nullptr && std::string(s.entryPoint) == entry)
                return s;
        }
        ADD_FAILURE() << entry;
        return ImportSources().back();
    }
    test::StoreFixture user;  // the user's book, which an import never touches
};

TEST_F(Sources, EveryListedEntryPointIsBuiltIn) {
    ASSERT_EQ(ImportSources().size(), 6u);
    for (const auto& s : ImportSources()) {
        if (s.entryPoint != nullptr) {
            EXPECT_NE(FindImportEntryPoint(s.entryPoint), nullptr) << s.entryPoint;
        }
    }
    // The last source has no entry point and is the one read without a file. Other tests here take
    // it with back(), so its place at the end matters.
    EXPECT_EQ(ImportSources().back().entryPoint, nullptr);
    EXPECT_STREQ(ImportSources().back().displayName, "Windows Address Book");
    EXPECT_EQ(FindImportEntryPoint("wabimp.dll"), nullptr);
}

TEST_F(Sources, LdifFillsItsOwnBookAndLeavesTheUsersBookAsItWas) {
    ASSERT_NE(user.Add("kept", "kept@example.com"), nullptr);
    std::string tempPath;
    {
        CWabDllImporter importer(SourceOf("LDIFImport"));
        ASSERT_TRUE(importer.Open(File("book.ldif"))) << importer.FailureText();
        ASSERT_NE(importer.Store(), nullptr);
        // Copied as text because the path is still needed after Finish, to see that the file is
        // gone.
        tempPath = importer.Store()->Path().string();
        EXPECT_NE(tempPath, user.store().Path().string());
        CEntryList listed("ImportSelectAddressList", 2);
        ASSERT_EQ(importer.LoadInto(&listed), S_OK);
        ASSERT_EQ(listed.GetItemCount(), 5);  // four contacts and the group
        int groups = 0;
        for (int row = 0; row < listed.GetItemCount(); ++row) {
            auto* e = static_cast<CAddressEntry*>(listed.GetItem(row));
            if (e->IsGroup()) {
                ++groups;
                EXPECT_EQ(e->GetDisplayNickname(), "Friends");
                ASSERT_EQ(e->GetMembers().size(), 2u);
                EXPECT_EQ(e->GetMembers()[1]->GetEmail(), "bo@example.com");
                EXPECT_EQ(MakeImportCandidate(*e), nullptr);  // never imported
            }
        }
        EXPECT_EQ(groups, 1);
        importer.Finish();
        // Checked while the importer still exists, so it is Finish that has to delete the
        // temporary book, not the destructor.
        EXPECT_FALSE(fs::exists(tempPath));
    }
    ASSERT_NE(GetAddressBookStore(), nullptr);
    EXPECT_TRUE(user.store().IsOpened());
    // Reads the user's book again from the store, so an entry that the import had written there by
    // mistake would show up as a second row.
    user.Reload();
    ASSERT_EQ(user.list.GetItemCount(), 1);
}

TEST_F(Sources, ADuplicateNameInTheFileIsListedTwiceWithoutABox) {
    test::ScriptedNotifier notifier;
    const fs::path file = test::TestRoot() / "twice.csv";
    test::MakeFile(file, {'N', 'a', 'm', 'e', ',',  'E', 'm', 'a', 'i', 'l', '\n', 'a', ',', 'x',
                          '@', 'y', '.', 'z', '\n', 'a', ',', 'x', '@', 'y', '.',  'z', '\n'});
    CWabDllImporter importer(SourceOf("CSVImport"));
    ASSERT_TRUE(importer.Open(file)) << importer.FailureText();
    CEntryList listed("ImportSelectAddressList", 2);
    ASSERT_EQ(importer.LoadInto(&listed), S_OK);
    EXPECT_EQ(listed.GetItemCount(), 2);
    EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(Sources, AFailureNamesTheFileAndTheLine) {
    CWabDllImporter importer(SourceOf("CSVImport"));
    EXPECT_FALSE(importer.Open(File("unclosed.csv")));
    EXPECT_EQ(importer.FailureText(),
              File("unclosed.csv").string() + ", line 3: a quoted field is not closed");
    // The same importer is used again after a failed Open, and its text must now describe the
    // second file and no longer the first.
    EXPECT_FALSE(importer.Open(File("missing.csv")));
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves its ending open.
    EXPECT_EQ(importer.FailureText().rfind(
                  File("missing.csv").string() + ": the file cannot be opened", 0),
              0u)
        << importer.FailureText();
    EXPECT_FALSE(importer.Open(ImportFiles::File("")));  // a folder is no address book
    EXPECT_TRUE(user.store().IsOpened());
}

TEST_F(Sources, TheOtherFormatsSayTheyCannotBeReadHere) {
    for (const char* entry : {"EudoraImport", "NetscapeImport", "PABImport"}) {
        CWabDllImporter importer(SourceOf(entry));
        EXPECT_FALSE(importer.Open(File("book.ldif")));
        EXPECT_NE(importer.FailureText().find("cannot be read on this system."), std::string::npos);
        // Here the format is the reason and not the chosen file, so the message must not name the
        // file.
        EXPECT_EQ(importer.FailureText().find("book.ldif"), std::string::npos);
    }
    CWabDllImporter direct(ImportSources().back());
    EXPECT_TRUE(direct.IsDirect());
    EXPECT_FALSE(direct.NeedsFile());
    // A direct source takes no file, hence the empty path. After the failure there must be no
    // store either.
    EXPECT_FALSE(direct.Open({}));
    EXPECT_EQ(direct.FailureText(), "The Windows Address Book cannot be read on this system.");
    EXPECT_EQ(direct.Store(), nullptr);
}

// ---- the decision per contact ----

struct DecisionCase {
    const char* nickname;
    const char* email;
    ImportDecision expected;
};

// The nickname is compared without outer blanks and without regard to case, so " anna " meets the
// stored Anna. With the same address that is a duplicate to skip; with another address the name is
// taken. A bad or empty address is refused even though the name Bea is free.
TEST(ImportDecisionTable, SkipsRefusesOrStores) {
    test::StoreFixture user;
    ASSERT_NE(user.Add("Anna", "anna@example.com"), nullptr);
    ASSERT_NE(user.Add("team", "", kEntryTypeGroup), nullptr);
    // DecideImport is given the list and not the store, so the list is refreshed from the store
    // before the cases run.
    user.Reload();
    const DecisionCase cases[] = {
        {"Anna", "anna@example.com", ImportDecision::kSkipDuplicate},
        {" anna ", "ANNA@example.com", ImportDecision::kSkipDuplicate},
        {"Anna", "other@example.com", ImportDecision::kNameTaken},
        {"Bea", "not an address", ImportDecision::kBadEmail},
        {"Bea", "", ImportDecision::kBadEmail},
        {"team", "team@example.com", ImportDecision::kStore},  // a group's name: other type
        {"Bea", "bea@example.com", ImportDecision::kStore},
    };
    for (const auto& c : cases) {
        CAddressEntry imported(c.nickname, c.email, kEntryTypeContact);
        auto candidate = MakeImportCandidate(imported);
        ASSERT_NE(candidate, nullptr);
        EXPECT_EQ(DecideImport(*candidate, &user.list), c.expected) << c.nickname << " " << c.email;
    }
}

// Both contacts come in without a nickname. Since each takes its own address as its name, the
// second does not clash with the first, which is already in the list by then.
TEST(ImportDecisionTable, AContactWithoutNicknameTakesItsEmailAndKeepsItsMark) {
    test::StoreFixture user;
    for (const char* email : {"one@example.com", "two@example.com"}) {
        CAddressEntry imported("", email, kEntryTypeContact);
        imported.SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
        auto candidate = MakeImportCandidate(imported);
        EXPECT_EQ(candidate->GetDisplayNickname(), email);
        EXPECT_TRUE(candidate->IsActive());
        ASSERT_EQ(DecideImport(*candidate, &user.list), ImportDecision::kStore);
        ASSERT_EQ(candidate->Store(), S_OK);
        // Hands the stored candidate to the fixture, which owns it from here on; the pointer must
        // not be used afterwards.
        user.made.push_back(std::move(candidate));
        user.Reload();
    }
    EXPECT_EQ(user.list.GetItemCount(), 2);
}

TEST(ImportDecisionTable, BoxTextsShowTheNicknameAsItIs) {
    EXPECT_NE(DuplicateNicknameText("Anna").find("'<B>Anna</B>' already exists"),
              std::string::npos);
    // A nickname that holds tags is drawn as its own characters.
    for (const auto& text :
         {DuplicateNicknameText("<C>QC_ORANGE</C>x"), InvalidEmailText("<C>QC_ORANGE</C>x")}) {
        std::string plain;
        // Stripping the markup leaves what the user would see. If the nickname's tags were not
        // escaped, they would be removed here and the search would fail.
        StripMarkup(text, plain);
        EXPECT_NE(plain.find("'<C>QC_ORANGE</C>x'"), std::string::npos) << plain;
    }
}

}  // namespace
}  // namespace vantrel
