// The links of a message body, apart from any window: web addresses,
// network paths and e-mail addresses found in the text, the records that
// follow the text through edits, and what a click on one may open.
//
// Text is UTF-16, as the text controls hold it; positions are its indices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr int32_t kEmailLink = 0;
inline constexpr int32_t kWebLink = 1;  // a web address or a network path

// A link reaches at most this far from its first character (and never past
// its line): a long address is read whole, a hostile one stays bounded.
inline constexpr int kMaxLinkLength = 4096;
// An e-mail address is looked for this far on each side of its "@".
inline constexpr int kMaxEmailSide = 256;

// One link. Its look is drawn over the text, so nothing is saved from the
// text's own format.
struct CLinkRange {
    int32_t start = 0;
    int32_t end = 0;  // after the last character
    int32_t kind = kWebLink;
    bool operator==(const CLinkRange&) const = default;
};

// The prefixes of web links, in the order they are searched.
const std::vector<std::u16string>& WebLinkPrefixes();

// The end of the web link whose prefix was found at `match`, or -1 when
// there is none there (a letter or digit right before it, or nothing after
// the prefix). The link runs over letters, digits and ;/\?:@&%$-.+!*'(),="
// to the first other character, the end of the line or kMaxLinkLength; a
// final "." is not part of it.
int FindLinkExtent(std::u16string_view text, int match, int prefixLength);

// The e-mail address around the "@" at `at`: letters, digits and -.:_ back
// from it, letters, digits and -._ after it, a final "." dropped; a link
// only when, without everything up to its first ":" (a scheme such as
// "mailto:"), it passes the e-mail check.
std::optional<CLinkRange> FindEmailExtent(std::u16string_view text, int at);

// The links that start in [start, start + length): web links (every prefix,
// not case-sensitive) and e-mail addresses. Sorted, never overlapping: of
// two that overlap the one that starts first (the longer at the same start)
// is kept, so "http://www.x.org" is one link and not two.
std::vector<CLinkRange> ScanLinks(std::u16string_view text, int start, int length);
std::vector<CLinkRange> ScanEmailAddresses(std::u16string_view text, int start, int length);
std::vector<CLinkRange> ScanAllLinks(std::u16string_view text, int start, int length);

// Whether a record still holds its link: an e-mail record while its text
// passes the e-mail check, a web record while its text starts with a prefix
// and its extent is unchanged.
bool IsLinkValid(std::u16string_view text, const CLinkRange& link);

// What a click on a web link opens: the link itself for http and https, and
// "http://" before a "www." link. Nothing for every other prefix ("file:",
// "ftp:", "gopher:" and network paths are shown as links and not opened).
std::optional<std::string> WebLinkTarget(std::u16string_view linkText);
// The address an e-mail link hands over: its text after the first ":".
std::string EmailLinkAddress(std::u16string_view linkText);

// The link records of a control, sorted by start, never overlapping.
class LinkList {
public:
    const std::vector<CLinkRange>& All() const { return m_links; }
    size_t Count() const { return m_links.size(); }
    void Clear() { m_links.clear(); }
    // The record holding `position` (start <= position < end), or null.
    const CLinkRange* At(int position) const;
    // Index of the first record that ends after `position`.
    size_t FirstEndingAfter(int position) const;

    // The document changed at `position`: `removed` characters went and
    // `added` came. Records after the change move; records the change
    // touches are dropped (the re-scan finds what they hold now).
    void ApplyEdit(int position, int removed, int added);

    // Re-scans the text around [from, to) (after the change): the range
    // grows to every record it touches and by kMaxLinkLength, bounded by the
    // lines it lies in; those records are dropped and the links found there
    // recorded. `text` is the document's text from `textStart` on (a window
    // of 3 * kMaxLinkLength on each side of the change is enough). Returns
    // the range scanned.
    std::pair<int, int> Rescan(std::u16string_view text, int from, int to, int textStart = 0);

    // Replaces every record with the links of the whole text.
    void ScanWhole(std::u16string_view text);

private:
    std::vector<CLinkRange> m_links;
};

}  // namespace vantrel
