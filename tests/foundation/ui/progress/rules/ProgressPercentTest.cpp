// The progress percentage apart from the progress bar.
#include <gtest/gtest.h>

#include "foundation/ui/progress/rules/ProgressPercent.h"

using namespace vantrel;

TEST(ProgressPercent, ShownPercentFollowsTheRule) {
    struct Case {
        int position, upper, shown;
    } cases[] = {
        {0, 100, 1},      // never empty
        {50, 100, 51},    // truncated, plus one
        {99, 100, 100},   // capped
        {100, 100, 100},  //
        {250, 100, 100},  // stepping past the limit keeps 100
        {1, 3, 34},       // 33.33 truncates to 33
        {5, 0, 1},        // an upper limit of 0
        {-20, 100, 1},    // a negative position is clamped
        {7, -5, 1},       // so is a negative upper limit
        {2000000000, 1, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressShownPercent(c.position, c.upper), c.shown)
            << c.position << " of " << c.upper;
    }
}

TEST(ProgressPercent, BarEndsOnePixelShortOfTheRightEdge) {
    EXPECT_EQ(ProgressBarRight(0, 200, 51), 102);
    EXPECT_EQ(ProgressBarRight(0, 200, 1), 2);
    EXPECT_EQ(ProgressBarRight(0, 200, 100), 199);
    EXPECT_EQ(ProgressBarRight(10, 110, 50), 60);
}

TEST(ProgressPercent, SetRangeSplitsTheWords) {
    int lower = 0;
    int upper = 0;
    ProgressSplitRange((200 << 16) | 10, lower, upper);
    EXPECT_EQ(lower, 10);
    EXPECT_EQ(upper, 200);
    ProgressSplitRange(static_cast<intptr_t>(0xFFFF0001u), lower, upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 65535);  // zero-extended
}
