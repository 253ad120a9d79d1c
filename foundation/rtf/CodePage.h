// The Windows code pages that RTF's \'hh bytes and \ansicpg name, decoded to
// UTF-8 and back, through iconv (cached per code page).
#pragma once

#include <string>
#include <string_view>

namespace vantrel::rtf {

// Appends the UTF-8 text of `bytes` in code page `codePage` to `out`; bytes
// the code page does not define become U+FFFD. An unknown code page is read
// as 1252.
void DecodeCodePage(int codePage, std::string_view bytes, std::string& out);

// The single byte that stands for `codePoint` in code page 1252, or 0 when
// there is none (used for the fallback of \uN).
unsigned char Cp1252Byte(char32_t codePoint);

// The code page of an RTF \fcharset; 0 when it names none.
int CodePageOfCharset(int charset);

}  // namespace vantrel::rtf
