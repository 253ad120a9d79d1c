#include "foundation/ui/richedit/rules/SpellMarks.h"

#include <algorithm>

namespace vantrel {

size_t SpellMarkList::FirstEndingAfter(int position) const {
    auto it = std::upper_bound(m_marks.begin(), m_marks.end(), position,
                               [](int pos, const CSpellMark& mark) { return pos < mark.end; });
    return static_cast<size_t>(it - m_marks.begin());
}

const CSpellMark* SpellMarkList::At(int position) const {
    size_t i = FirstEndingAfter(position);
    if (i < m_marks.size() && m_marks[i].start <= position) {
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
    Unmark(start, end);
    auto it = std::lower_bound(m_marks.begin(), m_marks.end(), start,
                               [](const CSpellMark& mark, int pos) { return mark.start < pos; });
    m_marks.insert(it, CSpellMark{start, end, false});
}

bool SpellMarkList::Unmark(int start, int end) {
    size_t first = FirstEndingAfter(start);
    size_t last = first;
    while (last < m_marks.size() &&
           (m_marks[last].start < end || (start == end && m_marks[last].start <= start))) {
        ++last;
    }
    if (last == first) {
        return false;
    }
    m_marks.erase(m_marks.begin() + static_cast<std::ptrdiff_t>(first),
                  m_marks.begin() + static_cast<std::ptrdiff_t>(last));
    return true;
}

bool SpellMarkList::Ignore(int start, int end) {
    bool any = false;
    for (size_t i = FirstEndingAfter(start); i < m_marks.size() && m_marks[i].start < std::max(end, start + 1); ++i) {
        m_marks[i].ignored = true;
        any = true;
    }
    return any;
}

void SpellMarkList::ApplyEdit(int position, int removed, int added) {
    const int removedEnd = position + removed;
    const int delta = added - removed;
    size_t i = FirstEndingAfter(position);
    size_t out = i;
    for (; i < m_marks.size(); ++i) {
        CSpellMark mark = m_marks[i];
        if (mark.start >= removedEnd) {
            // Every later mark only moves.
            if (out == i) {
                for (; i < m_marks.size(); ++i) {
                    m_marks[i].start += delta;
                    m_marks[i].end += delta;
                }
                return;
            }
            mark.start += delta;
            mark.end += delta;
        } else if (mark.start >= position && mark.end <= removedEnd) {
            continue;  // the word went with the removed text
        } else {
            // The change falls into the mark.
            int start = mark.start < position ? mark.start : position + added;
            int end = mark.end > removedEnd ? mark.end + delta : position + added;
            if (end <= start) {
                continue;
            }
            mark = CSpellMark{start, end, false};
        }
        m_marks[out++] = mark;
    }
    m_marks.resize(out);
}

std::vector<CSpellMark> SpellMarkList::Extract(int start, int end) {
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
        if (mark.ignored) {
            Ignore(mark.start + at, mark.end + at);
        }
    }
}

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
