// The program's theme: the two resource packs with its bitmaps and palette,
// and the shared brushes, pens, colours and fonts every themed window uses.
//
// Start-up calls LoadTheme once and the exit ReleaseTheme; in between the
// objects are read-only and shared (user-interface thread only). The packs
// "QelRes.rcc" and "VantrelRes.rcc" are loaded from the program's own folder
// and nowhere else, QelRes first; every bitmap look-up searches QelRes, then
// VantrelRes.
#pragma once

#include <QBrush>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPixmap>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/ui/theme/ResourcePack.h"
#include "foundation/ui/theme/ThemeColours.h"

class QMessageBox;
class QPainter;

namespace vantrel {

inline constexpr int kThemeFontCount = 9;
inline constexpr int kThemeBrushCount = 6;
inline constexpr int kThemePenCount = 3;

// Which pack a bitmap came from.
inline constexpr int kThemePackNone = 0;
inline constexpr int kThemePackQelRes = 1;
inline constexpr int kThemePackVantrelRes = 2;

// Loads both packs and builds the tables. A pack that cannot be loaded is
// reported in one message box (string 10003 with the file name and the
// reason, caption string 10005) and gives false; start-up goes on and the
// windows draw without the theme's bitmaps, brushes and fonts. A second call
// while the theme is loaded returns false and changes nothing.
bool LoadTheme();

// Frees every theme object and both packs; false when nothing was loaded.
bool ReleaseTheme();

bool IsThemeLoaded();

// Loads `fileName` from the program's folder. Null with the reason in
// `error` when it is missing or not a valid pack.
std::unique_ptr<CResourcePack> LoadResourceLibrary(const QString& fileName, const QString& root,
                                                   QString& error);

// The program's folder: where the packs are looked for.
QString ThemeProgramFolder();

// The file a pack (kThemePackQelRes or kThemePackVantrelRes) was loaded
// from; empty when it is not loaded.
QString ThemePackFile(int pack);

// The resource path of bitmap `id` in the first pack that has it, and which
// pack that is (kThemePack...); empty and kThemePackNone when none has it.
QString FindThemeBitmap(uint32_t id, int* pack = nullptr);
// A new pixmap of bitmap `id`; null when it is missing or does not decode.
QPixmap CreateThemeBitmap(uint32_t id);
// The same as CreateThemeBitmap (bitmap buttons, the size grip, decorations).
QPixmap LoadThemeBitmap(uint32_t id);
// Sets `bitmap` to a new pixmap of bitmap `id`; false (and `bitmap` null)
// when it is missing.
bool AttachThemeBitmap(uint32_t id, QPixmap& bitmap);
// The decoded image of bitmap `id` (for code that paints without a screen).
// Every bitmap look-up gives the copy drawn for the screen's pixel density:
// on a screen of device pixel ratio 1.5 or more the one drawn at twice the
// size (device pixel ratio 2, the same size in device-independent pixels),
// else the plain one.
QImage LoadThemeImage(uint32_t id);
// The scale of the copies the look-ups give (1 or 2).
int ThemeBitmapScale();

// The tables. Out of range, or before the theme is loaded: a null pixmap,
// Qt::NoBrush, a default pen, the application's font.
QBrush ThemeBrush(int index);
bool HasThemeBrush(int index);
QPen ThemePen(int index);
QFont ThemeFont(int index);
// Colour `index` as it is drawn (the nearest palette colour).
QColor ThemeColour(int index);
// A COLORREF as it is drawn with the theme palette.
QColor ThemeColourOf(ColorRef colour);
// The shared bitmaps 6000, 6001, 6002, 6018, 6030, 6031 and 6037.
QPixmap ThemeSharedBitmap(uint32_t id);
// The theme palette (from bitmap 6208); empty when there is none.
const QList<QRgb>& ThemePalette();
// Palettes are realised by Qt itself; kept for the painting code's sake, this
// returns the number of palette entries.
int SelectThemePalette(bool forceBackground, QPainter* painter);

// Width of the widest of strings 10000 to 10002 in font 0, plus 10: the
// label column of the form views. 0 before the theme is loaded.
int LabelColumnWidth();
// Width of bitmap 6037 (the main view's decoration); 0 when missing.
int LabelBitmapWidth();

// The box LoadTheme shows for a pack it cannot load (information icon, OK,
// no owner); the default reporter runs it modally.
std::unique_ptr<QMessageBox> MakeThemeErrorBox(const QString& caption, const QString& text);

// Test seams. The program folder defaults to the folder of the running
// program; the reporter defaults to an information message box without an
// owner. Each returns the previous value (an empty folder restores the
// default).
QString SetThemeProgramFolderForTesting(const QString& folder);
using ThemeErrorReporter = std::function<void(const QString& caption, const QString& text)>;
ThemeErrorReporter SetThemeErrorReporter(ThemeErrorReporter reporter);

}  // namespace vantrel
