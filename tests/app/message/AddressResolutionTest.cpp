// The record's recipients through the address book: e-mail and nickname
// look-ups, group expansion, hidden entries for unknown addresses, and the
// record as a drafts-list row.
#include <gtest/gtest.h>

#include "app/message/MessageRecord.h"
#include "app/model/AddressBookStore.h"
#include "app/model/StatusStringArray.h"
#include "app/seams/Notifier.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

// The main address list as the address-book view would hold it.
class MainList : public IMainAddressList {
public:
    const char* GetListName() const override { return kMainAddressListName; }
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(rows_.size()); }
    CListItem* GetItem(int row) const override { return GetEntry(row); }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        // The list takes ownership of the released item. The cast is unchecked, so whatever is
        // inserted must really be a CAddressEntry.
        rows_.emplace_back(static_cast<CAddressEntry*>(item.release()));
        return GetItemCount() - 1;
    }
    CAddressEntry* GetEntry(int row) const override {
        // A row outside the list, such as -1 or the row count itself, gives null instead of
        // reading past the vector.
        return row >= 0 && row < GetItemCount() ? rows_[size_t(row)].get() : nullptr;
    }
    int GetHiddenCount() const override { return static_cast<int>(hidden_.size()); }
    // Unlike GetEntry, this has no range check, so the index must be below GetHiddenCount().
    CAddressEntry* GetHiddenEntry(int index) const override { return hidden_[size_t(index)].get(); }
    void AddHiddenEntry(std::unique_ptr<CAddressEntry> entry) override {
        hidden_.push_back(std::move(entry));
    }

private:
    std::vector<std::unique_ptr<CAddressEntry>> rows_;
    std::vector<std::unique_ptr<CAddressEntry>> hidden_;
};

class Port : public AddressBookPort {
public:
    // The port lends out its own member, so the pointer is good for as long as the port lives.
    IMainAddressList* GetMainAddressList() override { return &list; }
    MainList list;
};

class AddressResolutionTest : public testing::Test {
protected:
    void SetUp() override {
        auto store = std::make_unique<CAddressBookStore>(test::TestRoot() / "book.wab");
        ASSERT_TRUE(store->IsOpened());
        // The port has to be set here, because the move on the next line leaves this pointer
        // empty.
        store->SetAddressBookPort(&port_);
        SetAddressBookStore(std::move(store));
        // The order of insertion fixes the rows the tests refer to: ann is 0, bob 1, cy 2 and team
        // 3. Ann alone gets the active flag.
        Contact("ann", "ann@x.com", true);
        Contact("bob", "Bob@Y.org", false);
        Contact("cy", "cy@z.net", false);
        auto team = std::make_unique<CAddressEntry>("team", "", kEntryTypeGroup);
        // Rows 1, 2 and 1 again put bob, cy and a second bob in the group, so expanding it has to
        // drop a repeat within one group.
        team->AppendMember(std::make_unique<CAddressEntry>(*port_.list.GetEntry(1), false));
        team->AppendMember(std::make_unique<CAddressEntry>(*port_.list.GetEntry(2), false));
        team->AppendMember(std::make_unique<CAddressEntry>(*port_.list.GetEntry(1), false));
        ASSERT_EQ(team->Store(), 0);
        port_.list.InsertItem(std::move(team));
    }
    // The store was given a pointer to port_, so it is taken out here, before the fixture's
    // members are destroyed.
    void TearDown() override { SetAddressBookStore(nullptr); }

    void Contact(const char* nickname, const char* email, bool active) {
        auto entry = std::make_unique<CAddressEntry>(nickname, email, kEntryTypeContact);
        if (active)
            entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
        // A failed assertion leaves this helper but not SetUp, which would go on with the next
        // contact and with shifted rows.
        ASSERT_EQ(entry->Store(), 0);
        port_.list.InsertItem(std::move(entry));
    }

    Port port_;
};

TEST_F(AddressResolutionTest, ToResolvesEmailsNicknamesAndGroupsEachOnce) {
    CMessageRecord record;
    // Ann matches despite the capitals, team gives bob and cy, the empty piece between the
    // semicolons is skipped, and the later bob and cy are already listed. Four addresses remain,
    // in order of first appearance and in lower case.
    record.m_to = "ANN@x.com; team;; bob@y.org ; stranger@w.org; cy";
    // With false as the second argument the typed text stays as it was, and just the address list
    // is filled.
    record.ResolveToAddresses(true, false);
    EXPECT_EQ(record.m_addresses,
              (std::vector<std::string>{"ann@x.com", "bob@y.org", "cy@z.net", "stranger@w.org"}));
    EXPECT_TRUE(record.m_resolved);
    EXPECT_EQ(record.m_to, "ANN@x.com; team;; bob@y.org ; stranger@w.org; cy");

    // With true the To text is replaced by the resolved addresses joined with "; ", and m_secondTo
    // receives the same text.
    record.ResolveToAddresses(true, true);
    EXPECT_EQ(record.m_to, "ann@x.com; bob@y.org; cy@z.net; stranger@w.org");
    EXPECT_EQ(record.m_secondTo, record.m_to);
}

TEST_F(AddressResolutionTest, CcIsRewrittenOnItsOwn) {
    CMessageRecord record;
    record.m_to = "ann@x.com";
    record.m_cc = "team";
    // Set beforehand so that the check below proves the call clears it.
    record.m_resolved = true;
    record.ResolveCcAddresses();
    // The group holds bob twice, yet he is written once.
    EXPECT_EQ(record.m_cc, "bob@y.org; cy@z.net");
    EXPECT_EQ(record.m_to, "ann@x.com");
    EXPECT_FALSE(record.m_resolved);
    EXPECT_TRUE(record.m_addresses.empty());
}

TEST_F(AddressResolutionTest, WithoutAStoreNothingIsResolved) {
    // The returned store is kept so that it can be put back at the end for TearDown to remove.
    auto store = SetAddressBookStore(nullptr);
    CMessageRecord record;
    record.m_to = "team";
    record.ResolveToAddresses(true, true);
    EXPECT_TRUE(record.m_addresses.empty());
    EXPECT_EQ(record.m_to, "team");
    SetAddressBookStore(std::move(store));
}

TEST_F(AddressResolutionTest, CollectedRecipientsCarryTheirEntriesAndUnknownOnesGetHiddenEntries) {
    CMessageRecord record;
    record.m_to = "ann@x.com; team; new.person@w.org; not an address";
    record.m_draftId = "draft-1";
    // A leftover address shows that collecting empties the resolved list instead of adding to it.
    record.m_addresses = {"stale"};
    CStatusStringArray out;
    record.CollectRecipients(&out, true);
    EXPECT_TRUE(record.m_addresses.empty());
    // Ann gives one row, team two, the new address one and the unusable text one: 1 + 2 + 1 + 1 =
    // 5.
    ASSERT_EQ(out.GetSize(), 5);
    EXPECT_EQ(out[0].text, "ann@x.com");
    EXPECT_EQ(out[0].entry, port_.list.GetEntry(0));
    EXPECT_EQ(out[1].text, "bob@y.org");
    EXPECT_EQ(out[2].text, "cy@z.net");
    EXPECT_EQ(out[3].text, "new.person@w.org");
    ASSERT_NE(out[3].entry, nullptr);
    EXPECT_TRUE(out[3].entry->IsHidden());
    // The nickname of a hidden entry is the part of the address before the @.
    EXPECT_EQ(out[3].entry->GetNickname(), "new.person");
    EXPECT_EQ(out[3].entry->GetDateList().Find("draft-1"), 0);
    EXPECT_EQ(out[4].text, "not an address");
    // Text that is no address keeps its row so that it can still be shown, but it has no entry and
    // adds nothing to the hidden list.
    EXPECT_EQ(out[4].entry, nullptr);
    EXPECT_EQ(port_.list.GetHiddenCount(), 1);

    // A second collection finds the hidden entry instead of making another.
    CStatusStringArray again;
    record.CollectRecipients(&again, false);
    EXPECT_EQ(port_.list.GetHiddenCount(), 1);
    // Comparing pointers proves that it is the very same entry, not an equal copy.
    EXPECT_EQ(again[3].entry, out[3].entry);
}

TEST_F(AddressResolutionTest, SignedRecipientsDecideTheRowColours) {
    CMessageRecord withAnn, withoutSigned;
    withAnn.m_to = "bob@y.org; ann@x.com";
    // Neither bob nor cy is active, so expanding the group does not make this draft count as
    // signed.
    withoutSigned.m_to = "bob@y.org; team";
    EXPECT_TRUE(withAnn.HasSignedRecipient());
    EXPECT_FALSE(withoutSigned.HasSignedRecipient());
    EXPECT_EQ(withAnn.GetTextColour(), kListTextColour);
    EXPECT_EQ(withAnn.GetSelectedTextColour(), kListSelectedTextColour);
    EXPECT_EQ(withoutSigned.GetTextColour(), kUnsignedDraftText);
    EXPECT_EQ(withoutSigned.GetSelectedTextColour(), kUnsignedDraftSelectedText);

    // Painting a row never adds to the book.
    CMessageRecord unknown;
    unknown.m_to = "someone@else.org";
    EXPECT_EQ(unknown.GetTextColour(), kUnsignedDraftText);
    EXPECT_EQ(port_.list.GetHiddenCount(), 0);
}

TEST(MessageRecordRowTest, ColumnsImagesAndTheSavedDate) {
    MainList list;
    CMessageRecord record;
    record.m_to = "ann@x.com";
    record.m_publicSubject = "Figures";
    // The time is 22:13:20 in UTC, so a zone two or more hours east would already show the 15th.
    // Fixing the zone below keeps the expected date stable.
    record.m_savedTime = 1700000000;  // 2023-11-14 UTC
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(record.GetColumnText(0, &list), "ann@x.com");
    EXPECT_EQ(record.GetSortText(1, &list), "Figures");
    EXPECT_EQ(record.GetStatusText(2, &list), "11/14/2023");
    // The formatted date is also kept in the record.
    EXPECT_EQ(record.m_savedTimeText, "11/14/2023");
    EXPECT_TRUE(record.HasImage(0, &list));
    EXPECT_FALSE(record.HasImage(1, &list));

    // Without a list there is no image, and the result is 0.
    EXPECT_EQ(record.GetImage(0, nullptr, false), 0u);
    EXPECT_EQ(record.GetImage(0, &list, false), 3024u);
    record.SetDraftEncrypted(true);
    // The stored count stands in for attachments here; none are added to the record.
    record.m_storedAttachmentCount = 2;
    EXPECT_EQ(record.GetImage(0, &list, true), kDraftRowBitmaps[7]);
    EXPECT_EQ(record.GetImage(0, &list, false), 3020u);
}

}  // namespace
}  // namespace vantrel
