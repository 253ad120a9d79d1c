/*
 * Tests a contact store kept in an SQLite file: entries are created from a template or opened by
 * id, filled with SetProps and written by SaveChanges or SaveAll. The helpers open a store under
 * the test root, add a contact and list the display names. Where a test asks what really reached
 * the disk, it opens the file again instead of relying on the store it wrote with. The switches
 * that force a failed write or a failed open are static and so outlast a single store, which is
 * why each test that sets one puts it back to 0.
 */
#include <gtest/gtest.h>

#include "platform/AddressBookFile.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::platform {
namespace {

std::filesystem::path StorePath(const char* name = "user.wab") {
    return test::TestRoot() / name;
}

// A failed open is reported but does not stop the test, so the caller may get a null pointer.
std::unique_ptr<AddressBookFile> OpenStore(const std::filesystem::path& path = StorePath()) {
    std::unique_ptr<AddressBookFile> file;
    EXPECT_EQ(AddressBookFile::Open(path, file), S_OK);
    return file;
}

// The reference points into a static row that the next call overwrites, so use the bytes at once
// or copy them. Callers here pass them straight to CreateEntry.
const std::vector<uint8_t>& Template(AddressBookFile& file, uint32_t tag) {
    static PropRow row;
    const uint32_t tags[] = {tag};
    EXPECT_EQ(file.GetContainerProps(tags, row), S_OK);
    return row[0].bin;
}

// Creates a contact and gives its number (0 on failure).
uint32_t AddContact(AddressBookFile& file, const std::string& name, const std::string& email,
                    uint32_t dupFlags = 0, Result* result = nullptr) {
    std::unique_ptr<AddressBookObject> object;
    EXPECT_EQ(file.CreateEntry(Template(file, PR_DEF_CREATE_MAILUSER), dupFlags, object), S_OK);
    const PropValue props[] = {PropValue::String(PR_DISPLAY_NAME_A, name),
                               PropValue::String(PR_EMAIL_ADDRESS_A, email)};
    EXPECT_EQ(object->SetProps(props), S_OK);
    // The save is not checked here because a refusal is what the duplicate tests expect. They read
    // the code through result.
    const Result rc = object->SaveChanges(KEEP_OPEN_READWRITE);
    if (result != nullptr) {
        *result = rc;
    }
    return rc == S_OK ? object->Number() : 0;
}

// The display names of the first rows of the contents table.
std::vector<std::string> DisplayNames(AddressBookFile& file) {
    std::unique_ptr<AddressBookTable> table;
    file.GetContentsTable(table);
    const uint32_t columns[] = {PR_DISPLAY_NAME_A};
    table->SetColumns(columns);
    std::vector<PropRow> rows;
    // At most 100 rows are read, which is plenty for these tests but would cut a longer list
    // short.
    table->QueryRows(100, rows);
    std::vector<std::string> names;
    for (const PropRow& row : rows) {
        // A value that could not be read still gives a row, and its name comes out as an empty
        // string.
        names.push_back(row[0].str);
    }
    return names;
}

TEST(AddressBookFile, IdsAreFourBytesAndNeverHandedOutTwice) {
    auto file = OpenStore();
    const uint32_t a = AddContact(*file, "Ann", "ann@example.org");
    const uint32_t b = AddContact(*file, "Bob", "bob@example.org");
    ASSERT_NE(a, 0u);
    ASSERT_GT(b, a);
    const EntryId ids[] = {MakeEntryId(b)};
    // Bob has the highest number, so this is the case where a counter taken from the remaining
    // entries would go wrong: with Ann 1 and Bob 2, the next contact must get 3 and not 2 again.
    ASSERT_EQ(file->DeleteEntries(ids), S_OK);
    // The store is closed before it is opened again, so the next number has to come from the file
    // and not from memory.
    file.reset();

    file = OpenStore();  // the counter survives closing the file
    const uint32_t c = AddContact(*file, "Cy", "cy@example.org");
    EXPECT_GT(c, b);
    std::unique_ptr<AddressBookObject> object;
    EXPECT_EQ(file->OpenEntry(MakeEntryId(b), 0, object), MAPI_E_NOT_FOUND);
    ASSERT_EQ(file->OpenEntry(MakeEntryId(c), 0, object), S_OK);
    PropRow all;
    object->GetAllProps(all);
    ASSERT_GE(all.size(), 2u);
    // The entry id and the object type come first in the row, ahead of the values the caller set.
    EXPECT_EQ(all[0].tag, PR_ENTRYID);
    EXPECT_EQ(all[0].bin, MakeEntryId(c));
    EXPECT_EQ(all[1].l, static_cast<int32_t>(MAPI_MAILUSER));
}

TEST(AddressBookFile, EntryIdsOfAnyOtherLengthAreRefused) {
    auto file = OpenStore();
    const uint32_t a = AddContact(*file, "Ann", "ann@example.org");
    std::vector<uint8_t> longer = MakeEntryId(a);
    // One byte too many, and below one too few. The first four bytes still name Ann, so only the
    // length can be the reason for refusing.
    longer.push_back(0);
    std::unique_ptr<AddressBookObject> object;
    EXPECT_EQ(file->OpenEntry(longer, 0, object), MAPI_E_INVALID_ENTRYID);
    longer.resize(3);
    EXPECT_EQ(file->OpenEntry(longer, 0, object), MAPI_E_INVALID_ENTRYID);
    EXPECT_EQ(object, nullptr);
}

TEST(AddressBookFile, ContentsTableGivesChosenColumnsAndErrorTypedGaps) {
    auto file = OpenStore();
    AddContact(*file, "Ann", "ann@example.org");
    std::unique_ptr<AddressBookObject> object;
    ASSERT_EQ(file->CreateEntry(Template(*file, PR_DEF_CREATE_DL), 0, object), S_OK);
    // The list gets no e-mail address, which makes the gap that the table has to report below.
    const PropValue props[] = {PropValue::String(PR_DISPLAY_NAME_A, "Team"),
                               PropValue::Binary(0x18380102, {1, 0, 0, 0})};
    ASSERT_EQ(object->SetProps(props), S_OK);
    ASSERT_EQ(object->SaveChanges(0), S_OK);

    std::unique_ptr<AddressBookTable> table;
    ASSERT_EQ(file->GetContentsTable(table), S_OK);
    const uint32_t columns[] = {PR_DISPLAY_NAME_A, PR_EMAIL_ADDRESS_A, PR_OBJECT_TYPE};
    table->SetColumns(columns);
    std::vector<PropRow> rows;
    ASSERT_EQ(table->QueryRows(1, rows), S_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].str, "Ann");
    EXPECT_EQ(rows[0][1].str, "ann@example.org");
    // The table remembers its place: one row was read above, so asking for five gives only the one
    // that is left.
    ASSERT_EQ(table->QueryRows(5, rows), S_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].str, "Team");
    EXPECT_TRUE(rows[0][1].IsError());
    EXPECT_EQ(rows[0][1].l, MAPI_E_NOT_FOUND);
    // A missing value keeps its column's property id while its type becomes an error, so only the
    // id part of the tag can be compared.
    EXPECT_EQ(PropId(rows[0][1].tag), PropId(PR_EMAIL_ADDRESS_A));
    EXPECT_EQ(rows[0][2].l, static_cast<int32_t>(MAPI_DISTLIST));
    // Reading past the end is not an error. It succeeds with no rows, so callers must look at the
    // count.
    ASSERT_EQ(table->QueryRows(1, rows), S_OK);
    EXPECT_TRUE(rows.empty());
    table->SeekRow();
    ASSERT_EQ(table->QueryRows(10, rows), S_OK);
    EXPECT_EQ(rows.size(), 2u);
}

TEST(AddressBookFile, ReadOnlyEntriesRefuseChangesAndChangedOnesKeepTheirId) {
    auto file = OpenStore();
    const uint32_t a = AddContact(*file, "Ann", "ann@example.org");
    std::unique_ptr<AddressBookObject> object;
    ASSERT_EQ(file->OpenEntry(MakeEntryId(a), 0, object), S_OK);
    const PropValue change[] = {PropValue::String(PR_EMAIL_ADDRESS_A, "ann@example.com")};
    // The refusal comes from SetProps already, not only when saving.
    EXPECT_EQ(object->SetProps(change), MAPI_E_NO_ACCESS);

    ASSERT_EQ(file->OpenEntry(MakeEntryId(a), MAPI_MODIFY, object), S_OK);
    ASSERT_EQ(object->SetProps(change), S_OK);
    ASSERT_EQ(object->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    ASSERT_EQ(file->OpenEntry(MakeEntryId(a), 0, object), S_OK);
    const uint32_t tags[] = {PR_EMAIL_ADDRESS_A, PR_DISPLAY_NAME_A};
    PropRow row;
    ASSERT_EQ(object->GetProps(tags, row), S_OK);
    EXPECT_EQ(row[0].str, "ann@example.com");
    // Only the address was set, so the name must have been carried over by the save.
    EXPECT_EQ(row[1].str, "Ann");
}

TEST(AddressBookFile, DuplicateChecksLooseByNameStrictByNameAndAddress) {
    auto file = OpenStore();
    AddContact(*file, "Ann", "ann@example.org");
    Result rc = S_OK;
    // The loose check compares names without regard to case, so "ANN" collides with "Ann" although
    // the address differs.
    EXPECT_EQ(AddContact(*file, "ANN", "other@example.org", CREATE_CHECK_DUP_LOOSE, &rc), 0u);
    EXPECT_EQ(rc, MAPI_E_COLLISION);
    // The strict check needs the name and the address to match, so this contact is stored. The
    // next one differs from the first Ann in case alone and is refused.
    EXPECT_NE(AddContact(*file, "ANN", "other@example.org", CREATE_CHECK_DUP_STRICT, &rc), 0u);
    EXPECT_EQ(AddContact(*file, "ann", "ANN@example.org", CREATE_CHECK_DUP_STRICT, &rc), 0u);
    EXPECT_EQ(rc, MAPI_E_COLLISION);
    EXPECT_NE(AddContact(*file, "Ann", "ann@example.org", 0, &rc), 0u);  // no check asked
}

TEST(AddressBookFile, AFullDiskFailsTheSaveAndWritesNothing) {
    auto file = OpenStore();
    AddContact(*file, "Ann", "ann@example.org");
    file->LimitSizeForTesting(1);  // no room for another page
    std::unique_ptr<AddressBookObject> object;
    ASSERT_EQ(file->CreateEntry(Template(*file, PR_DEF_CREATE_MAILUSER), 0, object), S_OK);
    // The 20000 bytes are there to need more room than the pages already in the file can offer.
    const PropValue props[] = {PropValue::String(PR_DISPLAY_NAME_A, "Bob"),
                               PropValue::Binary(0x18390102, std::vector<uint8_t>(20000, 0x5A))};
    ASSERT_EQ(object->SetProps(props), S_OK);
    EXPECT_EQ(object->SaveChanges(0), MAPI_E_NOT_ENOUGH_DISK);
    // A new object gets its number only from a successful save, so 0 still means that it is not
    // stored.
    EXPECT_EQ(object->Number(), 0u);

    file = OpenStore();
    EXPECT_EQ(DisplayNames(*file), std::vector<std::string>{"Ann"});
}

TEST(AddressBookFile, SaveAllWritesEveryObjectOrNone) {
    auto file = OpenStore();
    std::vector<uint32_t> numbers;
    for (const char* name : {"Ann", "Bob", "Cy"}) {
        numbers.push_back(AddContact(*file, name, std::string(name) + "@example.org"));
    }
    // The objects vector owns the entries and the returned pointers only refer to them. Calling
    // this again clears the vector, so an earlier batch must not be used afterwards.
    auto renameAll = [&](const std::string& suffix,
                         std::vector<std::unique_ptr<AddressBookObject>>& objects) {
        std::vector<AddressBookObject*> pointers;
        objects.clear();
        for (uint32_t n : numbers) {
            std::unique_ptr<AddressBookObject> object;
            EXPECT_EQ(file->OpenEntry(MakeEntryId(n), MAPI_MODIFY, object), S_OK);
            PropRow name;
            const uint32_t tag[] = {PR_DISPLAY_NAME_A};
            EXPECT_EQ(object->GetProps(tag, name), S_OK);
            const PropValue change[] = {PropValue::String(PR_DISPLAY_NAME_A, name[0].str + suffix)};
            EXPECT_EQ(object->SetProps(change), S_OK);
            pointers.push_back(object.get());
            objects.push_back(std::move(object));
        }
        return pointers;
    };
    // The third write fails: the first two are not kept either.
    std::vector<std::unique_ptr<AddressBookObject>> objects;
    std::vector<AddressBookObject*> batch = renameAll("-1", objects);
    AddressBookFile::FailPropertyWriteForTesting(3);
    EXPECT_EQ(file->SaveAll(batch, KEEP_OPEN_READWRITE), MAPI_E_NOT_ENOUGH_DISK);
    AddressBookFile::FailPropertyWriteForTesting(0);
    // A second store on the same file sees only what was committed, so it would reveal a batch
    // that was half written.
    EXPECT_EQ(DisplayNames(*OpenStore()), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    // The objects keep their changes, and a second try saves them all.
    EXPECT_EQ(file->SaveAll(batch, KEEP_OPEN_READWRITE), S_OK);
    EXPECT_EQ(DisplayNames(*OpenStore()), (std::vector<std::string>{"Ann-1", "Bob-1", "Cy-1"}));
    // A read-only object refuses the batch before anything is written.
    std::unique_ptr<AddressBookObject> readOnly;
    ASSERT_EQ(file->OpenEntry(MakeEntryId(numbers[0]), 0, readOnly), S_OK);
    batch = renameAll("-2", objects);
    // The read-only object is put last on purpose: if access were checked one object at a time
    // while writing, the three before it would already be changed.
    batch.push_back(readOnly.get());
    EXPECT_EQ(file->SaveAll(batch, KEEP_OPEN_READWRITE), MAPI_E_NO_ACCESS);
    EXPECT_EQ(DisplayNames(*OpenStore()), (std::vector<std::string>{"Ann-1", "Bob-1", "Cy-1"}));
}

TEST(AddressBookFile, AWriteOnlyOpenChangesOneValueAndKeepsTheRest) {
    auto file = OpenStore();
    const uint32_t ann = AddContact(*file, "Ann", "ann@example.org");
    std::unique_ptr<AddressBookObject> object;
    // With both flags the entry is opened for changing without its stored values being read. A
    // save that rewrote the whole entry from this object would lose the name and the address.
    ASSERT_EQ(file->OpenEntry(MakeEntryId(ann), MAPI_MODIFY | OPEN_WRITE_ONLY, object), S_OK);
    const PropValue stamp[] = {PropValue::Binary(0x18390102, std::vector<uint8_t>(172, 0x11))};
    ASSERT_EQ(object->SetProps(stamp), S_OK);
    AddressBookObject* batch[] = {object.get()};
    ASSERT_EQ(file->SaveAll(batch, KEEP_OPEN_READWRITE), S_OK);
    // Read back whole: the name and address are still there beside the value.
    std::unique_ptr<AddressBookObject> back;
    // The temporary store is gone when this statement ends, but back is read further down, so an
    // object must stay usable after its store has been released.
    ASSERT_EQ(OpenStore()->OpenEntry(MakeEntryId(ann), 0, back), S_OK);
    PropRow all;
    // The pointers lead into all, so they are good only until that row is filled again. That is
    // why the last check searches anew.
    auto find = [&all](uint32_t tag) -> const PropValue* {
        for (const PropValue& v : all) {
            if (v.tag == tag)
                return &v;
        }
        return nullptr;
    };
    back->GetAllProps(all);
    const PropValue* name = find(PR_DISPLAY_NAME_A);
    const PropValue* email = find(PR_EMAIL_ADDRESS_A);
    const PropValue* value = find(0x18390102);
    ASSERT_TRUE(name && email && value);
    EXPECT_EQ(name->str, "Ann");
    EXPECT_EQ(email->str, "ann@example.org");
    EXPECT_EQ(value->bin, std::vector<uint8_t>(172, 0x11));
    // A missing entry is not found, and without MAPI_MODIFY the values are read.
    EXPECT_EQ(file->OpenEntry(MakeEntryId(ann + 100), MAPI_MODIFY | OPEN_WRITE_ONLY, object),
              MAPI_E_NOT_FOUND);
    ASSERT_EQ(file->OpenEntry(MakeEntryId(ann), OPEN_WRITE_ONLY, back), S_OK);
    back->GetAllProps(all);
    EXPECT_NE(find(PR_DISPLAY_NAME_A), nullptr);
}

TEST(AddressBookFile, AValueOfTheWrongTypeReadsAsMissingAndTheRestLoads) {
    auto file = OpenStore();
    const uint32_t ann = AddContact(*file, "Ann", "ann@example.org");
    AddContact(*file, "Bob", "bob@example.org");
    // The store is closed so that the change below is made behind its back and read afresh
    // afterwards.
    file.reset();
    // A damaged file: Ann's display name is a number, not a text.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE wab_prop SET value = 42 WHERE entry = " + std::to_string(ann) +
                            " AND tag = " + std::to_string(PR_DISPLAY_NAME_A) + ";";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    file = OpenStore();
    // The damaged name turns into an empty one, and neither Ann's row nor Bob's is dropped.
    EXPECT_EQ(DisplayNames(*file), (std::vector<std::string>{"", "Bob"}));
    std::unique_ptr<AddressBookObject> object;
    ASSERT_EQ(file->OpenEntry(MakeEntryId(ann), 0, object), S_OK);
    const uint32_t tags[] = {PR_DISPLAY_NAME_A, PR_EMAIL_ADDRESS_A};
    PropRow row;
    // This is a warning and not a failure: the row is filled, and each value has to be checked for
    // itself.
    EXPECT_EQ(object->GetProps(tags, row), MAPI_W_ERRORS_RETURNED);
    EXPECT_TRUE(row[0].IsError());
    EXPECT_EQ(row[1].str, "ann@example.org");
}

TEST(AddressBookFile, SeveralStoresOpenAtOnceStayApart) {
    // Both stores stay open while contacts are added, so any state shared between them would mix
    // the lists.
    auto mine = OpenStore(StorePath("mine.wab"));
    auto other = OpenStore(StorePath("other.wab"));
    AddContact(*mine, "Ann", "ann@example.org");
    AddContact(*other, "Bob", "bob@example.org");
    AddContact(*other, "Cy", "cy@example.org");
    EXPECT_EQ(DisplayNames(*mine), std::vector<std::string>{"Ann"});
    EXPECT_EQ(DisplayNames(*other), (std::vector<std::string>{"Bob", "Cy"}));
}

TEST(AddressBookFile, OpenFailsForAForeignFileAndWhenTestsSaySo) {
    // The file is a full 4096 bytes, but without the header of an SQLite database, so it is
    // refused for its content and not for being empty.
    test::WriteFileBytes(StorePath("foreign.wab"), std::vector<uint8_t>(4096, 'x'));
    std::unique_ptr<AddressBookFile> file;
    EXPECT_EQ(AddressBookFile::Open(StorePath("foreign.wab"), file), E_FAIL);
    EXPECT_EQ(file, nullptr);

    // The forced code is returned even for a path that opens normally, as the last line shows once
    // the switch is back at 0.
    AddressBookFile::SetOpenFailureForTesting(MAPI_E_NO_ACCESS);
    EXPECT_EQ(AddressBookFile::Open(StorePath(), file), MAPI_E_NO_ACCESS);
    EXPECT_EQ(file, nullptr);
    AddressBookFile::SetOpenFailureForTesting(0);
    EXPECT_EQ(AddressBookFile::Open(StorePath(), file), S_OK);
}

}  // namespace
}  // namespace vantrel::platform
