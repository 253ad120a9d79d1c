// The notify wizard's rules: who may be invited, the invitation text, the
// refresh over every row (the first included), and the sending: accepted
// notices mark the main list's entry of the same id, status 2 stops after
// its box, other results leave the contact as it was.
#include <gtest/gtest.h>

#include "addressbook/wizards/rules/NotifyRuns.h"
#include "app/model/AddressEntry.h"
#include "app/model/EntryList.h"
#include "foundation/ResultCodes.h"
#include "tests/app/model/ModelTestSupport.h"

namespace vantrel {
namespace {

// A candidate is a visible contact that is neither active nor already notified. Each entry after
// the first breaks one of these conditions, so a failure points at the rule that changed.
TEST(NotifyRules, InvitationCandidates) {
    CAddressEntry plain("Ann", "ann@example.org", kEntryTypeContact);
    EXPECT_TRUE(IsInvitationCandidate(plain));
    CAddressEntry active("Bob", "bob@example.org", kEntryTypeContact);
    active.SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    EXPECT_FALSE(IsInvitationCandidate(active));
    CAddressEntry told("Cy", "cy@example.org", kEntryTypeContact);
    told.SignatureInfo().notified = 1;
    EXPECT_FALSE(IsInvitationCandidate(told));
    CAddressEntry group("Friends", "", kEntryTypeGroup);
    EXPECT_FALSE(IsInvitationCandidate(group));
    CAddressEntry hidden("", "dan@example.org", kEntryTypeContact);
    hidden.SignatureInfo().flags |= ENTRY_FLAG_HIDDEN;
    EXPECT_FALSE(IsInvitationCandidate(hidden));
}

TEST(NotifyRules, TheInvitationEndsWithTheDownloadSite) {
    const std::string text = InvitationText("https://get.example/vantrel");
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(text.rfind("I can now receive encrypted and digitally signed Vantrel \n", 0), 0u);
    EXPECT_TRUE(text.ends_with("You can obtain Vantrel at \nhttps://get.example/vantrel"));
    // The first number is the current item and the second the total, in both counters.
    EXPECT_EQ(RefreshCounterText(3, 7), "Orvek Signature 3 of 7");
    EXPECT_EQ(SendingCounterText(1, 2), "Sending 1 of 2");
    EXPECT_EQ(SentSummaryText(2), " 2 message(s) sent sucessfully");
}

// The store holds three contacts and a group, none of them active or notified. selection_ stands
// for the wizard's own list of copies and fx_.list for the main address book; the sending tests
// depend on these being separate objects.
class NotifyRunsTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"ann", "bob", "cy"}) {
            ASSERT_NE(fx_.Add(name, std::string(name) + "@example.org"), nullptr);
        }
        ASSERT_NE(fx_.Add("Friends", "", kEntryTypeGroup), nullptr);
        fx_.Reload();
    }
    // Copies of the candidates in reverse order, so rows and ids differ.
    void Offer() {
        // The index is lowered right after the test, so the body sees count - 1 down to 0.
        for (int row = fx_.list.GetItemCount(); row-- > 0;) {
            const CAddressEntry* entry = fx_.list.GetEntry(row);
            if (IsInvitationCandidate(*entry)) {
                // The send run gets a copy, not the main entry, so marking the copy alone would
                // not change the address book. The main entry has to be found through the id.
                selection_.InsertItem(std::make_unique<CAddressEntry>(*entry, false));
            }
        }
    }
    // Finds a main entry by nickname, because the tests must not assume which row a name has.
    // Returns null when the name is absent.
    CAddressEntry* Main(const std::string& nickname) {
        for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
            if (fx_.list.GetEntry(row)->GetDisplayNickname() == nickname)
                return fx_.list.GetEntry(row);
        }
        return nullptr;
    }

    test::ScriptedNotifier notifier_;
    test::StoreFixture fx_;
    test::ScriptedSignatureService service_;
    CEntryList selection_{"NotifySelectAddressList", 2};
    CEntryList status_{"NotifyStatusAddressList", 2};
    CLookupProgress progress_;
};

// Marks whichever contact is in row 0 as having a signature, so that skipping the first row would
// show up at once.
TEST_F(NotifyRunsTest, TheRefreshLooksUpEveryContactFromTheFirstRow) {
    service_.statuses[fx_.list.GetEntry(0)->GetEmail()] = 1;
    CNotifyUpdateRun run(progress_, &fx_.list);
    run.Begin();
    // The total counts all rows, the group included, so the bar advances by 25 for each of the
    // four.
    EXPECT_EQ(run.Total(), 4);
    std::vector<int> progress;
    while (run.OnTick() == CNotifyUpdateRun::TickResult::kWorking) {
        progress.push_back(run.Progress());
        ASSERT_LT(progress.size(), 10u);
    }
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(service_.lookups, 3);  // the group is counted, not looked up
    EXPECT_EQ(run.LookedUp(), 3);
    EXPECT_TRUE(fx_.list.GetEntry(0)->IsActive());
    // The state is saved with its time.
    const std::string first = fx_.list.GetEntry(0)->GetEmail();
    fx_.Reload();
    bool found = false;
    for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
        const CAddressEntry* e = fx_.list.GetEntry(row);
        if (e->GetEmail() == first) {
            found = true;
            EXPECT_TRUE(e->IsActive());
            EXPECT_EQ(e->SignatureInfo().updated, fx_.clock.NowUtc());
        }
    }
    // Without this the test would pass even if the entry had vanished from the reloaded list, as
    // the checks in the loop would not run.
    EXPECT_TRUE(found);
}

// Here the tick with the failed look-up still returns kWorking, and the next one ends the run with
// kNext. The import run differs: it reports kCancel from the failing tick itself. One look-up in
// all shows that the remaining contacts were left alone.
TEST_F(NotifyRunsTest, StopInAFailureBoxEndsTheRefresh) {
    service_.results = {E_FAIL};
    notifier_.answers = {static_cast<unsigned>(kLookupStopped)};
    CNotifyUpdateRun run(progress_, &fx_.list);
    run.Begin();
    EXPECT_EQ(run.OnTick(), CNotifyUpdateRun::TickResult::kWorking);
    EXPECT_EQ(run.OnTick(), CNotifyUpdateRun::TickResult::kNext);
    EXPECT_EQ(service_.lookups, 1);
}

TEST_F(NotifyRunsTest, AcceptedNoticesMarkTheEntryOfTheSameId) {
    Offer();
    ASSERT_EQ(selection_.GetItemCount(), 3);
    CNotifySendRun run(progress_, &selection_, &fx_.list, &status_);
    // Picks rows of the copies, not of the main list. Row 1, bob, is left out, so a run that took
    // these numbers for main list rows or ignored the picks would be noticed.
    run.Begin({0, 2}, "me@example.org");
    std::vector<int> progress;
    while (run.OnTick() == CNotifySendRun::TickResult::kWorking) {
        progress.push_back(run.Progress());
        ASSERT_LT(progress.size(), 10u);
    }
    // Progress is measured against the two picked rows, not the three offered.
    EXPECT_EQ(progress, (std::vector<int>{50, 100}));
    EXPECT_EQ(service_.notices, 2);
    EXPECT_EQ(run.Sent(), 2);
    // The status list gains one row for each accepted notice.
    EXPECT_EQ(status_.GetItemCount(), 2);
    // Rows 0 and 2 of the copies are cy and ann: their own entries are marked.
    EXPECT_TRUE(Main("cy")->IsNotified());
    EXPECT_TRUE(Main("ann")->IsNotified());
    EXPECT_FALSE(Main("bob")->IsNotified());
    // Reading the store again shows that the marks were saved, and the count of 2 that no other
    // entry got one.
    fx_.Reload();
    int notified = 0;
    for (int row = 0; row < fx_.list.GetItemCount(); ++row)
        notified += fx_.list.GetEntry(row)->IsNotified();
    EXPECT_EQ(notified, 2);
}

// Two runs over the same lists, each in its own block so that the first is gone before the second
// starts. Neither may mark a contact or add a status row, which the checks after the blocks cover
// for both.
TEST_F(NotifyRunsTest, StatusTwoStopsAfterItsBoxAndOtherResultsChangeNothing) {
    Offer();
    {
        service_.noticeStatus = 2;
        CNotifySendRun run(progress_, &selection_, &fx_.list, &status_);
        run.Begin({0, 1, 2}, "me <i>@example.org");
        // Three rows are picked, but status 2 ends the run in the first tick, so a single notice
        // goes out.
        EXPECT_EQ(run.OnTick(), CNotifySendRun::TickResult::kNext);
        EXPECT_EQ(service_.notices, 1);
        ASSERT_EQ(notifier_.captions, (std::vector<std::string>{"Orvek Signature Inactive"}));
        // The sender's address is shown in the box, so its "<" is doubled: "me <i>" becomes "me
        // <<i>".
        EXPECT_NE(notifier_.texts[0].find("<B>me <<i>@example.org</B>"), std::string::npos);
        EXPECT_FALSE(progress_.IsBusy());
    }
    {
        service_.noticeStatus = 1;
        // The first notice comes back S_OK but with status 1, the second with an error result.
        // Success of the call is not enough to count as sent; the status has to be the accepting
        // one too.
        service_.results = {S_OK, E_SERVICE_ERROR_REPLY};
        CNotifySendRun run(progress_, &selection_, &fx_.list, &status_);
        run.Begin({0, 1}, "me@example.org");
        while (run.OnTick() == CNotifySendRun::TickResult::kWorking) {
        }
        EXPECT_EQ(run.Sent(), 0);
    }
    EXPECT_EQ(status_.GetItemCount(), 0);
    for (const char* name : {"ann", "bob", "cy"})
        EXPECT_FALSE(Main(name)->IsNotified()) << name;
}

}  // namespace
}  // namespace vantrel
