// The drafts view's plain rules: the date column's order, the subject of the
// delete question and the enabling of the commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "compose/drafts/rules/DraftRules.h"

namespace vantrel {
namespace {

time_t LocalTime(int year, int month, int day, int hour = 12) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    return mktime(&t);
}

TEST(DraftDateSortKey, OrdersByYearThenMonthThenDay) {
    // Month first ("%m/%d/%Y") would put 01/05/2027 before 12/24/2026 and
    // 02/01/2026 before 11/30/2025.
    const std::vector<time_t> saved = {LocalTime(2027, 1, 5), LocalTime(2025, 11, 30),
                                       LocalTime(2026, 12, 24), LocalTime(2026, 2, 1),
                                       LocalTime(2026, 2, 1, 9)};
    std::vector<std::string> keys;
    for (time_t t : saved)
        keys.push_back(DraftDateSortKey(t));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{keys[1], keys[4], keys[3], keys[2], keys[0]}));
    EXPECT_EQ(keys[0], "20270105120000");
}

TEST(DraftDateSortKey, FollowsTheLocalDayShown) {
    setenv("TZ", "EST5", 1);
    tzset();
    // 2026-03-01 02:30 UTC is still February 28 in New York.
    EXPECT_EQ(DraftDateSortKey(1772332200).substr(0, 8), "20260228");
    unsetenv("TZ");
    tzset();
}

struct SubjectCase {
    const char* name;
    std::string subject;
    size_t max;
    std::string shown;
};

class DraftQuestionSubjectTest : public ::testing::TestWithParam<SubjectCase> {};

TEST_P(DraftQuestionSubjectTest, CutsWholeCharactersThenEscapes) {
    EXPECT_EQ(DraftQuestionSubject(GetParam().subject, GetParam().max), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DraftQuestionSubjectTest,
    ::testing::Values(
        SubjectCase{"short", "Quarterly report", 30, "Quarterly report"},
        SubjectCase{"empty", "", 30, ""},
        SubjectCase{"cut at thirty", std::string(29, 'a') + "bcd", 30, std::string(29, 'a') + "b"},
        // 29 ASCII letters then "é" (2 bytes) then more: the 30th character
        // is kept whole; a byte cut at 30 would split it.
        SubjectCase{"two-byte character at the edge", std::string(29, 'a') + "\xC3\xA9xyz", 30,
                    std::string(29, 'a') + "\xC3\xA9"},
        SubjectCase{"four-byte characters count once", "\xF0\x9F\x93\x8E\xF0\x9F\x93\x8E!", 2,
                    "\xF0\x9F\x93\x8E\xF0\x9F\x93\x8E"},
        // The cut comes first, so a tag cannot be half cut into the markup.
        SubjectCase{"markup escaped", "<B>urgent</B>", 30, "<<B>urgent<</B>"},
        SubjectCase{"escape after the cut", "ab<C>", 3, "ab<<"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(DraftCommandsFor, EnablesByRowsAndSelection) {
    struct Row {
        int rows, selected;
        bool buttons, update, openMenu, sendDelete;
    };
    const Row table[] = {
        {0, 0, false, false, false, false},
        {3, 0, false, true, false, false},
        {3, 1, true, true, true, true},
    };
    for (const Row& row : table) {
        const DraftCommandState s = DraftCommandsFor(row.rows, row.selected);
        EXPECT_EQ(s.buttons, row.buttons) << row.rows << "/" << row.selected;
        EXPECT_EQ(s.update, row.update) << row.rows << "/" << row.selected;
        EXPECT_EQ(s.openMenu, row.openMenu) << row.rows << "/" << row.selected;
        EXPECT_EQ(s.sendDelete, row.sendDelete) << row.rows << "/" << row.selected;
    }
}

}  // namespace
}  // namespace vantrel
