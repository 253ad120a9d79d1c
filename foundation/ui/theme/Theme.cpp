/*
 * Keeps one set of bitmaps, palette, brushes, pens and fonts for the whole program, drawn from two
 * resource packs. LoadTheme fills the pack slots first and then runs BuildTables, which looks its
 * bitmaps up in them through FindThemeBitmap. ThemeBrush, ThemePen and the like then hand out
 * copies from those tables, while CreateThemeBitmap goes back to the packs on each call.
 * ReleaseTheme empties tables and packs alike, after which the accessors give empty or default
 * values. The shared state has no lock, so loading, reading and releasing belong on one thread.
 */
#include "foundation/ui/theme/Theme.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/theme/ThemePaths.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {
namespace {

constexpr std::array<uint32_t, 7> kSharedBitmaps = {
    kStepCornerTopLeft, kStepCornerTopRight, kStepCornerBottomLeft,  kBitmapDotsPattern,
    kBitmapStepPending, kBitmapStepDone,     kBitmapProgramNameLabel};
// The position here is the index ThemeBrush takes, so reordering the entries changes which
// background a window gets.
constexpr std::array<uint32_t, kThemeBrushCount> kBrushPatterns = {
    kBitmapDotsPattern,  kBitmapPaperPattern, kBitmapDotsPattern,
    kBitmapHatchPattern, kBitmapDotsPattern,  kBitmapPaperPattern};
// The bytes run blue, green, red from the high end: 0x020099CC is red 204, green 153, blue 0.
constexpr std::array<ColorRef, kThemePenCount> kPenColours = {0x02CC6666u, 0x02CC6666u,
                                                              0x020099CCu};

struct FontFace {
    double points;  // 0 for a font of a given pixel height (printing)
    int pixels;
    int weight;
    bool italic;
};
constexpr std::array<FontFace, kThemeFontCount> kFonts = {{
    {8.3, 0, 400, false},
    {8.3, 0, 800, false},
    {8.3, 0, 400, true},
    {8.3, 0, 800, false},
    {8.3, 0, 400, false},
    {8.3, 0, 800, false},
    {0, 240, 700, false},
    {0, 160, 400, false},
    {0, 160, 700, false},
}};

// Both packs and everything built from them. A slot in packs can be filled while loaded is still
// false, when the other pack failed to load; loaded turns true only once both are there.
struct ThemeState {
    bool loaded = false;
    std::unique_ptr<CResourcePack> packs[2];
    QList<QRgb> palette;
    std::map<uint32_t, QPixmap> shared;
    std::array<QBrush, kThemeBrushCount> brushes;
    std::array<bool, kThemeBrushCount> hasBrush{};
    std::array<QPen, kThemePenCount> pens;
    std::array<QFont, kThemeFontCount> fonts;
    int labelColumnWidth = 0;
    int labelBitmapWidth = 0;
};

// Built on the first call rather than at program start, so no Qt object in it exists before some
// code asks for the theme.
ThemeState& State() {
    static ThemeState state;
    return state;
}

QString& ProgramFolderOverride() {
    static QString folder;
    return folder;
}

void ShowErrorBox(const QString& caption, const QString& text) {
    MakeThemeErrorBox(caption, text)->exec();
}

ThemeErrorReporter& Reporter() {
    static ThemeErrorReporter reporter = ShowErrorBox;
    return reporter;
}

// An empty reporter is allowed and makes a failed load silent; LoadTheme still returns false.
void Report(const QString& fileName, const QString& reason) {
    const QString text = FormatQString(kStrResourceLoadErrorText, {fileName, reason});
    if (Reporter()) {
        Reporter()(LoadQString(kStrResourceLoadErrorCaption), text);
    }
}

QFont MakeFont(const FontFace& face) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    // A point size follows the screen's resolution, while a pixel height is taken as it stands.
    // The entry {8.3, 0, ...} takes the first branch and {0, 240, ...} the second.
    if (face.points > 0) {
        font.setPointSizeF(face.points);
    } else {
        font.setPixelSize(face.pixels);
    }
    font.setWeight(static_cast<QFont::Weight>(face.weight));
    font.setItalic(face.italic);
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

QImage LoadThemeImageAt(uint32_t id, int scale) {
    int pack = kThemePackNone;
    // The early return also protects the index below: a bitmap found in no pack leaves pack at 0,
    // which would give packs[-1].
    if (FindThemeBitmap(id, &pack).isEmpty()) {
        return {};
    }
    return State().packs[pack - 1]->ReadBitmap(id, scale);
}

// Needs both packs in place. The order matters: pens are matched against the palette, the label
// column is measured with font 0, and the label width is read from the shared bitmaps, so each of
// these sources is filled first.
void BuildTables(ThemeState& s) {
    // BuildThemePalette leaves the list alone when the bitmap has no colour table, so clearing it
    // here is what makes the palette empty in that case. Colours then keep their own RGB.
    s.palette.clear();
    // The palette and the brush patterns are read pixel by pixel and tile
    // the background: always the plain copies.
    BuildThemePalette(LoadThemeImageAt(kBitmapPalette, 1), s.palette);
    for (const uint32_t id : kSharedBitmaps) {
        s.shared[id] = CreateThemeBitmap(id);
    }
    for (size_t i = 0; i < kBrushPatterns.size(); ++i) {
        const QImage image = LoadThemeImageAt(kBrushPatterns[i], 1);
        const QPixmap pattern = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
        // A pattern that is missing or does not decode gives an empty brush, and hasBrush lets a
        // caller tell this apart and paint something else.
        s.hasBrush[i] = !pattern.isNull();
        s.brushes[i] = s.hasBrush[i] ? QBrush(pattern) : QBrush();
    }
    for (size_t i = 0; i < kFonts.size(); ++i) {
        s.fonts[i] = MakeFont(kFonts[i]);
    }
    for (size_t i = 0; i < kPenColours.size(); ++i) {
        s.pens[i] = QPen(ResolveColorRef(kPenColours[i], s.palette), 1);
    }
    const QFontMetrics metrics(s.fonts[0]);
    int widest = 0;
    for (const uint32_t id : {kStrSubjectLabel, kStrMessageLabel, kStrAttachedLabel}) {
        widest = std::max(widest, metrics.horizontalAdvance(LoadQString(id)));
    }
    // The 10 is added to the widest text: label texts 40, 62 and 55 pixels wide give a column of
    // 72.
    s.labelColumnWidth = widest + 10;
    const QPixmap label = s.shared[kBitmapProgramNameLabel];
    // Measured in device-independent pixels, so the layout is the same for both copies: one 300
    // pixels wide with device pixel ratio 2 counts as 150.
    s.labelBitmapWidth = label.isNull() ? 0 : qRound(label.deviceIndependentSize().width());
}

}  // namespace

std::unique_ptr<QMessageBox> MakeThemeErrorBox(const QString& caption, const QString& text) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Information, caption, text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);  // the reason comes from outside
    return box;
}

QString ThemeProgramFolder() {
    if (!ProgramFolderOverride().isEmpty()) {
        return ProgramFolderOverride();
    }
    // The running program's own file (from /proc/self/exe), never the
    // current folder.
    std::string folder = QCoreApplication::applicationFilePath().toStdString();
    RemoveFileSpec(folder);
    return QString::fromStdString(folder);
}

// Failure has two sources, an unknown program folder and a pack that does not load, and both leave
// their reason in error for the caller to report. With the folder "/opt/app", "QelRes.rcc" is read
// from "/opt/app/QelRes.rcc".
std::unique_ptr<CResourcePack> LoadResourceLibrary(const QString& fileName, const QString& root,
                                                   QString& error) {
    std::string path = ThemeProgramFolder().toStdString();
    if (path.empty()) {
        error = QStringLiteral("The program's folder is not known.");
        return nullptr;
    }
    AppendToPath(path, fileName.toStdString());
    auto pack = std::make_unique<CResourcePack>();
    if (!pack->Load(QString::fromStdString(path), root, error)) {
        return nullptr;
    }
    return pack;
}

bool LoadTheme() {
    ThemeState& s = State();
    if (s.loaded) {
        return false;  // already loaded: nothing is loaded twice
    }
    // The order fixes the pack numbers: entry 0 is kThemePackQelRes (1) and entry 1 is
    // kThemePackVantrelRes (2), which is why other methods index with pack - 1.
    const struct {
        const char* file;
        const char* root;
    } packs[2] = {{"QelRes.rcc", "/qelres"}, {"VantrelRes.rcc", "/vantrelres"}};
    for (int i = 0; i < 2; ++i) {
        if (s.packs[i]) {
            continue;  // loaded by an earlier call that failed on the other pack
        }
        QString error;
        s.packs[i] = LoadResourceLibrary(QString::fromLatin1(packs[i].file),
                                         QString::fromLatin1(packs[i].root), error);
        if (!s.packs[i]) {
            Report(QString::fromLatin1(packs[i].file), error);
            // Stops at the first failure, so one call reports at most one pack. A pack loaded
            // before it stays in its slot, and the next call tries only the empty ones.
            return false;
        }
    }
    s.loaded = true;
    BuildTables(s);
    return true;
}

// Also drops a pack left over from a LoadTheme that failed halfway. The result is false even then,
// because loaded was never set.
bool ReleaseTheme() {
    ThemeState& s = State();
    const bool wasLoaded = s.loaded;
    s.loaded = false;
    s.shared.clear();
    s.brushes.fill(QBrush());
    s.hasBrush.fill(false);
    s.pens.fill(QPen());
    s.fonts.fill(QFont());
    s.palette.clear();
    s.labelColumnWidth = 0;
    s.labelBitmapWidth = 0;
    for (auto& pack : s.packs) {
        pack.reset();
    }
    return wasLoaded;
}

bool IsThemeLoaded() {
    return State().loaded;
}

QString ThemePackFile(int pack) {
    if ((pack != kThemePackQelRes && pack != kThemePackVantrelRes) || !State().packs[pack - 1]) {
        return {};
    }
    return State().packs[pack - 1]->FilePath();
}

// The first pack with the bitmap wins, so an id present in both comes from QelRes. Empty slots are
// skipped, which lets the look-up work with one pack or none; pack may be null when the caller
// needs only the path.
QString FindThemeBitmap(uint32_t id, int* pack) {
    ThemeState& s = State();
    for (int i = 0; i < 2; ++i) {
        if (s.packs[i]) {
            QString path = s.packs[i]->FindBitmap(id);
            if (!path.isEmpty()) {
                if (pack) {
                    *pack = i + 1;
                }
                return path;
            }
        }
    }
    if (pack) {
        *pack = kThemePackNone;
    }
    return {};
}

int ThemeBitmapScale() {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app != nullptr && app->devicePixelRatio() >= 1.5 ? 2 : 1;
}

QImage LoadThemeImage(uint32_t id) {
    return LoadThemeImageAt(id, ThemeBitmapScale());
}

QPixmap CreateThemeBitmap(uint32_t id) {
    const QImage image = LoadThemeImage(id);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QPixmap LoadThemeBitmap(uint32_t id) {
    return CreateThemeBitmap(id);
}

// The old content of bitmap is replaced even on failure, so a caller that wants to keep it must
// hold its own copy.
bool AttachThemeBitmap(uint32_t id, QPixmap& bitmap) {
    bitmap = CreateThemeBitmap(id);
    return !bitmap.isNull();
}

QBrush ThemeBrush(int index) {
    if (index < 0 || index >= kThemeBrushCount) {
        return {};
    }
    return State().brushes[static_cast<size_t>(index)];
}

bool HasThemeBrush(int index) {
    return index >= 0 && index < kThemeBrushCount && State().hasBrush[static_cast<size_t>(index)];
}

QPen ThemePen(int index) {
    if (index < 0 || index >= kThemePenCount) {
        return {};
    }
    return State().pens[static_cast<size_t>(index)];
}

// The loaded test makes a new QFont on the spot, which takes the application's default font as it
// is at the time of the call.
QFont ThemeFont(int index) {
    if (index < 0 || index >= kThemeFontCount || !State().loaded) {
        return {};
    }
    return State().fonts[static_cast<size_t>(index)];
}

QColor ThemeColour(int index) {
    return ThemeColourOf(ThemeColourRef(index));
}

QColor ThemeColourOf(ColorRef colour) {
    return ResolveColorRef(colour, State().palette);
}

// Uses find rather than operator[], which would add an empty entry for each unknown id.
QPixmap ThemeSharedBitmap(uint32_t id) {
    const auto& shared = State().shared;
    const auto it = shared.find(id);
    return it == shared.end() ? QPixmap() : it->second;
}

// This is the live list, not a copy: ReleaseTheme empties it under a caller that keeps the
// reference.
const QList<QRgb>& ThemePalette() {
    return State().palette;
}

int SelectThemePalette(bool, QPainter*) {
    return static_cast<int>(State().palette.size());
}

int LabelColumnWidth() {
    return State().labelColumnWidth;
}

int LabelBitmapWidth() {
    return State().labelBitmapWidth;
}

QString SetThemeProgramFolderForTesting(const QString& folder) {
    return std::exchange(ProgramFolderOverride(), folder);
}

// Passing an empty function turns reports off. To bring the message box back, pass in the value
// returned here.
ThemeErrorReporter SetThemeErrorReporter(ThemeErrorReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}

}  // namespace vantrel
