/*
 * Holds one contact or group in memory and moves it between stored properties, the address lists
 * and the signature service. ParseProperties fills an entry from a property row and opens a
 * group's members through a store, while Store, Save, Delete and the stamping methods write
 * through the application's single store. Look-ups set or clear the active flag in the signature
 * information, and the column text, image and colours are read from that same state. Changes are
 * made in memory first and reach the file only when a writing method runs.
 */
#include "app/model/AddressEntry.h"

#include <cstdio>

#include "app/model/AddressBookStore.h"
#include "app/seams/AddressBookPort.h"
#include "app/seams/SignatureService.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/files/EmailSyntax.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/AsciiText.h"
#include "platform/strings/StringTable.h"
#include "security/codec/SignatureStatus.h"

namespace vantrel {

using platform::PropRow;
using platform::PropValue;

namespace {

// Both greys are for contacts without ENTRY_FLAG_ACTIVE; groups and active contacts keep the
// CListItem colours.
constexpr ListColour kInactiveSelectedText = 0xCCCCCC;
constexpr ListColour kInactiveText = 0x999999;

// "Server error code %d,  %s" filled in; the server's text is shown as it
// stands, never as markup of the box.
std::string ServerErrorText(const ServiceErrorReply& error) {
    // The number goes in before the server's text. In the other order, a "%d" inside that text
    // could be taken for the placeholder.
    std::string format(LoadStringText(kStrServerErrorText));
    const size_t d = format.find("%d");
    if (d != std::string::npos) {
        format.replace(d, 2, std::to_string(error.code));
    }
    const size_t s = format.find("%s");
    if (s != std::string::npos) {
        format.replace(s, 2, EscapeMarkup(error.text));
    }
    return format;
}

// One look-up of its own: the events of the owner run first, then the
// exchange; a failure is shown and may be tried again.
int RunSingleLookup(const std::string& address, NoticeOwner owner) {
    Notifier& notifier = GetNotifier();
    for (;;) {
        notifier.PumpEvents(owner, 199);
        // The service and the answer are fetched anew on each pass, because PumpEvents and the box
        // below may run other code in between, and a retry must not see what an earlier attempt
        // left.
        SignatureService* service = GetSignatureService();
        std::unique_ptr<KeyLookupAnswer> answer;
        ServiceErrorReply error;
        const Result rc = service != nullptr ? service->LookUpKey(address, answer, error) : E_FAIL;
        // S_OK alone is not enough: a missing or invalid answer falls through to the connection
        // box, as does a missing service (E_FAIL). A valid answer that has no status for this
        // address counts as no signature, without a box.
        if (rc == S_OK && answer && answer->IsResponseValid()) {
            const std::optional<int> status = answer->FindRecipientKeyStatus(address);
            return status && CSignatureStatus(*status).HasUsableKey() ? kLookupHasSignature
                                                                      : kLookupNoSignature;
        }
        Notice notice;
        notice.owner = owner;
        notice.iconBitmap = kMessageIcon;
        notice.caption = std::string(LoadStringText(kStrServerConnectionCaption));
        // An error the server itself reported offers only OK, so the loop ends there. Only the
        // other failures offer Retry.
        if (rc == E_SERVICE_ERROR_REPLY) {
            notice.text = ServerErrorText(error);
            notice.buttons = kMessageButtonOk;
            notice.fallback = kMessageButtonOk;
        } else {
            notice.text = std::string(LoadStringText(kStrServerConnectionText));
            // kLookupStopped doubles as a button bit, so pressing that button returns 0x4000 from
            // here unchanged, and LookUpSignature can recognise it as a stop of the whole run.
            notice.buttons = kMessageButtonRetry | kMessageButtonCancel | kLookupStopped;
            notice.fallback = kMessageButtonCancel;
        }
        const unsigned pressed = notifier.Show(notice);
        if (pressed != kMessageButtonRetry) {
            return static_cast<int>(pressed);
        }
    }
}

bool SameTrimmedNoCase(std::string_view a, std::string_view b) {
    return EqualsNoCase(TrimBlanks(a), TrimBlanks(b));
}

// Lets members be opened from the store that is reading the group, even when that is not the
// application's store. The result may still be null.
CAddressBookStore* StoreOr(CAddressBookStore* store) {
    return store != nullptr ? store : GetAddressBookStore();
}

}  // namespace

CAddressEntry::CAddressEntry(const PropRow& props, CAddressBookStore* store) {
    ParseProperties(props, store);
}

CAddressEntry::CAddressEntry(std::string_view nickname, std::string_view email, int type)
    : nickname_(nickname), email_(AsciiLower(email)), type_(type) {}

CAddressEntry::CAddressEntry(const CAddressEntry& other, bool withMembers) {
    CopyFrom(other, withMembers);
}

CAddressEntry::~CAddressEntry() = default;

void CAddressEntry::Clear() {
    entryId_.clear();
    nickname_.clear();
    email_.clear();
    type_ = kEntryTypeContact;
    memberIds_ = CEntryIdList();
    info_ = CSignatureInfo();
    members_.clear();
    dates_.Clear();
}

// Copies members one level deep: each copied member is made without members of its own. The member
// id list is not copied; BuildMemberIdsProperty makes it again from the members.
void CAddressEntry::CopyFrom(const CAddressEntry& other, bool withMembers) {
    // Without this test a self-copy would empty members_ below before reading from it.
    if (&other == this) {
        return;
    }
    info_.CopyFrom(other.info_);
    type_ = other.type_;
    nickname_ = other.nickname_;
    email_ = other.email_;
    entryId_ = other.entryId_;
    members_.clear();
    if (withMembers) {
        for (const auto& member : other.members_) {
            members_.push_back(std::make_unique<CAddressEntry>(*member, false));
        }
    }
}

// Takes, in order: the object type (8), the entry id (0x10, exactly 4
// bytes), the display name as stored (2), the e-mail lower-cased and trimmed
// (1), the signature information when exactly 172 bytes (4), the member ids
// when their length is a multiple of 4, each opened as a member (0x20), and
// the date list when its length is a multiple of the record size (0x40).
EntryPropertyMask CAddressEntry::ParseProperties(const PropRow& props, CAddressBookStore* store) {
    // Starting from a cleared entry means that a property absent from the row ends at its default;
    // without an object type, for example, the entry is a contact.
    Clear();
    EntryPropertyMask mask = 0;
    for (const PropValue& v : props) {
        switch (v.tag) {
            case platform::PR_OBJECT_TYPE:
                type_ = v.l;
                mask |= kEntryPropObjectType;
                break;
            case platform::PR_ENTRYID:
                // The bit is set only when the value was accepted. A refused id leaves the entry
                // without one, so HasEntryId stays false.
                if (SetEntryId(v.bin)) {
                    mask |= kEntryPropEntryId;
                }
                break;
            case platform::PR_DISPLAY_NAME_A:
                nickname_ = v.str;
                mask |= kEntryPropDisplayName;
                break;
            case platform::PR_EMAIL_ADDRESS_A:
                SetEmail(v.str);
                mask |= kEntryPropEmail;
                break;
            case PR_SIGNATURE_INFO:
                if (info_.FromImage(v.bin)) {
                    mask |= kEntryPropSignatureInfo;
                }
                break;
            case PR_MEMBER_IDS:
                if (!v.bin.empty()) {
                    memberIds_ = CEntryIdList::FromBytes(v.bin);
                    // The ids are kept even when there is no store or a member does not open, so
                    // memberIds_ can be longer than members_: with three ids of which one fails to
                    // open, GetMemberIds has three and GetMembers two.
                    if (CAddressBookStore* source = StoreOr(store)) {
                        for (size_t i = 0; i < memberIds_.Count(); ++i) {
                            if (auto member = source->OpenEntry(memberIds_.At(i), false)) {
                                members_.push_back(std::move(member));
                            }
                        }
                    }
                    mask |= kEntryPropMemberIds;
                }
                break;
            case PR_DATE_LIST:
                if (dates_.Assign(v.bin)) {
                    mask |= kEntryPropDateList;
                }
                break;
            default:
                break;
        }
    }
    return mask;
}

// The list comes from the members alone, in their order, so an id that was read but did not open
// drops out here. Members need their entry ids before this is called.
PropValue CAddressEntry::BuildMemberIdsProperty() {
    CEntryIdList ids;
    for (const auto& member : members_) {
        ids.Add(member->GetEntryId());
    }
    memberIds_ = ids;
    return PropValue::Binary(PR_MEMBER_IDS, memberIds_.Bytes());
}

bool CAddressEntry::SetEntryId(std::span<const uint8_t> id) {
    if (id.size() != platform::kEntryIdSize) {
        return false;
    }
    entryId_.assign(id.begin(), id.end());
    return true;
}

void CAddressEntry::SetEmail(std::string_view email) {
    email_ = AsciiLower(TrimBlanks(email));
}

std::string CAddressEntry::GetDisplayNickname() const {
    return nickname_ == kBlankUserName ? std::string() : nickname_;
}

// Goes through the displayed form, so an empty nickname and the marker itself both give the
// marker, and GetDisplayNickname turns it back into an empty text after loading.
std::string CAddressEntry::GetStoreDisplayName() const {
    const std::string shown = GetDisplayNickname();
    return shown.empty() ? std::string(kBlankUserName) : shown;
}

bool CAddressEntry::IsNicknameValid() const {
    return GetDisplayNickname().find(';') == std::string::npos;
}

bool CAddressEntry::IsEmailValid() const {
    return CheckEmailSyntax(email_) == S_OK;
}

namespace {

// False when a row of `list` holds another entry of `self`'s type with the
// same nickname (and, with `withEmail`, the same e-mail).
bool IsUniqueIn(const CAddressEntry& self, const IListRows* list, bool withEmail) {
    // Without a list there is nothing to collide with, so the entry counts as unique.
    if (list == nullptr) {
        return true;
    }
    const std::string mine = self.GetDisplayNickname();
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const auto* other = dynamic_cast<const CAddressEntry*>(list->GetItem(row));
        // An entry is told from itself by its address in memory, so a separate copy of the same
        // stored entry among the rows counts as another entry. Two blank nicknames of the same
        // type match each other.
        if (other != nullptr && other != &self && other->GetType() == self.GetType() &&
            SameTrimmedNoCase(other->GetDisplayNickname(), mine) &&
            (!withEmail || SameTrimmedNoCase(other->GetEmail(), self.GetEmail()))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CAddressEntry::IsUniqueByName(const IListRows* list) const {
    return IsUniqueIn(*this, list, false);
}

// Two contacts named "Ann" and " ann " with different e-mails pass here but fail IsUniqueByName.
bool CAddressEntry::IsUniqueByNameAndEmail(const IListRows* list) const {
    return IsUniqueIn(*this, list, true);
}

// Any type other than group is treated as a contact. A filter of 3 admits both kinds, 0 admits
// none.
bool CAddressEntry::MatchesFilter(int filter) const {
    if (type_ == kEntryTypeGroup) {
        return (filter & kFilterGroups) != 0;
    }
    return (filter & kFilterContacts) != 0;
}

bool CAddressEntry::AddToHiddenEntries(std::unique_ptr<CAddressEntry>& entry, IListRows* list) {
    if (!entry || list == nullptr ||
        std::string_view(list->GetListName()) != kMainAddressListName) {
        return false;
    }
    // The list must carry the main list's name and also provide its interface. Both are checked
    // before the move, so on false the caller still owns the entry; on true its pointer is empty.
    auto* main = dynamic_cast<IMainAddressList*>(list);
    if (main == nullptr) {
        return false;
    }
    main->AddHiddenEntry(std::move(entry));
    return true;
}

void CAddressEntry::AppendMember(std::unique_ptr<CAddressEntry> member) {
    if (member) {
        members_.push_back(std::move(member));
    }
}

Result CAddressEntry::Store(NoticeOwner owner) {
    // The store passed to ParseProperties is not remembered, so an entry read through another
    // store is still written to the application's.
    CAddressBookStore* store = GetAddressBookStore();
    return store != nullptr ? store->WriteEntry(this, owner) : E_FAIL;
}

Result CAddressEntry::Save() {
    // Set before the write so that the store sees a hidden entry. The flag stays set when the
    // write fails.
    info_.flags |= ENTRY_FLAG_HIDDEN;
    CAddressBookStore* store = GetAddressBookStore();
    return store != nullptr ? store->WriteEntry(this, nullptr) : E_FAIL;
}

Result CAddressEntry::Delete() {
    CAddressBookStore* store = GetAddressBookStore();
    return store != nullptr ? store->DeleteEntry(this) : E_FAIL;
}

Result CAddressEntry::StampAndSave(EntryPropertyMask mask) {
    // The stamp is made before the store is looked up, so the entry in memory carries the new
    // update time even when E_FAIL is returned.
    info_.StampUpdated();
    CAddressBookStore* store = GetAddressBookStore();
    return store != nullptr ? store->SetProperties(this, mask) : E_FAIL;
}

Result CAddressEntry::MarkNotifiedAndSave() {
    info_.StampNotified();
    // The notified and update stamps both belong to the signature information, so this one
    // property carries them.
    return StampAndSave(kEntryPropSignatureInfo);
}

Result CAddressEntry::AddDate(std::string_view text) {
    // A repeated text returns before the stamp, so it leaves the update time alone too.
    if (text.empty() || dates_.Find(text) != -1) {
        return S_OK;
    }
    dates_.Add(text);
    return StampAndSave(kEntryPropDateList);
}

int CAddressEntry::LookUpSignature(NoticeOwner owner, const KeyLookupAnswer* batch) {
    // Stays E_FAIL when a batch is invalid or has no status for this e-mail; a given batch never
    // leads to a request of its own.
    int result = E_FAIL;
    if (batch != nullptr) {
        if (batch->IsResponseValid()) {
            if (const std::optional<int> status = batch->FindRecipientKeyStatus(email_)) {
                result = CSignatureStatus(*status).HasUsableKey() ? kLookupHasSignature
                                                                  : kLookupNoSignature;
            }
        }
    } else {
        result = RunSingleLookup(email_, owner);
    }
    if (result == kLookupHasSignature) {
        info_.flags |= ENTRY_FLAG_ACTIVE;
        return kLookupHasSignature;
    }
    // The flag is cleared for every result but a usable key, including a failure or a stop. Of
    // those results only kLookupStopped is passed on; E_FAIL, for example, comes back as
    // kLookupNoSignature.
    info_.flags &= ~ENTRY_FLAG_ACTIVE;
    return result == kLookupStopped ? kLookupStopped : kLookupNoSignature;
}

Result CAddressEntry::SendServiceNotice(std::string_view text) {
    SignatureService* service = GetSignatureService();
    if (service == nullptr) {
        return E_FAIL;
    }
    int status = 0;
    const Result rc = service->SendStatusNotice(std::string(text), email_, status);
    if (rc != S_OK) {
        return rc;
    }
    // A result of 1 or 2 is an answer and not a failure, so callers cannot treat every non-zero
    // value as an error. A status of 5 would give 0.
    return (status == 1 || status == 2) ? status : 0;
}

std::string CAddressEntry::GetColumnText(int column, const IListRows* list) const {
    // The number of columns selects the layout: three are state, nickname and e-mail, two are
    // nickname and e-mail. Column 1 is therefore the nickname in the first and the e-mail in the
    // second. A null list or any other count gives empty text.
    const int columns = list != nullptr ? list->GetColumnCount() : 0;
    if (columns == 3) {
        switch (column) {
            case 0:
                if (type_ == kEntryTypeGroup) {
                    return std::string(LoadStringText(kStrGroup));
                }
                return std::string(LoadStringText(IsActive() ? kStrActive : kStrInactive));
            case 1:
                return GetDisplayNickname();
            case 2:
                return email_;
            default:
                return {};
        }
    }
    if (columns == 2) {
        switch (column) {
            case 0:
                return GetDisplayNickname();
            case 1:
                return email_;
            default:
                return {};
        }
    }
    return {};
}

std::string CAddressEntry::GetStatusText(int column, const IListRows* list) const {
    return GetColumnText(column, list);
}

// Rows sort by the text shown, so the state column orders by its loaded words and not by the flag.
std::string CAddressEntry::GetSortText(int column, const IListRows* list) const {
    return GetColumnText(column, list);
}

uint32_t CAddressEntry::GetImage(int, const IListRows*, bool) const {
    if (type_ == kEntryTypeGroup) {
        return kBitmapGroup;
    }
    // An active contact shows no image even if it was notified earlier.
    if (!IsActive() && IsNotified()) {
        return kBitmapInvited;
    }
    return 0;
}

// GetImage ignores its column, so this test is what limits the image to the state column of the
// three-column layout.
bool CAddressEntry::HasImage(int column, const IListRows* list) const {
    return column == 0 && list != nullptr && list->GetColumnCount() == 3;
}

ListColour CAddressEntry::GetSelectedTextColour() const {
    // Groups are left out because their active flag is not shown as a state; GetColumnText gives
    // them the group word instead.
    return type_ != kEntryTypeGroup && !IsActive() ? kInactiveSelectedText
                                                   : CListItem::GetSelectedTextColour();
}

ListColour CAddressEntry::GetTextColour() const {
    return type_ != kEntryTypeGroup && !IsActive() ? kInactiveText : CListItem::GetTextColour();
}

}  // namespace vantrel
