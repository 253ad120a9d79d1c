// The address-book property store: the system address book our program keeps
// its contacts and groups in, one SQLite file per store (the user's ".wab"
// file).
//
// An entry is an object type (6 contact, 8 group) and a set of properties,
// each a MAPI-style tag (property id in the high 16 bits, value type in the
// low 16) with a typed value. Entries are named by 4-byte ids (little-endian)
// that are never handed out twice, even after the entry is deleted. The one
// container, the personal address book, holds every entry; it gives the
// templates new entries are made from and a contents table that reads rows of
// chosen columns one step at a time (a property an entry lacks comes back
// error-typed with MAPI_E_NOT_FOUND).
//
// Results are MAPI-style 32-bit codes: 0, MAPI_W_ERRORS_RETURNED for a read
// that lacked some property, and the MAPI_E_ errors below. Every save is one
// transaction; nothing is cached beyond the rows asked for, so an open store
// costs the same whatever its size. Several stores may be open at once, each
// on its own connection. User-interface thread only (one object, one thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "platform/Sqlite.h"

namespace vantrel::platform {

// Value types.
inline constexpr uint16_t PT_LONG = 0x0003;
inline constexpr uint16_t PT_ERROR = 0x000A;
inline constexpr uint16_t PT_STRING8 = 0x001E;
inline constexpr uint16_t PT_BINARY = 0x0102;

constexpr uint32_t PropTag(uint16_t id, uint16_t type) {
    return uint32_t{id} << 16 | type;
}
constexpr uint16_t PropType(uint32_t tag) {
    return static_cast<uint16_t>(tag & 0xFFFF);
}
constexpr uint16_t PropId(uint32_t tag) {
    return static_cast<uint16_t>(tag >> 16);
}
constexpr uint32_t ChangePropType(uint32_t tag, uint16_t type) {
    return (tag & 0xFFFF0000u) | type;
}

// The properties the store itself answers.
inline constexpr uint32_t PR_ENTRYID = 0x0FFF0102;      // the entry's 4-byte id
inline constexpr uint32_t PR_OBJECT_TYPE = 0x0FFE0003;  // 6 contact, 8 group
inline constexpr uint32_t PR_DISPLAY_NAME_A = 0x3001001E;
inline constexpr uint32_t PR_ADDRTYPE_A = 0x3002001E;
inline constexpr uint32_t PR_EMAIL_ADDRESS_A = 0x3003001E;
inline constexpr uint32_t PR_DEF_CREATE_DL = 0x36110102;
inline constexpr uint32_t PR_DEF_CREATE_MAILUSER = 0x36120102;

inline constexpr uint32_t MAPI_ABCONT = 4;
inline constexpr uint32_t MAPI_MAILUSER = 6;
inline constexpr uint32_t MAPI_DISTLIST = 8;

// Results.
inline constexpr Result MAPI_W_ERRORS_RETURNED = MakeResult(0x00040380u);
inline constexpr Result MAPI_E_NO_ACCESS = MakeResult(0x80070005u);
inline constexpr Result MAPI_E_INVALID_ENTRYID = MakeResult(0x80040107u);
inline constexpr Result MAPI_E_NOT_ENOUGH_DISK = MakeResult(0x8004010Du);
inline constexpr Result MAPI_E_NOT_FOUND = MakeResult(0x8004010Fu);
inline constexpr Result MAPI_E_CORRUPT_DATA = MakeResult(0x8004011Bu);
inline constexpr Result MAPI_E_COLLISION = MakeResult(0x80040604u);

// Flags.
inline constexpr uint32_t MAPI_MODIFY = 0x1;  // OpenEntry: for changing
// OpenEntry with MAPI_MODIFY: the stored values are not read, so the object
// holds only the values then set (for a batch that rewrites known values).
inline constexpr uint32_t OPEN_WRITE_ONLY = 0x80000000;
inline constexpr uint32_t KEEP_OPEN_READWRITE = 0x2;      // SaveChanges: stays open
inline constexpr uint32_t FORCE_SAVE = 0x4;               // SaveChanges: even on a collision
inline constexpr uint32_t CREATE_CHECK_DUP_STRICT = 0x1;  // same display name and e-mail
inline constexpr uint32_t CREATE_CHECK_DUP_LOOSE = 0x2;   // same display name

inline constexpr size_t kEntryIdSize = 4;
using EntryId = std::vector<uint8_t>;

// One property and its value; the member used follows the tag's type
// (`l` also holds the code of a PT_ERROR value).
struct PropValue {
    uint32_t tag = 0;
    int32_t l = 0;
    std::string str;
    std::vector<uint8_t> bin;

    static PropValue Long(uint32_t tag, int32_t value);
    static PropValue String(uint32_t tag, std::string value);
    static PropValue Binary(uint32_t tag, std::vector<uint8_t> value);
    static PropValue Error(uint32_t tag, Result code);
    bool IsError() const { return PropType(tag) == PT_ERROR; }
};
using PropRow = std::vector<PropValue>;

// The id of an entry number, and back (0 for an id that is not 4 bytes).
EntryId MakeEntryId(uint32_t number);
uint32_t EntryNumber(std::span<const uint8_t> id);

class AddressBookFile;

// An entry opened for reading or changing, or one being created. Changes are
// held until SaveChanges writes them in one transaction.
class AddressBookObject {
public:
    // The values of `tags` in order; a property the entry lacks comes back as
    // PT_ERROR with MAPI_E_NOT_FOUND, and the result is then
    // MAPI_W_ERRORS_RETURNED.
    Result GetProps(std::span<const uint32_t> tags, PropRow& out) const;
    // Every property: the entry id (not for an entry never saved), the
    // object type, then the stored properties in tag order.
    Result GetAllProps(PropRow& out) const;
    // Sets or replaces properties. MAPI_E_NO_ACCESS when opened for reading;
    // E_INVALIDARG for the id, the object type or an error-typed value.
    Result SetProps(std::span<const PropValue> props);
    // Writes the changes. A new entry gets its id here. MAPI_E_COLLISION when
    // the duplicate check of its creation (or, for a changed entry, a new
    // display name that another entry of the type has) finds one, unless
    // FORCE_SAVE; MAPI_E_NOT_ENOUGH_DISK when the disk is full; E_FAIL for any
    // other failure. Nothing is written on a failure.
    Result SaveChanges(uint32_t flags);

    uint32_t ObjectType() const { return type_; }
    // 0 for an entry never saved.
    uint32_t Number() const { return number_; }

private:
    friend class AddressBookFile;
    AddressBookObject(AddressBookFile& file, uint32_t number, uint32_t type, bool writable,
                      uint32_t dupFlags);

    AddressBookFile* file_;
    uint32_t number_;
    uint32_t type_;
    bool writable_;
    uint32_t dupFlags_;
    PropRow props_;  // sorted by tag: stored values merged with the changes
    std::vector<uint32_t> changed_;
};

// The contents table of the container: rows of the chosen columns, in the
// order entries were made, read from a cursor that holds one entry number.
class AddressBookTable {
public:
    Result SetColumns(std::span<const uint32_t> tags);
    // Back to the first row (the only bookmark there is).
    Result SeekRow();
    // Up to `count` rows from the cursor on; none at the end.
    Result QueryRows(int count, std::vector<PropRow>& rows);

private:
    friend class AddressBookFile;
    explicit AddressBookTable(AddressBookFile& file) : file_(&file) {}

    AddressBookFile* file_;
    std::vector<uint32_t> columns_;
    uint32_t after_ = 0;
};

class AddressBookFile {
public:
    ~AddressBookFile();
    AddressBookFile(const AddressBookFile&) = delete;
    AddressBookFile& operator=(const AddressBookFile&) = delete;

    // Opens the store at `path`, making it when missing. E_FAIL (with
    // nothing open) when the file cannot be opened or is not a store.
    static Result Open(const std::filesystem::path& path, std::unique_ptr<AddressBookFile>& out);

    // The personal address book's id (the one container).
    Result GetPAB(EntryId& out) const;
    // The container's properties: its two templates, PR_DEF_CREATE_MAILUSER
    // and PR_DEF_CREATE_DL, its PR_ENTRYID and PR_OBJECT_TYPE (4).
    Result GetContainerProps(std::span<const uint32_t> tags, PropRow& out) const;
    // A new, unsaved entry made from a template id; E_INVALIDARG for an id
    // that is no template. `dupFlags` is CREATE_CHECK_DUP_STRICT, _LOOSE or 0.
    Result CreateEntry(std::span<const uint8_t> templateId, uint32_t dupFlags,
                       std::unique_ptr<AddressBookObject>& out);
    Result GetContentsTable(std::unique_ptr<AddressBookTable>& out);
    // Deletes every listed entry in one transaction; MAPI_E_NOT_FOUND when
    // one of them is not there (the others are still deleted).
    Result DeleteEntries(std::span<const EntryId> ids);
    // Opens an entry for reading, or with MAPI_MODIFY for changing (with
    // OPEN_WRITE_ONLY too, without reading its values).
    // MAPI_E_INVALID_ENTRYID for an id that is not 4 bytes, MAPI_E_NOT_FOUND
    // for one that names no entry.
    Result OpenEntry(std::span<const uint8_t> id, uint32_t flags,
                     std::unique_ptr<AddressBookObject>& out);
    // Saves the changes of every object in one transaction, as SaveChanges
    // saves one: all of them or, on the first failure (a collision without
    // FORCE_SAVE included), none, each object keeping its changes.
    Result SaveAll(std::span<AddressBookObject* const> objects, uint32_t flags);

    const std::filesystem::path& Path() const { return path_; }

    // Test seams. While set, Open fails with `code` (0 clears it).
    static void SetOpenFailureForTesting(Result code);
    // The `write`-th property write from now (in any file) fails as a full
    // disk would; 0 clears it.
    static void FailPropertyWriteForTesting(int write);
    // Caps the file at `pages` database pages, so a write fills the "disk".
    void LimitSizeForTesting(int pages);

private:
    friend class AddressBookObject;
    friend class AddressBookTable;
    AddressBookFile() = default;

    Result ReadEntry(uint32_t number, uint32_t& type, PropRow& props);
    Result ReadEntryType(uint32_t number, uint32_t& type);
    Result Save(AddressBookObject& object, uint32_t flags);
    // Save's writes inside a transaction the caller holds; the new entry's
    // number into `number`.
    Result WriteObject(const AddressBookObject& object, uint32_t flags, uint32_t& number);
    bool HasDuplicate(const AddressBookObject& object, uint32_t dupFlags);

    std::filesystem::path path_;
    DbPtr db_;
    StmtPtr readEntry_, readProps_, nextRows_, findName_, insertEntry_, putProp_;
};

}  // namespace vantrel::platform
