// The room a paste gets, the To text after an address
// from the body, and the out-of-sync test of a draft's attachment.
#include <gtest/gtest.h>

#include "compose/rules/ComposeRules.h"

namespace vantrel {
namespace {

TEST(PasteRoom, CutsThePasteNotTheText) {
    struct Case {
        int length, selected, pasted, room;
    } cases[] = {
        {0, 0, 2000000, 1000000},    // an empty body takes the first million
        {999000, 0, 5000, 1000},     // a full body takes what is left
        {999000, 4000, 5000, 5000},  // the selection's room counts
        {1000000, 0, 10, 0},         // nothing fits
        {10, 0, 0, 0},
        {10, 20, 5, 5},      // a selection longer than the text
        {1200000, 0, 5, 0},  // already over the limit: nothing, never negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasteRoom(c.length, c.selected, c.pasted), c.room)
            << c.length << " " << c.selected << " " << c.pasted;
    }
}

TEST(AddressFromBody, JoinsTheToText) {
    struct Case {
        const char* to;
        const char* result;
    } cases[] = {
        {"", " bob@example.org"},
        {"ann@example.org", "ann@example.org; bob@example.org"},
        {"ann@example.org;", "ann@example.org; bob@example.org"},
        {"ann@example.org;  \t", "ann@example.org; bob@example.org"},
        {"ann@example.org  ", "ann@example.org; bob@example.org"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppendAddressToTo(c.to, "bob@example.org"), c.result) << c.to;
    }
}

TEST(OutOfSync, AskedOnlyForTwoFilesThatDiffer) {
    const FileStamp a{true, 1000, 10};
    const FileStamp newer{true, 2000, 10};
    const FileStamp longer{true, 1000, 11};
    const FileStamp missing{};
    EXPECT_TRUE(IsOutOfSync("/tmp/run/a", a, "/home/a", newer));
    // The package keeps times in two-second steps: an odd second is the same time.
    EXPECT_FALSE(IsOutOfSync("/tmp/run/a", a, "/home/a", FileStamp{true, 1001, 10}));
    EXPECT_TRUE(IsOutOfSync("/tmp/run/a", a, "/home/a", FileStamp{true, 1002, 10}));
    EXPECT_TRUE(IsOutOfSync("/tmp/run/a", a, "/home/a", FileStamp{true, 998, 10}));
    EXPECT_TRUE(IsOutOfSync("/tmp/run/a", a, "/home/a", longer));
    EXPECT_FALSE(IsOutOfSync("/tmp/run/a", a, "/home/a", a));
    EXPECT_FALSE(IsOutOfSync("/tmp/run/a", a, "/home/a", missing));
    EXPECT_FALSE(IsOutOfSync("/tmp/run/a", missing, "/home/a", newer));
    EXPECT_FALSE(IsOutOfSync("/home/A", a, "/home/a", newer));
    EXPECT_FALSE(IsOutOfSync("/tmp/run/a", a, "", newer));
}

TEST(OutOfSync, TimesReadAsTheQuestionShowsThem) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatStampTime(1772600767), "March 04, 2026 at 05:06 AM");
    EXPECT_EQ(FormatStampTime(1772600767 + 12 * 3600), "March 04, 2026 at 05:06 PM");
    EXPECT_EQ(FormatStampTime(0), "January 01, 1970 at 12:00 AM");
}

}  // namespace
}  // namespace vantrel
