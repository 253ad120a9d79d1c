/*
 * Keeps the marks of misspelled words as sorted, separate ranges and carries them through text
 * edits. The shift an edit causes is held as one offset, m_pendingDelta, owed by the marks from
 * m_pendingFrom on. Searches read through Get, which adds that offset on the fly, while code that
 * changes the vector or hands out its elements calls Settle first. Insertions and removals then
 * correct m_pendingFrom so that it still names the same mark.
 */
#include "foundation/ui/richedit/rules/SpellMarks.h"

#include <algorithm>

namespace vantrel {

void SpellMarkList::Settle(size_t end) const {
    if (m_pendingFrom == kNone)
        return;
    end = std::min(end, m_marks.size());
    for (size_t i = m_pendingFrom; i < end; ++i) {
        m_marks[i].start += m_pendingDelta;
        m_marks[i].end += m_pendingDelta;
    }
    // Reaching the last mark clears the offset, otherwise only the border moves up. With 5 marks
    // and +3 pending from index 2, Settle(4) shifts marks 2 and 3 and leaves mark 4 pending.
    if (end >= m_marks.size()) {
        m_pendingFrom = kNone;
        m_pendingDelta = 0;
    } else if (end > m_pendingFrom) {
        m_pendingFrom = end;
    }
}

const std::vector<CSpellMark>& SpellMarkList::All() const {
    Settle(m_marks.size());
    return m_marks;
}

void SpellMarkList::Clear() {
    m_marks.clear();
    m_pendingFrom = kNone;
    m_pendingDelta = 0;
}

CSpellMark SpellMarkList::Get(size_t index) const {
    CSpellMark mark = m_marks[index];
    if (m_pendingFrom != kNone && index >= m_pendingFrom) {
        mark.start += m_pendingDelta;
        mark.end += m_pendingDelta;
    }
    return mark;
}

// Binary search on the ends, which ascend because the marks are sorted and do not overlap. Reading
// through Get settles nothing; the result is Count() when no mark ends later.
size_t SpellMarkList::FirstEndingAfter(int position) const {
    size_t low = 0;
    size_t high = m_marks.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (Get(mid).end <= position) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// Settles through the found mark so that its stored fields are the real positions. The pointer
// goes into m_marks and is good only until the list next changes.
const CSpellMark* SpellMarkList::At(int position) const {
    size_t i = FirstEndingAfter(position);
    if (i < m_marks.size() && Get(i).start <= position) {
        Settle(i + 1);
        return &m_marks[i];
    }
    return nullptr;
}

bool SpellMarkList::IsMarked(int start, int end) const {
    const CSpellMark* mark = At(start);
    return mark != nullptr && mark->start == start && mark->end == end && !mark->ignored;
}

void SpellMarkList::Mark(int start, int end) {
    if (end <= start) {
        return;
    }
    // Dropping the overlaps first keeps the ranges separate; an ignored flag on an old mark is
    // lost with it.
    Unmark(start, end);
    // The marks before the new one are settled, so its neighbours are read
    // as they stand.
    size_t at = FirstEndingAfter(start);
    while (at < m_marks.size() && Get(at).start < start)
        ++at;
    Settle(at);
    m_marks.insert(m_marks.begin() + static_cast<std::ptrdiff_t>(at),
                   CSpellMark{start, end, false});
    // The new mark already has its real position, so the pending part must begin after it.
    if (m_pendingFrom != kNone)
        ++m_pendingFrom;
}

bool SpellMarkList::Unmark(int start, int end) {
    size_t first = FirstEndingAfter(start);
    size_t last = first;
    // An empty range needs the second test: Unmark(5, 5) drops [5, 8), whose start is not below 5.
    // [2, 5) was already passed over, as it ends at 5.
    while (last < m_marks.size() &&
           (Get(last).start < end || (start == end && Get(last).start <= start))) {
        ++last;
    }
    if (last == first) {
        return false;
    }
    Settle(last);
    m_marks.erase(m_marks.begin() + static_cast<std::ptrdiff_t>(first),
                  m_marks.begin() + static_cast<std::ptrdiff_t>(last));
    // Settle(last) left nothing pending before last, so the subtraction cannot take the border
    // below first.
    if (m_pendingFrom != kNone)
        m_pendingFrom -= last - first;
    return true;
}

bool SpellMarkList::Ignore(int start, int end) {
    bool any = false;
    for (size_t i = FirstEndingAfter(start);
         i < m_marks.size() && Get(i).start < std::max(end, start + 1); ++i) {
        Settle(i + 1);
        m_marks[i].ignored = true;
        any = true;
    }
    return any;
}

// Replacing 3 characters at 10 by 1 gives removedEnd 13 and delta -2. Taken singly, [8, 15)
// becomes [8, 13), [12, 16) becomes [11, 14) and [11, 13) goes. A pure insertion at the edge of a
// mark does not widen it: a mark ending there stays, one starting there moves.
void SpellMarkList::ApplyEdit(int position, int removed, int added) {
    const int removedEnd = position + removed;
    const int delta = added - removed;
    size_t i = FirstEndingAfter(position);
    // The marks the change falls into, one by one (settled first).
    size_t last = i;
    while (last < m_marks.size() && Get(last).start < removedEnd)
        ++last;
    Settle(last);
    size_t out = i;
    for (size_t j = i; j < last; ++j) {
        CSpellMark mark = m_marks[j];
        if (mark.start >= position && mark.end <= removedEnd && removed > 0) {
            continue;  // the word went with the removed text
        }
        const int start = mark.start < position ? mark.start : position + added;
        const int end = mark.end > removedEnd ? mark.end + delta : position + added;
        if (end <= start) {
            continue;
        }
        m_marks[out++] = CSpellMark{start, end, false};
    }
    if (out < last) {
        m_marks.erase(m_marks.begin() + static_cast<std::ptrdiff_t>(out),
                      m_marks.begin() + static_cast<std::ptrdiff_t>(last));
        if (m_pendingFrom != kNone)
            m_pendingFrom -= last - out;
    }
    // Every later mark, from index `out`, moves by delta.
    if (delta == 0 || out >= m_marks.size()) {
        return;
    }
    if (m_pendingFrom == kNone) {
        m_pendingFrom = out;
        m_pendingDelta = delta;
        return;
    }
    // m_pendingFrom >= out: the marks between take this move now.
    for (size_t j = out; j < m_pendingFrom; ++j) {
        m_marks[j].start += delta;
        m_marks[j].end += delta;
    }
    m_pendingDelta += delta;
    if (m_pendingDelta == 0) {
        m_pendingFrom = kNone;
    }
}

// Only marks wholly inside leave: for (10, 20), [12, 15) comes out as [2, 5) and [18, 22) stays.
// The marks that stay are not shifted.
std::vector<CSpellMark> SpellMarkList::Extract(int start, int end) {
    Settle(m_marks.size());
    std::vector<CSpellMark> out;
    std::vector<CSpellMark> rest;
    rest.reserve(m_marks.size());
    for (const CSpellMark& mark : m_marks) {
        if (mark.start >= start && mark.end <= end) {
            out.push_back(CSpellMark{mark.start - start, mark.end - start, mark.ignored});
        } else {
            rest.push_back(mark);
        }
    }
    m_marks.swap(rest);
    return out;
}

void SpellMarkList::InsertRelative(const std::vector<CSpellMark>& marks, int at) {
    for (const CSpellMark& mark : marks) {
        Mark(mark.start + at, mark.end + at);
        // Mark stores the range as not ignored, so the flag is set again afterwards.
        if (mark.ignored) {
            Ignore(mark.start + at, mark.end + at);
        }
    }
}

// At most one apostrophe, straight or U+2019, is dropped. The "@" test sees the trimmed word, so
// "a@'" becomes "a@" and counts as misspelled.
TypedWord TypedWordToCheck(std::u16string_view word) {
    TypedWord out;
    out.text.assign(word);
    if (out.text.size() > 1 && (out.text.back() == u'\'' || out.text.back() == u'\u2019')) {
        char16_t before = out.text[out.text.size() - 2];
        if (before != u's' && before != u'S') {
            out.text.pop_back();
        }
    }
    out.misspelledWithoutEngine = !out.text.empty() && out.text.back() == u'@';
    return out;
}

}  // namespace vantrel
