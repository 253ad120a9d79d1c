// What the add-contact wizard decides apart from its windows: the contact
// made from the two edits, the look-up step's ticks and the texts of the
// last step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "addressbook/wizards/rules/LookupProgress.h"
#include "app/seams/Notifier.h"

namespace vantrel {

class CAddressEntry;

enum class NewContactFault {
    kNone,
    kBadNickname,  // holds ';'
    kBadEmail,
};

struct NewContact {
    std::unique_ptr<CAddressEntry> entry;  // null when refused
    NewContactFault fault = NewContactFault::kNone;
    std::string nickname;  // as checked: trimmed, the e-mail when empty
    std::string email;     // trimmed
};

// The contact of the typed texts: the nickname trimmed at both ends (the
// e-mail when it is empty), refused when it holds ';' or when the e-mail is
// not a valid address.
NewContact MakeNewContact(std::string_view nicknameText, std::string_view emailText);

// The refusal boxes, as markup with the typed text escaped.
std::string InvalidNicknameText(std::string_view nickname);
std::string InvalidEmailAddressText(std::string_view email);
// Shows the box of a refused contact (parent the main window); nothing for
// an accepted one.
void ShowNewContactRefusal(const NewContact& contact);

// The ticks of the look-up step. The progress moves 1, 33, 67, 100: the
// look-up runs once at 33, the step moves on at 67 and Continue is enabled
// at 100.
class CAddContactLookup {
public:
    enum class TickResult { kNone, kNext, kEnableContinue };

    explicit CAddContactLookup(CLookupProgress& progress) : progress_(progress) {}

    // The step becomes current (progress 1) or is left (progress 0).
    void Begin() { progress_.Reset(1); }
    void End() { progress_.Reset(0); }
    // One tick; `lookUp` is run at 33 unless a look-up is under way.
    TickResult OnTick(const std::function<void()>& lookUp);
    int Progress() const { return progress_.Value(); }

private:
    CLookupProgress& progress_;
};

// The texts of the last step: the line under the address (empty when the
// signature was found) and the heading.
struct AddDoneTexts {
    std::string appearance;
    std::string heading;
};
AddDoneTexts MakeAddDoneTexts(bool found);

}  // namespace vantrel
