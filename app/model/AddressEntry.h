// One contact or group of the user's address book, as the program holds it
// in memory and shows it in its address lists.
//
// Its stored form is an entry of the address-book store: the standard
// properties (display name, e-mail, object type, entry id) and three of the
// program's own: the group's member ids, the 172-byte signature information
// and the date list. A group owns its members, each a separate entry opened by
// its id. Entries write themselves through the one address-book store
// (GetAddressBookStore); user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/EntryLists.h"
#include "app/model/SignatureInfo.h"
#include "app/seams/Notifier.h"
#include "foundation/BitmapIds.h"
#include "foundation/ResultCodes.h"
#include "foundation/list/ListItem.h"
#include "platform/AddressBookFile.h"

namespace vantrel {

class CAddressBookStore;
class KeyLookupAnswer;

// The program's own properties.
inline constexpr uint32_t PR_MEMBER_IDS = 0x18380102;
inline constexpr uint32_t PR_SIGNATURE_INFO = 0x18390102;
inline constexpr uint32_t PR_DATE_LIST = 0x183A0102;

// Which properties ParseProperties took, and which SetProperties writes.
using EntryPropertyMask = uint32_t;
inline constexpr EntryPropertyMask kEntryPropEmail = 0x1;
inline constexpr EntryPropertyMask kEntryPropDisplayName = 0x2;
inline constexpr EntryPropertyMask kEntryPropSignatureInfo = 0x4;
inline constexpr EntryPropertyMask kEntryPropObjectType = 0x8;
inline constexpr EntryPropertyMask kEntryPropEntryId = 0x10;
inline constexpr EntryPropertyMask kEntryPropMemberIds = 0x20;
inline constexpr EntryPropertyMask kEntryPropDateList = 0x40;

inline constexpr int kEntryTypeContact = 6;  // MAPI_MAILUSER
inline constexpr int kEntryTypeGroup = 8;    // MAPI_DISTLIST

// Filter bits of MatchesFilter and CAddressBookStore::ImportAll.
inline constexpr int kFilterContacts = 1;
inline constexpr int kFilterGroups = 2;

// The display name an entry with an empty nickname is stored under.
inline constexpr const char* kBlankUserName = "This is a Blank UserName";

// LookUpSignature's results.
inline constexpr int kLookupHasSignature = 0;
inline constexpr int kLookupNoSignature = 1;
inline constexpr int kLookupStopped = 0x4000;  // the user stopped the run

class CAddressEntry : public CListItem {
public:
    // From the properties of a stored entry; a group's members are opened
    // through `store` (the application's store when null).
    explicit CAddressEntry(const platform::PropRow& props, CAddressBookStore* store = nullptr);
    // A new entry, not yet stored; the e-mail is held lower-case.
    CAddressEntry(std::string_view nickname, std::string_view email, int type);
    CAddressEntry(const CAddressEntry& other, bool withMembers);
    ~CAddressEntry() override;
    CAddressEntry& operator=(const CAddressEntry&) = delete;

    // Signature information, type, nickname, e-mail and entry id; with
    // `withMembers` a copy of each member, once each, in order. The date list
    // is not copied, and the copy is in no group.
    void CopyFrom(const CAddressEntry& other, bool withMembers);

    // Clears the entry and takes the properties it knows (see the .cpp);
    // the bits of those taken. An entry id that is not exactly 4 bytes is
    // refused. Member ids are opened through `store` (the application's when
    // null); a member that does not open is skipped, and members are opened
    // without their own members, so nested and cyclic groups end.
    EntryPropertyMask ParseProperties(const platform::PropRow& props,
                                      CAddressBookStore* store = nullptr);

    // Replaces the member id list by the ids of the current members and
    // gives the PR_MEMBER_IDS value.
    platform::PropValue BuildMemberIdsProperty();
    // Takes a copy of a 4-byte id; false (nothing changed) for another length.
    bool SetEntryId(std::span<const uint8_t> id);
    const platform::EntryId& GetEntryId() const { return entryId_; }
    bool HasEntryId() const { return !entryId_.empty(); }

    int GetType() const { return type_; }
    bool IsGroup() const { return type_ == kEntryTypeGroup; }
    // The nickname as stored (may be the blank-name marker).
    const std::string& GetNickname() const { return nickname_; }
    // Empty for the blank-name marker, else the nickname.
    std::string GetDisplayNickname() const;
    // The marker for an empty displayed nickname, else the nickname.
    std::string GetStoreDisplayName() const;
    const std::string& GetEmail() const { return email_; }
    void SetNickname(std::string_view nickname) { nickname_ = nickname; }
    void SetEmail(std::string_view email);

    CSignatureInfo& SignatureInfo() { return info_; }
    const CSignatureInfo& SignatureInfo() const { return info_; }
    CSignatureInfo::Image GetSignatureImage() const { return info_.ToImage(); }
    bool IsActive() const { return (info_.flags & ENTRY_FLAG_ACTIVE) != 0; }
    bool IsHidden() const { return (info_.flags & ENTRY_FLAG_HIDDEN) != 0; }
    bool IsNotified() const { return info_.notified != 0; }

    // The displayed nickname holds no ';'.
    bool IsNicknameValid() const;
    // The e-mail passes the e-mail syntax check.
    bool IsEmailValid() const;
    // Compared with every entry of the same type among the list's rows, both
    // texts trimmed and case-insensitive: false when the nickname (and, for
    // the second, the e-mail too) matches.
    bool IsUniqueByName(const IListRows* list) const;
    bool IsUniqueByNameAndEmail(const IListRows* list) const;
    // Bit 1 admits contacts, bit 2 groups.
    bool MatchesFilter(int filter) const;
    // When `list` is the main address list, moves `entry` into its hidden
    // entries and gives true; false (entry kept) for any other list.
    static bool AddToHiddenEntries(std::unique_ptr<CAddressEntry>& entry, IListRows* list);

    // Members of a group, in order.
    const std::vector<std::unique_ptr<CAddressEntry>>& GetMembers() const { return members_; }
    void AppendMember(std::unique_ptr<CAddressEntry> member);
    void ClearMembers() { members_.clear(); }
    // The member ids as last read or built.
    const CEntryIdList& GetMemberIds() const { return memberIds_; }
    const CFixedRecordArray& GetDateList() const { return dates_; }

    // Writing, all through the application's store; E_FAIL without one.
    // Store creates the entry (owner: where a duplicate box is shown).
    Result Store(NoticeOwner owner = nullptr);
    // Marks the entry hidden and creates it.
    Result Save();
    Result Delete();
    // Stamps the update time and rewrites the properties of `mask`.
    Result StampAndSave(EntryPropertyMask mask);
    Result MarkNotifiedAndSave();
    // Adds `text` to the date list when it is not there yet and saves it.
    // S_OK without a write when it is there or empty.
    Result AddDate(std::string_view text);

    // Looks the e-mail's signature up: in `batch` (an answer already
    // received for several addresses), else with one request of its own.
    // kLookupHasSignature, kLookupNoSignature or kLookupStopped; sets or
    // clears ENTRY_FLAG_ACTIVE and writes nothing.
    int LookUpSignature(NoticeOwner owner, const KeyLookupAnswer* batch = nullptr);
    // Sends a contact notice with `text` (the sender's address): 1 or 2 for
    // the response's status 1 or 2, 0 for any other status, else the
    // exchange's error (E_FAIL without a service). Every call is an exchange.
    Result SendServiceNotice(std::string_view text);

    // CListItem.
    std::string GetColumnText(int column, const IListRows* list) const override;
    std::string GetStatusText(int column, const IListRows* list) const override;
    std::string GetSortText(int column, const IListRows* list) const override;
    uint32_t GetImage(int column, const IListRows* list, bool focusedSelected) const override;
    uint32_t GetRop() const override { return kRopSrcAnd; }
    bool HasImage(int column, const IListRows* list) const override;
    ListColour GetSelectedTextColour() const override;
    ListColour GetTextColour() const override;

private:
    void Clear();

    platform::EntryId entryId_;
    std::string nickname_;
    std::string email_;
    int type_ = kEntryTypeContact;
    CEntryIdList memberIds_;
    CSignatureInfo info_;
    std::vector<std::unique_ptr<CAddressEntry>> members_;
    CFixedRecordArray dates_;
};

}  // namespace vantrel
