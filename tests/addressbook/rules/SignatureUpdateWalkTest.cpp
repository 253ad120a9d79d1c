// The walk of Updating Signatures: batches of 50 addresses, groups counted
// but never looked up, stamps committed at most once a second (and at the
// end, on Stop and before a failure box), a failed exchange or commit that
// changes nothing, stop and zero.
#include <gtest/gtest.h>

#include <map>

#include "addressbook/rules/EntryEdit.h"
#include "addressbook/rules/SignatureUpdateWalk.h"
#include "foundation/MessageButtons.h"
#include "platform/AddressBookFile.h"
#include "tests/addressbook/rules/ScriptedBatches.h"
#include "tests/app/model/ModelTestSupport.h"

namespace vantrel {
namespace {

// Fixture for the tests below: a book is written and read into `fx_.list`, a walk is stepped by
// hand over that list, and the result is judged from the batch sizes asked for, the boxes shown
// and the active flags read back. Time for the commits comes from `now_` where a test uses
// AddressBookWalk.
class UpdateWalk : public testing::Test {
protected:
    // `contacts` contacts and `groups` groups.
    void MakeBook(int contacts, int groups = 0) {
        // Adding 1000 keeps the nicknames the same width (c1001 to c1120), so text order is number
        // order. The address keeps the plain number, which
        // AFailedCommitKeepsWhatEarlierCommitsWrote parses back.
        for (int i = 1; i <= contacts; ++i) {
            ASSERT_NE(
                fx_.Add("c" + std::to_string(1000 + i), "c" + std::to_string(i) + "@example.org"),
                nullptr);
        }
        for (int g = 0; g < groups; ++g) {
            ASSERT_NE(fx_.Add("g" + std::to_string(g), kGroupEmail, kEntryTypeGroup), nullptr);
        }
        fx_.Reload();
    }
    // Counts the entries walked. Step returns false on the last entry although that entry was
    // walked and shown, so it is added after the loop: 120 contacts give 119 true steps plus one.
    // With a total of zero Shown stays 0 and nothing is added.
    int Run(SignatureUpdateWalk& walk, std::vector<int>* shown = nullptr) {
        int steps = 0;
        while (walk.Step()) {
            ++steps;
            if (shown)
                shown->push_back(walk.Shown());
        }
        if (walk.Shown() > 0) {
            ++steps;
            if (shown)
                shown->push_back(walk.Shown());
        }
        return steps;
    }
    int ActiveOnDisk() {
        // The reload replaces what the fixture's list holds with what the file holds. Checks of
        // `fx_.list` made after this call therefore see stored values, and checks of values in
        // memory have to come before it.
        fx_.Reload();
        int active = 0;
        for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
            active += fx_.list.GetEntry(row)->IsActive() ? 1 : 0;
        }
        return active;
    }

    // The contacts active in the file, read by a second store.
    int ActiveInFile() {
        // A store and a list of its own leave `fx_.list` alone, so this can be called in the
        // middle of a walk that is still working on those rows.
        CAddressBookStore reader(fx_.store().Path());
        CEntryList rows;
        reader.ImportAll(&rows, kFilterContacts);
        int active = 0;
        for (int row = 0; row < rows.GetItemCount(); ++row)
            active += rows.GetEntry(row)->IsActive();
        return active;
    }
    // A walk of the address book on the fixture's list, timed by `now_`.
    std::unique_ptr<SignatureUpdateWalk> AddressBookWalk(int total) {
        auto walk =
            std::make_unique<SignatureUpdateWalk>(total, kUpdateModeAddressBook, "me@example.org");
        walk->SetMainList(&fx_.list);
        walk->SetBatchLookup(&batches_);
        // The clock reads `now_` anew at each call, so a test moves time by changing that member.
        // The walk refers to the fixture and must not outlive it.
        walk->SetSteadyClock([this] { return now_; });
        return walk;
    }

    test::ScriptedNotifier notifier_;
    test::StoreFixture fx_;
    test::ScriptedBatches batches_;
    std::chrono::steady_clock::time_point now_{};
};

TEST_F(UpdateWalk, OneHundredTwentyContactsRunThreeBatchesAndEndByThemselves) {
    MakeBook(120);
    SignatureUpdateWalk walk(fx_.list.GetItemCount(), kUpdateModeAddressBook, "me@example.org");
    walk.SetMainList(&fx_.list);
    walk.SetBatchLookup(&batches_);
    // No steady clock is set here, so commits may fall anywhere in the run; the checks hold
    // however the stamps were split, because the end commits what is left.
    std::vector<int> shown;
    Run(walk, &shown);
    EXPECT_EQ(batches_.sizes, (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(batches_.identities[0], "me@example.org");
    ASSERT_EQ(shown.size(), 120u);
    EXPECT_EQ(shown.front(), 1);
    EXPECT_EQ(shown.back(), 120);
    EXPECT_TRUE(walk.Finished());
    EXPECT_EQ(walk.Progress(), 100);
    EXPECT_EQ(ActiveOnDisk(), 120);
    for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
        // ActiveOnDisk has just reloaded the list, so the stamp compared is the one that was
        // written to the file.
        EXPECT_EQ(fx_.list.GetEntry(row)->SignatureInfo().updated, fx_.clock.NowUtc());
    }
}

TEST_F(UpdateWalk, BatchEdges) {
    struct Case {
        int contacts;
        std::vector<int> sizes;
    } cases[] = {{1, {1}},      {49, {49}},      {50, {50}},
                 {51, {50, 1}}, {100, {50, 50}}, {101, {50, 50, 1}}};
    // The book grows from case to case instead of being rebuilt, so the cases must stand in rising
    // order: after 1 contact the next case adds 48 to reach 49. Contacts made active by an earlier
    // case are asked for again, or the sizes would not add up.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contacts);
        for (; made < c.contacts; ++made) {
            ASSERT_NE(
                fx_.Add("n" + std::to_string(made), "n" + std::to_string(made) + "@example.org"),
                nullptr);
        }
        fx_.Reload();
        // A fresh recorder for each case, so `sizes` starts empty.
        test::ScriptedBatches batches;
        SignatureUpdateWalk walk(c.contacts, kUpdateModeAddressBook, "me@example.org");
        walk.SetMainList(&fx_.list);
        walk.SetBatchLookup(&batches);
        int steps = 0;
        while (walk.Step())
            ++steps;
        // The last contact is walked by the Step that returns false, hence the one added.
        EXPECT_EQ(steps + 1, c.contacts);
        EXPECT_EQ(batches.sizes, c.sizes);
    }
}

TEST_F(UpdateWalk, GroupsAreCountedButNeverLookedUp) {
    MakeBook(60, 3);
    const int rows = fx_.list.GetItemCount();
    ASSERT_EQ(rows, 63);
    SignatureUpdateWalk walk(rows, kUpdateModeAddressBook, "me@example.org");
    walk.SetMainList(&fx_.list);
    walk.SetBatchLookup(&batches_);
    std::vector<int> shown;
    Run(walk, &shown);
    EXPECT_EQ(shown.size(), 63u);
    // Where the groups fall among the rows is not fixed here, so the sum of the batch sizes is
    // checked and not their split: 63 rows shown, 60 addresses asked for.
    int addresses = 0;
    for (int n : batches_.sizes)
        addresses += n;
    EXPECT_EQ(addresses, 60);
    EXPECT_EQ(ActiveOnDisk(), 60);
}

TEST_F(UpdateWalk, AFailedBatchIsReportedOnceAndChangesNothing) {
    MakeBook(120);
    CAddressEntry* first = fx_.list.GetEntry(0);
    // One contact is active beforehand, so the test would also notice a failed batch that clears a
    // flag, not just one that sets it.
    first->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    ASSERT_EQ(fx_.store().SetProperties(first, kEntryPropSignatureInfo), S_OK);
    fx_.Reload();
    const SystemTime before = fx_.list.GetEntry(0)->SignatureInfo().updated;
    // The clock is moved on from the time the book was made; a stamp written by mistake would then
    // differ from `before`.
    fx_.clock.Set(SystemTime{2026, 12, 7, 19, 5, 30, 15, 250});
    batches_.fail = true;
    SignatureUpdateWalk walk(120, kUpdateModeAddressBook, "me@example.org");
    walk.SetMainList(&fx_.list);
    walk.SetBatchLookup(&batches_);
    Run(walk);
    EXPECT_TRUE(walk.Finished());
    // 120 contacts make exchanges of 50, 50 and 20. Each of the three fails and is counted, but a
    // single box comes up for the run.
    EXPECT_EQ(walk.BatchesFailed(), 3);
    EXPECT_EQ(notifier_.shown.size(), 1u);
    EXPECT_EQ(ActiveOnDisk(), 1);
    EXPECT_EQ(fx_.list.GetEntry(0)->SignatureInfo().updated, before);
}

TEST_F(UpdateWalk, StampsOfSeveralBatchesAreCommittedAtMostOnceASecond) {
    MakeBook(120);
    auto walk = AddressBookWalk(120);
    // Two batches walked within the first second: nothing is written yet.
    for (int step = 1; step <= 69; ++step)
        ASSERT_TRUE(walk->Step());
    EXPECT_EQ(ActiveInFile(), 0);
    // Step 70 runs one millisecond short of the interval, the last moment at which the stamps must
    // still be held.
    now_ += kStampCommitInterval - std::chrono::milliseconds(1);
    ASSERT_TRUE(walk->Step());
    EXPECT_EQ(ActiveInFile(), 0);
    EXPECT_EQ(walk->Commits(), 0);
    // A second after the start, everything walked is committed at once.
    now_ += std::chrono::milliseconds(1);
    // Step 71 meets the full interval, and its own stamp goes out with the 70 held before it.
    ASSERT_TRUE(walk->Step());
    EXPECT_EQ(ActiveInFile(), 71);
    EXPECT_EQ(walk->Commits(), 1);
    // The second is counted again from that commit; the end commits the rest.
    now_ += kStampCommitInterval / 2;
    while (walk->Step()) {
    }
    EXPECT_EQ(walk->Commits(), 2);
    EXPECT_EQ(ActiveInFile(), 120);
    EXPECT_EQ(batches_.sizes, (std::vector<int>{50, 50, 20}));
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(UpdateWalk, StopCommitsTheStampsHeldAndEndsTheWalk) {
    MakeBook(120);
    auto walk = AddressBookWalk(120);
    for (int step = 1; step <= 30; ++step)
        ASSERT_TRUE(walk->Step());
    EXPECT_EQ(ActiveInFile(), 0);
    walk->Stop();
    EXPECT_TRUE(walk->Finished());
    EXPECT_FALSE(walk->Step());
    EXPECT_EQ(walk->Shown(), 30);
    // The one exchange answered for 50 addresses, but only the 30 contacts already walked are
    // stamped and written.
    EXPECT_EQ(ActiveInFile(), 30);
    EXPECT_EQ(batches_.sizes, (std::vector<int>{50}));
    walk->Stop();  // a second stop writes nothing more
    EXPECT_EQ(walk->Commits(), 1);
}

TEST_F(UpdateWalk, HeldStampsAreCommittedBeforeAFailureBoxComesUp) {
    MakeBook(120);
    auto walk = AddressBookWalk(120);
    batches_.failFrom = 2;  // the first exchange answers, the next ones fail
    // Starts at -1 so that a callback that never ran cannot be taken for a file with no active
    // contacts.
    int activeWhenBoxShown = -1;
    notifier_.fault = [&] { activeWhenBoxShown = ActiveInFile(); };
    // Time stands still here, so the interval cannot cause the commit. Contacts 1 to 50 are
    // stamped and held; contact 51 needs the second exchange, which fails, and the 50 must be in
    // the file by the time the box shows.
    while (walk->Step()) {
    }
    ASSERT_EQ(notifier_.shown.size(), 1u);
    EXPECT_EQ(activeWhenBoxShown, 50);
    EXPECT_EQ(walk->BatchesFailed(), 2);
    EXPECT_EQ(ActiveOnDisk(), 50);
}

TEST_F(UpdateWalk, AFailedCommitLeavesItsContactsAsTheyWereAndIsReportedOnce) {
    MakeBook(120);
    const SystemTime before = fx_.list.GetEntry(0)->SignatureInfo().updated;
    fx_.clock.Set(SystemTime{2026, 12, 7, 19, 5, 30, 15, 250});
    auto walk = AddressBookWalk(120);
    // The first commit holds rows 1 to 70 (two exchanges); its 60th
    // property write fails. The second commit (rows 71 to 120) fails too.
    for (int step = 1; step < 70; ++step)
        ASSERT_TRUE(walk->Step());
    now_ += kStampCommitInterval;
    // Armed just before the step that commits. The 59 writes ahead of the failing one must not
    // survive either: a commit takes effect as a whole or not at all.
    platform::AddressBookFile::FailPropertyWriteForTesting(60);
    ASSERT_TRUE(walk->Step());
    EXPECT_EQ(walk->WritesFailed(), 1);
    EXPECT_EQ(notifier_.shown.size(), 1u);
    for (int step = 71; step < 120; ++step)
        ASSERT_TRUE(walk->Step());
    // Steps 71 to 119 commit nothing because the time has not moved, so the next property write is
    // the first one of the final commit.
    platform::AddressBookFile::FailPropertyWriteForTesting(1);
    EXPECT_FALSE(walk->Step());
    platform::AddressBookFile::FailPropertyWriteForTesting(0);
    EXPECT_EQ(walk->WritesFailed(), 2);
    EXPECT_EQ(notifier_.shown.size(), 1u);  // reported once for the run
    // In memory and on disk every contact is as it was.
    for (int row = 0; row < 120; ++row) {
        EXPECT_FALSE(fx_.list.GetEntry(row)->IsActive()) << row;
        EXPECT_EQ(fx_.list.GetEntry(row)->SignatureInfo().updated, before) << row;
    }
    // This reloads the list: the loop above looked at the entries in memory, the one below looks
    // at what the file holds.
    EXPECT_EQ(ActiveOnDisk(), 0);
    for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
        EXPECT_EQ(fx_.list.GetEntry(row)->SignatureInfo().updated, before) << row;
    }
}

TEST_F(UpdateWalk, AFailedCommitKeepsWhatEarlierCommitsWrote) {
    MakeBook(120);
    const SystemTime before = fx_.list.GetEntry(0)->SignatureInfo().updated;
    fx_.clock.Set(SystemTime{2026, 12, 7, 19, 5, 30, 15, 250});
    auto walk = AddressBookWalk(120);
    for (int step = 1; step < 70; ++step)
        ASSERT_TRUE(walk->Step());
    now_ += kStampCommitInterval;
    ASSERT_TRUE(walk->Step());  // rows 1 to 70 committed
    // The second commit holds the 50 rows from 71 on and breaks at its 25th write, so none of them
    // may stay changed.
    platform::AddressBookFile::FailPropertyWriteForTesting(25);
    while (walk->Step()) {
    }
    platform::AddressBookFile::FailPropertyWriteForTesting(0);
    // The failed commit is counted here too: one that worked and one that did not make 2.
    EXPECT_EQ(walk->Commits(), 2);
    EXPECT_EQ(walk->WritesFailed(), 1);
    EXPECT_EQ(notifier_.shown.size(), 1u);
    EXPECT_EQ(ActiveOnDisk(), 70);
    for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
        const CAddressEntry* entry = fx_.list.GetEntry(row);
        const bool firstCommit = std::stoi(entry->GetEmail().substr(1)) <= 70;
        EXPECT_EQ(entry->IsActive(), firstCommit) << entry->GetEmail();
        EXPECT_EQ(entry->SignatureInfo().updated == before, !firstCommit) << entry->GetEmail();
    }
}

TEST_F(UpdateWalk, ATotalOfZeroEndsAtOnce) {
    // No draft source is set: with nothing to walk, the first Step ends the run without needing
    // one.
    SignatureUpdateWalk walk(0, kUpdateModeDrafts, "me@example.org");
    EXPECT_FALSE(walk.Step());
    EXPECT_TRUE(walk.Finished());
    EXPECT_EQ(walk.Shown(), 0);
}

// Drafts given as plain lists of recipients, one list for each draft. The pointers are borrowed
// from the fixture's list, so that list must not be reloaded while a walk uses them. A row must
// lie within GetDraftCount, as it is not checked.
class Drafts final : public DraftRecipientSource {
public:
    int GetDraftCount() const override { return static_cast<int>(rows.size()); }
    std::vector<CAddressEntry*> GetRecipientEntries(int row) override { return rows[row]; }
    std::vector<std::vector<CAddressEntry*>> rows;
};

TEST_F(UpdateWalk, StopInAFailureBoxEndsTheRunAfterThatEntry) {
    MakeBook(3);
    test::ScriptedSignatureService service;
    service.results = {E_FAIL};
    // The failed lookup brings up a box, and this scripted answer to it is what stops the run.
    notifier_.answers = {kLookupStopped};
    Drafts drafts;
    for (int row = 0; row < 3; ++row)
        drafts.rows.push_back({fx_.list.GetEntry(row)});
    SignatureUpdateWalk walk(3, kUpdateModeDrafts, "me@example.org");
    walk.SetDrafts(&drafts);
    // Two drafts are left, yet Step already returns false; the one lookup counted below shows that
    // they were not tried.
    EXPECT_FALSE(walk.Step());
    EXPECT_TRUE(walk.Finished());
    EXPECT_EQ(walk.Shown(), 1);
    EXPECT_EQ(service.lookups, 1);
    EXPECT_EQ(notifier_.shown.size(), 1u);
}

TEST_F(UpdateWalk, DraftRecipientsAreLookedUpOneExchangeEach) {
    MakeBook(3);
    test::ScriptedSignatureService service;
    for (int i = 1; i <= 3; ++i)
        service.statuses["c" + std::to_string(i) + "@example.org"] = 1;
    Drafts drafts;
    drafts.rows.push_back({fx_.list.GetEntry(0), fx_.list.GetEntry(1)});
    drafts.rows.push_back({fx_.list.GetEntry(2)});
    // The total counts drafts, not recipients: two drafts with two recipients and one make three
    // lookups.
    SignatureUpdateWalk walk(2, kUpdateModeDrafts, "me@example.org");
    walk.SetDrafts(&drafts);
    Run(walk);
    EXPECT_EQ(service.lookups, 3);
    EXPECT_EQ(ActiveOnDisk(), 3);
}

}  // namespace
}  // namespace vantrel
