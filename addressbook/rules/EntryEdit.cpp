/*
 * Applies the edits of the contact and group dialogs to entries in memory and has the store write
 * them. RenameContact and RewriteGroup share one order: clean the name, stop if nothing differs,
 * refuse a duplicate, change the entry, write it, and undo the change if the write fails.
 * MakeGroup only builds a new entry and leaves storing it to the caller.
 */
#include "addressbook/rules/EntryEdit.h"

#include <algorithm>
#include <cctype>

#include "app/model/AddressBookStore.h"

namespace vantrel {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, which a plain char above
               // 127 may be; hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Two objects are one entry when they are the same object or share an entry id. An entry without
// an id matches only itself, so two unsaved entries are not taken for each other.
bool SameEntry(const CAddressEntry& a, const CAddressEntry* b) {
    return b != nullptr && (&a == b || (a.HasEntryId() && a.GetEntryId() == b->GetEntryId()));
}

// Compares position by position, so the same members in another order count as a change and are
// written.
bool SameMemberIds(const CAddressEntry& group,
                   const std::vector<std::unique_ptr<CAddressEntry>>& members) {
    const auto& now = group.GetMembers();
    if (now.size() != members.size()) {
        return false;
    }
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i]->GetEntryId() != members[i]->GetEntryId()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string TrimEntryText(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool IsNameTakenByOther(const IListRows* list, const CAddressEntry* self, int type,
                        std::string_view name) {
    if (list == nullptr) {
        return false;
    }
    const std::string wanted = TrimEntryText(name);
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const auto* other = dynamic_cast<const CAddressEntry*>(list->GetItem(row));
        if (other == nullptr || other->GetType() != type ||
            (self != nullptr && SameEntry(*self, other))) {
            // The entry being edited must not clash with itself, and a contact may bear the name
            // of a group.
            continue;
        }
        if (SameNoCase(TrimEntryText(other->GetDisplayNickname()), wanted)) {
            return true;
        }
    }
    return false;
}

EditOutcome RenameContact(CAddressEntry& contact, std::string_view nicknameText,
                          IListRows* mainList) {
    std::string nickname = TrimEntryText(nicknameText);
    if (nickname.empty()) {
        nickname = contact.GetEmail();
    }
    // An exact comparison, unlike the duplicate check: changing "ann" to "Ann" is a change to
    // write, and it passes the check below because the contact's own row is skipped.
    if (nickname == contact.GetDisplayNickname()) {
        return EditOutcome::Unchanged;
    }
    if (IsNameTakenByOther(mainList, &contact, kEntryTypeContact, nickname)) {
        return EditOutcome::Duplicate;
    }
    CAddressBookStore* store = GetAddressBookStore();
    // The stored nickname is kept for the undo, not the displayed one, which may differ from it.
    const std::string old = contact.GetNickname();
    contact.SetNickname(nickname);
    // The entry must carry the new name before the store is called, since the store writes from
    // the entry. A missing store counts as a refusal.
    if (store == nullptr || store->SetProperties(&contact, kEntryPropDisplayName) != S_OK) {
        contact.SetNickname(old);
        return EditOutcome::Refused;
    }
    // The groups shown hold copies of their members: give them the new name.
    if (mainList != nullptr) {
        for (int row = 0; row < mainList->GetItemCount(); ++row) {
            auto* group = dynamic_cast<CAddressEntry*>(mainList->GetItem(row));
            if (group == nullptr || !group->IsGroup()) {
                continue;
            }
            for (const auto& member : group->GetMembers()) {
                // The copies are separate objects, so they are matched by entry id; they are
                // changed in memory only, after the contact itself has been written.
                if (SameEntry(contact, member.get())) {
                    member->SetNickname(nickname);
                }
            }
        }
    }
    return EditOutcome::Rewritten;
}

EditOutcome RewriteGroup(CAddressEntry& group, std::string_view nameText,
                         std::vector<std::unique_ptr<CAddressEntry>> members,
                         const IListRows* mainList) {
    std::string name = TrimEntryText(nameText);
    if (name.empty()) {
        name = group.GetEmail();
    }
    // The semicolon separates names in a recipient text, so a group name holding one would be
    // split there.
    if (name.find(';') != std::string::npos) {
        return EditOutcome::InvalidName;
    }
    if (name == group.GetDisplayNickname() && SameMemberIds(group, members)) {
        return EditOutcome::Unchanged;
    }
    if (IsNameTakenByOther(mainList, &group, kEntryTypeGroup, name)) {
        return EditOutcome::Duplicate;
    }
    CAddressBookStore* store = GetAddressBookStore();
    if (store == nullptr) {
        return EditOutcome::Refused;
    }
    // The copy must be made before the first change: it holds the old name and members that a
    // refused write puts back.
    const CAddressEntry before(group, true);
    group.SetNickname(name);
    group.ClearMembers();
    for (auto& member : members) {
        // The members move into the group, so after a refusal they are gone and a caller must
        // build them again to retry.
        group.AppendMember(std::move(member));
    }
    if (store->SetProperties(&group, kEntryPropDisplayName | kEntryPropMemberIds) != S_OK) {
        group.CopyFrom(before, true);
        return EditOutcome::Refused;
    }
    return EditOutcome::Rewritten;
}

std::unique_ptr<CAddressEntry> MakeGroup(std::string_view nameText,
                                         const std::vector<const CAddressEntry*>& members,
                                         EditOutcome& outcome) {
    auto group = std::make_unique<CAddressEntry>(nameText, kGroupEmail, kEntryTypeGroup);
    if (!group->IsNicknameValid()) {
        outcome = EditOutcome::InvalidName;
        return nullptr;
    }
    for (const CAddressEntry* member : members) {
        // The group owns copies of its members, so the entries passed in stay with their owner and
        // need not outlive the group.
        group->AppendMember(std::make_unique<CAddressEntry>(*member, false));
    }
    outcome = EditOutcome::Rewritten;
    return group;
}

}  // namespace vantrel
