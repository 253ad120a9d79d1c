// The small markup language of labels and message texts.
//
//   "<B>"                 following words in the bold font
//   "</B>" (any "</...>") ends bold
//   "<C>name</C>"         text colour for what follows ("QC_ERROR_TITLE" red,
//                         "QC_ORANGE" orange, any other name the normal colour)
//   newline, tab          end the line, advance to the next tab stop
//   "<<"                  one literal "<"
//   any other "<"         itself (a "<" that starts no tag is text)
//
// Text that comes from outside the program (addresses, subjects, file names,
// server answers) goes into markup only through EscapeMarkup, so that it can
// never turn bold, recolour or swallow what follows.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Appends the text of `markup` without its tags to `plain`: exactly the
// characters a markup label draws. A colour tag disappears with its name and
// closing tag; "<<" gives one "<".
void StripMarkup(std::string_view markup, std::string& plain);

// `text` with every "<" doubled: shown by a markup label it draws exactly
// its own characters, and StripMarkup gives it back unchanged.
std::string EscapeMarkup(std::string_view text);

}  // namespace vantrel
