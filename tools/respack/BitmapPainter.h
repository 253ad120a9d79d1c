// Draws the theme's bitmaps: button faces with their captions, corners,
// patterns, tab marks, the palette bitmap, the label and the icons.
#pragma once

#include <QImage>
#include <QList>
#include <QRgb>
#include <QString>

#include "tools/respack/BitmapTable.h"

namespace vantrel::respack {

// The drawing of `entry` at its size; a null image with `error` set for a
// kind the painter does not know. The palette kind gives an 8-bit indexed
// image whose colour table is `palette`.
QImage PaintBitmap(const BitmapEntry& entry, const QList<QRgb>& palette, QString& error);
// The same at its size times `scale` (2 for screens of twice the pixel
// density): captions and lines drawn at that resolution, not enlarged.
QImage PaintBitmap(const BitmapEntry& entry, const QList<QRgb>& palette, QString& error, int scale);

}  // namespace vantrel::respack
