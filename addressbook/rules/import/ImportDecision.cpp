/*
 * Turns an entry of another address book into a new contact and decides what becomes of it.
 * MakeImportCandidate comes first, and its result goes to DecideImport with the user's main list.
 * Nothing here changes that list: the caller acts on the decision.
 */
#include "addressbook/rules/import/ImportDecision.h"

#include "addressbook/rules/import/ImportReaders.h"
#include "app/model/AddressEntry.h"
#include "foundation/ui/markup/rules/Markup.h"

namespace vantrel {

std::unique_ptr<CAddressEntry> MakeImportCandidate(const CAddressEntry& imported) {
    if (imported.IsGroup())
        return nullptr;
    auto entry = std::make_unique<CAddressEntry>(
        NicknameOrEmail(imported.GetDisplayNickname(), imported.GetEmail()), imported.GetEmail(),
        kEntryTypeContact);
    // Only the active bit is carried over; no other signature flag of the imported entry reaches
    // the new contact.
    if (imported.IsActive())
        entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    return entry;
}

ImportDecision DecideImport(const CAddressEntry& candidate, const IListRows* mainList) {
    // The pair is tested before the nickname alone, so an exact duplicate is skipped silently
    // instead of raising the duplicate-nickname box.
    if (!candidate.IsUniqueByNameAndEmail(mainList))
        return ImportDecision::kSkipDuplicate;
    if (!candidate.IsUniqueByName(mainList))
        return ImportDecision::kNameTaken;
    if (!candidate.IsEmailValid())
        return ImportDecision::kBadEmail;
    return ImportDecision::kStore;
}

std::string DuplicateNicknameText(std::string_view nickname) {
    return "The nickname '<B>" + EscapeMarkup(nickname) +
           "</B>' already exists in the Address Book.\nThe address will not be added to the "
           "Address Book.";
}

std::string InvalidEmailText(std::string_view nickname) {
    return "The email address for nickname '<B>" + EscapeMarkup(nickname) +
           "</B>' is invalid.\nThe address will not be added to the Address Book.";
}

}  // namespace vantrel
