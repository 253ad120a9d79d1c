/*
 * Turns another program's address book file into a temporary store and keeps that store until it
 * has been loaded into a list. Open makes the temporary file and the store, then Import calls the
 * entry point the constructor looked up. The CSV and LDIF entry points read the file into memory,
 * parse it into an ImportedBook and write that book to the store; the other entry points only
 * report that the format is unsupported. Reasons travel in an ImportFailure, which FailureText
 * turns into a message. Finish closes and wipes the store, both before each new Open and on
 * destruction.
 */
#include "addressbook/rules/import/WabDllImporter.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "foundation/files/TempFiles.h"
#include "platform/AddressBookFile.h"
#include "platform/FileIo.h"

namespace vantrel {
namespace {

using platform::PropValue;

// Reads, parses and writes in turn, stopping at the first stage that fails. Reading and parsing
// fill in `failure` themselves; the write answers with a code only, so its reason is supplied
// here. Nothing is written to `target` before the reader has accepted the whole file.
bool ImportWith(bool (*reader)(std::span<const uint8_t>, ImportedBook&, ImportFailure&),
                const std::filesystem::path& source, CAddressBookStore& target,
                ImportFailure& failure) {
    std::vector<uint8_t> bytes;
    if (!ReadImportFile(source, bytes, failure))
        return false;
    ImportedBook book;
    if (!reader(bytes, book, failure))
        return false;
    if (WriteImportedBook(book, target) != S_OK) {
        failure = {0, "the imported entries could not be written to the temporary address book"};
        return false;
    }
    return true;
}

bool CsvImport(const std::filesystem::path& source, CAddressBookStore& target,
               ImportFailure& failure) {
    return ImportWith(ReadCsvBook, source, target, failure);
}

bool LdifImport(const std::filesystem::path& source, CAddressBookStore& target,
                ImportFailure& failure) {
    return ImportWith(ReadLdifBook, source, target, failure);
}

// Returns false in every case. The third field marks the failure as unsupported, so FailureText
// gives the sentence alone, without path or line.
bool Unreadable(ImportFailure& failure, const char* format) {
    failure = {0, std::string(format) + " cannot be read on this system.", true};
    return false;
}

bool EudoraImport(const std::filesystem::path&, CAddressBookStore&, ImportFailure& failure) {
    return Unreadable(failure, "Eudora address books");
}
bool NetscapeImport(const std::filesystem::path&, CAddressBookStore&, ImportFailure& failure) {
    return Unreadable(failure, "Netscape address books");
}
bool PabImport(const std::filesystem::path&, CAddressBookStore&, ImportFailure& failure) {
    return Unreadable(failure, "Exchange personal address books");
}

// A null entry point marks the direct source, which Open refuses before making a temporary file.
// The other names must match a key in FindImportEntryPoint, or Import answers -1.
constexpr ImportSource kSources[] = {
    {"Text File (Comma Separated Values)", "CSVImport"},
    {"Eudora Pro or Light Address Book (through v4.3)", "EudoraImport"},
    {"LDAP Data Interchange Format (LDIF Files)", "LDIFImport"},
    {"Netscape Address Book (v2 or v3)", "NetscapeImport"},
    {"Microsoft Exchange Personal Address Book (Exchange and Outlook)", "PABImport"},
    {"Windows Address Book", nullptr},
};

// A new entry of `templ` with `props`, not yet saved, appended to `out`.
Result Prepared(platform::AddressBookFile& file, const std::vector<uint8_t>& templ,
                const platform::PropRow& props,
                std::vector<std::unique_ptr<platform::AddressBookObject>>& out) {
    // `created` owns the entry until it is appended, so one whose properties cannot be set is
    // dropped here. `out` grows by exactly one per success, and WriteImportedBook relies on that
    // to pair contacts by index.
    std::unique_ptr<platform::AddressBookObject> created;
    Result rc = file.CreateEntry(templ, 0, created);
    if (rc == S_OK)
        rc = created->SetProps(props);
    if (rc == S_OK)
        out.push_back(std::move(created));
    return rc;
}

// Saves every object of `objects` in one transaction.
Result SaveAllOf(platform::AddressBookFile& file,
                 const std::vector<std::unique_ptr<platform::AddressBookObject>>& objects) {
    // A file with contacts but no groups ends here for its groups, without a transaction.
    if (objects.empty())
        return S_OK;
    // Borrowed pointers for the call; `objects` keeps ownership.
    std::vector<platform::AddressBookObject*> raw;
    raw.reserve(objects.size());
    for (const auto& object : objects)
        raw.push_back(object.get());
    return file.SaveAll(raw, 0);
}

}  // namespace

ImportEntryPoint FindImportEntryPoint(std::string_view name) {
    // Built once, on the first call. The string_view keys point into literals, which last as long
    // as the program.
    static const std::unordered_map<std::string_view, ImportEntryPoint> table = {
        {"CSVImport", CsvImport},       {"LDIFImport", LdifImport},
        {"EudoraImport", EudoraImport}, {"NetscapeImport", NetscapeImport},
        {"PABImport", PabImport},
    };
    const auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

std::span<const ImportSource> ImportSources() {
    return kSources;
}

Result WriteImportedBook(const ImportedBook& book, CAddressBookStore& target) {
    platform::AddressBookFile* file = target.File();
    if (file == nullptr)
        return E_FAIL;
    const uint32_t tags[] = {platform::PR_DEF_CREATE_MAILUSER, platform::PR_DEF_CREATE_DL};
    platform::PropRow templates;
    Result rc = file->GetContainerProps(tags, templates);
    if (rc != S_OK)
        return rc;
    // The templates are used by position below, 0 for contacts and 1 for groups, so the count and
    // both tags are checked before either is trusted.
    if (templates.size() != 2 || templates[0].tag != tags[0] || templates[1].tag != tags[1]) {
        return E_FAIL;
    }
    // Every contact in one transaction, then every group (which names the
    // contacts by their new ids) in another: a book of thousands is written
    // in two commits, not one per entry.
    std::vector<std::unique_ptr<platform::AddressBookObject>> contacts;
    contacts.reserve(book.contacts.size());
    for (const auto& c : book.contacts) {
        const std::string name = c.nickname.empty() ? kBlankUserName : c.nickname;
        platform::PropRow props = {PropValue::String(platform::PR_EMAIL_ADDRESS_A, c.email),
                                   PropValue::String(platform::PR_DISPLAY_NAME_A, name),
                                   PropValue::String(platform::PR_ADDRTYPE_A, "SMTP")};
        rc = Prepared(*file, templates[0].bin, props, contacts);
        if (rc != S_OK)
            return rc;
    }
    rc = SaveAllOf(*file, contacts);
    if (rc != S_OK)
        return rc;
    // Filled only after the contacts are saved, because the group members are made from the
    // numbers of the saved entries. contacts[i] belongs to book.contacts[i].
    std::unordered_map<std::string, platform::EntryId> byKey;
    for (size_t i = 0; i < book.contacts.size(); ++i) {
        if (!book.contacts[i].key.empty()) {
            // emplace keeps the first contact when a key occurs twice: with one key on contacts 3
            // and 7, a group naming it gets contact 3.
            byKey.emplace(book.contacts[i].key, platform::MakeEntryId(contacts[i]->Number()));
        }
    }
    std::vector<std::unique_ptr<platform::AddressBookObject>> groups;
    for (const auto& g : book.groups) {
        std::vector<uint8_t> members;
        for (const auto& key : g.memberKeys) {
            // A key that names no imported contact is skipped and the group is still written. The
            // ids found are joined end to end, in the order of the group's keys.
            const auto it = byKey.find(key);
            if (it != byKey.end())
                members.insert(members.end(), it->second.begin(), it->second.end());
        }
        platform::PropRow props = {PropValue::String(platform::PR_DISPLAY_NAME_A, g.name),
                                   PropValue::String(platform::PR_EMAIL_ADDRESS_A, ""),
                                   PropValue::Binary(PR_MEMBER_IDS, std::move(members))};
        rc = Prepared(*file, templates[1].bin, props, groups);
        if (rc != S_OK)
            return rc;
    }
    rc = SaveAllOf(*file, groups);
    if (rc != S_OK)
        return rc;
    return S_OK;
}

bool ReadImportFile(const std::filesystem::path& source, std::vector<uint8_t>& out,
                    ImportFailure& failure) {
    out.clear();
    platform::UniqueFd fd = platform::OpenRegularFile(source.string());
    if (!fd) {
        failure = {0, std::string("the file cannot be opened: ") + std::strerror(errno)};
        return false;
    }
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = platform::ReadSome(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            failure = {0, std::string("the file cannot be read: ") + std::strerror(errno)};
            return false;
        }
        if (n == 0)
            return true;
        // Checked before the block is added, so `out` never grows past the limit of 268435456
        // bytes. A file of exactly that size passes; one more byte is refused.
        if (out.size() + static_cast<size_t>(n) > kMaxImportFileSize) {
            failure = {0, "the file is too large to be an address book"};
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
}

CWabDllImporter::CWabDllImporter(const ImportSource& source)
    : source_(source),
      entry_(source.entryPoint != nullptr ? FindImportEntryPoint(source.entryPoint) : nullptr) {}

// During destruction a virtual call reaches this class's own Finish, not an override in a derived
// class.
CWabDllImporter::~CWabDllImporter() {
    Finish();
}

int CWabDllImporter::Import(const std::filesystem::path& source) {
    // Leaves `failure_` alone, so that Open can tell this case from an importer that gave its own
    // reason.
    if (entry_ == nullptr || !store_ || !store_->IsOpened())
        return -1;
    sourcePath_ = source;
    failure_ = {};
    return entry_(source, *store_, failure_) ? 0 : 1;
}

bool CWabDllImporter::Open(const std::filesystem::path& source) {
    // An importer can be opened again: the earlier store and its temporary file go first, before
    // `tempPath_` is overwritten.
    Finish();
    failure_ = {};
    sourcePath_ = source;
    if (IsDirect()) {
        failure_ = {0, "The Windows Address Book cannot be read on this system.", true};
        return false;
    }
    if (MakeTempFileName(tempPath_, "wab") != S_OK) {
        tempPath_.clear();
        failure_.reason = "No temporary address book could be made.";
        return false;
    }
    store_ = std::make_unique<CAddressBookStore>(tempPath_);
    if (!store_->IsOpened()) {
        failure_.reason = "No temporary address book could be made.";
        return false;
    }
    const int rc = Import(source);
    // The store is known to be open at this point, so -1 from Import above means that the source
    // has no built-in entry point.
    if (rc == -1 && failure_.reason.empty()) {
        failure_ = {0, "This kind of address book cannot be read on this system.", true};
    }
    return rc == 0;
}

Result CWabDllImporter::LoadInto(IListRows* list) {
    return store_ ? store_->ImportAll(list, kFilterContacts | kFilterGroups) : E_FAIL;
}

std::string CWabDllImporter::GetDisplayName() const {
    return source_.displayName;
}

void CWabDllImporter::Finish() {
    // The store is closed before its files are wiped, so that none is wiped while still in use.
    if (store_) {
        store_->Close();
        store_.reset();
    }
    if (!tempPath_.empty()) {
        // The suffixes are those SQLite gives its write-ahead log, shared-memory and rollback
        // journal files, which can hold the same entries as the database. symlink_status looks at
        // the name itself and does not follow a link.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::error_code ec;
            const std::string p = tempPath_ + suffix;
            if (std::filesystem::exists(std::filesystem::symlink_status(p, ec)))
                WipeFile(p);
        }
        // With the path cleared and the store gone, a second Finish does nothing.
        tempPath_.clear();
    }
}

std::string CWabDllImporter::FailureText() const {
    if (failure_.unsupported || sourcePath_.empty())
        return failure_.reason;
    std::string text = sourcePath_.string();
    if (failure_.line > 0)
        text += ", line " + std::to_string(failure_.line);
    return text + ": " + failure_.reason;
}

}  // namespace vantrel
