#include "foundation/ui/layout/LayoutFont.h"

#include "foundation/ui/theme/Theme.h"

namespace vantrel {

QFont LayoutFont(int fontIndex) {
    if (IsThemeLoaded()) {
        return ThemeFont(fontIndex);
    }
    // Without a theme, the same screen fonts made here: Arial 8.3 pt, bold
    // for 1, 3 and 5, italic for 2.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.3);
    font.setWeight((fontIndex == 1 || fontIndex == 3 || fontIndex == 5) ? QFont::ExtraBold
                                                                        : QFont::Normal);
    font.setItalic(fontIndex == 2);
    return font;
}

}  // namespace vantrel
