// The spelling marks of a text control and the rules of the typed word,
// apart from any window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One marked word. The overlay draws it; the text itself is never changed,
// so there is no saved format to restore.
struct CSpellMark {
    int32_t start = 0;
    int32_t end = 0;
    // The user told the check dialog to ignore this occurrence: kept, not
    // drawn.
    bool ignored = false;
};

// The marks, sorted by start, never overlapping.
//
// An edit moves every later mark. So that a key typed in a long text does
// not touch them all, the move of the marks from one index on is kept as a
// pending offset and settled only as far as a caller reads or changes
// them: typing in one place costs the same in a short text and a long one.
class SpellMarkList {
public:
    // Every mark, settled.
    const std::vector<CSpellMark>& All() const;
    size_t Count() const { return m_marks.size(); }
    bool Empty() const { return m_marks.empty(); }
    void Clear();

    // The mark at `index` as it stands (index < Count()).
    CSpellMark Get(size_t index) const;
    // Index of the first mark that ends after `position`.
    size_t FirstEndingAfter(int position) const;
    // The mark holding `position` (start <= position < end), or null.
    const CSpellMark* At(int position) const;
    // A shown mark covers exactly [start, end).
    bool IsMarked(int start, int end) const;

    // Marks [start, end) as misspelled: an overlapping mark is narrowed or
    // widened to exactly the range, every other overlapping one is dropped.
    void Mark(int start, int end);
    // Drops every mark overlapping [start, end) (an empty range: a mark
    // holding the position). True when one was dropped.
    bool Unmark(int start, int end);
    // Flags the mark overlapping [start, end) ignored.
    bool Ignore(int start, int end);

    // The document changed at `position`: `removed` characters went and
    // `added` came. Marks after the change move; a mark inside the removed
    // text goes; a mark the change falls into grows or shrinks with it and
    // loses its ignored flag.
    void ApplyEdit(int position, int removed, int added);

    // Takes out the marks inside [start, end), relative to start.
    std::vector<CSpellMark> Extract(int start, int end);
    // Puts marks taken out back at `at`.
    void InsertRelative(const std::vector<CSpellMark>& marks, int at);

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // Applies the pending offset to the marks before `end`.
    void Settle(size_t end) const;

    mutable std::vector<CSpellMark> m_marks;
    // Marks from this index on are still to move by m_pendingDelta.
    mutable size_t m_pendingFrom = kNone;
    mutable int m_pendingDelta = 0;
};

// What CheckTypedWord asks the engine about a word.
struct TypedWord {
    std::u16string text;  // the word to check
    // A word ending in "@" is misspelled without asking the engine.
    bool misspelledWithoutEngine = false;
};

// A trailing apostrophe is dropped unless the letter before it is "s" (any
// case) or the word is one character long.
TypedWord TypedWordToCheck(std::u16string_view word);

}  // namespace vantrel
