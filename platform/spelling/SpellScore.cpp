/*
 * Turns the edit distance between a word and a suggestion into a score, using a
 * dynamic-programming table of which only three rows are kept. Both texts are converted to UTF-16
 * and case-folded before they are compared.
 */
#include "platform/spelling/SpellScore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/spelling/WordRule.h"

namespace vantrel {

namespace {

// Covers ASCII and the Latin-1 capitals, which lie 0x20 below their small letters: 0xC4 becomes
// 0xE4. 0xD7 is the multiplication sign, not a letter, and stays.
char16_t Fold(char16_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

}  // namespace

int SpellEditDistance(std::string_view a8, std::string_view b8) {
    std::u16string a = Utf8ToUtf16(a8);
    std::u16string b = Utf8ToUtf16(b8);
    for (char16_t& c : a)
        c = Fold(c);
    for (char16_t& c : b)
        c = Fold(c);
    const size_t n = a.size();
    const size_t m = b.size();
    // Three rows: the one before the previous (transpositions), previous, current.
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    for (size_t j = 0; j <= m; ++j)
        previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        for (size_t j = 1; j <= m; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // Two neighbouring letters swapped count as one edit, so "teh" to "the" costs 1 and
            // scores 90. The row two back exists only from i = 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min(best, before[j - 2] + 1);
            }
            current[j] = best;
        }
        // Rotates the rows; the oldest becomes the next one to overwrite.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // The last swap left the finished row here. With an empty first word it is still row 0, giving
    // m.
    return previous[m];
}

int16_t SuggestionScore(std::string_view word, std::string_view suggestion) {
    int score = 100 - 10 * SpellEditDistance(word, suggestion);
    return static_cast<int16_t>(std::max(score, 0));
}

}  // namespace vantrel
