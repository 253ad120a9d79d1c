// What the dialogs take from the theme: bitmaps by id and the background
// brushes. Tests may put a source of their own in place.
#pragma once

#include <QBrush>
#include <QPixmap>
#include <cstdint>
#include <functional>

namespace vantrel {

// The theme bitmap `id`; a null pixmap when the theme has none.
QPixmap FindDialogBitmap(uint32_t id);
// Background brush `index` (0 to 5); Qt::NoBrush when the theme has none.
QBrush DialogBrush(int index);

using DialogBitmapSource = std::function<QPixmap(uint32_t id)>;
// Replaces where bitmaps come from (an empty function: the theme again);
// returns the previous source.
DialogBitmapSource SetDialogBitmapSource(DialogBitmapSource source);

}  // namespace vantrel
