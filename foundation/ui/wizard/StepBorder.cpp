/*
 * Strokes the page outline with theme pen 0, leaving the top edge open where the tab stands, then
 * lays the corner bitmaps over the ends of the lines.
 */
#include "foundation/ui/wizard/StepBorder.h"

#include <QPainter>

#include "foundation/ui/theme/Theme.h"

namespace vantrel {

void DrawStepBorder(QPainter& painter, const QRect& page, int gap, int tabWidth,
                    bool topLeftCorner) {
    const int l = page.left();
    const int t = page.top();
    const int r = page.right();
    const int b = page.bottom();
    painter.setPen(ThemePen(0));
    painter.drawLine(r, b, l, b);
    painter.drawLine(l, b, l, t);
    // With a gap of 0 the tab starts on the corner and l + gap - 1 would fall left of the page, so
    // this piece is left out.
    if (gap > 0) {
        painter.drawLine(l, t, l + gap - 1, t);
    }
    painter.drawLine(l + gap + tabWidth, t, r, t);
    painter.drawLine(r, t, r, b);

    const QPixmap bottomLeft = ThemeSharedBitmap(kStepCornerBottomLeft);
    // QRect's bottom() is the last row inside: with b = 99 and a bitmap 8 high, the top is 92.
    painter.drawPixmap(l, b + 1 - qRound(bottomLeft.deviceIndependentSize().height()), bottomLeft);
    const QPixmap topRight = ThemeSharedBitmap(kStepCornerTopRight);
    painter.drawPixmap(r + 1 - qRound(topRight.deviceIndependentSize().width()), t, topRight);
    if (topLeftCorner) {
        painter.drawPixmap(l, t, ThemeSharedBitmap(kStepCornerTopLeft));
    }
}

}  // namespace vantrel
