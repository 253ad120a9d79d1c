// What the markup label takes from the theme: its two fonts and its colours.
#pragma once

#include <QColor>
#include <QFont>
#include <string_view>

#include "foundation/ui/markup/rules/MarkupParser.h"

namespace vantrel {

// Theme font 5 (bold) or theme font 4 (normal).
QFont MarkupFont(bool bold);
// A theme colour by index, and the colour of a colour tag's name.
MarkupColour MarkupThemeColour(int index);
MarkupColour MarkupTagColour(std::string_view name);
// 0x02BBGGRR as it is drawn with the theme palette.
QColor ToQColor(MarkupColour colour);

}  // namespace vantrel
