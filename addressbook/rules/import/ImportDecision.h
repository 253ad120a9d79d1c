// What the import does with each contact the user picked from the other
// address book: the new contact made from it, and whether it is stored in the
// user's address book, skipped silently or refused with a box.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vantrel {

class CAddressEntry;
class IListRows;

enum class ImportDecision {
    kSkipDuplicate,  // the same nickname and e-mail are there already: silently
    kNameTaken,      // the nickname is taken by another address: "Duplicate Nickname"
    kBadEmail,       // "Invalid Email Address"
    kStore,
};

// The contact made from an imported entry: its displayed nickname (its e-mail
// when it has none, so two such contacts are not duplicates of each other),
// its e-mail, and the active mark when the imported entry has it. Null for a
// group: groups are listed but never imported.
std::unique_ptr<CAddressEntry> MakeImportCandidate(const CAddressEntry& imported);

// The decision for `candidate` against the rows of the user's main list.
ImportDecision DecideImport(const CAddressEntry& candidate, const IListRows* mainList);

// The texts of the two refusal boxes, as markup with the nickname escaped.
std::string DuplicateNicknameText(std::string_view nickname);
std::string InvalidEmailText(std::string_view nickname);

}  // namespace vantrel
