// The theme's own windows: every bitmap of the packs, a dialog of the dialog
// base with its caption band, and the box for a pack that is missing.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/QtStrings.h"
#include "tests/screenshots/Screenshots.h"
#include "tools/respack/BitmapTable.h"

using namespace vantrel;

namespace {

// Every bitmap of the table at its own size, with its id and description.
std::unique_ptr<QWidget> BitmapSheet() {
    auto sheet = std::make_unique<QWidget>();
    sheet->setWindowTitle(QStringLiteral("Theme bitmaps"));
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(palette);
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
        text->setFixedWidth(150);
        grid->addWidget(image, i / kColumns, (i % kColumns) * 2);
        grid->addWidget(text, i / kColumns, (i % kColumns) * 2 + 1);
    }
    return sheet;
}

// A real dialog of the program's dialog base on brush 0 with its caption
// band, a title, a line of text and an OK button; `active` false shows it as
// a dialog that has lost the activation.
class ThemedDialog : public CQelDialog {
public:
    explicit ThemedDialog(bool active) : CQelDialog(nullptr, 0, false), m_active(active) {
        setWindowTitle(QStringLiteral("Themed dialog"));
        resize(360, 130);
        auto* title = new QLabel(active ? QStringLiteral("An active dialog on brush 0")
                                        : QStringLiteral("An inactive dialog on brush 0"),
                                 this);
        title->setFont(ThemeFont(5));
        title->setGeometry(26, 26, 300, 18);
        auto* label = new QLabel(LoadQString(10000) + QStringLiteral("  ") + LoadQString(10001) +
                                     QStringLiteral("  ") + LoadQString(10002),
                                 this);
        label->setFont(ThemeFont(0));
        label->setGeometry(26, 50, 300, 18);
        auto* ok = new QelBitmapButton(this);
        SetControlId(ok, 1);
        ok->setText(QStringLiteral("OK"));
        ok->LoadBitmaps(256, 257, 258, 259);
        ok->SizeToContent();
        const int ids[] = {1};
        AlignButtonsBottomRight(ids);
    }

protected:
    void showEvent(QShowEvent* event) override {
        CQelDialog::showEvent(event);
        if (!m_active) {
            // Another window takes the activation, as when the user turns
            // to another program.
            QTimer::singleShot(0, this, [this] {
                m_other = std::make_unique<QWidget>();
                m_other->setGeometry(0, 0, 1, 1);
                m_other->show();
                m_other->activateWindow();
            });
        }
    }

private:
    bool m_active;
    std::unique_ptr<QWidget> m_other;
};

std::unique_ptr<QWidget> MissingPackBox() {
    return MakeThemeErrorBox(LoadQString(10005),
                             FormatQString(10003, {QStringLiteral("VantrelRes.rcc"),
                                                   QStringLiteral("No such file or directory")}));
}

}  // namespace

VANTREL_SCREENSHOT("theme-bitmaps", BitmapSheet);
VANTREL_SCREENSHOT("theme-dialog-active", [] { return std::make_unique<ThemedDialog>(true); });
VANTREL_SCREENSHOT("theme-dialog-inactive", [] { return std::make_unique<ThemedDialog>(false); });
VANTREL_SCREENSHOT("theme-error-loading-resources", MissingPackBox);
