// The program's only access to its persistent address book: the property
// store in the user's ".wab" file. It loads every entry into an address
// list, creates, rewrites and deletes entries, and answers the look-ups by
// e-mail address and nickname that turn recipient texts into addresses.
//
// The look-ups walk the main address list, which the store is given through
// an AddressBookPort (the address-book view's list); without one they find
// nothing. Hidden entries the store makes while there is no main list are
// kept by the store and handed to the list when one is given.
//
// Results: 0 for success; MAPI_W_ERRORS_RETURNED (positive) when WriteEntry
// refused a duplicate; callers test for any non-zero result. User-interface
// thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/model/AddressEntry.h"
#include "app/seams/AddressBookPort.h"
#include "app/seams/Notifier.h"
#include "foundation/ResultCodes.h"
#include "platform/AddressBookFile.h"

namespace vantrel {

class CStatusString;
class CStatusStringArray;

// The row bit of a look-up result that names a hidden entry.
inline constexpr int kHiddenEntryBit = static_cast<int>(0x80000000u);

class CAddressBookStore {
public:
    // The address-book folder, "/", the user name and ".wab". Without an
    // address-book folder the data folder is used and the result is
    // I_ADDRESSBOOK_IN_DATA_FOLDER; with neither, E_FAIL and `out` empty.
    static Result GetDefaultFileName(std::string& out);

    // Opens the store at `path` (the default file when empty); test
    // IsOpened. Nothing is made when the folder is missing.
    explicit CAddressBookStore(const std::filesystem::path& path = {});
    ~CAddressBookStore();
    CAddressBookStore(const CAddressBookStore&) = delete;
    CAddressBookStore& operator=(const CAddressBookStore&) = delete;

    bool IsOpened() const { return file_ != nullptr; }
    // The result of opening (0, or why it failed).
    Result OpenResult() const { return openResult_; }
    const std::filesystem::path& Path() const { return path_; }
    // Closes the file; 0. Every operation afterwards fails.
    int Close();

    // The main address list the look-ups walk (not owned; null for none).
    void SetAddressBookPort(AddressBookPort* port);
    AddressBookPort* GetAddressBookPort() const { return port_; }

    // Loads every entry that passes `filter` (kFilterContacts, kFilterGroups)
    // into `list`: hidden entries into the main list's hidden entries (and
    // nowhere for another list), the others as rows. E_FAIL when not opened.
    Result ImportAll(IListRows* list, int filter);
    // Creates the entry and gives it its id. E_INVALIDARG for a type that is
    // neither contact nor group; MAPI_W_ERRORS_RETURNED, after the
    // "Duplicate Name Entered" box, for a duplicate name (nothing saved); any
    // failure of the save is returned and no id is given.
    Result WriteEntry(CAddressEntry* entry, NoticeOwner owner);
    // Rewrites the properties of `mask` of a stored entry. On a name
    // collision the user is asked: Yes saves anyway, No gives E_FAIL.
    Result SetProperties(CAddressEntry* entry, EntryPropertyMask mask);
    // Rewrites the properties of `mask` of every stored entry in one
    // transaction: all of them, or on any failure none (E_FAIL, the file as
    // it was). A name collision fails the batch without a question.
    Result SetPropertiesBatch(std::span<CAddressEntry* const> entries, EntryPropertyMask mask);
    Result DeleteEntry(CAddressEntry* entry);
    // A new entry from every property of the stored entry; null when the id
    // is not 4 bytes or names no entry. The entry's members are opened
    // without their own members.
    std::unique_ptr<CAddressEntry> OpenEntry(std::span<const uint8_t> id);
    // The same, opening members only when `withMembers`.
    std::unique_ptr<CAddressEntry> OpenEntry(std::span<const uint8_t> id, bool withMembers);

    // Rows of the main list (visible entries only), or -1; case-insensitive.
    int FindByEmail(std::string_view email) const;
    // By displayed nickname (empty for the blank-name marker).
    int FindByNickname(std::string_view nickname) const;
    // Appends the e-mail of the visible contact of that nickname, or of every
    // member of the group of that nickname (nested groups expanded, each
    // once), lower-cased and trimmed, when not yet in `out`.
    void ExpandMembers(std::string_view nickname, std::vector<std::string>& out);

    // Visible rows first, then hidden entries (index | kHiddenEntryBit);
    // -1 when none. The entry found is stored in `item`. These only read.
    int FindEntryByEmail(CStatusString& item) const;
    int FindEntryByNickname(CStatusString& item) const;
    // The entry a recipient text names (by e-mail, then by nickname), or
    // null; never writes. For callers that must not change the book (such as
    // painting a row).
    const CAddressEntry* LookUpEntry(std::string_view text) const;
    // For the entry found by nickname: the entry for a contact, each member
    // for a group, appended as {e-mail, entry} when the e-mail is not yet in
    // `out`.
    void ExpandMembersInto(CStatusString& item, CStatusStringArray& out);

    // Takes a hidden entry just made: into the main list's hidden entries,
    // or kept by the store until there is a main list. The entry stays where
    // the returned pointer says.
    CAddressEntry* AdoptHiddenEntry(std::unique_ptr<CAddressEntry> entry);

    // Hands an entry just stored over to the main address list, which owns
    // it from then on: a hidden entry into its hidden entries, another as a
    // new row. Where the list keeps it; null (and the entry freed) when
    // there is no main list.
    CAddressEntry* HandOverEntry(std::unique_ptr<CAddressEntry> entry);

    // The property store itself (tests and benchmarks).
    platform::AddressBookFile* File() { return file_.get(); }

private:
    IMainAddressList* MainList() const;
    // The first visible row whose e-mail equals `email` (any case), or -1:
    // from the index of the rows when the list counts its changes.
    int FindRowByEmail(const IMainAddressList& main, std::string_view email) const;
    void AppendMemberAddresses(const CAddressEntry& group, std::vector<std::string>& out,
                               std::vector<uint32_t>& visited);
    // Without a main list, the hidden entries stored by earlier runs, read
    // from the file once (a main list reads them itself when it loads).
    const std::vector<std::unique_ptr<CAddressEntry>>& StoredHiddenEntries() const;

    std::filesystem::path path_;
    std::unique_ptr<platform::AddressBookFile> file_;
    Result openResult_ = E_FAIL;
    AddressBookPort* port_ = nullptr;
    std::vector<std::unique_ptr<CAddressEntry>> pendingHidden_;
    mutable std::vector<std::unique_ptr<CAddressEntry>> storedHidden_;
    mutable bool storedHiddenRead_ = false;
    // Lower-cased e-mail -> first row, for the list and change count it was
    // built from.
    mutable std::unordered_map<std::string, int> emailRows_;
    mutable const IMainAddressList* indexedList_ = nullptr;
    mutable uint64_t indexedChanges_ = 0;
};

// The one application store; null when none exists.
CAddressBookStore* GetAddressBookStore();
// Replaces the application store (null closes it) and returns the old one.
std::unique_ptr<CAddressBookStore> SetAddressBookStore(std::unique_ptr<CAddressBookStore> store);

}  // namespace vantrel
