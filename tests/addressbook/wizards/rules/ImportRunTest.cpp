// The import run per picked row: stored, skipped silently, refused with a
// box; the contacts listed for the last step; a stop in a failure box; the
// ticks and the summary texts.
#include <gtest/gtest.h>

#include "addressbook/wizards/rules/ImportRun.h"
#include "app/model/AddressEntry.h"
#include "app/model/EntryList.h"
#include "foundation/ResultCodes.h"
#include "tests/app/model/ModelTestSupport.h"

namespace vantrel {
namespace {

class ImportRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fx_.Add("Taken", "taken@example.org"), nullptr);
        ASSERT_NE(fx_.Add("Same", "same@example.org"), nullptr);
        service_.statuses["ann@example.org"] = 1;
        fx_.Reload();
    }
    void AddSource(const std::string& nickname, const std::string& email,
                   int type = kEntryTypeContact) {
        source_.InsertItem(std::make_unique<CAddressEntry>(nickname, email, type));
    }
    std::vector<int> AllRows() const {
        // Picks the whole source list in order, so that a tick's number matches its row.
        std::vector<int> rows;
        for (int i = 0; i < source_.GetItemCount(); ++i)
            rows.push_back(i);
        return rows;
    }

    test::ScriptedNotifier notifier_;
    test::StoreFixture fx_;
    test::ScriptedSignatureService service_;
    CEntryList source_{"ImportSelectAddressList", 2};
    CEntryList notFound_{"ImportAddressCompleteList", 2};
    CLookupProgress progress_;
};

// One source row for each outcome, run through to the end. Order matters: the expected progress,
// decisions and listed names all follow the order of the AddSource calls.
TEST_F(ImportRunTest, EachRowIsStoredSkippedOrRefusedByTheRules) {
    AddSource("Friends", "", kEntryTypeGroup);
    AddSource("Taken", "other@example.org");
    // Differs from the stored Same only in letter case, in both nickname and e-mail. It therefore
    // counts as the same contact and is skipped, whereas the row before it shares only the
    // nickname and is refused.
    AddSource("same", "SAME@example.org");
    AddSource("Broken", "not an address");
    AddSource("", "blank@example.org");
    AddSource("", "blank2@example.org");
    AddSource("Ann", "ann@example.org");
    AddSource("Bob <b>", "bob@example.org");
    CImportRun run(progress_, &source_, &fx_.list, &notFound_);
    std::vector<std::string> shown;
    run.SetShowName([&](const std::string& name) { shown.push_back(name); });
    run.Begin(AllRows());
    std::vector<int> progress;
    CImportRun::TickResult result;
    // Each of the eight rows takes one tick that returns kWorking, and a ninth tick returns kNext.
    // The limit of 20 keeps a run that never finishes from hanging the test.
    while ((result = run.OnTick()) == CImportRun::TickResult::kWorking) {
        progress.push_back(run.Progress());
        ASSERT_LT(progress.size(), 20u);
    }
    EXPECT_EQ(result, CImportRun::TickResult::kNext);
    // Rows done times 100 over 8, rounded down: one row gives 12 (12.5), three give 37, seven give
    // 87, and eight give exactly 100.
    EXPECT_EQ(progress, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));
    EXPECT_EQ(run.Done(), 8);
    // The group is neither shown nor looked up.
    EXPECT_EQ(shown.size(), 7u);
    // Seven look-ups for seven contacts means that rows which end up refused or skipped are looked
    // up as well.
    EXPECT_EQ(service_.lookups, 7);
    using D = ImportDecision;
    // Seven decisions for eight rows, since the group adds none. The four kStore are the two blank
    // nicknames, Ann and Bob.
    EXPECT_EQ(run.Decisions(), (std::vector<D>{D::kNameTaken, D::kSkipDuplicate, D::kBadEmail,
                                               D::kStore, D::kStore, D::kStore, D::kStore}));
    // Only the taken nickname and the bad address raise a box; the duplicate passes without one.
    ASSERT_EQ(notifier_.captions,
              (std::vector<std::string>{"Duplicate Nickname", "Invalid Email Address"}));
    EXPECT_EQ(run.Stored(), 4);
    // Contacts without a nickname go in under their e-mail, so both are kept.
    ASSERT_EQ(fx_.list.GetItemCount(), 6);
    // Listed for the last step: the stored ones without a signature.
    std::vector<std::string> listed;
    for (int row = 0; row < notFound_.GetItemCount(); ++row) {
        listed.push_back(notFound_.GetEntry(row)->GetDisplayNickname());
    }
    // Ann is missing here because her look-up found a signature. The rest appear in the order they
    // were imported.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"blank@example.org", "blank2@example.org", "Bob <b>"}));
    // The new contacts are in the file with their signature state.
    fx_.Reload();
    int active = 0;
    for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
        active += fx_.list.GetEntry(row)->IsActive() ? 1 : 0;
    }
    EXPECT_EQ(fx_.list.GetItemCount(), 6);
    // Ann alone is active after the reload, so the look-up result was written to the store and not
    // just kept in memory.
    EXPECT_EQ(active, 1);
}

TEST_F(ImportRunTest, StopInAFailureBoxEndsTheRunAfterThatRow) {
    AddSource("Ann", "ann@example.org");
    AddSource("Bob", "bob@example.org");
    AddSource("Cy", "cy@example.org");
    // The first look-up succeeds and the second fails. The failure raises a box, and the scripted
    // answer below plays a user who chooses to stop there.
    service_.results = {S_OK, E_FAIL};
    notifier_.answers = {static_cast<unsigned>(kLookupStopped)};
    CImportRun run(progress_, &source_, &fx_.list, &notFound_);
    run.Begin(AllRows());
    EXPECT_EQ(run.OnTick(), CImportRun::TickResult::kWorking);
    // The stop is reported by the very tick whose look-up failed. Cy's row stays untouched, which
    // is why the look-up count ends at 2.
    EXPECT_EQ(run.OnTick(), CImportRun::TickResult::kCancel);
    EXPECT_EQ(run.OnTick(), CImportRun::TickResult::kWorking);  // nothing more
    EXPECT_EQ(service_.lookups, 2);
    // Even a stopped run leaves the bar full and the busy state released, so the shared progress
    // object can be used again.
    EXPECT_EQ(progress_.Value(), 100);
    EXPECT_FALSE(progress_.IsBusy());
}

// With nothing picked, the first tick that is free to act reports kNext. While the progress object
// is held, a tick answers kWorking and decides nothing, even though no row is left.
TEST_F(ImportRunTest, NoRowPickedMovesOnAtOnceAndABusyTickWaits) {
    CImportRun run(progress_, &source_, &fx_.list, &notFound_);
    run.Begin({});
    ASSERT_TRUE(progress_.Enter());  // a look-up pumping messages
    EXPECT_EQ(run.OnTick(), CImportRun::TickResult::kWorking);
    progress_.Leave();
    EXPECT_EQ(run.OnTick(), CImportRun::TickResult::kNext);
    // The source list is empty, so row 5 does not exist. The run answers as for a contact without
    // a signature instead of failing.
    EXPECT_EQ(run.ImportRow(5), kLookupNoSignature);  // a missing row
}

// Three wordings: none, exactly one, and a plural that carries the number.
TEST(ImportSummary, TextsByCount) {
    EXPECT_EQ(ImportSummaryText(0), "All new contacts have submitted Private Codes.");
    EXPECT_EQ(ImportSummaryText(1),
              "The following new contact has not submitted a Private Code yet.");
    EXPECT_EQ(ImportSummaryText(96),
              "The following 96 new contacts have not submitted Private Codes yet.");
}

}  // namespace
}  // namespace vantrel
