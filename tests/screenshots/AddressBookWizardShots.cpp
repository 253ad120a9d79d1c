// The address book's wizards, every step as users see it.
#include "addressbook/wizards/AddContactFrame.h"
#include "addressbook/wizards/AddContactStep.h"
#include "addressbook/wizards/LookForKeyStep.h"
#include "app/model/AddressEntry.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "tests/screenshots/Screenshots.h"

#include <QLineEdit>

using namespace vantrel;

namespace {

// The entries the pictures show; they outlive every frame.
CAddressEntry* ShotEntry(bool active) {
    static CAddressEntry found("Ann Lee", "ann.lee@example.org", kEntryTypeContact);
    static CAddressEntry missing("Bob", "bob.stone@example.org", kEntryTypeContact);
    found.SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    return active ? &found : &missing;
}

// `frame` showing step `index` (the earlier ones done) for `entry`.
void ShowStep(QMSFrame* frame, int index, CAddressEntry* entry) {
    frame->show();
    SendWindowMessage(frame, WM_WIZARD_SET_ENTRY, 0, reinterpret_cast<LParam>(entry));
    for (int i = 0; i < index; ++i) frame->Controller().SetState(i, kStepCompleted);
    frame->Controller().SetState(index, kStepCurrent);
}

}  // namespace

VANTREL_SCREENSHOT("add-contact-step-1", [] {
    auto frame = std::make_unique<CAddContactFrame>(nullptr);
    frame->show();
    frame->AddStepPage()->EmailEdit()->setText("ann.lee@example.org");
    frame->AddStepPage()->NicknameEdit()->setText("Ann Lee");
    return frame;
});
VANTREL_SCREENSHOT("add-contact-step-2", [] {
    auto frame = std::make_unique<CAddContactFrame>(nullptr);
    ShowStep(frame.get(), 1, ShotEntry(false));
    frame->LookupStepPage()->ShowStill(100);
    return frame;
});
VANTREL_SCREENSHOT("add-contact-step-3-found", [] {
    auto frame = std::make_unique<CAddContactFrame>(nullptr);
    ShowStep(frame.get(), 2, ShotEntry(true));
    return frame;
});
VANTREL_SCREENSHOT("add-contact-step-3-not-found", [] {
    auto frame = std::make_unique<CAddContactFrame>(nullptr);
    ShowStep(frame.get(), 2, ShotEntry(false));
    return frame;
});
