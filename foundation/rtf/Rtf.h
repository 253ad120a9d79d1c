// Reading and writing the body's rich text (RTF).
//
// The reader takes the subset a message body uses: paragraphs and their
// alignment and indents, bold, italic, underline, strike-out, the font and
// colour tables, sizes, tabs and line breaks, \uN with its fallback and \'hh
// in the document's code page (or the font's character set). Everything else
// is skipped: unknown control words and \* destinations; objects, pictures,
// style sheets, headers and footnotes are dropped, and of a field only its
// shown result is kept. It never fails: on damaged or cut input it returns
// what it could read. Group depth, table sizes and every length are bounded.
//
// The writer writes RTF 1 that any reader takes: the two tables, one group
// per run, \uN with a code-page fallback for everything beyond ASCII.
#pragma once

#include <string>
#include <string_view>

#include "foundation/rtf/RtfDocument.h"

namespace vantrel::rtf {

// Groups nested deeper than this are read with the state of the deepest one.
inline constexpr int kMaxGroupDepth = 200;
// Font and colour tables keep at most this many entries.
inline constexpr int kMaxTableEntries = 4096;

RtfDocument ReadRtf(std::string_view rtf);
std::string WriteRtf(const RtfDocument& document);

// The plain text of an RTF text (its paragraphs joined with "\n").
std::string RtfToPlainText(std::string_view rtf);
// An RTF text of plain text, in the default format.
std::string PlainTextToRtf(std::string_view text);

// Whether `data` starts like RTF ("{\rtf").
bool LooksLikeRtf(std::string_view data);

}  // namespace vantrel::rtf
