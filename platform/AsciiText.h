// Text helpers in the C locale: trimming blanks and comparing or lowering
// case of ASCII letters only, whatever the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Without the blanks (space, tab, CR, LF, VT, FF) at both ends.
std::string_view TrimBlanks(std::string_view text);
// Without the blanks at the start, or at the end.
std::string_view TrimLeftBlanks(std::string_view text);
std::string_view TrimRightBlanks(std::string_view text);
// ASCII letters lowered.
std::string AsciiLower(std::string_view text);
// Equal when ASCII letters are compared without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);
// True when `text` begins with `prefix`, ASCII letters without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Appends the UTF-8 form of one code point; a surrogate or a value past
// U+10FFFF is written as U+FFFD, so the result is always valid UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace vantrel
