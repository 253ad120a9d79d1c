// The address book's wizards, every step as users see it.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cctype>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/wizards/AddContactFrame.h"
#include "addressbook/wizards/AddContactStep.h"
#include "addressbook/wizards/ImportAddressBookFrame.h"
#include "addressbook/wizards/ImportCompleteStep.h"
#include "addressbook/wizards/ImportLookForKeyStep.h"
#include "addressbook/wizards/ImportStartStep.h"
#include "addressbook/wizards/LookForKeyStep.h"
#include "addressbook/wizards/NotifyContactsFrame.h"
#include "addressbook/wizards/NotifyEditStep.h"
#include "addressbook/wizards/NotifySelectStep.h"
#include "addressbook/wizards/NotifySendStep.h"
#include "addressbook/wizards/NotifyStatusStep.h"
#include "addressbook/wizards/NotifyUpdateStep.h"
#include "addressbook/wizards/SelectContactsStep.h"
#include "app/model/AddressEntry.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// The entries the pictures show; they outlive every frame.
CAddressEntry* ShotEntry(bool active) {
    // Both entries are built on the first call and keep their addresses from then on. Callers get
    // a plain pointer to them and must not delete it.
    static CAddressEntry found("Ann Lee", "ann.lee@example.org", kEntryTypeContact);
    static CAddressEntry missing("Bob", "bob.stone@example.org", kEntryTypeContact);
    // Runs on every call, whichever entry is asked for. Setting the same bit again changes
    // nothing, and `missing` is left without it.
    found.SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    return active ? &found : &missing;
}

// `frame` showing step `index` (the earlier ones done) for `entry`.
void ShowStep(QMSFrame* frame, int index, CAddressEntry* entry) {
    frame->show();
    // The entry travels as a pointer inside the LParam, so the message carries no ownership. It is
    // sent before the steps move, so the frame has been given the entry by the time the wanted
    // step becomes current.
    SendWindowMessage(frame, WM_WIZARD_SET_ENTRY, 0, reinterpret_cast<LParam>(entry));
    // With index 2, steps 0 and 1 are marked completed and step 2 becomes current. With index 0
    // the loop does nothing.
    for (int i = 0; i < index; ++i)
        frame->Controller().SetState(i, kStepCompleted);
    frame->Controller().SetState(index, kStepCurrent);
}

}  // namespace

// The first step needs neither an entry nor a change of state, so ShowStep is not used; the two
// fields are filled directly.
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
// This picture and the next show the same step and differ only in the entry: here it has the
// active flag, there it does not.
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

namespace {

// `frame` showing step `index`, the earlier ones done.
void ShowPage(QMSFrame* frame, int index) {
    // Does the same as ShowStep but sends no entry, for the import and notify wizards. Several
    // callers have already shown the frame; showing a visible widget again has no effect.
    frame->show();
    for (int i = 0; i < index; ++i)
        frame->Controller().SetState(i, kStepCompleted);
    frame->Controller().SetState(index, kStepCurrent);
}

// Rows of a wizard's list, as an address book would give them.
void FillRows(IListRows* list, int count, bool withGroup) {
    static const char* const names[] = {"Anna Berg",   "Carl Smith", "Zoe Adler", "Rene Dubois",
                                        "Maria Lopez", "Tom Baker",  "Lee Wong",  "Sam Green"};
    for (int i = 0; i < count; ++i) {
        // The 8 is the length of `names` and has to change with it. A ninth row would start again
        // at "Anna Berg"; the largest count asked for below is 7.
        std::string name = names[i % 8];
        std::string email = name.substr(0, name.find(' '));
        for (char& c : email)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        list->InsertItem(
            std::make_unique<CAddressEntry>(name, email + "@example.com", kEntryTypeContact));
    }
    // The group comes on top of `count`: a call with 7 and true inserts eight entries.
    if (withGroup) {
        list->InsertItem(std::make_unique<CAddressEntry>("Friends", "", kEntryTypeGroup));
    }
}

}  // namespace

VANTREL_SCREENSHOT("import-step-1-sources", [] {
    auto frame = std::make_unique<CQelImportAddressBookFrame>(nullptr);
    frame->show();
    // Rows count from 0, so this picks the third source.
    frame->StartStepPage()->SourceList()->setCurrentRow(2);
    return frame;
});
VANTREL_SCREENSHOT("import-step-2-select", [] {
    auto frame = std::make_unique<CQelImportAddressBookFrame>(nullptr);
    ShowPage(frame.get(), 1);
    ImportSelectAddressList* list = frame->SelectStepPage()->List();
    FillRows(list, 7, true);
    list->Fill(2, 0, 1);
    list->SelectRow(1);
    return frame;
});
VANTREL_SCREENSHOT("import-step-3-lookup", [] {
    auto frame = std::make_unique<CQelImportAddressBookFrame>(nullptr);
    ShowPage(frame.get(), 2);
    frame->LookupStepPage()->ShowStill(100);
    // Set after ShowStill, so this name is the last thing written to the page before the picture.
    // It is one of the names FillRows uses.
    frame->LookupStepPage()->AddressLabel()->setText("Carl Smith");
    return frame;
});
VANTREL_SCREENSHOT("import-step-4-complete", [] {
    auto frame = std::make_unique<CQelImportAddressBookFrame>(nullptr);
    frame->show();
    // The rows go into the last page before ShowPage makes it the current step, so the list is
    // already filled when the step comes up.
    FillRows(frame->CompleteStepPage()->List(), 3, false);
    ShowPage(frame.get(), 3);
    return frame;
});
// Reaches the same step as the picture before but inserts no rows; the empty list is all that
// differs between the two.
VANTREL_SCREENSHOT("import-step-4-all-have-codes", [] {
    auto frame = std::make_unique<CQelImportAddressBookFrame>(nullptr);
    ShowPage(frame.get(), 3);
    return frame;
});

VANTREL_SCREENSHOT("notify-step-1-update", [] {
    auto frame = std::make_unique<CQelNotifyContactsFrame>(nullptr);
    frame->show();
    // The numbers differ here, which leaves the update part of the way through. The pictures of
    // later steps pass 1 and 1 instead.
    frame->UpdateStepPage()->ShowStill(12, 30);
    return frame;
});
VANTREL_SCREENSHOT("notify-step-2-select", [] {
    auto frame = std::make_unique<CQelNotifyContactsFrame>(nullptr);
    frame->show();
    // The update page gets its finished state first, and then ShowPage marks that step completed
    // and moves on.
    frame->UpdateStepPage()->ShowStill(1, 1);
    ShowPage(frame.get(), 1);
    NotifySelectAddressList* list = frame->SelectStepPage()->List();
    FillRows(list, 6, false);
    list->Fill(2, 0, 1);
    list->SelectRow(0);
    return frame;
});
VANTREL_SCREENSHOT("notify-step-3-sign", [] {
    auto frame = std::make_unique<CQelNotifyContactsFrame>(nullptr);
    frame->show();
    frame->UpdateStepPage()->ShowStill(1, 1);
    ShowPage(frame.get(), 2);
    frame->EditStepPage()->ShowStill("ann.lee@example.org");
    return frame;
});
VANTREL_SCREENSHOT("notify-step-4-send", [] {
    auto frame = std::make_unique<CQelNotifyContactsFrame>(nullptr);
    frame->show();
    frame->UpdateStepPage()->ShowStill(1, 1);
    ShowPage(frame.get(), 3);
    frame->SendStepPage()->ShowStill(3, 3);
    return frame;
});
VANTREL_SCREENSHOT("notify-step-5-summary", [] {
    auto frame = std::make_unique<CQelNotifyContactsFrame>(nullptr);
    frame->show();
    frame->UpdateStepPage()->ShowStill(1, 1);
    // As in the import wizard's last step, the rows are inserted before the page becomes current.
    FillRows(frame->StatusStepPage()->List(), 3, false);
    // Index 4 is the fifth step, so steps 0 to 3 are marked completed on the way.
    ShowPage(frame.get(), 4);
    return frame;
});
