// The wizard's step states and measures apart from its windows.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/ui/wizard/rules/StepGeometry.h"
#include "foundation/ui/wizard/rules/WizardController.h"

using namespace vantrel;

// The cases lie around the least width of 90: 45 + 44 = 89 is raised to 90, 46 + 44 is exactly 90,
// and 47 + 44 = 91 is the first to exceed it.
TEST(StepGeometry, TabWidthIsTheWiderCaptionPlus44) {
    EXPECT_EQ(StepTabWidth(30, 70, 90), 114);
    EXPECT_EQ(StepTabWidth(45, 20, 90), 90);
    EXPECT_EQ(StepTabWidth(46, 0, 90), 90);
    EXPECT_EQ(StepTabWidth(47, 0, 90), 91);
}

TEST(StepGeometry, TabsFollowEachOther) {
    EXPECT_EQ(StepTabLeft(false, 0), 0);
    // A tab starts one pixel past the right edge of the one before it, so 90 gives 91. The first
    // tab starts at 0.
    EXPECT_EQ(StepTabLeft(true, 90), 91);
}

TEST(StepGeometry, ButtonsAreLaidOutFromTheRight) {
    // Continue (7501) and Cancel (2), in table order, on a 450 x 229 page.
    const auto placed = LayoutStepButtons(450, 229, {{0, 0, 75, 23}, {0, 0, 75, 23}});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1], (ButtonBox{450 - 22 - 75, 229 - 5 - 23, 75, 23}));  // Cancel
    // Cancel's left edge is 450 - 22 - 75 = 353, and Continue ends 4 pixels before it, so its x is
    // 274. The results keep the order of the input.
    EXPECT_EQ(placed[0], (ButtonBox{353 - 4 - 75, 201, 75, 23}));            // Continue
    EXPECT_TRUE(LayoutStepButtons(450, 229, {}).empty());
}

namespace {

struct Recorded {
    std::vector<std::pair<int, int>> changes;
    int completions = 0;
};

// The callbacks hold a reference to rec, so the caller must declare it before the wizard and keep
// it alive as long. The observer is set after the steps are added, so adding them is not recorded.
CWizardController MakeWizard(int steps, Recorded& rec) {
    CWizardController wizard;
    for (int i = 0; i < steps; ++i) {
        wizard.AddStep();
    }
    wizard.SetObserver([&rec](int index, int state) { rec.changes.emplace_back(index, state); });
    wizard.SetCompletion([&rec] { ++rec.completions; });
    return wizard;
}

}  // namespace

TEST(WizardController, AdvancesStepByStepAndCompletesOnce) {
    Recorded rec;
    CWizardController wizard = MakeWizard(3, rec);
    wizard.Begin();
    EXPECT_EQ(wizard.Current(), 0);
    EXPECT_EQ(wizard.State(1), kStepPending);

    EXPECT_EQ(wizard.Advance(), 1);
    EXPECT_EQ(wizard.State(0), kStepCompleted);
    EXPECT_EQ(wizard.State(1), kStepCurrent);
    EXPECT_EQ(wizard.Advance(), 2);
    EXPECT_EQ(rec.completions, 0);

    // Advancing from the last step completes the wizard and gives -1, the same value as when there
    // is nothing to advance.
    EXPECT_EQ(wizard.Advance(), -1);
    EXPECT_EQ(rec.completions, 1);
    EXPECT_EQ(wizard.Current(), -1);
    EXPECT_TRUE(wizard.Completed());
    // A late next-step message changes nothing and completes nothing.
    EXPECT_EQ(wizard.Advance(), -1);
    EXPECT_EQ(rec.completions, 1);
}

TEST(WizardController, ObserverSeesEveryChange) {
    Recorded rec;
    CWizardController wizard = MakeWizard(2, rec);
    wizard.Begin();
    wizard.Advance();
    // Begin reports every step, also the pending one. Advance reports the finished step before the
    // new current one, and the comparison fixes that order.
    const std::vector<std::pair<int, int>> expected = {
        {0, kStepCurrent}, {1, kStepPending}, {0, kStepCompleted}, {1, kStepCurrent}};
    EXPECT_EQ(rec.changes, expected);
}

TEST(WizardController, RestartGoesBackToTheFirstStep) {
    Recorded rec;
    CWizardController wizard = MakeWizard(3, rec);
    wizard.Begin();
    wizard.Advance();
    wizard.Advance();
    wizard.Restart();
    EXPECT_EQ(wizard.Current(), 0);
    EXPECT_EQ(wizard.State(1), kStepPending);
    EXPECT_EQ(wizard.State(2), kStepPending);
    // Completion is armed again after a restart.
    wizard.Advance();
    // Three steps take three advances: two move on and the third completes. The advances before
    // the restart completed nothing, so the count is 1.
    wizard.Advance();
    wizard.Advance();
    EXPECT_EQ(rec.completions, 1);
    wizard.Restart();
    wizard.Advance();
    wizard.Advance();
    wizard.Advance();
    EXPECT_EQ(rec.completions, 2);
}

TEST(WizardController, WithoutStepsNothingIsCurrentOrCompleted) {
    Recorded rec;
    CWizardController wizard = MakeWizard(0, rec);
    wizard.Begin();
    EXPECT_EQ(wizard.Current(), -1);
    EXPECT_EQ(wizard.Advance(), -1);
    EXPECT_EQ(rec.completions, 0);
    // The index is checked before the observer is told, so nothing is recorded.
    wizard.SetState(5, kStepCurrent);  // out of range: ignored
    EXPECT_TRUE(rec.changes.empty());
}
