// The theme's colour table and the colours of the markup language.
//
// Colours are kept as palette-relative COLORREFs, 0x02BBGGRR: the high byte
// 0x02 asks for the nearest colour of the theme palette. Every colour of the
// table is itself a palette colour, so the nearest one is the colour itself.
#pragma once

#include <QColor>
#include <QList>
#include <QRgb>
#include <cstdint>
#include <string_view>

class QImage;

namespace vantrel {

using ColorRef = uint32_t;

inline constexpr int kThemeColourCount = 34;

// Colour `index` (0 to 33) of the theme's table; 0 outside it. Entries 0, 1
// and 10 are not assigned and are 0. The table does not depend on the
// resource packs, so it is there whether or not they loaded.
ColorRef ThemeColourRef(int index);

// The colour for a markup colour tag: "QC_ERROR_TITLE" gives colour 16 (red),
// "QC_ORANGE" colour 32, every other name colour 18 (black).
ColorRef MarkupColourByName(std::string_view name);

// The red, green and blue of a COLORREF (0x00BBGGRR with any high byte).
QColor RgbOfColorRef(ColorRef colour);

// A COLORREF as it is drawn: palette-relative values (high byte 0x02) take
// the nearest colour of `palette` when there is one, others their own RGB.
QColor ResolveColorRef(ColorRef colour, const QList<QRgb>& palette);

// Replaces `palette` with the colour table of a palette bitmap (an indexed
// image, one entry per colour); true when it did. An image without a colour
// table (true colour) leaves the palette unchanged and returns false.
bool BuildThemePalette(const QImage& bitmap, QList<QRgb>& palette);

}  // namespace vantrel
