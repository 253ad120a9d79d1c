// The recipient edit's rules: a click selects a whole recipient, typing
// over a selection puts the separators back, Delete tidies the ends, and
// the word breaks of Ctrl+Left and Ctrl+Right.
#include <gtest/gtest.h>

#include "compose/rules/RecipientRules.h"

namespace vantrel {
namespace {

// A case of the edit: the text with the selection marked "[" and "]" (a
// lone "|" is the caret), the action, and the text after it marked alike
// ("-" in `after`: the rule leaves the edit as it is).
struct EditRow {
    const char16_t* before;
    enum { Click, TypeOver, Delete } action;
    char16_t typed;
    const char16_t* after;
};

RecipientEditText Parse(std::u16string_view marked) {
    RecipientEditText out;
    int start = -1, end = -1;
    for (const char16_t c : marked) {
        const int at = static_cast<int>(out.text.size());
        if (c == u'[') {
            start = at;
        } else if (c == u']') {
            end = at;
        } else if (c == u'|') {
            start = end = at;
        } else {
            out.text += c;
        }
    }
    out.selStart = start;
    out.selEnd = end;
    return out;
}

std::string Show(const RecipientEditText& t) {
    std::u16string marked = t.text;
    if (t.selStart == t.selEnd) {
        marked.insert(t.selStart, 1, u'|');
    } else {
        marked.insert(t.selEnd, 1, u']');
        marked.insert(t.selStart, 1, u'[');
    }
    return std::string(marked.begin(), marked.end());
}

class RecipientEdit : public testing::TestWithParam<EditRow> {};

TEST_P(RecipientEdit, LeavesTheRecipientsWhole) {
    const EditRow& row = GetParam();
    const RecipientEditText before = Parse(row.before);
    std::optional<RecipientEditText> after;
    switch (row.action) {
        case EditRow::Click:
            after = SelectRecipientAt(before.text, before.selStart, before.selEnd);
            break;
        case EditRow::TypeOver:
            after = TypeOverRecipient(before.text, before.selStart, before.selEnd, row.typed);
            break;
        case EditRow::Delete:
            after = TidyAfterDelete(before.text, before.selEnd);
            break;
    }
    if (std::u16string_view(row.after) == u"-") {
        EXPECT_FALSE(after.has_value()) << Show(*after);
    } else {
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(Show(*after), Show(Parse(row.after)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecipientEdit,
    testing::Values(
        // A click inside a recipient selects it with the ";" after it.
        EditRow{u"ann@a.org; b|ob@b.org; cy@c.org", EditRow::Click, 0,
                u"ann@a.org;[ bob@b.org;] cy@c.org"},
        EditRow{u"an|n@a.org; bob@b.org", EditRow::Click, 0, u"[ann@a.org;] bob@b.org"},
        EditRow{u"ann@a.org; bo|b@b.org", EditRow::Click, 0, u"ann@a.org;[ bob@b.org]"},
        // A part selected by dragging widens to the recipient; a whole one stays.
        EditRow{u"ann@a.org; b[ob@]b.org; cy@c.org", EditRow::Click, 0,
                u"ann@a.org;[ bob@b.org;] cy@c.org"},
        EditRow{u"ann@a.org;[ bob@b.org;] cy@c.org", EditRow::Click, 0,
                u"ann@a.org;[ bob@b.org;] cy@c.org"},
        // On a separator or at either end nothing is widened.
        EditRow{u"ann@a.org;| bob@b.org", EditRow::Click, 0, u"-"},
        EditRow{u"ann@a.org|; bob@b.org", EditRow::Click, 0, u"-"},
        EditRow{u"|ann@a.org", EditRow::Click, 0, u"-"},
        EditRow{u"ann@a.org|", EditRow::Click, 0, u"-"},
        // Typing over a selected recipient keeps the list well formed.
        EditRow{u"ann@a.org;[ bob@b.org;] cy@c.org", EditRow::TypeOver, u'x',
                u"ann@a.org; x|; cy@c.org"},
        EditRow{u"[ann@a.org;] bob@b.org", EditRow::TypeOver, u'x', u"x|; bob@b.org"},
        EditRow{u"ann@a.org;[ bob@b.org]", EditRow::TypeOver, u'x', u"ann@a.org; x|"},
        EditRow{u"[ann@a.org]", EditRow::TypeOver, u'x', u"x|"},
        // Delete at the end takes off the separators left behind; at the
        // start, the leading spaces.
        EditRow{u"ann@a.org;|", EditRow::Delete, 0, u"ann@a.org|"},
        EditRow{u"ann@a.org;;|", EditRow::Delete, 0, u"ann@a.org|"},
        EditRow{u"|  bob@b.org", EditRow::Delete, 0, u"|bob@b.org"},
        EditRow{u"ann@a.org|; bob@b.org", EditRow::Delete, 0, u"-"},
        EditRow{u"|", EditRow::Delete, 0, u"-"}));

struct BreakRow {
    const char16_t* text;
    int position;
    WordBreakCode code;
    int expected;
};

class RecipientWordBreaks : public testing::TestWithParam<BreakRow> {};

TEST_P(RecipientWordBreaks, SplitAtSpacesAndBareSemicolons) {
    const BreakRow& row = GetParam();
    EXPECT_EQ(RecipientWordBreak(row.text, row.position, row.code), row.expected);
}

// "ann@a.org; bob@b.org;cy" : the ";" before the space at 10 is no break,
// the bare one at 20 is.
constexpr const char16_t* kList = u"ann@a.org; bob@b.org;cy";

INSTANTIATE_TEST_SUITE_P(Cases, RecipientWordBreaks,
                         testing::Values(BreakRow{kList, 10, WordBreakCode::IsDelimiter, 1},
                                         BreakRow{kList, 9, WordBreakCode::IsDelimiter, 0},
                                         BreakRow{kList, 20, WordBreakCode::IsDelimiter, 0},
                                         BreakRow{kList, 15, WordBreakCode::Left, 11},
                                         BreakRow{kList, 5, WordBreakCode::Left, 0},
                                         BreakRow{kList, 23, WordBreakCode::Left, 21},
                                         BreakRow{kList, 0, WordBreakCode::Right, 10},
                                         BreakRow{kList, 12, WordBreakCode::Right, 23},
                                         BreakRow{kList, 22, WordBreakCode::Right, 23},
                                         BreakRow{kList, 23, WordBreakCode::MoveWordLeft, 21},
                                         BreakRow{kList, 21, WordBreakCode::MoveWordLeft, 11},
                                         BreakRow{kList, 11, WordBreakCode::MoveWordLeft, 0},
                                         BreakRow{kList, 0, WordBreakCode::MoveWordRight, 11},
                                         BreakRow{kList, 11, WordBreakCode::MoveWordRight, 21},
                                         BreakRow{kList, 21, WordBreakCode::MoveWordRight, 23},
                                         BreakRow{kList, 14, WordBreakCode::LeftBreak, 0},
                                         BreakRow{kList, 22, WordBreakCode::LeftBreak, 21},
                                         BreakRow{kList, 12, WordBreakCode::RightBreak, 20},
                                         BreakRow{kList, 2, WordBreakCode::RightBreak, 9},
                                         BreakRow{kList, 5, WordBreakCode::Classify, 0},
                                         BreakRow{u"", 0, WordBreakCode::Right, 0},
                                         BreakRow{u"", 3, WordBreakCode::MoveWordLeft, 0}));

}  // namespace
}  // namespace vantrel
