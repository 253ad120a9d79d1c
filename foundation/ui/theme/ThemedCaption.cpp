/*
 * Paints a strip along the top edge of a top-level window.
 */
#include "foundation/ui/theme/ThemedCaption.h"

#include <QPainter>
#include <QWidget>

#include "foundation/ui/theme/Theme.h"

namespace vantrel {

void PaintThemedCaption(QPainter& painter, const QWidget* window, bool active) {
    if (!window || !window->isWindow()) {
        return;
    }
    const int width = window->width();
    painter.save();
    painter.fillRect(0, 0, width, kThemedBandHeight, ThemeColour(active ? 11 : 26));
    // The edge lines go over the filled band, so they must come after it; rows 1 to 4 keep the
    // activation colour.
    painter.fillRect(0, 0, width, 1, ThemeColour(13));
    painter.fillRect(0, kThemedBandHeight - 1, width, 1, ThemeColour(14));
    painter.restore();
}

}  // namespace vantrel
