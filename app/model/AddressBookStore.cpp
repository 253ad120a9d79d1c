/*
 * Stores contacts and groups in the address book file and finds them again by e-mail or nickname.
 * Writing turns an entry into a row of properties, sets them on an object of the file and saves
 * that object; loading builds entries from table rows in batches. Lookups work on the main list
 * reached through the port, not on the file. While there is no main list, adopted hidden entries
 * wait in the store, and the stored hidden ones are read from the file once. The file is opened by
 * the constructor, and after Close the operations that need it fail or find nothing.
 */
#include "app/model/AddressBookStore.h"

#include <algorithm>

#include "app/model/StatusString.h"
#include "app/model/StatusStringArray.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/files/UtilLibrary.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/AsciiText.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

using platform::AddressBookObject;
using platform::EntryId;
using platform::PropRow;
using platform::PropValue;

namespace {

// The columns of the contents table when loading. The date list is loaded
// too: an entry read without it would lose its records at its next AddDate,
// which rewrites the whole list.
constexpr uint32_t kLoadColumns[] = {platform::PR_DISPLAY_NAME_A,
                                     platform::PR_ENTRYID,
                                     platform::PR_EMAIL_ADDRESS_A,
                                     platform::PR_OBJECT_TYPE,
                                     PR_SIGNATURE_INFO,
                                     PR_MEMBER_IDS,
                                     PR_DATE_LIST};
// The index of PR_OBJECT_TYPE in kLoadColumns, counted from 0. ImportAll reads the type by this
// position, so the two must change together.
constexpr size_t kLoadTypeColumn = 3;
constexpr int kImportBatch = 64;
// WriteEntry expects the contact template at index 0 and the group template at index 1, in this
// order.
constexpr uint32_t kTemplateTags[] = {platform::PR_DEF_CREATE_MAILUSER, platform::PR_DEF_CREATE_DL};
constexpr uint32_t kReadBackTags[] = {platform::PR_DISPLAY_NAME_A, platform::PR_ENTRYID,
                                      platform::PR_OBJECT_TYPE, PR_SIGNATURE_INFO};

std::unique_ptr<CAddressBookStore> g_store;

std::vector<uint8_t> ImageBytes(const CAddressEntry& entry) {
    const auto image = entry.GetSignatureImage();
    return {image.begin(), image.end()};
}

void ShowDuplicateBox(NoticeOwner owner) {
    ShowIconBox(owner, kStrDuplicateNameCaption, kStrDuplicateNameText, kMessageButtonRetry,
                kMessageIcon);
}

// The entry's number, or 0 when it has no valid id.
uint32_t NumberOf(const CAddressEntry& entry) {
    // AppendMemberAddresses takes 0 to mean a group that is not stored, and skips it.
    return platform::EntryNumber(entry.GetEntryId());
}

}  // namespace

CAddressBookStore* GetAddressBookStore() {
    return g_store.get();
}

std::unique_ptr<CAddressBookStore> SetAddressBookStore(std::unique_ptr<CAddressBookStore> store) {
    // After the swap the parameter holds the former store, which goes back to the caller. A caller
    // that drops the result destroys that store, and pointers to its entries with it.
    std::swap(g_store, store);
    return store;
}

// Tries the address book folder first and the data folder second. The second case returns
// I_ADDRESSBOOK_IN_DATA_FOLDER with a usable name, so a result other than S_OK does not by itself
// mean failure; an empty out does.
Result CAddressBookStore::GetDefaultFileName(std::string& out) {
    out.clear();
    std::string folder;
    Result result = S_OK;
    if (UtilLibrary().GetQelProfileDir(folder, kProfileAddressBook) == 0 || folder.empty()) {
        folder.clear();
        if (UtilLibrary().GetQelProfileDir(folder, kProfileData) == 0 || folder.empty()) {
            return E_FAIL;
        }
        result = I_ADDRESSBOOK_IN_DATA_FOLDER;
    }
    // The slash is added just when missing: folder "/p" and user "ann" give "/p/ann.wab", and so
    // does "/p/".
    if (folder.back() != '/') {
        folder += '/';
    }
    std::string user;
    GetWindowsUserName(user, 260);
    out = folder + user + ".wab";
    return result;
}

CAddressBookStore::CAddressBookStore(const std::filesystem::path& path) : path_(path) {
    if (path_.empty()) {
        std::string name;
        // The result is ignored because it can be informational; the empty name checked next is
        // what tells failure.
        GetDefaultFileName(name);
        if (name.empty()) {
            openResult_ = E_FAIL;
            return;
        }
        path_ = name;
    }
    openResult_ = platform::AddressBookFile::Open(path_, file_);
    // An open that reports S_OK but yields no file is turned into E_FAIL, so after construction an
    // openResult_ of S_OK means that file_ is set.
    if (openResult_ == S_OK && !file_) {
        openResult_ = E_FAIL;
    }
}

CAddressBookStore::~CAddressBookStore() = default;

int CAddressBookStore::Close() {
    file_.reset();
    return 0;
}

// The port is kept as a plain pointer and not owned, so it must outlive its use here or be
// replaced, with null if need be. Hidden entries adopted while there was no main list are handed
// over now; if the port has no list yet, they stay pending until a later call.
void CAddressBookStore::SetAddressBookPort(AddressBookPort* port) {
    port_ = port;
    if (IMainAddressList* main = MainList()) {
        for (auto& entry : pendingHidden_) {
            main->AddHiddenEntry(std::move(entry));
        }
        pendingHidden_.clear();
    }
}

// Null both without a port and with a port that has no list yet, so callers check the result
// before use.
IMainAddressList* CAddressBookStore::MainList() const {
    return port_ != nullptr ? port_->GetMainAddressList() : nullptr;
}

Result CAddressBookStore::ImportAll(IListRows* list, int filter) {
    if (!file_) {
        return E_FAIL;
    }
    std::unique_ptr<platform::AddressBookTable> table;
    Result rc = file_->GetContentsTable(table);
    if (rc != S_OK) {
        return rc;
    }
    // The columns must be set before the first query, since the rows are then read by position.
    table->SetColumns(kLoadColumns);
    table->SeekRow();
    std::vector<PropRow> rows;
    for (;;) {
        // A bounded batch at a time: what is held never depends on the book's size.
        rc = table->QueryRows(kImportBatch, rows);
        // An empty batch with S_OK is the normal end. On a failure the loop ends as well and rc
        // carries the error, but the entries of earlier batches stay in the list.
        if (rc != S_OK || rows.empty()) {
            break;
        }
        for (const PropRow& row : rows) {
            // The type decides the filter, so an entry that does not pass is
            // never built (a group's members are not opened for nothing).
            const int type =
                row[kLoadTypeColumn].IsError() ? kEntryTypeContact : row[kLoadTypeColumn].l;
            // A type that is an error value or anything but a group counts as a contact here. With
            // a filter of kFilterContacts alone, group rows are skipped before an entry is built
            // for them.
            const int bit = type == kEntryTypeGroup ? kFilterGroups : kFilterContacts;
            if ((filter & bit) == 0) {
                continue;
            }
            auto entry = std::make_unique<CAddressEntry>(row, this);
            // The first test knew just the type; this one asks the finished entry, which can judge
            // by its other properties too.
            if (!entry->MatchesFilter(filter)) {
                continue;
            }
            if (entry->IsHidden()) {
                CAddressEntry::AddToHiddenEntries(entry, list);  // deleted unless taken
                continue;
            }
            CListItem::InsertInto(list, std::move(entry));
        }
    }
    return rc;
}

// Creates a new entry in the file and gives the caller's entry the id it was stored under. A
// duplicate shows the box and returns MAPI_W_ERRORS_RETURNED, which callers must tell apart from
// S_OK because nothing was saved. To change an entry that is already stored, use SetProperties.
Result CAddressBookStore::WriteEntry(CAddressEntry* entry, NoticeOwner owner) {
    if (!file_ || entry == nullptr ||
        (entry->GetType() != kEntryTypeContact && entry->GetType() != kEntryTypeGroup)) {
        return E_INVALIDARG;
    }
    const std::string displayName = entry->GetStoreDisplayName();
    PropRow props = {PropValue::String(platform::PR_EMAIL_ADDRESS_A, entry->GetEmail()),
                     PropValue::String(platform::PR_DISPLAY_NAME_A, displayName),
                     PropValue::String(platform::PR_ADDRTYPE_A, "SMTP"),
                     PropValue::Binary(PR_SIGNATURE_INFO, ImageBytes(*entry))};
    if (entry->IsGroup()) {
        props.push_back(entry->BuildMemberIdsProperty());
    }

    PropRow templates;
    Result rc = file_->GetContainerProps(kTemplateTags, templates);
    if (rc != S_OK) {
        return rc;
    }
    // Both templates are checked by tag before use, because a property that could not be read may
    // come back under another tag and its bin would then be no template id.
    if (templates.size() != 2 || templates[0].tag != platform::PR_DEF_CREATE_MAILUSER ||
        templates[1].tag != platform::PR_DEF_CREATE_DL) {
        return E_FAIL;
    }
    const auto& templateId = entry->IsGroup() ? templates[1].bin : templates[0].bin;
    // The blank placeholder name gets the strict duplicate check, any other name the loose one.
    // The flag is given at creation, but a collision is reported by SaveChanges below.
    const uint32_t dupFlags = displayName == kBlankUserName ? platform::CREATE_CHECK_DUP_STRICT
                                                            : platform::CREATE_CHECK_DUP_LOOSE;
    std::unique_ptr<AddressBookObject> created;
    rc = file_->CreateEntry(templateId, dupFlags, created);
    if (rc != S_OK) {
        return rc;
    }
    rc = created->SetProps(props);
    if (rc != S_OK) {
        return rc;
    }
    // A second entry without a nickname is a duplicate whatever its address.
    bool duplicate = entry->GetDisplayNickname().empty() && FindByNickname("") != -1;
    // When the nickname check already found a duplicate, the created object is never saved and is
    // simply released on return.
    if (!duplicate) {
        rc = created->SaveChanges(platform::KEEP_OPEN_READWRITE);
        if (rc == platform::MAPI_E_COLLISION) {
            duplicate = true;
        } else if (rc != S_OK) {
            return rc;  // a full disk included: nothing was saved
        }
    }
    if (duplicate) {
        ShowDuplicateBox(owner);
        return platform::MAPI_W_ERRORS_RETURNED;
    }
    PropRow readBack;
    // The id exists once the object is saved, so it is read back from the same object. The call's
    // result is not needed: without a PR_ENTRYID that the entry accepts, the loop falls through to
    // E_FAIL.
    created->GetProps(kReadBackTags, readBack);
    for (const PropValue& v : readBack) {
        if (v.tag == platform::PR_ENTRYID && entry->SetEntryId(v.bin)) {
            return S_OK;
        }
    }
    return E_FAIL;
}

namespace {

// The stored properties of `mask` as the entry holds them now.
PropRow PropertiesOf(CAddressEntry& entry, EntryPropertyMask mask) {
    PropRow props;
    if (mask & kEntryPropEmail) {
        props.push_back(PropValue::String(platform::PR_EMAIL_ADDRESS_A, entry.GetEmail()));
    }
    if (mask & kEntryPropDisplayName) {
        props.push_back(
            PropValue::String(platform::PR_DISPLAY_NAME_A, entry.GetStoreDisplayName()));
    }
    if (mask & kEntryPropSignatureInfo) {
        props.push_back(PropValue::Binary(PR_SIGNATURE_INFO, ImageBytes(entry)));
    }
    // The member bit is skipped for a contact, so one mask can serve a mixed batch of contacts and
    // groups.
    if ((mask & kEntryPropMemberIds) && entry.IsGroup()) {
        props.push_back(entry.BuildMemberIdsProperty());
    }
    if (mask & kEntryPropDateList) {
        props.push_back(PropValue::Binary(PR_DATE_LIST, entry.GetDateList().Bytes()));
    }
    return props;
}

}  // namespace

Result CAddressBookStore::SetProperties(CAddressEntry* entry, EntryPropertyMask mask) {
    if (!file_ || entry == nullptr) {
        return E_FAIL;
    }
    std::unique_ptr<AddressBookObject> object;
    if (file_->OpenEntry(entry->GetEntryId(), platform::MAPI_MODIFY, object) != S_OK || !object) {
        return E_FAIL;
    }
    // This changes the opened object; the file changes with SaveChanges.
    Result rc = object->SetProps(PropertiesOf(*entry, mask));
    if (rc != S_OK) {
        return rc;
    }
    rc = object->SaveChanges(platform::KEEP_OPEN_READWRITE);
    if (rc == platform::MAPI_E_COLLISION) {
        // The new name or address collides with another entry, so the user decides. Any answer but
        // Yes, including the fallback No, gives up the save.
        Notice question;
        question.kind = NoticeKind::Question;
        question.text = std::string(LoadStringText(kStrDuplicateNameText));
        question.fallback = kNoticeNo;
        if (GetNotifier().Show(question) != kNoticeYes) {
            return E_FAIL;  // nothing was written
        }
        // The object still holds the values set above, so the second save needs no new SetProps;
        // FORCE_SAVE makes it go through despite the collision.
        rc = object->SaveChanges(platform::KEEP_OPEN_READWRITE | platform::FORCE_SAVE);
    }
    return rc;
}

// Sets the same properties on many entries and saves them with one call. Unlike SetProperties it
// asks no question: a collision, like any other failure, comes back as E_FAIL.
Result CAddressBookStore::SetPropertiesBatch(std::span<CAddressEntry* const> entries,
                                             EntryPropertyMask mask) {
    if (!file_) {
        return E_FAIL;
    }
    // Values that take part in the name check are written over the stored
    // ones; any other values need not be read first.
    const bool checked = (mask & (kEntryPropDisplayName | kEntryPropEmail)) != 0;
    const uint32_t open =
        checked ? platform::MAPI_MODIFY : platform::MAPI_MODIFY | platform::OPEN_WRITE_ONLY;
    // objects owns what was opened and saved lists the same objects as plain pointers for SaveAll,
    // so objects must live until that call is done.
    std::vector<std::unique_ptr<AddressBookObject>> objects;
    std::vector<AddressBookObject*> saved;
    objects.reserve(entries.size());
    saved.reserve(entries.size());
    for (CAddressEntry* entry : entries) {
        std::unique_ptr<AddressBookObject> object;
        if (entry == nullptr || file_->OpenEntry(entry->GetEntryId(), open, object) != S_OK ||
            !object || object->SetProps(PropertiesOf(*entry, mask)) != S_OK) {
            // Leaving here comes before SaveAll, so one null or unopenable entry means that none
            // of the batch is saved.
            return E_FAIL;
        }
        saved.push_back(object.get());
        objects.push_back(std::move(object));
    }
    return file_->SaveAll(saved, platform::KEEP_OPEN_READWRITE) == S_OK ? S_OK : E_FAIL;
}

Result CAddressBookStore::DeleteEntry(CAddressEntry* entry) {
    if (!file_ || entry == nullptr) {
        return E_FAIL;
    }
    // This removes the entry from the file; the caller's object stays as it is, and its removal
    // from a list is up to the caller.
    const EntryId ids[] = {entry->GetEntryId()};
    return file_->DeleteEntries(ids);
}

std::unique_ptr<CAddressEntry> CAddressBookStore::OpenEntry(std::span<const uint8_t> id) {
    return OpenEntry(id, true);
}

std::unique_ptr<CAddressEntry> CAddressBookStore::OpenEntry(std::span<const uint8_t> id,
                                                            bool withMembers) {
    // An id of another length cannot name an entry, so it is refused before the file is asked.
    if (!file_ || id.size() != platform::kEntryIdSize) {
        return nullptr;
    }
    std::unique_ptr<AddressBookObject> object;
    if (file_->OpenEntry(id, 0, object) != S_OK || !object) {
        return nullptr;
    }
    PropRow props;
    object->GetAllProps(props);
    if (!withMembers) {
        // Keep the member ids, open no member: a member group's own members
        // are not part of the chain it sits in, and a cycle ends here.
        auto entry = std::make_unique<CAddressEntry>(PropRow{}, this);
        PropRow shallow;
        for (PropValue& v : props) {
            if (v.tag != PR_MEMBER_IDS) {
                shallow.push_back(std::move(v));
            }
        }
        entry->ParseProperties(shallow, this);
        return entry;
    }
    return std::make_unique<CAddressEntry>(props, this);
}

// Finds the first visible row with this address, ignoring case. A change count of 0 gives no way
// to notice later changes, so the rows are walked each time; otherwise an index from lower-cased
// address to row is used.
int CAddressBookStore::FindRowByEmail(const IMainAddressList& main, std::string_view email) const {
    const uint64_t changes = main.GetChangeCount();
    if (changes == 0) {
        for (int row = 0, n = main.GetItemCount(); row < n; ++row) {
            const CAddressEntry* entry = main.GetEntry(row);
            if (entry != nullptr && EqualsNoCase(entry->GetEmail(), email)) {
                return row;
            }
        }
        return -1;
    }
    // The index holds row numbers, which go stale when the list changes. It is therefore rebuilt
    // when the change count or the list itself differs from what it was built for.
    if (indexedList_ != &main || indexedChanges_ != changes) {
        emailRows_.clear();
        for (int row = 0, n = main.GetItemCount(); row < n; ++row) {
            if (const CAddressEntry* entry = main.GetEntry(row)) {
                // emplace leaves an existing key alone: addresses "A", "B", "a" in rows 0, 1, 2
                // give a->0 and b->1, so a lookup of "a" returns 0, just as the plain walk would.
                emailRows_.emplace(AsciiLower(entry->GetEmail()), row);  // the first row stays
            }
        }
        indexedList_ = &main;
        indexedChanges_ = changes;
    }
    const auto it = emailRows_.find(AsciiLower(email));
    return it != emailRows_.end() ? it->second : -1;
}

int CAddressBookStore::FindByEmail(std::string_view email) const {
    const IMainAddressList* main = MainList();
    return main != nullptr ? FindRowByEmail(*main, email) : -1;
}

// Looks at visible rows, not at hidden entries. An empty nickname finds the first entry without
// one, which WriteEntry relies on; without a main list the answer is -1.
int CAddressBookStore::FindByNickname(std::string_view nickname) const {
    const IMainAddressList* main = MainList();
    if (main == nullptr) {
        return -1;
    }
    for (int row = 0, n = main->GetItemCount(); row < n; ++row) {
        const CAddressEntry* entry = main->GetEntry(row);
        if (entry != nullptr && EqualsNoCase(entry->GetDisplayNickname(), nickname)) {
            return row;
        }
    }
    return -1;
}

// Walks a group depth first and appends each contact's address once, trimmed and lower-cased.
// Example: group 5 holds contact a and group 7, and group 7 holds group 5 and contact b. Group 5
// is noted, a is added, 7 is opened and noted, 5 is skipped as already visited, b is added: the
// result is a, b.
void CAddressBookStore::AppendMemberAddresses(const CAddressEntry& group,
                                              std::vector<std::string>& out,
                                              std::vector<uint32_t>& visited) {
    // The group is noted before its members are walked, so a group that contains itself is caught.
    // Numbers are never taken out again, so a group reached by two paths is expanded once.
    visited.push_back(NumberOf(group));
    for (const auto& member : group.GetMembers()) {
        if (member->IsGroup()) {
            const uint32_t number = NumberOf(*member);
            if (number == 0 || std::find(visited.begin(), visited.end(), number) != visited.end()) {
                continue;  // a cycle, or a group not stored
            }
            // The nested group is opened afresh from the file to get its members. One that cannot
            // be opened adds nothing, and the walk goes on.
            if (auto nested = OpenEntry(member->GetEntryId(), true)) {
                AppendMemberAddresses(*nested, out, visited);
            }
            continue;
        }
        std::string address = AsciiLower(TrimBlanks(member->GetEmail()));
        // The comparison is exact, so addresses the caller already put into out must be
        // lower-cased to count as duplicates.
        if (std::find(out.begin(), out.end(), address) == out.end()) {
            out.push_back(std::move(address));
        }
    }
}

void CAddressBookStore::ExpandMembers(std::string_view nickname, std::vector<std::string>& out) {
    const int row = FindByNickname(nickname);
    if (row < 0) {
        return;
    }
    // No null checks are needed: FindByNickname returns a row just when the main list exists and
    // has an entry there.
    const CAddressEntry* entry = MainList()->GetEntry(row);
    if (entry->IsGroup()) {
        std::vector<uint32_t> visited;
        AppendMemberAddresses(*entry, out, visited);
        return;
    }
    std::string address = AsciiLower(TrimBlanks(entry->GetEmail()));
    if (std::find(out.begin(), out.end(), address) == out.end()) {
        out.push_back(std::move(address));
    }
}

namespace {

using EntryVector = std::vector<std::unique_ptr<CAddressEntry>>;

// Searches visible rows, the list's hidden entries, the pending ones and, without a main list, the
// stored ones; the first match wins. A visible match returns its row, any other its index with
// kHiddenEntryBit set. On a miss the result is -1 and item.entry keeps its old value, so callers
// must go by the return value.
template <class Match>
int FindEntry(const IMainAddressList* main, const EntryVector& pending, const EntryVector& stored,
              CStatusString& item, Match matches, bool visible = true) {
    if (main != nullptr) {
        for (int row = 0, n = visible ? main->GetItemCount() : 0; row < n; ++row) {
            CAddressEntry* entry = main->GetEntry(row);
            if (entry != nullptr && matches(*entry)) {
                item.entry = entry;
                return row;
            }
        }
        for (int i = 0, n = main->GetHiddenCount(); i < n; ++i) {
            CAddressEntry* entry = main->GetHiddenEntry(i);
            if (entry != nullptr && matches(*entry)) {
                item.entry = entry;
                return i | kHiddenEntryBit;
            }
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        if (matches(*pending[i])) {
            item.entry = pending[i].get();
            return static_cast<int>(i) | kHiddenEntryBit;
        }
    }
    for (size_t i = 0; main == nullptr && i < stored.size(); ++i) {
        if (matches(*stored[i])) {
            item.entry = stored[i].get();
            // Stored entries are numbered after the pending ones: with 2 pending, stored entry 1
            // becomes 3 with the hidden bit, which keeps the two groups apart.
            return static_cast<int>(pending.size() + i) | kHiddenEntryBit;
        }
    }
    return -1;
}

}  // namespace

int CAddressBookStore::FindEntryByEmail(CStatusString& item) const {
    // A view into the item's own text, so that text must stay unchanged until the search is over.
    const std::string_view text = item.text;
    const IMainAddressList* main = MainList();
    if (main != nullptr) {
        const int row = FindRowByEmail(*main, text);
        if (row >= 0) {
            item.entry = main->GetEntry(row);
            return row;
        }
    }
    // The visible rows are done; FindEntry walks the hidden entries.
    auto matches = [&](const CAddressEntry& e) { return EqualsNoCase(e.GetEmail(), text); };
    // StoredHiddenEntries is evaluated before the search starts, so the first lookup without a
    // main list reads the file's table even if a pending entry matches.
    return FindEntry(main, pendingHidden_, StoredHiddenEntries(), item, matches,
                     /*visible=*/false);
}

int CAddressBookStore::FindEntryByNickname(CStatusString& item) const {
    const std::string_view text = item.text;
    return FindEntry(
        MainList(), pendingHidden_, StoredHiddenEntries(), item,
        [&](const CAddressEntry& e) { return EqualsNoCase(e.GetDisplayNickname(), text); });
}

const std::vector<std::unique_ptr<CAddressEntry>>& CAddressBookStore::StoredHiddenEntries() const {
    // With a main list the file is not read, as FindEntry then leaves stored entries out.
    if (storedHiddenRead_ || MainList() != nullptr || !file_) {
        return storedHidden_;
    }
    // Set before the read, so a table that fails to open is not tried again on every lookup.
    storedHiddenRead_ = true;
    std::unique_ptr<platform::AddressBookTable> table;
    if (file_->GetContentsTable(table) != S_OK) {
        return storedHidden_;
    }
    table->SetColumns(kLoadColumns);
    table->SeekRow();
    std::vector<PropRow> rows;
    // The entries take a non-const store, while this read on demand runs inside const lookups.
    auto* self = const_cast<CAddressBookStore*>(this);
    while (table->QueryRows(kImportBatch, rows) == S_OK && !rows.empty()) {
        for (const PropRow& row : rows) {
            auto entry = std::make_unique<CAddressEntry>(row, self);
            if (entry->IsHidden()) {
                storedHidden_.push_back(std::move(entry));
            }
        }
    }
    return storedHidden_;
}

// The address is tried before the nickname, so a text that is one entry's address and another's
// nickname gives the first. The result still belongs to the list or the store; callers must not
// delete it.
const CAddressEntry* CAddressBookStore::LookUpEntry(std::string_view text) const {
    CStatusString item(TrimBlanks(text));
    if (FindEntryByEmail(item) != -1 || FindEntryByNickname(item) != -1) {
        return item.entry;
    }
    return nullptr;
}

void CAddressBookStore::ExpandMembersInto(CStatusString& item, CStatusStringArray& out) {
    if (FindEntryByNickname(item) == -1 || item.entry == nullptr) {
        return;
    }
    // A nickname that names a contact adds that contact alone, unless its address is already in
    // out.
    if (!item.entry->IsGroup()) {
        if (out.Find(item.entry->GetEmail()) == -1) {
            out.Add(CStatusString(item.entry->GetEmail(), item.entry));
        }
        return;
    }
    // The same expansion as the addresses the message goes to (nested
    // groups included, each once), so every address sent to is checked.
    const CAddressEntry& group = *item.entry;
    std::vector<std::string> addresses;
    std::vector<uint32_t> visited;
    AppendMemberAddresses(group, addresses, visited);
    for (const std::string& address : addresses) {
        if (out.Find(address) != -1) {
            continue;
        }
        CStatusString member(address);
        if (FindEntryByEmail(member) == -1) {
            // Not in the list: the group's own copy of the member, if any.
            member.entry = nullptr;
            // Just the group's direct contacts are compared, so an address from a nested group can
            // remain without an entry. It is added all the same, with a null entry that readers of
            // out must expect. A pointer taken here belongs to the group and lives no longer than
            // it does.
            for (const auto& own : group.GetMembers()) {
                if (!own->IsGroup() && EqualsNoCase(TrimBlanks(own->GetEmail()), address)) {
                    member.entry = own.get();
                    break;
                }
            }
        }
        out.Add(member);
    }
}

// Takes ownership and returns a plain pointer to the entry. The pointer is taken before the move
// because the unique_ptr is empty afterwards.
CAddressEntry* CAddressBookStore::AdoptHiddenEntry(std::unique_ptr<CAddressEntry> entry) {
    CAddressEntry* kept = entry.get();
    if (IMainAddressList* main = MainList()) {
        main->AddHiddenEntry(std::move(entry));
    } else {
        pendingHidden_.push_back(std::move(entry));
    }
    return kept;
}

// Gives the entry to the main list, as a hidden entry or a visible row. Without a main list it
// returns null and the entry is destroyed, where AdoptHiddenEntry would keep it pending.
CAddressEntry* CAddressBookStore::HandOverEntry(std::unique_ptr<CAddressEntry> entry) {
    IMainAddressList* main = MainList();
    if (main == nullptr || entry == nullptr) {
        return nullptr;
    }
    CAddressEntry* kept = entry.get();
    if (entry->IsHidden()) {
        main->AddHiddenEntry(std::move(entry));
    } else if (main->InsertItem(std::move(entry)) < 0) {
        // A negative row means the list did not take the entry, whose ownership was already given
        // away, so the saved pointer must not be returned.
        return nullptr;
    }
    return kept;
}

}  // namespace vantrel
