/*
 * Holds the fixed colour table and turns its blue-green-red values into the colours that are
 * drawn. ThemeColourRef and MarkupColourByName pick a value, and ResolveColorRef matches it
 * against the palette that BuildThemePalette took from a bitmap. The palette belongs to the
 * caller, so nothing here changes between calls.
 */
#include "foundation/ui/theme/ThemeColours.h"

#include <QImage>
#include <array>
#include <limits>

namespace vantrel {
namespace {

constexpr std::array<ColorRef, kThemeColourCount> kColours = {
    0,           0,           0x02000000u, 0x02CC6666u, 0x02666666u,  // 0-4
    0x02000000u, 0x020000CCu, 0x02000000u, 0x02CCCCCCu, 0x02CCFFFFu,  // 5-9
    0,           0x02CC6666u, 0x02CCCCCCu, 0x02FFFFFFu, 0x02666666u,  // 10-14
    0x02CCCCCCu, 0x020000CCu, 0x02FFFFFFu, 0x02000000u, 0x02FFFFFFu,  // 15-19
    0x02000000u, 0x02CC6666u, 0x02CCCCCCu, 0x02FFFFFFu, 0x02CCCCCCu,  // 20-24
    0x02CC6666u, 0x02999999u, 0x02FFFFFFu, 0x02FFFFFFu, 0x02CC6666u,  // 25-29
    0x02000000u, 0x02FFFFFFu, 0x020099CCu, 0x02FFFFFFu,               // 30-33
};

}  // namespace

ColorRef ThemeColourRef(int index) {
    if (index < 0 || index >= kThemeColourCount) {
        return 0;
    }
    return kColours[static_cast<size_t>(index)];
}

// Names are compared exactly, including case, so "qc_orange" falls through to colour 18.
ColorRef MarkupColourByName(std::string_view name) {
    if (name == "QC_ERROR_TITLE") {
        return ThemeColourRef(16);
    }
    if (name == "QC_ORANGE") {
        return ThemeColourRef(32);
    }
    return ThemeColourRef(18);
}

QColor RgbOfColorRef(ColorRef colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QColor ResolveColorRef(ColorRef colour, const QList<QRgb>& palette) {
    const QColor rgb = RgbOfColorRef(colour);
    if ((colour >> 24) != 0x02 || palette.isEmpty()) {
        return rgb;
    }
    QRgb best = palette.front();
    int bestDistance = std::numeric_limits<int>::max();
    for (const QRgb entry : palette) {
        const int dr = qRed(entry) - rgb.red();
        const int dg = qGreen(entry) - rgb.green();
        const int db = qBlue(entry) - rgb.blue();
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison lets the earlier entry win a tie. For red 204, the entries
        // (255,0,0) and (204,0,51) are both at distance 2601, and the first is taken. The largest
        // distance, 3 * 255 * 255 = 195075, fits an int easily.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry;
        }
    }
    return QColor(best);
}

bool BuildThemePalette(const QImage& bitmap, QList<QRgb>& palette) {
    const QList<QRgb> table = bitmap.colorTable();
    if (table.isEmpty()) {
        return false;
    }
    palette.clear();
    for (const QRgb entry : table) {
        // Rebuilding the entry from its three channels drops the alpha of the image and makes the
        // colour opaque.
        palette.push_back(qRgb(qRed(entry), qGreen(entry), qBlue(entry)));
    }
    return true;
}

}  // namespace vantrel
