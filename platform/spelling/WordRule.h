// What a word is, for the spelling checks: a run of letters and digits, the
// apostrophes ' and U+2019, a "." with a word character before it and a word
// character (or the end of the text) after it, and "@" anywhere after the
// first character. At most 63 characters (code points, not bytes or UTF-16
// units) are taken. Text is UTF-16, as the text controls hold it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr int kMaxWordCharacters = 63;

// The letter-or-digit test: a function of the code point.
using LetterOrDigitTest = bool (*)(char32_t);

// Letters and digits without a character database: ASCII letters and digits,
// the letters of Latin-1, and every code point from U+0100 on that is not
// punctuation, a symbol, a space or private use.
bool IsLetterOrDigit(char32_t c);

struct WordSpan {
    int start = -1;  // UTF-16 index; -1: no word
    int length = 0;  // UTF-16 units
};

// The word around `position` in `text`: one whose characters include the
// one at `position` or the one before it. Start -1 when the character there
// (and the one before) is no word character.
WordSpan WordAt(std::u16string_view text, int position,
                LetterOrDigitTest isLetterOrDigit = IsLetterOrDigit);

// The next word starting at or after `from` (runs longer than 63 characters
// are skipped whole); start -1 when none.
WordSpan NextWord(std::u16string_view text, int from,
                  LetterOrDigitTest isLetterOrDigit = IsLetterOrDigit);

// The span without the full stops that end it (a word at the end of the
// text keeps them by the rule; replacing it must not take them away).
WordSpan WithoutFinalStops(std::u16string_view text, WordSpan span);

// UTF-8 <-> UTF-16 (invalid sequences become U+FFFD).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace vantrel
