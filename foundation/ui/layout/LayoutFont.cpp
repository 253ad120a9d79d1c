#include "foundation/ui/layout/LayoutFont.h"

namespace vantrel {

QFont LayoutFont(int fontIndex) {
    // The screen fonts of the theme: Arial 8.3 pt, bold for 1, 3 and 5,
    // italic for 2.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.3);
    font.setWeight((fontIndex == 1 || fontIndex == 3 || fontIndex == 5) ? QFont::ExtraBold
                                                                        : QFont::Normal);
    font.setItalic(fontIndex == 2);
    return font;
}

}  // namespace vantrel
