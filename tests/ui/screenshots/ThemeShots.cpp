// The theme's own windows: every bitmap of the packs, a themed dialog
// background with its caption band, and the box for a pack that is missing.
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/theme/ThemedCaption.h"
#include "platform/qt/QtStrings.h"
#include "tests/ui/screenshots/Screenshots.h"
#include "tools/respack/BitmapTable.h"

using namespace vantrel;

namespace {

// Every bitmap of the table at its own size, with its id and description.
std::unique_ptr<QWidget> BitmapSheet() {
    auto sheet = std::make_unique<QWidget>();
    sheet->setWindowTitle(QStringLiteral("Theme bitmaps"));
    sheet->setAutoFillBackground(true);
    // The automatic fill paints the Window role of the palette, so this colour is what puts white
    // behind the bitmaps.
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(palette);
    // The layout belongs to the sheet, and each label made below without a parent becomes the
    // sheet's child when it is added, so deleting the sheet frees them too.
    auto* grid = new QGridLayout(sheet.get());
    QList<respack::BitmapEntry> table;
    QString error;
    respack::ReadBitmapTable(QStringLiteral(VANTREL_SOURCE_ROOT "/resources/bitmaps.txt"), table,
                             error);
    constexpr int kColumns = 4;
    for (int i = 0; i < table.size(); ++i) {
        const auto& e = table[i];
        auto* image = new QLabel;
        image->setPixmap(LoadThemeBitmap(e.id));
        auto* text = new QLabel(QStringLiteral("%1  %2").arg(e.id).arg(e.description));
        text->setFont(ThemeFont(0));
        text->setWordWrap(true);
        // A fixed width together with word wrap makes a long description grow downwards instead of
        // widening its column.
        text->setFixedWidth(150);
        // Each entry takes two grid columns, the image and then its text: entry 5 goes to row 5 /
        // 4 = 1, columns 2 and 3.
        grid->addWidget(image, i / kColumns, (i % kColumns) * 2);
        grid->addWidget(text, i / kColumns, (i % kColumns) * 2 + 1);
    }
    return sheet;
}

// A top-level window on theme brush 0 with the caption band.
class BandWindow : public QWidget {
public:
    explicit BandWindow(bool active) : m_active(active) {
        setWindowTitle(QStringLiteral("Themed dialog"));
        resize(360, 130);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(26, 26, 26, 14);
        auto* title = new QLabel(active ? QStringLiteral("An active dialog on brush 0")
                                        : QStringLiteral("An inactive dialog on brush 0"));
        title->setFont(ThemeFont(5));
        auto* label = new QLabel(LoadQString(10000) + QStringLiteral("  ") + LoadQString(10001) +
                                 QStringLiteral("  ") + LoadQString(10002));
        label->setFont(ThemeFont(0));
        auto* buttons = new QLabel;
        buttons->setPixmap(LoadThemeBitmap(256));
        layout->addWidget(title);
        layout->addWidget(label);
        layout->addWidget(buttons, 0, Qt::AlignRight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The brush covers the whole window, so it has to come before the caption, which it would
        // otherwise paint over. The child labels are drawn after this, on top of both.
        painter.fillRect(rect(), ThemeBrush(0));
        PaintThemedCaption(painter, this, m_active);
    }

private:
    // Set by the constructor and not read from the window's real activation, so each shot asks for
    // its own state wherever the focus is.
    bool m_active;
};

std::unique_ptr<QWidget> MissingPackBox() {
    // Both inserts are fixed text, so the box can be shown while the pack is present.
    return MakeThemeErrorBox(LoadQString(10005),
                             FormatQString(10003, {QStringLiteral("VantrelRes.rcc"),
                                                   QStringLiteral("No such file or directory")}));
}

}  // namespace

VANTREL_SCREENSHOT("theme-bitmaps", BitmapSheet);
VANTREL_SCREENSHOT("theme-dialog-active", [] { return std::make_unique<BandWindow>(true); });
VANTREL_SCREENSHOT("theme-dialog-inactive", [] { return std::make_unique<BandWindow>(false); });
VANTREL_SCREENSHOT("theme-error-loading-resources", MissingPackBox);
