/*
 * Finds web links and e-mail addresses in UTF-16 text and keeps a list of them in step with a
 * document being edited. The scans look for a web prefix or an "@", measure how far the link
 * reaches from there and settle overlaps before they return. LinkList holds the result sorted by
 * start and free of overlaps, which its binary searches depend on. After an edit ApplyEdit has to
 * run first, to drop the touched records and shift the later ones; Rescan then searches around the
 * change in the new positions. Ends are exclusive, and positions count UTF-16 units, not
 * characters.
 */
#include "foundation/ui/richedit/rules/LinkScan.h"

#include <algorithm>

#include "foundation/files/EmailSyntax.h"
#include "platform/spelling/WordRule.h"

namespace vantrel {
namespace {

bool IsLineEnd(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2029;
}

// The code point at `i` (a surrogate pair read whole).
char32_t At(std::u16string_view text, int i) {
    // The caller keeps `i` inside the text. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600; an unpaired half comes back as it is, one unit wide.
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < static_cast<int>(text.size())) {
        const char16_t d = text[i + 1];
        if (d >= 0xDC00 && d <= 0xDFFF) {
            return 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        }
    }
    return c;
}

// The code point that ends just before `i`.
char32_t Before(std::u16string_view text, int i) {
    // `i` must be at least 1, since the unit before it is read unchecked.
    const char16_t c = text[i - 1];
    if (c >= 0xDC00 && c <= 0xDFFF && i >= 2) {
        const char16_t h = text[i - 2];
        if (h >= 0xD800 && h <= 0xDBFF) {
            return 0x10000 + ((h - 0xD800) << 10) + (c - 0xDC00);
        }
    }
    return c;
}

int Width(char32_t c) {
    return c >= 0x10000 ? 2 : 1;
}

bool IsLinkCharacter(char32_t c) {
    if (c < 0x80) {
        return IsLetterOrDigit(c) ||
               std::u16string_view(u";/\\?:@&%$-.+!*'(),=\"").find(static_cast<char16_t>(c)) !=
                   std::u16string_view::npos;
    }
    return IsLetterOrDigit(c);
}

bool IsEmailCharacter(char32_t c, bool before) {
    return IsLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || (before && c == ':');
}

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? c + 32 : c;
}

// `prefix` must be in lower case: only the text is lowered, and only A to Z.
bool StartsWithNoCase(std::u16string_view text, size_t at, std::u16string_view prefix) {
    // With `at` past the end the unsigned subtraction wraps to a huge number; the second test
    // catches that case.
    if (text.size() - at < prefix.size() || at > text.size()) {
        return false;
    }
    for (size_t k = 0; k < prefix.size(); ++k) {
        if (Lower(text[at + k]) != prefix[k]) {
            return false;
        }
    }
    return true;
}

std::string ToUtf8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// Sorted by start, the longer first at equal starts; every candidate that
// overlaps one kept before it is dropped.
std::vector<CLinkRange> KeepFirst(std::vector<CLinkRange> found) {
    std::sort(found.begin(), found.end(), [](const CLinkRange& a, const CLinkRange& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::vector<CLinkRange> kept;
    for (const CLinkRange& link : found) {
        // A link may begin right where the last one ends: of [0, 10), [0, 4) and [10, 15), the
        // first and third stay.
        if (kept.empty() || link.start >= kept.back().end) {
            kept.push_back(link);
        }
    }
    return kept;
}

// Cutting the length to the text size before adding keeps the sum from overflowing on a very large
// length. A negative length gives an empty range.
std::pair<int, int> Clip(std::u16string_view text, int start, int length) {
    const int size = static_cast<int>(text.size());
    const int from = std::clamp(start, 0, size);
    const int to = std::clamp(length < 0 ? from : from + std::min(length, size), from, size);
    return {from, to};
}

}  // namespace

const std::vector<std::u16string>& WebLinkPrefixes() {
    static const std::vector<std::u16string> prefixes = {u"www.",  u"http:",   u"https:", u"ftp:",
                                                         u"file:", u"gopher:", u"\\\\"};
    return prefixes;
}

// Returns the end of the web link at `match`, or -1. The prefix itself is not compared here; the
// caller must have matched it.
int FindLinkExtent(std::u16string_view text, int match, int prefixLength) {
    const int size = static_cast<int>(text.size());
    if (match < 0 || match >= size) {
        return -1;
    }
    // A prefix in the middle of a word starts no link, as in "awww.b.c". At index 0 there is
    // nothing to look at, so the text passed in should not begin inside a word.
    if (match > 0 && IsLetterOrDigit(Before(text, match))) {
        return -1;
    }
    const int limit = std::min(size, match + kMaxLinkLength);
    int end = match;
    while (end < limit && !IsLineEnd(text[end])) {
        const char32_t c = At(text, end);
        // The second test keeps the length limit from splitting a surrogate pair.
        if (!IsLinkCharacter(c) || end + Width(c) > limit) {
            break;
        }
        end += Width(c);
    }
    // A full stop at the end is taken as the sentence's, not the link's.
    if (end > match && text[end - 1] == u'.') {
        --end;
    }
    return end - match > prefixLength ? end : -1;
}

std::optional<CLinkRange> FindEmailExtent(std::u16string_view text, int at) {
    const int size = static_cast<int>(text.size());
    if (at < 0 || at >= size || text[at] != u'@') {
        return std::nullopt;
    }
    int start = at;
    while (start > 0 && at - start < kMaxEmailSide && !IsLineEnd(text[start - 1]) &&
           IsEmailCharacter(Before(text, start), true)) {
        start -= Width(Before(text, start));
    }
    int end = at + 1;
    while (end < size && end - at <= kMaxEmailSide && !IsLineEnd(text[end]) &&
           IsEmailCharacter(At(text, end), false)) {
        end += Width(At(text, end));
    }
    // In "a@." the stop goes and end falls back to at + 1, so the next test rejects the empty
    // right side.
    if (text[end - 1] == u'.') {
        --end;
    }
    if (start == at || end == at + 1) {
        return std::nullopt;
    }
    const CLinkRange link{start, end, kEmailLink};
    if (CheckEmailSyntax(EmailLinkAddress(text.substr(start, end - start))) != 0) {
        return std::nullopt;
    }
    return link;
}

std::vector<CLinkRange> ScanLinks(std::u16string_view text, int start, int length) {
    const auto [from, to] = Clip(text, start, length);
    std::vector<CLinkRange> found;
    for (const std::u16string& prefix : WebLinkPrefixes()) {
        for (int i = from; i < to; ++i) {
            if (Lower(text[i]) == prefix[0] && StartsWithNoCase(text, i, prefix)) {
                const int end = FindLinkExtent(text, i, static_cast<int>(prefix.size()));
                if (end > i) {
                    found.push_back({i, end, kWebLink});
                }
            }
        }
    }
    return KeepFirst(std::move(found));
}

std::vector<CLinkRange> ScanEmailAddresses(std::u16string_view text, int start, int length) {
    const auto [from, to] = Clip(text, start, length);
    std::vector<CLinkRange> found;
    // An address starts before its "@": look for "@" a side's length beyond
    // the range, keeping those that start in it.
    const int end = std::min(static_cast<int>(text.size()), to + kMaxEmailSide + 1);
    for (int i = from; i < end; ++i) {
        if (text[i] == u'@') {
            if (auto link = FindEmailExtent(text, i);
                link && link->start >= from && link->start < to) {
                found.push_back(*link);
            }
        }
    }
    return KeepFirst(std::move(found));
}

std::vector<CLinkRange> ScanAllLinks(std::u16string_view text, int start, int length) {
    std::vector<CLinkRange> all = ScanEmailAddresses(text, start, length);
    const std::vector<CLinkRange> web = ScanLinks(text, start, length);
    all.insert(all.end(), web.begin(), web.end());
    return KeepFirst(std::move(all));
}

// Tells whether a recorded link still holds in the current text. An address is checked on its own
// text only; a web link is measured again and must end exactly where the record does, so one that
// has grown or shrunk fails.
bool IsLinkValid(std::u16string_view text, const CLinkRange& link) {
    const int size = static_cast<int>(text.size());
    if (link.start < 0 || link.end > size || link.start >= link.end) {
        return false;
    }
    const std::u16string_view linkText = text.substr(link.start, link.end - link.start);
    if (link.kind == kEmailLink) {
        return CheckEmailSyntax(EmailLinkAddress(linkText)) == 0;
    }
    for (const std::u16string& prefix : WebLinkPrefixes()) {
        if (StartsWithNoCase(text, link.start, prefix)) {
            return FindLinkExtent(text, link.start, static_cast<int>(prefix.size())) == link.end;
        }
    }
    return false;
}

// Links with the other prefixes, such as "ftp:" or "file:", are found by the scan but have no
// target here, so callers must handle the empty result.
std::optional<std::string> WebLinkTarget(std::u16string_view linkText) {
    if (StartsWithNoCase(linkText, 0, u"http:") || StartsWithNoCase(linkText, 0, u"https:")) {
        return ToUtf8(linkText);
    }
    if (StartsWithNoCase(linkText, 0, u"www.")) {
        return "http://" + ToUtf8(linkText);
    }
    return std::nullopt;
}

std::string EmailLinkAddress(std::u16string_view linkText) {
    const size_t colon = linkText.find(u':');
    return ToUtf8(colon == std::u16string_view::npos ? linkText : linkText.substr(colon + 1));
}

// The first record ending after `position` is the only one that can hold it. For a link [3, 8),
// position 3 is inside and 8 is not.
const CLinkRange* LinkList::At(int position) const {
    const size_t i = FirstEndingAfter(position);
    if (i < m_links.size() && m_links[i].start <= position) {
        return &m_links[i];
    }
    return nullptr;
}

// Searching by end works because sorted links without overlaps have rising ends too. Returns the
// list's size when no record ends later.
size_t LinkList::FirstEndingAfter(int position) const {
    return static_cast<size_t>(
        std::upper_bound(m_links.begin(), m_links.end(), position,
                         [](int p, const CLinkRange& link) { return p < link.end; }) -
        m_links.begin());
}

// `position` and `removed` refer to the text before the edit. Typing at 15 right behind a link [5,
// 15) drops it, as the new character may belong to it; removing 4 characters at 2 moves [10, 18)
// to [6, 14).
void LinkList::ApplyEdit(int position, int removed, int added) {
    const int delta = added - removed;
    const int changeEnd = position + removed;
    // Records ending before the change stay; those touching it go (the
    // re-scan finds what is left of them); the rest move.
    auto first = std::lower_bound(m_links.begin(), m_links.end(), position,
                                  [](const CLinkRange& link, int p) { return link.end < p; });
    auto last = first;
    while (last != m_links.end() && last->start <= changeEnd)
        ++last;
    first = m_links.erase(first, last);
    if (delta != 0) {
        for (auto it = first; it != m_links.end(); ++it) {
            it->start += delta;
            it->end += delta;
        }
    }
}

// `text` may be a part of the document that begins at `textStart`. The returned range is the one
// searched, in document positions, and can be wider than the one asked for.
std::pair<int, int> LinkList::Rescan(std::u16string_view text, int from, int to, int textStart) {
    // Positions below are those of `text`; the records' are the document's.
    const int size = static_cast<int>(text.size());
    from = std::clamp(from - textStart, 0, size);
    to = std::clamp(to - textStart, from, size);
    // Grow to the lines, at most a link's length on each side.
    int start = from;
    const int startLimit = std::max(0, from - kMaxLinkLength - 1);
    while (start > startLimit && !IsLineEnd(text[start - 1]))
        --start;
    int end = to;
    const int endLimit = std::min(size, to + kMaxLinkLength + 1);
    while (end < endLimit && !IsLineEnd(text[end]))
        ++end;
    // And to every record it touches.
    for (size_t i = FirstEndingAfter(textStart + start - 1);
         i < m_links.size() && m_links[i].start - textStart <= end; ++i) {
        start = std::clamp(static_cast<int>(m_links[i].start) - textStart, 0, start);
        end = std::clamp(static_cast<int>(m_links[i].end) - textStart, end, size);
    }
    std::vector<CLinkRange> found = ScanAllLinks(text, start, end - start);
    for (CLinkRange& link : found) {
        link.start += textStart;
        link.end += textStart;
    }
    const int absStart = textStart + start;
    const int absEnd = textStart + end;
    // Records in the range go, and so do those a link found here overlaps
    // (a link may reach past the range).
    const int foundEnd = found.empty() ? absEnd : static_cast<int>(found.back().end);
    auto first = std::lower_bound(m_links.begin(), m_links.end(), absStart,
                                  [](const CLinkRange& link, int p) { return link.end < p; });
    auto last = first;
    while (last != m_links.end() && (last->start <= absEnd || last->start < foundEnd))
        ++last;
    first = m_links.erase(first, last);
    // Inserting at the gap keeps the order: records left before it end before absStart, and those
    // after it start past absEnd and not before foundEnd.
    m_links.insert(first, found.begin(), found.end());
    return {absStart, absEnd};
}

// Replaces the whole list. No offset is added, so `text` must start at the document's position 0.
void LinkList::ScanWhole(std::u16string_view text) {
    m_links = ScanAllLinks(text, 0, static_cast<int>(text.size()));
}

}  // namespace vantrel
