// The themed border of a wizard page: a line round the page with a gap in
// its top edge where the step's tab stands, and the rounded corner bitmaps.
#pragma once

#include <QRect>
#include <cstdint>

#include "foundation/BitmapIds.h"

class QPainter;

namespace vantrel {

// `gap`: where the tab starts, from the page's left edge; `tabWidth`: how
// wide the gap is. The top-left corner bitmap is drawn only for a page that
// has a step before it (its tab does not stand on the corner).
void DrawStepBorder(QPainter& painter, const QRect& page, int gap, int tabWidth,
                    bool topLeftCorner);

}  // namespace vantrel
