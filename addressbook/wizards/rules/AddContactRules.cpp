/*
 * Holds the add-contact wizard's decisions without any window of its own. MakeNewContact turns the
 * typed texts into either an entry or a fault, and ShowNewContactRefusal turns that fault into a
 * box. CAddContactLookup steps a shared progress value forward by one stage per tick, with the
 * look-up itself passed in by the caller.
 */
#include "addressbook/wizards/rules/AddContactRules.h"

#include "app/model/AddressEntry.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/AsciiText.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

NewContact MakeNewContact(std::string_view nicknameText, std::string_view emailText) {
    NewContact made;
    made.email = std::string(TrimBlanks(emailText));
    made.nickname = std::string(TrimBlanks(nicknameText));
    if (made.nickname.empty()) {
        made.nickname = made.email;
    }
    auto entry = std::make_unique<CAddressEntry>(made.nickname, made.email, kEntryTypeContact);
    // The nickname is checked first, so when both are bad only the nickname is reported. A refusal
    // leaves entry null but keeps both texts for the box to quote.
    if (!entry->IsNicknameValid()) {
        made.fault = NewContactFault::kBadNickname;
    } else if (!entry->IsEmailValid()) {
        made.fault = NewContactFault::kBadEmail;
    } else {
        made.entry = std::move(entry);
    }
    return made;
}

std::string InvalidNicknameText(std::string_view nickname) {
    return FormatText(LoadStringText(kStrBadNicknameText), {EscapeMarkup(nickname)});
}

std::string InvalidEmailAddressText(std::string_view email) {
    return FormatText(LoadStringText(kStrBadAddressText), {EscapeMarkup(email)});
}

void ShowNewContactRefusal(const NewContact& contact) {
    switch (contact.fault) {
        case NewContactFault::kBadNickname:
            ShowIconBoxText(nullptr, kStrBadNicknameCaption, InvalidNicknameText(contact.nickname),
                            kMessageButtonOk, kMessageIcon);
            break;
        case NewContactFault::kBadEmail:
            ShowIconBoxText(nullptr, kStrBadAddressCaption, InvalidEmailAddressText(contact.email),
                            kMessageButtonOk, kMessageIcon);
            break;
        case NewContactFault::kNone:
            break;
    }
}

// The value alone decides what a tick does. After Begin the first tick only moves to 33, the
// second looks up and moves to 67, the third moves to 100 and answers kNext, and later ones answer
// kEnableContinue. At 0, after End, a tick does nothing.
CAddContactLookup::TickResult CAddContactLookup::OnTick(const std::function<void()>& lookUp) {
    switch (progress_.Value()) {
        case 1:
            progress_.Set(33);
            return TickResult::kNone;
        case 33:
            if (!progress_.Enter()) {
                return TickResult::kNone;  // a look-up is pumping messages
            }
            if (lookUp) {
                lookUp();
            }
            // Set before Leave, so by the time the guard opens the value is past 33 and the
            // look-up is not run again.
            progress_.Set(67);
            progress_.Leave();
            return TickResult::kNone;
        case 67:
            progress_.Set(100);
            return TickResult::kNext;
        case 100:
            return TickResult::kEnableContinue;
        default:
            return TickResult::kNone;
    }
}

AddDoneTexts MakeAddDoneTexts(bool found) {
    if (found) {
        // The struct is filled by position, appearance before heading, so reordering its fields
        // would swap the two texts.
        return {std::string(), std::string(LoadStringText(kStrSignatureFoundRow))};
    }
    return {std::string(LoadStringText(kStrContactDimmed)),
            std::string(LoadStringText(kStrSignatureNotFound))};
}

}  // namespace vantrel
