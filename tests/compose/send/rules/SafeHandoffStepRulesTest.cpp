// The SafeHandoff step's rules and the completion rows: who is listed, when
// the step passes without a click, what OK and Cancel leave behind.
#include <gtest/gtest.h>

#include "compose/send/rules/SafeHandoffDefaults.h"
#include "compose/send/rules/SafeHandoffStepRules.h"
#include "compose/send/rules/SendStatusItem.h"
#include "foundation/settings/SettingsStore.h"

namespace vantrel {
namespace {

// A completion list without its window.
class Rows : public IListRows {
public:
    const char* GetListName() const override { return "SendCompletionStatusList"; }
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(rows.size()); }
    // The pointer stays owned by the list, and a row out of range gives null instead of reading
    // past the vector.
    CListItem* GetItem(int row) const override {
        return row >= 0 && row < GetItemCount() ? rows[static_cast<size_t>(row)].get() : nullptr;
    }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        rows.push_back(std::move(item));
        return GetItemCount() - 1;
    }
    // The cast is unchecked: it holds as long as the code under test inserts nothing but
    // CSendStatusItem rows, and the index must be in range.
    const CSendStatusItem& Row(int i) const {
        return static_cast<const CSendStatusItem&>(*rows[static_cast<size_t>(i)]);
    }
    std::vector<std::unique_ptr<CListItem>> rows;
};

class SafeHandoffStep : public testing::Test {
protected:
    void SetUp() override {
        record.m_from = "ann@example.org";
        record.m_to = "bob@example.org; cy@example.org";
        record.m_secondTo = record.m_to;
        record.AddUnsignedRecipient("bob@example.org");
        record.AddUnsignedRecipient("cy@example.org");
        rules.SetCompletionList(&rows);
    }
    // The record and the rows are declared before the rules, which keep pointers to them, so they
    // are built first and destroyed last.
    CMessageRecord record;
    Rows rows;
    CSafeHandoffStepRules rules{&record};
};

TEST_F(SafeHandoffStep, OnlyModeAlwaysOrASelfOnlySendPassesWithoutAClick) {
    struct Row {
        int mode;
        uint32_t selfOnly;
        bool atOnce;
    };
    // Mode 3 passes whoever the recipients are; mode 2 passes once selfOnly is 1, although the
    // same mode stops in the second row.
    for (const Row row : {Row{1, 0, false}, Row{2, 0, false}, Row{3, 0, true}, Row{2, 1, true}}) {
        ASSERT_EQ(WriteSafeHandoffMenuMode(row.mode), 0);
        record.m_selfOnly = row.selfOnly;
        // A new step for each row, so no list or index carries over from the previous activation.
        CSafeHandoffStepRules step(&record);
        EXPECT_EQ(step.OnActivate(), row.atOnce) << "mode " << row.mode;
        EXPECT_EQ(step.Listed(), (std::vector<std::string>{"bob@example.org", "cy@example.org"}));
        // Passing at once does not process anybody: OnActivate fills the list, and the index moves
        // when OnOK runs.
        EXPECT_EQ(step.NextIndex(), 0);
    }
}

TEST_F(SafeHandoffStep, OkMakesEachListedRecipientASafeHandoffRecipient) {
    // The saved defaults are what activation shows: anonymous on, pickup off, 4 days. The click
    // below then adds pickup, so the test can tell a loaded choice from a changed one.
    ASSERT_EQ(SaveSafeHandoffDefaults("", kHandoffDefaultAnonymous, 4), 0);
    rules.OnActivate();
    EXPECT_TRUE(rules.Choices().anonymous);
    EXPECT_FALSE(rules.Choices().pickupReceipt);
    EXPECT_EQ(rules.Choices().holdDaysText, "4");
    rules.OnPickupClicked(true);
    rules.OnOK();
    ASSERT_EQ(record.GetSafeHandoffCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CListItemElement* item = record.SafeHandoffList().GetAt(i);
        EXPECT_EQ(item->GetText(), record.GetUnsignedRecipient(i));
        // The hold time is kept in seconds: 4 days are 4 * 86400 = 345600.
        EXPECT_EQ(item->GetSeconds(), 4u * 86400u);
        EXPECT_EQ(item->GetFlags(), kHandoffAnonymous | kHandoffPickupReceipt);
    }
    // A recipient who is accepted gets no row here; the encrypt pass writes it once the message to
    // the service has gone out.
    EXPECT_TRUE(rows.rows.empty());
    std::string text;
    int flags = 0, days = 0;
    ASSERT_EQ(LoadSafeHandoffDefaults(&text, &flags, &days), 0);
    // OK also saves the choices as the new defaults, so the pickup flag that was clicked is now
    // stored beside the anonymous one.
    EXPECT_EQ(flags, kHandoffDefaultAnonymous | kHandoffDefaultPickupReceipt);
    EXPECT_EQ(days, 4);
}

TEST_F(SafeHandoffStep, AReturnReceiptChecksThePickupBoxButTheStoredChoiceStaysTheUsers) {
    record.m_deliveryFlags = 2;
    rules.OnActivate();
    EXPECT_TRUE(rules.Choices().pickupReceipt);
    // The box is checked for this message, but the user's own choice is kept apart from it. OK
    // sends with the first and saves the second, so one return receipt does not change later
    // messages.
    EXPECT_FALSE(rules.RememberedPickup());
    rules.OnOK();
    EXPECT_EQ(record.SafeHandoffList().GetAt(0)->GetFlags() & kHandoffPickupReceipt,
              kHandoffPickupReceipt);
    std::string text;
    int flags = 0, days = 0;
    ASSERT_EQ(LoadSafeHandoffDefaults(&text, &flags, &days), 0);
    EXPECT_EQ(flags & kHandoffDefaultPickupReceipt, 0);
}

TEST_F(SafeHandoffStep, ARecipientTheRecordRefusesGetsARedRowAndTheStepFinishes) {
    // Inserted straight into the vector to get a text into the list that the record later refuses.
    // It sits between two good addresses, so the test also shows that the step goes on after a
    // refusal.
    record.m_unsigned.insert(record.m_unsigned.begin() + 1, "not an address");
    rules.OnActivate();
    rules.OnOK();
    // All three entries were worked through: two became SafeHandoff recipients and one became a
    // row.
    EXPECT_EQ(rules.NextIndex(), 3);
    EXPECT_EQ(record.GetSafeHandoffCount(), 2);
    ASSERT_EQ(rows.GetItemCount(), 1);
    EXPECT_EQ(rows.Row(0).Address(), "not an address");
    EXPECT_TRUE(rows.Row(0).Failed());
}

TEST_F(SafeHandoffStep, CancelListsEveryRecipientAsNotSentInRed) {
    rules.OnActivate();
    rules.OnCancel();
    EXPECT_EQ(record.GetSafeHandoffCount(), 0);
    ASSERT_EQ(rows.GetItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CSendStatusItem& row = rows.Row(i);
        // Column 0 is the status, 1 the method and 2 the address; the rows keep the order of the
        // unsigned list.
        EXPECT_EQ(row.GetColumnText(0, &rows), "not sent");
        EXPECT_EQ(row.GetColumnText(1, &rows), "SafeHandoff");
        EXPECT_EQ(row.GetColumnText(2, &rows), record.GetUnsignedRecipient(i));
        EXPECT_EQ(row.GetTextColour(), kFailedRowColour);
    }
}

TEST(SendStatusItem, ShowsItsTextsAndIsRedOnlyWhenFailed) {
    const CSendStatusItem sent("bob@example.org", kStatusSentEncrypted, kMethodSafeHandoff, 0);
    // The texts come from the item alone, so a null list will do. A column beyond the three, such
    // as 5, gives its own number as text.
    EXPECT_EQ(sent.GetColumnText(0, nullptr), "sent encrypted");
    EXPECT_EQ(sent.GetSortText(1, nullptr), "SafeHandoff");
    EXPECT_EQ(sent.GetStatusText(2, nullptr), "bob@example.org");
    EXPECT_EQ(sent.GetColumnText(5, nullptr), "5");
    EXPECT_FALSE(sent.HasImage(0, nullptr));
    EXPECT_EQ(sent.GetTextColour(), kListTextColour);
    const CSendStatusItem failed("cy@example.org", kStatusNotSent, kMethodSafeHandoff, 1);
    // The literal pins the colour's value; the cancel test compares with kFailedRowColour and
    // would follow a change to that constant.
    EXPECT_EQ(failed.GetTextColour(), 0x020000CCu);
}

}  // namespace
}  // namespace vantrel
