#include "foundation/ui/markup/MarkupTheme.h"

#include "foundation/ui/layout/LayoutFont.h"

namespace vantrel {

QFont MarkupFont(bool bold) {
    return LayoutFont(bold ? 5 : 4);
}

MarkupColour MarkupThemeColour(int index) {
    switch (index) {
        case 16:
            return 0x020000CC;
        case 26:
            return 0x02999999;
        case 32:
            return 0x020099CC;
        default:
            return 0x02000000;
    }
}

MarkupColour MarkupTagColour(std::string_view name) {
    if (name == "QC_ERROR_TITLE") {
        return MarkupThemeColour(16);
    }
    if (name == "QC_ORANGE") {
        return MarkupThemeColour(32);
    }
    return MarkupThemeColour(18);
}

QColor ToQColor(MarkupColour colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace vantrel
