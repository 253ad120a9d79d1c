/*
 * Thin adapters between the markup code and the theme: each function passes its argument to one
 * font or colour lookup and returns what that gives.
 */
#include "foundation/ui/markup/MarkupTheme.h"

#include "foundation/ui/layout/LayoutFont.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/theme/ThemeColours.h"

namespace vantrel {

QFont MarkupFont(bool bold) {
    return LayoutFont(bold ? 5 : 4);
}

MarkupColour MarkupThemeColour(int index) {
    return ThemeColourRef(index);
}

MarkupColour MarkupTagColour(std::string_view name) {
    return MarkupColourByName(name);
}

QColor ToQColor(MarkupColour colour) {
    return ThemeColourOf(colour);
}

}  // namespace vantrel
