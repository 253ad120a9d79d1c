// The word rule, the typed word's rule and the marks following the text,
// apart from any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/richedit/rules/SpellMarks.h"
#include "platform/spelling/WordRule.h"

using namespace vantrel;

namespace {

std::u16string U(const char* utf8) {
    return Utf8ToUtf16(utf8);
}

}  // namespace

// One table for what a word is and what CheckTypedWord asks about it.
TEST(SpellRules, TheWordAtThePositionAndWhatIsChecked) {
    struct Case {
        const char* text;
        int position;
        const char* word;     // "" : no word
        const char* checked;  // what the engine is asked about
        bool withoutEngine;   // misspelled without asking
    } cases[] = {
        {"Thsi is", 2, "Thsi", "Thsi", false},
        {"Thsi is", 4, "Thsi", "Thsi", false},  // right after it: still the word
        {"Thsi is", 5, "is", "is", false},
        {" is", 0, "", "", false},
        {"users' list", 3, "users'", "users'", false},  // s before the apostrophe: kept
        {"Users' list", 3, "Users'", "Users'", false},
        {"dont' go", 2, "dont'", "dont", false},  // another letter: dropped
        {"it\xE2\x80\x99s fine", 1, "it\xE2\x80\x99s", "it\xE2\x80\x99s", false},
        {"name@ here", 2, "name@", "name@", true},
        {"@name", 1, "name", "name", false},  // "@" cannot start a word
        {"mail ann@example.org now", 7, "ann@example.org", "ann@example.org", false},
        {"see www.exmaple.com.", 6, "www.exmaple.com.", "www.exmaple.com.",
         false},  // the text ends
        {"see www.exmaple.com. Next", 6, "www.exmaple.com", "www.exmaple.com", false},
        {"e.g. this", 1, "e.g", "e.g", false},
        {"end.", 4, "end.", "end.", false},  // still being typed
        {"end. Next", 3, "end", "end", false},
        {"Caf\xC3\xA9 au lait", 2, "Caf\xC3\xA9", "Caf\xC3\xA9", false},
        {"x \xF0\x9F\x98\x80 y", 3, "", "", false},  // an emoji is no letter
        {"1,000", 0, "1", "1", false},
    };
    for (const Case& c : cases) {
        const std::u16string text = U(c.text);
        WordSpan span = WordAt(text, c.position);
        const std::u16string word =
            span.start < 0 ? std::u16string() : text.substr(span.start, span.length);
        EXPECT_EQ(Utf16ToUtf8(word), c.word) << c.text << " @" << c.position;
        TypedWord typed = TypedWordToCheck(word);
        EXPECT_EQ(Utf16ToUtf8(typed.text), c.checked) << c.text;
        EXPECT_EQ(typed.misspelledWithoutEngine, c.withoutEngine) << c.text;
    }
}

TEST(SpellRules, AWordIsAtMost63CharactersAndLongerRunsAreNoWords) {
    // 63 characters, not bytes or UTF-16 units: "é" is two bytes, the
    // mathematical letter two units.
    std::u16string e(70, u'\u00E9');
    EXPECT_EQ(WordAt(e, 0).length, 63);
    std::u16string wide;
    for (int i = 0; i < 63; ++i)
        wide += U("\xF0\x9D\x90\x80");  // U+1D400
    EXPECT_EQ(WordAt(wide, 0).length, 126);
    // The block check skips a run longer than a word whole.
    std::u16string text = std::u16string(80, u'a') + u" word";
    WordSpan next = NextWord(text, 0);
    EXPECT_EQ(next.start, 81);
    EXPECT_EQ(next.length, 4);
}

TEST(SpellRules, MarksFollowEachChange) {
    struct Case {
        const char* what;
        int position, removed, added;
        std::vector<std::pair<int, int>> after;
    } cases[] = {
        {"typing between the words", 6, 0, 1, {{0, 4}, {9, 13}}},
        {"typing right after a word", 4, 0, 1, {{0, 4}, {9, 13}}},
        {"typing at a word's start", 8, 0, 2, {{0, 4}, {10, 14}}},
        {"deleting a marked word", 8, 4, 0, {{0, 4}}},
        {"replacing inside a word", 1, 2, 5, {{0, 7}, {11, 15}}},
        {"deleting across both", 2, 8, 0, {{0, 2}, {2, 4}}},
        {"the whole text", 0, 12, 3, {}},
    };
    for (const Case& c : cases) {
        SpellMarkList marks;
        marks.Mark(0, 4);
        marks.Mark(8, 12);
        marks.Ignore(8, 12);
        marks.ApplyEdit(c.position, c.removed, c.added);
        std::vector<std::pair<int, int>> got;
        for (const CSpellMark& m : marks.All())
            got.emplace_back(m.start, m.end);
        EXPECT_EQ(got, c.after) << c.what;
    }
}

TEST(SpellRules, MarkingNarrowsOrWidensAnOverlappingMark) {
    SpellMarkList marks;
    marks.Mark(10, 20);
    marks.Mark(0, 4);
    marks.Mark(12, 15);  // narrowed
    ASSERT_EQ(marks.Count(), 2u);
    EXPECT_EQ(marks.All()[1].start, 12);
    EXPECT_EQ(marks.All()[1].end, 15);
    marks.Mark(2, 13);  // one mark over both
    ASSERT_EQ(marks.Count(), 1u);
    EXPECT_TRUE(marks.IsMarked(2, 13));
    EXPECT_TRUE(marks.Unmark(5, 5));
    EXPECT_TRUE(marks.Empty());
}

// Many edits in one place and then elsewhere: the marks read the same as
// when every edit moved every later mark at once.
TEST(SpellRules, PendingMovesSettleToTheSameMarks) {
    SpellMarkList lazy;
    std::vector<std::pair<int, int>> plain;
    for (int i = 0; i < 50; ++i) {
        lazy.Mark(i * 10, i * 10 + 4);
        plain.emplace_back(i * 10, i * 10 + 4);
    }
    auto applyPlain = [&](int p, int r, int a) {
        SpellMarkList eager;
        for (auto [s, e] : plain)
            eager.Mark(s, e);
        eager.ApplyEdit(p, r, a);
        plain.clear();
        for (const CSpellMark& m : eager.All())
            plain.emplace_back(m.start, m.end);
    };
    const struct {
        int p, r, a;
    } edits[] = {{105, 0, 1}, {106, 0, 1}, {106, 1, 0}, {30, 0, 3},   {250, 2, 0}, {5, 0, 1},
                 {400, 0, 7}, {401, 3, 0}, {0, 0, 2},   {123, 10, 1}, {499, 0, 1}};
    for (const auto& e : edits) {
        lazy.ApplyEdit(e.p, e.r, e.a);
        applyPlain(e.p, e.r, e.a);
        // Reads and flags in between settle only part of the list.
        (void)lazy.At(e.p + 12);
        lazy.Ignore(e.p + 40, e.p + 41);
    }
    std::vector<std::pair<int, int>> got;
    for (size_t i = 0; i < lazy.Count(); ++i)
        got.emplace_back(lazy.Get(i).start, lazy.Get(i).end);
    EXPECT_EQ(got, plain);
    got.clear();
    for (const CSpellMark& m : lazy.All())
        got.emplace_back(m.start, m.end);
    EXPECT_EQ(got, plain);
}
