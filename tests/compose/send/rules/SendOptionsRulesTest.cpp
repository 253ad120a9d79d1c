// The send options step's rules: the delivery flags, the hold days, the
// pickup box, the answer to each pass-phrase result, the draft load and what
// Continue leaves in the record and the settings.
#include <gtest/gtest.h>

#include "compose/send/rules/SafeHandoffDefaults.h"
#include "compose/send/rules/SendOptionsRules.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

// Takes the place of the current notifier for as long as it lives and keeps each notice's caption,
// text and buttons instead of showing a box. The destructor puts the earlier notifier back, so
// nested instances must end in reverse order. Show answers with the notice's own fallback, which
// lets code that waits for a button go on without a user.
class Boxes : public Notifier {
public:
    Boxes() { previous = SetNotifier(this); }
    ~Boxes() override { SetNotifier(previous); }
    unsigned Show(const Notice& notice) override {
        captions.push_back(notice.caption);
        texts.push_back(notice.text);
        buttons.push_back(notice.buttons);
        return notice.fallback;
    }
    std::vector<std::string> captions, texts;
    std::vector<unsigned> buttons;
    // The null initializer runs before the constructor body, so the value SetNotifier returns is
    // the one that stays.
    Notifier* previous = nullptr;
};

// ---------------------------------------------------------------- flags

struct FlagsRow {
    // The four boxes of one row; flags and selfOnly are the expected results. The rows cover all
    // sixteen combinations, so a new box would double the table.
    bool safeHandoff, trackingOnly, returnReceipt, copyToMe;
    uint32_t flags;
    bool selfOnly;
};

class DeliveryFlags : public testing::TestWithParam<FlagsRow> {};

// With all four boxes set, SafeHandoff gives 0x100 and shuts out 0x010 and 0x002, and the copy
// adds 0x004: 0x104. Without SafeHandoff the same boxes give 0x010 plus 0x004, as tracking only
// displaces the receipt's 0x002. Self only needs both SafeHandoff and the copy.
TEST_P(DeliveryFlags, FollowTheBoxes) {
    const FlagsRow& row = GetParam();
    SendOptionsChoices c;
    c.safeHandoff = row.safeHandoff;
    c.trackingOnly = row.trackingOnly;
    c.returnReceipt = row.returnReceipt;
    c.copyToMe = row.copyToMe;
    EXPECT_EQ(SendDeliveryFlags(c), row.flags);
    EXPECT_EQ(SendSelfOnly(c), row.selfOnly);
}

// 5048, 5030, 5031, 1010: SafeHandoff excludes the certified kinds; tracking
// only wins over the return receipt; the copy goes with any of them.
INSTANTIATE_TEST_SUITE_P(EveryCombination, DeliveryFlags,
                         testing::Values(FlagsRow{false, false, false, false, 0x000, false},
                                         FlagsRow{false, false, false, true, 0x004, false},
                                         FlagsRow{false, false, true, false, 0x002, false},
                                         FlagsRow{false, false, true, true, 0x006, false},
                                         FlagsRow{false, true, false, false, 0x010, false},
                                         FlagsRow{false, true, false, true, 0x014, false},
                                         FlagsRow{false, true, true, false, 0x010, false},
                                         FlagsRow{false, true, true, true, 0x014, false},
                                         FlagsRow{true, false, false, false, 0x100, false},
                                         FlagsRow{true, false, false, true, 0x104, true},
                                         FlagsRow{true, false, true, false, 0x100, false},
                                         FlagsRow{true, false, true, true, 0x104, true},
                                         FlagsRow{true, true, false, false, 0x100, false},
                                         FlagsRow{true, true, false, true, 0x104, true},
                                         FlagsRow{true, true, true, false, 0x100, false},
                                         FlagsRow{true, true, true, true, 0x104, true}));

// ---------------------------------------------------------------- hold days

struct DaysRow {
    // The text as typed into the box, and whether it must be accepted unchanged.
    const char* text;
    bool valid;
};

class HoldDays : public testing::TestWithParam<DaysRow> {};

// ValidateHoldDays works on the caller's string: a valid text is left alone without a box, a bad
// one is replaced by "7" after one box. The caller can go on with the string either way, but has
// to look at the return value to know it was changed.
TEST_P(HoldDays, AnInvalidTextIsSaidAndBecomesSeven) {
    Boxes boxes;
    std::string text = GetParam().text;
    EXPECT_EQ(ValidateHoldDays(text, nullptr), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(text, GetParam().text);
        EXPECT_TRUE(boxes.texts.empty());
    } else {
        EXPECT_EQ(text, "7");
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.captions[0], "Invalid Hold Time");
        EXPECT_EQ(boxes.texts[0], "The hold time must be in the range of 1 to 21 days");
    }
}

// 0 and 22 lie just outside the range, 1 and 21 just inside. "07" is refused although its value is
// 7, so the spelling counts as well as the number, and "99999999999" is too large for a 32-bit
// integer and must not slip through by wrapping.
INSTANTIATE_TEST_SUITE_P(Texts, HoldDays,
                         testing::Values(DaysRow{"07", false}, DaysRow{"", false},
                                         DaysRow{"0", false}, DaysRow{"22", false},
                                         DaysRow{"-3", false}, DaysRow{"7x", false},
                                         DaysRow{"99999999999", false}, DaysRow{"1", true},
                                         DaysRow{"21", true}, DaysRow{"7", true}));

// ---------------------------------------------------------------- the step

class SendOptions : public testing::Test {
protected:
    // The address list is built here because the SafeHandoff tests read the recipients from it. A
    // failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        record.m_from = "ann@example.org";
        record.m_to = "bob@example.org; cy@example.org";
        ASSERT_EQ(record.BuildRecipientList(), 0);
    }
    CMessageRecord record;
    Boxes boxes;
};

// Two values are kept apart: the box as shown, and the remembered choice that OnOK stores. The
// return receipt forces the box on without touching the remembered choice, so a forced tick does
// not become the default for the next message.
TEST_F(SendOptions, ThePickupBoxFollowsTheReturnReceiptButTheStoredChoiceIsTheUsersOwn) {
    CSendOptionsRules rules(&record);
    rules.OnInit();
    rules.OnActivate();
    EXPECT_FALSE(rules.Choices().pickupReceipt);
    rules.Choices().returnReceipt = true;
    rules.Choices().normal = false;
    // Setting a choice directly changes nothing else; this call is what carries the receipt over
    // to the pickup box.
    rules.UpdatePickupCheck();
    EXPECT_TRUE(rules.Choices().pickupReceipt);
    // The forced tick is shown but cannot be changed by the user while SafeHandoff is off.
    EXPECT_FALSE(rules.Enabled().pickupReceipt);
    EXPECT_FALSE(rules.RememberedPickup());
    ASSERT_TRUE(rules.OnOK(0, nullptr).proceed);
    std::string text;
    int flags = 0, days = 0;
    ASSERT_EQ(LoadSafeHandoffDefaults(&text, &flags, &days), 0);
    EXPECT_EQ(flags & kHandoffDefaultPickupReceipt, 0);

    // The user's own toggle is what is stored.
    CSendOptionsRules again(&record);
    // This second object reads the defaults stored above, with pickup off, so the click below
    // starts from an unticked box.
    again.OnInit();
    again.OnActivate();
    again.Choices().safeHandoff = true;
    again.OnSafeHandoffClicked();
    // The handler flips both the box and the remembered choice by itself; also setting the choice
    // by hand would turn it back.
    again.OnPickupClicked();
    EXPECT_TRUE(again.Choices().pickupReceipt);
    ASSERT_TRUE(again.OnOK(0, nullptr).proceed);
    ASSERT_EQ(LoadSafeHandoffDefaults(&text, &flags, &days), 0);
    EXPECT_EQ(flags & kHandoffDefaultPickupReceipt, kHandoffDefaultPickupReceipt);
}

// SafeHandoff swaps the two groups of controls: the certified ones go off while pickup, anonymous
// and hold days go on, and the other way round. Tracking only stays disabled in both states.
TEST_F(SendOptions, SafeHandoffDisablesTheCertifiedChoicesAndNeverEnablesTrackingOnly) {
    CSendOptionsRules rules(&record);
    rules.OnInit();
    rules.Choices().safeHandoff = true;
    rules.OnSafeHandoffClicked();
    SendOptionsEnabled e = rules.Enabled();
    EXPECT_FALSE(e.normal || e.returnReceipt || e.trackingOnly);
    EXPECT_TRUE(e.pickupReceipt && e.anonymous && e.holdDays);
    rules.Choices().safeHandoff = false;
    rules.OnSafeHandoffClicked();
    // Enabled is fetched again, as the earlier result is a copy that does not follow the click.
    e = rules.Enabled();
    EXPECT_TRUE(e.normal && e.returnReceipt);
    EXPECT_FALSE(e.trackingOnly || e.pickupReceipt || e.anonymous || e.holdDays);
}

// The stored number 12 comes back as the text "12" for the edit box. The stored pickup bit sets
// the remembered choice and, through it, the box, so the two start out equal.
TEST_F(SendOptions, TheStoredDefaultsAreShownOnActivate) {
    ASSERT_EQ(
        SaveSafeHandoffDefaults("", kHandoffDefaultAnonymous | kHandoffDefaultPickupReceipt, 12),
        0);
    CSendOptionsRules rules(&record);
    rules.OnInit();
    rules.OnActivate();
    EXPECT_EQ(rules.Choices().holdDaysText, "12");
    EXPECT_TRUE(rules.Choices().anonymous);
    EXPECT_TRUE(rules.RememberedPickup());
    EXPECT_TRUE(rules.Choices().pickupReceipt);
}

TEST_F(SendOptions, TheCopyToMeChoiceIsReadAndWrittenAsItem21) {
    {
        // The block ends this object before the setting is read, so the tick seen at the end can
        // come only from the store. The first check needs a store in which the flag has not been
        // set yet.
        CSendOptionsRules rules(&record);
        rules.OnInit();
        EXPECT_FALSE(rules.Choices().copyToMe);  // unreadable: unchecked
        rules.Choices().copyToMe = true;
        ASSERT_TRUE(rules.OnOK(0, nullptr).proceed);
    }
    int flag = 0;
    ASSERT_EQ(ReadConfigFlag(kConfigCcSelf, flag), 0);
    EXPECT_EQ(flag, 1);
    CSendOptionsRules rules(&record);
    rules.OnInit();
    EXPECT_TRUE(rules.Choices().copyToMe);
}

// The rows that proceed carry 0 and an empty caption as fillers; the test returns before it would
// read them. The focus value is compared in every row.
struct PhraseRow {
    const char* name;
    Result result;
    bool proceed;
    uint32_t textId;
    const char* caption;
    bool focus;
};

class PhraseResults : public testing::TestWithParam<PhraseRow> {};

TEST_P(PhraseResults, GoOnOrSayWhyWithTheAddressEscaped) {
    const PhraseRow& row = GetParam();
    Boxes boxes;
    CMessageRecord record;
    record.m_from = "<B>ann@example.org";
    CSendOptionsRules rules(&record);
    rules.OnInit();
    const SendOptionsOutcome outcome = rules.OnOK(row.result, nullptr);
    EXPECT_EQ(outcome.proceed, row.proceed);
    EXPECT_EQ(outcome.focusPhrase, row.focus);
    if (row.proceed) {
        EXPECT_TRUE(boxes.texts.empty());
        return;
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.captions[0], row.caption);
    EXPECT_EQ(boxes.texts[0],
              FormatText(LoadStringText(row.textId), {std::string("<<B>ann@example.org")}));
    EXPECT_TRUE(record.m_trackingInfo.empty());
}

// A key that is not activated goes on just like a right phrase. Of the refusals only the wrong
// phrase puts the focus back into the phrase box, since typing again can help there. The row names
// become test names, which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PhraseResults,
    testing::Values(
        PhraseRow{"Right", 0, true, 0, "", false},
        PhraseRow{"NotActivated", E_KEY_NOT_ACTIVATED, true, 0, "", false},
        PhraseRow{"Wrong", E_SIG_VERIFY_FAILED, false, 8020, "Orvek Error", true},
        PhraseRow{"NoKeyFile", E_KEY_NOT_ON_MACHINE, false, 6215, "Orvek Signature Error", false},
        PhraseRow{"Unreadable", E_KEY_READ, false, 6216, "Orvek Signature Error", false},
        PhraseRow{"Other", E_FAIL, false, 6217, "Orvek Signature Error", false}),
    [](const testing::TestParamInfo<PhraseRow>& info) { return std::string(info.param.name); });

// A document whose load result the test can switch between calls. It counts the loads and touches
// the record only on success, so a failed load leaves the recipients as they were.
class Drafts : public RecordDocument {
public:
    Result LoadDraft(CMessageRecord& record) override {
        ++loads;
        if (answer == 0) {
            record.m_to = "dee@example.org";
        }
        return answer;
    }
    Result SaveDraft(CMessageRecord&, bool) override { return E_FAIL; }
    Result DeleteDraft(CMessageRecord&) override { return 0; }
    Result answer = 0;
    int loads = 0;
};

// A failed load stops the step with one box, even with a right phrase, and the draft stays marked
// as stored, so the next Continue tries again: hence two loads. Success clears the mark.
TEST_F(SendOptions, AStoredDraftIsLoadedFirstAndOneThatDoesNotLoadKeepsTheStep) {
    Drafts drafts;
    record.SetDocument(&drafts);
    record.m_storedDraft = 1;
    drafts.answer = E_FAIL;
    CSendOptionsRules rules(&record);
    rules.OnInit();
    EXPECT_FALSE(rules.OnOK(0, nullptr).proceed);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Could not load draft for sending");
    EXPECT_EQ(boxes.captions[0], "Open Draft");

    drafts.answer = 0;
    ASSERT_TRUE(rules.OnOK(0, nullptr).proceed);
    EXPECT_EQ(drafts.loads, 2);
    EXPECT_EQ(record.m_storedDraft, 0u);
    // The address list is rebuilt after the load: the draft's single recipient replaces the two
    // from SetUp. Without that the message would go to the old addresses.
    ASSERT_EQ(record.GetAddressCount(), 1);
    EXPECT_STREQ(record.GetAddress(0), "dee@example.org");
}

// Continue turns each address into a SafeHandoff entry, in the same order. The hold text "3"
// becomes 3 * 86400 = 259200 seconds, and the anonymous and pickup choices become the entry's
// flags. The same choices are also stored as the new defaults.
TEST_F(SendOptions, ContinueWithSafeHandoffFillsTheListWithTheHoldTimeAndFlags) {
    CSendOptionsRules rules(&record);
    rules.OnInit();
    rules.OnActivate();
    // Filled here so that the check after Continue can show it being emptied.
    record.m_ownAddress = "ann@example.org";
    rules.Choices().trackingInfo = "case 7";
    rules.Choices().safeHandoff = true;
    rules.OnSafeHandoffClicked();
    rules.Choices().anonymous = true;
    // This flips the choice loaded by OnActivate, so the expected flags rely on a stored default
    // with pickup off.
    rules.OnPickupClicked();
    rules.Choices().holdDaysText = "3";
    const SendOptionsOutcome outcome = rules.OnOK(0, nullptr);
    ASSERT_TRUE(outcome.proceed);
    EXPECT_EQ(outcome.flags, 0x100u);
    EXPECT_EQ(record.m_selfOnly, 0u);
    EXPECT_EQ(record.m_trackingInfo, "case 7");
    EXPECT_TRUE(record.m_ownAddress.empty());
    ASSERT_EQ(record.GetSafeHandoffCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CListItemElement* item = record.SafeHandoffList().GetAt(i);
        EXPECT_EQ(item->GetText(), record.GetAddress(i));
        EXPECT_EQ(item->GetSeconds(), 3u * 86400u);
        EXPECT_EQ(item->GetFlags(), kHandoffAnonymous | kHandoffPickupReceipt);
    }
    EXPECT_EQ(record.GetUnsignedCount(), 0);
    std::string text;
    int flags = 0, days = 0;
    ASSERT_EQ(LoadSafeHandoffDefaults(&text, &flags, &days), 0);
    // The anonymous and pickup bits together make 3; the hold days below are 3 only because that
    // was typed.
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(days, 3);

    // Continue again without SafeHandoff: the list is emptied.
    rules.Choices().safeHandoff = false;
    ASSERT_TRUE(rules.OnOK(0, nullptr).proceed);
    EXPECT_EQ(record.GetSafeHandoffCount(), 0);
}

// With a copy to the sender the recipients go into the list of those without a signature, and the
// SafeHandoff list stays empty. That is the state in which a finished pass leads to the
// SafeHandoff step, so filling both lists here would skip it.
TEST_F(SendOptions, SafeHandoffWithACopyToMeMakesEveryRecipientOneWithoutASignature) {
    CSendOptionsRules rules(&record);
    rules.OnInit();
    rules.Choices().safeHandoff = true;
    rules.Choices().copyToMe = true;
    rules.OnSafeHandoffClicked();
    const SendOptionsOutcome outcome = rules.OnOK(0, nullptr);
    ASSERT_TRUE(outcome.proceed);
    EXPECT_EQ(outcome.flags, 0x104u);
    EXPECT_EQ(record.m_selfOnly, 1u);
    EXPECT_EQ(record.GetSafeHandoffCount(), 0);
    ASSERT_EQ(record.GetUnsignedCount(), 2);
    EXPECT_STREQ(record.GetUnsignedRecipient(0), "bob@example.org");
    EXPECT_STREQ(record.GetUnsignedRecipient(1), "cy@example.org");
}

}  // namespace
}  // namespace vantrel
