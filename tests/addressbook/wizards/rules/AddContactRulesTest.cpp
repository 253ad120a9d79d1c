// The contact the add step makes of its two edits, the look-up step's ticks
// and the texts of the last step.
#include <gtest/gtest.h>

#include "addressbook/wizards/rules/AddContactRules.h"
#include "app/model/AddressEntry.h"
#include "tests/support/ScriptedNotifier.h"

namespace vantrel {
namespace {

// One row of the table. storedNickname does double duty: with kNone it is the nickname expected on
// the entry, otherwise the nickname the refusal carries back.
struct ContactCase {
    const char* nickname;
    const char* email;
    NewContactFault fault;
    const char* storedNickname;
};

class NewContactCases : public testing::TestWithParam<ContactCase> {};

// The result holds either an entry or a fault, not both, and this body checks each side of that
// rule. A new row in the table below needs no change here as long as its fault and expected
// nickname agree.
TEST_P(NewContactCases, NicknameAndEmail) {
    const ContactCase& c = GetParam();
    const NewContact made = MakeNewContact(c.nickname, c.email);
    EXPECT_EQ(made.fault, c.fault);
    // An entry exists exactly when there is no fault, so a caller may test either one.
    EXPECT_EQ(made.entry != nullptr, c.fault == NewContactFault::kNone);
    if (made.entry != nullptr) {
        EXPECT_EQ(made.entry->GetDisplayNickname(), c.storedNickname);
        EXPECT_EQ(made.entry->GetType(), kEntryTypeContact);
        // A contact made here has not been looked up yet, so it must not start out as active.
        EXPECT_FALSE(made.entry->IsActive());
    } else {
        // On refusal there is no entry to ask, so the nickname travels in the result itself. The
        // refusal box needs it for its text.
        EXPECT_EQ(made.nickname, c.storedNickname);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AddStep, NewContactCases,
    testing::Values(
        ContactCase{"Ann", "ann@example.org", NewContactFault::kNone, "Ann"},
        ContactCase{"  Ann Lee \t", "ann@example.org", NewContactFault::kNone, "Ann Lee"},
        // An empty or blank nickname: the e-mail stands in.
        ContactCase{"", "bob@example.org", NewContactFault::kNone, "bob@example.org"},
        ContactCase{"   ", " bob@example.org ", NewContactFault::kNone, "bob@example.org"},
        ContactCase{"a;b", "ann@example.org", NewContactFault::kBadNickname, "a;b"},
        // The nickname is checked before the address.
        ContactCase{"a;b", "not an address", NewContactFault::kBadNickname, "a;b"},
        ContactCase{"Cy", "not an address", NewContactFault::kBadEmail, "Cy"},
        ContactCase{"Cy", "cy@", NewContactFault::kBadEmail, "Cy"}));

// Three results go in but only two boxes come out: the last one has no fault, and showing the
// refusal of a good contact must do nothing.
TEST(AddContactRules, RefusalBoxesEscapeWhatWasTyped) {
    test::ScriptedNotifier notifier;
    ShowNewContactRefusal(MakeNewContact("<B>x;", "ann@example.org"));
    ShowNewContactRefusal(MakeNewContact("Cy", "<C>red</C>"));
    ShowNewContactRefusal(MakeNewContact("Cy", "cy@example.org"));
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.captions[0], "Email Nickname Error");
    // A typed "<" is doubled so that the box prints it instead of reading it as markup. "<B>x;"
    // becomes "<<B>x;" and stands between the box's own <B> and </B>.
    EXPECT_NE(notifier.texts[0].find("<B><<B>x; </B>"), std::string::npos) << notifier.texts[0];
    EXPECT_EQ(notifier.captions[1], "Email Address Error");
    EXPECT_NE(notifier.texts[1].find("<<C>red<</C>"), std::string::npos) << notifier.texts[1];
}

// Ticks move the bar by thirds: 33, 67, 100. The look-up runs inside the second tick, the third
// reports kNext, and later ticks leave the bar at 100 and ask for the Continue button.
TEST(AddContactRules, LookupTicksRunTheLookUpOnceThenMoveOn) {
    CLookupProgress progress;
    CAddContactLookup lookup(progress);
    lookup.Begin();
    int lookUps = 0;
    std::vector<std::pair<int, CAddContactLookup::TickResult>> seen;
    for (int i = 0; i < 5; ++i) {
        const auto result = lookup.OnTick([&] { ++lookUps; });
        // The bar is read after the tick has returned, so each pair shows the state that tick left
        // behind.
        seen.emplace_back(progress.Value(), result);
    }
    using R = CAddContactLookup::TickResult;
    const std::vector<std::pair<int, R>> expected = {{33, R::kNone},
                                                     {67, R::kNone},
                                                     {100, R::kNext},
                                                     {100, R::kEnableContinue},
                                                     {100, R::kEnableContinue}};
    EXPECT_EQ(seen, expected);
    // Five ticks, one look-up: ticks that go on arriving after the step has moved on must not ask
    // the service again.
    EXPECT_EQ(lookUps, 1);
    lookup.End();
    EXPECT_EQ(progress.Value(), 0);
}

// Covers re-entry. A tick arriving inside the look-up callback has to return kNone without calling
// its own callback or moving the bar, or look-ups would nest.
TEST(AddContactRules, ATickDuringALookUpReturnsAtOnce) {
    CLookupProgress progress;
    CAddContactLookup lookup(progress);
    lookup.Begin();
    // The first tick only moves the bar and does not call the look-up, so an empty callback will
    // do.
    lookup.OnTick({});  // 33
    int inner = 0;
    lookup.OnTick([&] {
        // The look-up pumps messages: a tick arrives meanwhile.
        EXPECT_EQ(lookup.OnTick([&] { ++inner; }), CAddContactLookup::TickResult::kNone);
        EXPECT_EQ(progress.Value(), 33);
    });
    EXPECT_EQ(inner, 0);
    // The outer tick moves the bar from 33 to 67 only once its look-up is over, and it gives up
    // the busy state on the way out.
    EXPECT_EQ(progress.Value(), 67);
    EXPECT_FALSE(progress.IsBusy());
    // A step begun again starts over with nothing busy.
    EXPECT_TRUE(progress.Enter());
    lookup.Begin();
    EXPECT_FALSE(progress.IsBusy());
    EXPECT_EQ(progress.Value(), 1);
}

TEST(AddContactRules, DoneTexts) {
    const AddDoneTexts found = MakeAddDoneTexts(true);
    EXPECT_EQ(found.heading, "Orvek Signature found");
    EXPECT_EQ(found.appearance, "");
    const AddDoneTexts missing = MakeAddDoneTexts(false);
    EXPECT_EQ(missing.heading, "Orvek Signature was not found.");
    EXPECT_EQ(missing.appearance, "This contact will appear dimmed in your address book.");
}

}  // namespace
}  // namespace vantrel
