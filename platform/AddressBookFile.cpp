/*
 * Keeps an address book in an SQLite database, with one table for entries and one for their tagged
 * property values. An entry object works on a copy of its properties in memory, sorted by tag, and
 * records which tags were set; saving hands it back to the file, which checks for duplicates and
 * writes those tags in one transaction. Tables page through the entries in the order of their
 * numbers. Objects and tables hold a pointer to the file and use its connection and prepared
 * statements, so the file has to outlive them. Number 0 stands for an object not yet saved.
 */
#include "platform/AddressBookFile.h"

#include <algorithm>
#include <atomic>

#include "platform/AsciiText.h"

namespace vantrel::platform {
namespace {

// Limits how long SQLite waits for another connection's lock before it reports the database as
// busy.
constexpr int kBusyTimeoutMs = 10000;

// The container's own id: a number no entry can have (entries are limited to
// 32-bit numbers below it).
constexpr uint32_t kContainerNumber = 0xFFFFFFFFu;
// WriteObject refuses a row id above this, which keeps the container's number free.
constexpr uint32_t kLastEntryNumber = 0xFFFFFFFEu;

// Template ids: "TPL" and the object type made from it.
const std::vector<uint8_t> kMailUserTemplate = {'T', 'P', 'L', MAPI_MAILUSER};
// CreateEntry compares the whole id, so both the prefix and the type byte must match.
const std::vector<uint8_t> kDistListTemplate = {'T', 'P', 'L', MAPI_DISTLIST};

constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA foreign_keys=ON;"
    "CREATE TABLE IF NOT EXISTS wab_entry("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  type INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS wab_prop("
    "  entry INTEGER NOT NULL REFERENCES wab_entry(id) ON DELETE CASCADE,"
    "  tag INTEGER NOT NULL,"
    "  value,"
    "  PRIMARY KEY(entry, tag)) WITHOUT ROWID;"
    // Duplicate checks and look-ups by a text value.
    "CREATE INDEX IF NOT EXISTS wab_prop_value ON wab_prop(tag, value COLLATE NOCASE);";

// When not 0, Open returns this code before it touches the path. It is shared by the whole process
// until set back to 0.
std::atomic<Result> g_openFailure{0};
// Property writes left before the one that fails (0: none fails).
std::atomic<int> g_writesBeforeFailure{0};

// Extended codes carry the primary code in the low byte, so the mask brings 266 (a read error)
// down to 10, the general I/O error. A full database gets its own result; other failures, a busy
// one included, become E_FAIL.
Result SqliteFailure(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_FULL ? MAPI_E_NOT_ENOUGH_DISK : E_FAIL;
}

// These two are made from the object's number and type when asked for. SetProps refuses them, so
// no stored value can contradict the entry row.
bool IsComputed(uint32_t tag) {
    return tag == PR_ENTRYID || tag == PR_OBJECT_TYPE;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not live until the statement
// runs. An empty vector may bind as NULL, which ColumnValue reads back as empty binary data.
void BindValue(sqlite3_stmt* stmt, int index, const PropValue& v) {
    switch (PropType(v.tag)) {
        case PT_LONG:
            sqlite3_bind_int64(stmt, index, v.l);
            break;
        case PT_STRING8:
            sqlite3_bind_text(stmt, index, v.str.data(), static_cast<int>(v.str.size()),
                              SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_blob(stmt, index, v.bin.data(), static_cast<int>(v.bin.size()),
                              SQLITE_TRANSIENT);
            break;
    }
}

// The value in column `col` as the type of `tag` says; false when the stored
// value does not have that type (a damaged file).
bool ColumnValue(sqlite3_stmt* stmt, int col, uint32_t tag, PropValue& out) {
    out = PropValue{};
    out.tag = tag;
    const int stored = sqlite3_column_type(stmt, col);
    switch (PropType(tag)) {
        case PT_LONG: {
            if (stored != SQLITE_INTEGER) {
                return false;
            }
            out.l = static_cast<int32_t>(sqlite3_column_int64(stmt, col));
            return true;
        }
        case PT_STRING8: {
            if (stored != SQLITE_TEXT) {
                return false;
            }
            const auto* text = sqlite3_column_text(stmt, col);
            // The length comes from SQLite and not from a terminator, so text with zero bytes
            // inside keeps its full length. sqlite3_column_bytes is asked after
            // sqlite3_column_text, as it then counts the bytes of that text.
            out.str.assign(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
            return true;
        }
        case PT_BINARY: {
            if (stored != SQLITE_BLOB && stored != SQLITE_NULL) {
                return false;
            }
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, col));
            const int size = sqlite3_column_bytes(stmt, col);
            // SQLite returns a null pointer for an empty blob as well as for NULL; both leave the
            // vector empty.
            if (data != nullptr && size > 0) {
                out.bin.assign(data, data + size);
            }
            return true;
        }
        default:
            return false;
    }
}

// Searches by bisection, so the row must be sorted by tag: SetProps inserts in that order and the
// queries sort by tag. The result points into the row and is valid until the row changes.
const PropValue* FindProp(const PropRow& props, uint32_t tag) {
    auto it = std::lower_bound(props.begin(), props.end(), tag,
                               [](const PropValue& v, uint32_t t) { return v.tag < t; });
    return it != props.end() && it->tag == tag ? &*it : nullptr;
}

// Looks up `tags` among the entry's values (and the two computed ones).
Result Select(std::span<const uint32_t> tags, uint32_t number, uint32_t type, const PropRow& props,
              PropRow& out) {
    // Gives one value per requested tag, in the order asked. A missing one becomes an error value
    // in its place and turns the result into a warning, so callers can still go by position.
    // PR_ENTRYID of an unsaved object, number 0, is reported as missing too.
    out.clear();
    out.reserve(tags.size());
    Result result = S_OK;
    for (uint32_t tag : tags) {
        if (tag == PR_ENTRYID && number != 0) {
            out.push_back(PropValue::Binary(PR_ENTRYID, MakeEntryId(number)));
        } else if (tag == PR_OBJECT_TYPE) {
            out.push_back(PropValue::Long(PR_OBJECT_TYPE, static_cast<int32_t>(type)));
        } else if (const PropValue* v = FindProp(props, tag)) {
            out.push_back(*v);
        } else {
            out.push_back(PropValue::Error(ChangePropType(tag, PT_ERROR), MAPI_E_NOT_FOUND));
            result = MAPI_W_ERRORS_RETURNED;
        }
    }
    return result;
}

// Rolls back on destruction unless Commit succeeded, so callers can return early at any error.
// BEGIN IMMEDIATE takes the write lock at the start; no other connection can then write between a
// duplicate check and the insert that depends on it.
class Transaction {
public:
    explicit Transaction(sqlite3* db)
        : db_(db), rc_(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr)) {}
    ~Transaction() {
        if (open()) {
            Exec(db_, "ROLLBACK;");
        }
    }
    bool started() const { return rc_ == SQLITE_OK; }
    int Commit() {
        // A failed COMMIT can leave the transaction open. done_ then stays false and the
        // destructor rolls it back.
        const int rc = sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            done_ = true;
        }
        return rc;
    }
    int rc() const { return rc_; }

private:
    bool open() const { return rc_ == SQLITE_OK && !done_; }
    sqlite3* db_;
    int rc_;
    bool done_ = false;
};

}  // namespace

PropValue PropValue::Long(uint32_t tag, int32_t value) {
    PropValue v;
    v.tag = tag;
    v.l = value;
    return v;
}

PropValue PropValue::String(uint32_t tag, std::string value) {
    PropValue v;
    v.tag = tag;
    v.str = std::move(value);
    return v;
}

PropValue PropValue::Binary(uint32_t tag, std::vector<uint8_t> value) {
    PropValue v;
    v.tag = tag;
    v.bin = std::move(value);
    return v;
}

// The code travels in the integer member, and the tag's type is replaced so that a reader can tell
// it from a real value.
PropValue PropValue::Error(uint32_t tag, Result code) {
    PropValue v;
    v.tag = ChangePropType(tag, PT_ERROR);
    v.l = code;
    return v;
}

// Lowest byte first: 258 becomes 2, 1, 0, 0.
EntryId MakeEntryId(uint32_t number) {
    return {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
            static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
}

// Reverses MakeEntryId: 2, 1, 0, 0 gives 2 + (1 << 8) = 258. A wrong length gives 0, which callers
// treat as no entry, since saved entries start at 1. Each byte is widened to unsigned before the
// shift, so a high last byte cannot overflow a signed int.
uint32_t EntryNumber(std::span<const uint8_t> id) {
    if (id.size() != kEntryIdSize) {
        return 0;
    }
    return uint32_t{id[0]} | uint32_t{id[1]} << 8 | uint32_t{id[2]} << 16 | uint32_t{id[3]} << 24;
}

// ---------------------------------------------------------------------------
// AddressBookObject

AddressBookObject::AddressBookObject(AddressBookFile& file, uint32_t number, uint32_t type,
                                     bool writable, uint32_t dupFlags)
    : file_(&file), number_(number), type_(type), writable_(writable), dupFlags_(dupFlags) {}

// Answers from the copy in memory, so values set but not yet saved are visible, while later
// changes in the database are not.
Result AddressBookObject::GetProps(std::span<const uint32_t> tags, PropRow& out) const {
    return Select(tags, number_, type_, props_, out);
}

// The computed values come first, so this row is not sorted by tag and does not suit FindProp. An
// unsaved object has no entry id to give.
Result AddressBookObject::GetAllProps(PropRow& out) const {
    out.clear();
    if (number_ != 0) {
        out.push_back(PropValue::Binary(PR_ENTRYID, MakeEntryId(number_)));
    }
    out.push_back(PropValue::Long(PR_OBJECT_TYPE, static_cast<int32_t>(type_)));
    out.insert(out.end(), props_.begin(), props_.end());
    return S_OK;
}

Result AddressBookObject::SetProps(std::span<const PropValue> props) {
    if (!writable_) {
        return MAPI_E_NO_ACCESS;
    }
    // Checks the whole list before changing anything, so a refused call leaves the object as it
    // was.
    for (const PropValue& v : props) {
        const uint16_t type = PropType(v.tag);
        if (IsComputed(v.tag) || (type != PT_LONG && type != PT_STRING8 && type != PT_BINARY)) {
            return E_INVALIDARG;
        }
    }
    for (const PropValue& v : props) {
        // lower_bound gives either the value to replace or the place where a new one keeps the
        // order. A tag that occurs twice in one call ends with its last value.
        auto it = std::lower_bound(props_.begin(), props_.end(), v.tag,
                                   [](const PropValue& p, uint32_t t) { return p.tag < t; });
        if (it != props_.end() && it->tag == v.tag) {
            *it = v;
        } else {
            props_.insert(it, v);
        }
        // A tag is noted once however often it is set, so a save writes it once, with its latest
        // value.
        if (std::find(changed_.begin(), changed_.end(), v.tag) == changed_.end()) {
            changed_.push_back(v.tag);
        }
    }
    return S_OK;
}

Result AddressBookObject::SaveChanges(uint32_t flags) {
    if (!writable_) {
        return MAPI_E_NO_ACCESS;
    }
    return file_->Save(*this, flags);
}

// ---------------------------------------------------------------------------
// AddressBookTable

Result AddressBookTable::SetColumns(std::span<const uint32_t> tags) {
    columns_.assign(tags.begin(), tags.end());
    return S_OK;
}

Result AddressBookTable::SeekRow() {
    // Entry numbers start at 1, so "greater than 0" begins at the first entry again.
    after_ = 0;
    return S_OK;
}

// Continues after the last number returned instead of counting an offset, so entries deleted
// between calls do not shift the page. With entries 1, 2 and 5 and a count of 2, the first call
// gives 1 and 2, the second gives 5, and the third succeeds with no rows.
Result AddressBookTable::QueryRows(int count, std::vector<PropRow>& rows) {
    rows.clear();
    if (count <= 0) {
        return S_OK;
    }
    // One statement for the next `count` entries and all their properties.
    sqlite3_stmt* next = file_->nextRows_.get();
    // The statement is shared by the tables of this file, and SQLite refuses to bind a statement
    // that is still running, so it is reset first.
    sqlite3_reset(next);
    sqlite3_bind_int64(next, 1, after_);
    sqlite3_bind_int(next, 2, count);
    uint32_t number = 0;
    uint32_t type = 0;
    PropRow props;
    // Turns the properties gathered so far into one row with the requested columns. It does
    // nothing while number is still 0, before the first entry.
    auto flush = [&] {
        if (number != 0) {
            PropRow row;
            Select(columns_, number, type, props, row);
            rows.push_back(std::move(row));
            props.clear();
        }
    };
    int rc;
    while ((rc = sqlite3_step(next)) == SQLITE_ROW) {
        const auto id = static_cast<uint32_t>(sqlite3_column_int64(next, 0));
        // The join gives one line per property, sorted by entry, so a new id means that the
        // previous entry is complete.
        if (id != number) {
            flush();
            number = id;
            type = static_cast<uint32_t>(sqlite3_column_int64(next, 1));
        }
        if (sqlite3_column_type(next, 2) == SQLITE_NULL) {
            continue;  // an entry without properties
        }
        const auto tag = static_cast<uint32_t>(sqlite3_column_int64(next, 2));
        if (std::find(columns_.begin(), columns_.end(), tag) == columns_.end()) {
            continue;
        }
        PropValue v;
        if (!ColumnValue(next, 3, tag, v)) {
            v = PropValue::Error(tag, MAPI_E_CORRUPT_DATA);  // the rest of the entry still loads
        }
        props.push_back(std::move(v));
    }
    sqlite3_reset(next);
    // On an error the partial page is dropped and after_ stays where it was, so the next call asks
    // for the same page again.
    if (rc != SQLITE_DONE) {
        rows.clear();
        return E_FAIL;
    }
    // No further id follows the last entry, so it has to be flushed here.
    flush();
    after_ = number != 0 ? number : after_;
    return S_OK;
}

// ---------------------------------------------------------------------------
// AddressBookFile

AddressBookFile::~AddressBookFile() {
    readEntry_.reset();
    readProps_.reset();
    nextRows_.reset();
    findName_.reset();
    db_.reset();
}

void AddressBookFile::SetOpenFailureForTesting(Result code) {
    g_openFailure = code;
}

// Counts from 1: with 3, two property writes succeed and the third fails. The counter is then 0,
// so later writes go through again. It is shared by the process, not tied to one file.
void AddressBookFile::FailPropertyWriteForTesting(int write) {
    g_writesBeforeFailure = write;
}

// Once the database needs more pages than this, SQLite answers SQLITE_FULL, which SqliteFailure
// turns into MAPI_E_NOT_ENOUGH_DISK.
void AddressBookFile::LimitSizeForTesting(int pages) {
    const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages) + ";";
    Exec(db_.get(), sql.c_str());
}

// Sets out only after the schema and the four reading statements are ready; any failure leaves it
// null. The file is created if missing, and a path that is a symbolic link is refused.
Result AddressBookFile::Open(const std::filesystem::path& path,
                             std::unique_ptr<AddressBookFile>& out) {
    out.reset();
    if (const Result injected = g_openFailure.load(); injected != 0) {
        return injected;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // SQLite usually hands out a handle even when opening fails, and it must be closed as well, so
    // it gets its owner before rc is looked at.
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        return E_FAIL;
    }
    // Set before the schema runs, so that this first access also waits for another connection's
    // lock.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    if (!Exec(db.get(), kSchema)) {
        return E_FAIL;  // not a database, or not ours
    }
    // Declared after db, so on an early return it is destroyed first and its statements are
    // finalised before the connection closes.
    std::unique_ptr<AddressBookFile> file(new AddressBookFile());
    file->path_ = path;
    file->readEntry_ = Prepare(db.get(), "SELECT type FROM wab_entry WHERE id = ?1;");
    file->readProps_ =
        Prepare(db.get(), "SELECT tag, value FROM wab_prop WHERE entry = ?1 ORDER BY tag;");
    // The limit sits inside the WITH part, where it counts entries. On the joined lines it would
    // count properties and could cut an entry in half. The LEFT JOIN keeps entries without
    // properties, as one line with a NULL tag.
    file->nextRows_ = Prepare(db.get(),
                              "WITH ids AS (SELECT id, type FROM wab_entry WHERE id > ?1"
                              " ORDER BY id LIMIT ?2)"
                              " SELECT ids.id, ids.type, p.tag, p.value FROM ids"
                              " LEFT JOIN wab_prop p ON p.entry = ids.id ORDER BY ids.id, p.tag;");
    // ?3 leaves out the object being saved, so it does not collide with itself; for a new object
    // it is 0, which matches no entry.
    file->findName_ = Prepare(db.get(),
                              "SELECT e.id FROM wab_entry e JOIN wab_prop n"
                              " ON n.entry = e.id AND n.tag = ?1"
                              " WHERE e.type = ?2 AND e.id <> ?3 AND n.value = ?4 COLLATE NOCASE;");
    if (!file->readEntry_ || !file->readProps_ || !file->nextRows_ || !file->findName_) {
        return E_FAIL;
    }
    file->db_ = std::move(db);
    out = std::move(file);
    return S_OK;
}

Result AddressBookFile::GetPAB(EntryId& out) const {
    out = MakeEntryId(kContainerNumber);
    return S_OK;
}

Result AddressBookFile::GetContainerProps(std::span<const uint32_t> tags, PropRow& out) const {
    // FindProp bisects this row, so its tags have to be in ascending order.
    const PropRow props = {PropValue::Binary(PR_DEF_CREATE_DL, kDistListTemplate),
                           PropValue::Binary(PR_DEF_CREATE_MAILUSER, kMailUserTemplate)};
    return Select(tags, kContainerNumber, MAPI_ABCONT, props, out);
}

Result AddressBookFile::CreateEntry(std::span<const uint8_t> templateId, uint32_t dupFlags,
                                    std::unique_ptr<AddressBookObject>& out) {
    out.reset();
    const std::vector<uint8_t> id(templateId.begin(), templateId.end());
    uint32_t type = 0;
    if (id == kMailUserTemplate) {
        type = MAPI_MAILUSER;
    } else if (id == kDistListTemplate) {
        type = MAPI_DISTLIST;
    } else {
        return E_INVALIDARG;
    }
    // Nothing is written yet: the object has number 0 until its first successful save, and the
    // duplicate flags wait in it until then.
    out.reset(new AddressBookObject(*this, 0, type, true, dupFlags));
    return S_OK;
}

Result AddressBookFile::GetContentsTable(std::unique_ptr<AddressBookTable>& out) {
    out.reset(new AddressBookTable(*this));
    return S_OK;
}

// An id that is not found does not stop the others: with 5 present and 9 missing, 5 is deleted and
// the result is MAPI_E_NOT_FOUND. A database error, in contrast, rolls back the whole call. The
// properties go with their entry through the cascade.
Result AddressBookFile::DeleteEntries(std::span<const EntryId> ids) {
    Transaction tx(db_.get());
    if (!tx.started()) {
        return SqliteFailure(tx.rc());
    }
    // Declared after tx, so it is finalised before tx rolls back on an early return.
    StmtPtr del = Prepare(db_.get(), "DELETE FROM wab_entry WHERE id = ?1;");
    if (!del) {
        return E_FAIL;
    }
    Result result = S_OK;
    for (const EntryId& id : ids) {
        const uint32_t number = EntryNumber(id);
        if (number == 0 || number == kContainerNumber) {
            result = MAPI_E_NOT_FOUND;
            continue;
        }
        sqlite3_reset(del.get());
        sqlite3_bind_int64(del.get(), 1, number);
        const int rc = sqlite3_step(del.get());
        if (rc != SQLITE_DONE) {
            return SqliteFailure(rc);
        }
        // Counts the rows this statement deleted itself, not those removed by the cascade, so 0
        // means that there was no such entry. An id given twice therefore reports not found the
        // second time.
        if (sqlite3_changes(db_.get()) == 0) {
            result = MAPI_E_NOT_FOUND;
        }
    }
    if (const int rc = tx.Commit(); rc != SQLITE_OK) {
        return SqliteFailure(rc);
    }
    return result;
}

Result AddressBookFile::OpenEntry(std::span<const uint8_t> id, uint32_t flags,
                                  std::unique_ptr<AddressBookObject>& out) {
    out.reset();
    if (id.size() != kEntryIdSize) {
        return MAPI_E_INVALID_ENTRYID;
    }
    const uint32_t number = EntryNumber(id);
    if (number == 0 || number == kContainerNumber) {
        return MAPI_E_NOT_FOUND;
    }
    const bool modify = (flags & MAPI_MODIFY) != 0;
    uint32_t type = 0;
    PropRow props;
    // An object opened for writing alone skips loading its properties; the type is still read,
    // which also proves that the entry exists. OPEN_WRITE_ONLY without MAPI_MODIFY has no effect
    // here.
    const Result read = modify && (flags & OPEN_WRITE_ONLY) != 0 ? ReadEntryType(number, type)
                                                                 : ReadEntry(number, type, props);
    if (read != S_OK) {
        return read;
    }
    out.reset(new AddressBookObject(*this, number, type, modify, 0));
    out->props_ = std::move(props);
    return S_OK;
}

// Resets the statement on every way out, because one left on a row would keep its read of the
// database open.
Result AddressBookFile::ReadEntryType(uint32_t number, uint32_t& type) {
    sqlite3_stmt* entry = readEntry_.get();
    sqlite3_reset(entry);
    sqlite3_bind_int64(entry, 1, number);
    int rc = sqlite3_step(entry);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(entry);
        return MAPI_E_NOT_FOUND;
    }
    if (rc != SQLITE_ROW) {
        sqlite3_reset(entry);
        return E_FAIL;
    }
    type = static_cast<uint32_t>(sqlite3_column_int64(entry, 0));
    sqlite3_reset(entry);
    return S_OK;
}

// The query sorts by tag, which gives props the order that FindProp and SetProps need.
Result AddressBookFile::ReadEntry(uint32_t number, uint32_t& type, PropRow& props) {
    props.clear();
    if (const Result found = ReadEntryType(number, type); found != S_OK) {
        return found;
    }
    sqlite3_stmt* read = readProps_.get();
    sqlite3_reset(read);
    sqlite3_bind_int64(read, 1, number);
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        const auto tag = static_cast<uint32_t>(sqlite3_column_int64(read, 0));
        PropValue v;
        if (!ColumnValue(read, 1, tag, v)) {
            v = PropValue::Error(tag, MAPI_E_CORRUPT_DATA);  // the rest of the entry still reads
        }
        props.push_back(std::move(v));
    }
    sqlite3_reset(read);
    return rc == SQLITE_DONE ? S_OK : E_FAIL;
}

// Compares the display name without regard to ASCII case, among entries of the same type. Without
// a name or without flags nothing is a duplicate. The strict flag also requires equal e-mail
// addresses, where a missing one counts as empty: two entries named "Ann" without an address are
// duplicates, but not if one of them has an address.
bool AddressBookFile::HasDuplicate(const AddressBookObject& object, uint32_t dupFlags) {
    const PropValue* name = FindProp(object.props_, PR_DISPLAY_NAME_A);
    if (name == nullptr || dupFlags == 0) {
        return false;
    }
    const PropValue* email = FindProp(object.props_, PR_EMAIL_ADDRESS_A);
    sqlite3_stmt* find = findName_.get();
    sqlite3_reset(find);
    sqlite3_bind_int64(find, 1, PR_DISPLAY_NAME_A);
    sqlite3_bind_int64(find, 2, object.type_);
    sqlite3_bind_int64(find, 3, object.number_);
    sqlite3_bind_text(find, 4, name->str.data(), static_cast<int>(name->str.size()),
                      SQLITE_TRANSIENT);
    bool duplicate = false;
    while (!duplicate && sqlite3_step(find) == SQLITE_ROW) {
        if ((dupFlags & CREATE_CHECK_DUP_STRICT) == 0) {
            duplicate = true;
            break;
        }
        // Strict: the e-mail must match as well.
        uint32_t type = 0;
        PropRow other;
        const auto number = static_cast<uint32_t>(sqlite3_column_int64(find, 0));
        // Uses other statements than find, so the outer search keeps its place. An entry that
        // cannot be read is passed over.
        if (ReadEntry(number, type, other) != S_OK) {
            continue;
        }
        const PropValue* otherEmail = FindProp(other, PR_EMAIL_ADDRESS_A);
        const std::string a = email ? email->str : std::string();
        const std::string b = otherEmail ? otherEmail->str : std::string();
        duplicate = EqualsNoCase(a, b);
    }
    sqlite3_reset(find);
    return duplicate;
}

Result AddressBookFile::Save(AddressBookObject& object, uint32_t flags) {
    AddressBookObject* objects[] = {&object};
    return SaveAll(objects, flags);
}

// Saves the objects together or not at all. Earlier objects of the call are already visible to the
// duplicate check of later ones, so two new entries with the same name can collide with each
// other, and then neither is kept.
Result AddressBookFile::SaveAll(std::span<AddressBookObject* const> objects, uint32_t flags) {
    Transaction tx(db_.get());
    if (!tx.started()) {
        return SqliteFailure(tx.rc());
    }
    // New numbers are held here until the commit. If the save fails, the objects keep their old
    // number and their list of changes, so the caller can try again.
    std::vector<uint32_t> numbers(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        // An object's number has a meaning only in its own file; here it could name an unrelated
        // entry.
        if (objects[i] == nullptr || objects[i]->file_ != this) {
            return E_INVALIDARG;
        }
        if (!objects[i]->writable_) {
            return MAPI_E_NO_ACCESS;
        }
        if (const Result rc = WriteObject(*objects[i], flags, numbers[i]); rc != S_OK) {
            return rc;
        }
    }
    if (const int rc = tx.Commit(); rc != SQLITE_OK) {
        return SqliteFailure(rc);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i]->number_ = numbers[i];
        objects[i]->changed_.clear();
    }
    return S_OK;
}

Result AddressBookFile::WriteObject(const AddressBookObject& object, uint32_t flags,
                                    uint32_t& number) {
    if ((flags & FORCE_SAVE) == 0) {
        const bool nameChanged = std::find(object.changed_.begin(), object.changed_.end(),
                                           PR_DISPLAY_NAME_A) != object.changed_.end();
        // A new object is checked with the flags given at its creation. An existing one is checked
        // only if its name was set since the last save, and then by name alone.
        const uint32_t dupFlags =
            object.number_ == 0 ? object.dupFlags_ : (nameChanged ? CREATE_CHECK_DUP_LOOSE : 0);
        if (HasDuplicate(object, dupFlags)) {
            return MAPI_E_COLLISION;
        }
    }
    number = object.number_;
    if (number == 0) {
        // Prepared at the first insert and kept for later ones, so a file that is only read never
        // needs it.
        if (!insertEntry_) {
            insertEntry_ = Prepare(db_.get(), "INSERT INTO wab_entry(type) VALUES(?1);");
        }
        if (!insertEntry_) {
            return E_FAIL;
        }
        sqlite3_reset(insertEntry_.get());
        sqlite3_bind_int64(insertEntry_.get(), 1, object.type_);
        if (const int rc = sqlite3_step(insertEntry_.get()); rc != SQLITE_DONE) {
            return SqliteFailure(rc);
        }
        const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db_.get());
        // Returning here undoes the insert, since the caller's transaction is not committed.
        if (rowid <= 0 || rowid > kLastEntryNumber) {
            return E_FAIL;  // the 32-bit ids are used up
        }
        number = static_cast<uint32_t>(rowid);
    }
    if (!putProp_) {
        putProp_ = Prepare(
            db_.get(), "INSERT OR REPLACE INTO wab_prop(entry, tag, value) VALUES(?1, ?2, ?3);");
    }
    if (!putProp_) {
        return E_FAIL;
    }
    // Writes just the tags set since the last save, so other stored properties stay as they are,
    // even those an object opened for writing alone never loaded. The key of entry and tag makes
    // OR REPLACE overwrite an older value.
    for (uint32_t tag : object.changed_) {
        const PropValue* v = FindProp(object.props_, tag);
        if (v == nullptr) {
            continue;
        }
        // With 2 set, the first write lowers it to 1 and goes on; the second lowers it to 0 and
        // fails.
        if (g_writesBeforeFailure > 0 && --g_writesBeforeFailure == 0) {
            return MAPI_E_NOT_ENOUGH_DISK;
        }
        sqlite3_reset(putProp_.get());
        sqlite3_bind_int64(putProp_.get(), 1, number);
        sqlite3_bind_int64(putProp_.get(), 2, tag);
        BindValue(putProp_.get(), 3, *v);
        if (const int rc = sqlite3_step(putProp_.get()); rc != SQLITE_DONE) {
            return SqliteFailure(rc);
        }
    }
    return S_OK;
}

}  // namespace vantrel::platform
