// The changes the group and contact dialogs make to the address book.
//
// An edited contact or group is rewritten in place: it keeps its entry id,
// so the groups that hold a contact by id keep it, and its signature state
// stays. A refused rewrite leaves the entry as it was in memory and on disk.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/AddressEntry.h"

namespace vantrel {

// The e-mail a group is stored with.
inline constexpr const char* kGroupEmail = "distribution list";

enum class EditOutcome {
    Unchanged,    // nothing differs; nothing was written
    Rewritten,    // the entry was rewritten under its own id
    Duplicate,    // another entry of the type has the name; nothing written
    InvalidName,  // the name holds ';'; nothing written
    Refused,      // the store refused the rewrite; the entry is as it was
};

// True when a row of `list` other than `self` (by pointer or entry id) holds
// an entry of `type` whose displayed nickname is `name`, without regard to
// case or surrounding blanks.
bool IsNameTakenByOther(const IListRows* list, const CAddressEntry* self, int type,
                        std::string_view name);

// Edit Contact: the nickname typed (trimmed; the e-mail when empty). The
// entry is a row of `mainList`; copies of it inside the list's groups take
// the new name too.
EditOutcome RenameContact(CAddressEntry& contact, std::string_view nicknameText,
                          IListRows* mainList);

// Edit Group: the name typed (trimmed; the group's e-mail when empty) and the
// new members, in order (copies without their own members).
EditOutcome RewriteGroup(CAddressEntry& group, std::string_view nameText,
                         std::vector<std::unique_ptr<CAddressEntry>> members,
                         const IListRows* mainList);

// New Group: a group entry named `nameText` with a copy of each member, in
// order. Null with InvalidName for a name holding ';'.
std::unique_ptr<CAddressEntry> MakeGroup(std::string_view nameText,
                                         const std::vector<const CAddressEntry*>& members,
                                         EditOutcome& outcome);

std::string TrimEntryText(std::string_view text);

}  // namespace vantrel
