// The form-view base: bitmap buttons and tooltips from the control table,
// the toolbar row, control placing, the background brush and the help
// commands.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/formview/QelFormView.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/Opener.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;
using vantrel::test::OpenBox;
using vantrel::test::RecordOpenedUrls;

namespace {

// Rows: a full button in the toolbar, one with three faces only, a
// tooltip-only control, and two more toolbar buttons.
constexpr ControlTableEntry kTable[] = {
    {10, 8000, 256, 257, 258, 259, 1, 0},
    {11, 8001, 256, 257, 258, 0, 0, 0},
    {12, 8002, 0, 0, 0, 0, 0, 0},
    {13, 0, 7000, 7001, 7002, 7003, 1, 0},
    {14, 0, 0, 0, 0, 0, 1, 0},
};

// The view under test: it registers kTable and creates one plain push button for each row's id, so
// lookups succeed for 10 to 14 and fail for an id such as 99. The buttons are direct children,
// owned and deleted by the view.
class TestView : public QelFormView {
public:
    explicit TestView(int background = -1) : QelFormView(nullptr, 1, background) {
        SetControlTable(kTable);
        // The caption carries the id, so a test can check that a bitmap button took over the text
        // of the plain button it stands in for.
        for (int id : {10, 11, 12, 13, 14}) {
            auto* control = new QPushButton(QStringLiteral("b%1").arg(id), this);
            SetControlId(control, id);
        }
        resize(400, 200);
    }
};

}  // namespace

// Each test builds its own views on the stack. What they share is the theme, loaded once up front,
// and the opener launcher, which is put back after every test.
class FormViewTest : public QObject {
    Q_OBJECT

private slots:
    // Bitmaps, strings and brushes are looked up by number in the tests below, so the theme has to
    // be there first. If this check fails, Qt Test skips the test functions.
    void initTestCase() { QVERIFY(LoadTheme()); }
    // Runs after each test function, also after one that stopped at a failed check, so a launcher
    // set for one test does not stay in place for the next.
    void cleanup() { SetOpenerLauncher({}); }

    void bitmapButtonsOnlyForRowsWithAllFourFaces() {
        TestView view;
        view.OnInitialUpdate();
        QVERIFY(view.CreateBitmapButtons());
        // Rows 10 and 13 have four bitmap ids that are not zero. Row 11 has 0 for the fourth, and
        // rows 12 and 14 have none, so two buttons remain.
        QCOMPARE(view.Buttons().size(), size_t(2));
        // The bitmap button answers to the id of the plain button, so code that looks controls up
        // by id keeps working after the exchange.
        auto* first = qobject_cast<QelBitmapButton*>(FindControl(&view, 10));
        auto* fourth = qobject_cast<QelBitmapButton*>(FindControl(&view, 13));
        QVERIFY(first != nullptr && fourth != nullptr);
        QCOMPARE(view.Buttons()[0], first);
        QCOMPARE(first->text(), QStringLiteral("b10"));
        // Sized to its bitmap.
        QCOMPARE(first->size(), QSize(75, 23));
        // Three faces are not enough.
        QVERIFY(qobject_cast<QelBitmapButton*>(FindControl(&view, 11)) == nullptr);
        // Tells a control that was left as a plain button from one that is gone, since the failed
        // cast above would give null for both.
        QVERIFY(FindControl(&view, 11) != nullptr);
    }

    void tooltipsComeFromTheTable() {
        TestView view;
        // The second column of the table is the text id: 8000 for row 10 and 8002 for row 12. Row
        // 14 has 0 there and gives an empty text.
        QCOMPARE(view.ToolTipText(10), QStringLiteral("Help Error"));
        QCOMPARE(view.ToolTipText(12), QStringLiteral("Unable to display help"));
        QVERIFY(view.ToolTipText(14).isEmpty());
        QVERIFY(view.FindControlEntry(99) == nullptr);
        QCOMPARE(view.FindControlEntry(13)->normalBitmapId, 7000u);
    }

    void toolbarButtonsLineUpAfterTheLabelColumn() {
        TestView view;
        FindControl(&view, 10)->resize(30, 20);
        FindControl(&view, 13)->resize(30, 20);
        FindControl(&view, 14)->resize(40, 20);
        QVERIFY(view.LayoutToolbarButtons());
        // Rows 10, 13 and 14 have 1 in the seventh column and form the row, with one pixel between
        // buttons: 30 + 1 = 31 for the second, 31 + 30 + 1 = 62 for the third.
        const int x = LabelColumnWidth() + 2;
        QCOMPARE(FindControl(&view, 10)->pos(), QPoint(x, 8));
        QCOMPARE(FindControl(&view, 13)->pos(), QPoint(x + 31, 8));
        QCOMPARE(FindControl(&view, 14)->pos(), QPoint(x + 62, 8));
        // A missing control stops the row; those before it stay moved.
        delete FindControl(&view, 13);
        // Moved away first, so that finding it back at x proves the second call placed it before
        // it stopped at the missing 13.
        FindControl(&view, 10)->move(0, 0);
        QVERIFY(!view.LayoutToolbarButtons());
        QCOMPARE(FindControl(&view, 10)->pos(), QPoint(x, 8));
    }

    void placeControlFromTheRightAndWithoutSize() {
        TestView view;
        QWidget* control = FindControl(&view, 12);
        control->setGeometry(5, 5, 50, 20);
        Rect out;
        // With the last argument true, x is the right edge: 300 - 80 = 220 becomes the left one.
        QVERIFY(view.PlaceControl(300, 40, 80, 24, 0, 12, &out, nullptr, true));
        QCOMPARE(control->geometry(), QRect(220, 40, 80, 24));
        QCOMPARE(out.Width(), 80);
        // The size passed is ignored and the present width of 80 is used for the right edge, so
        // the left stays 300 - 80 = 220 and only the top changes.
        QVERIFY(view.PlaceControl(300, 60, 0, 0, kPlaceNoSize, 12, nullptr, nullptr, true));
        QCOMPARE(control->geometry(), QRect(220, 60, 80, 24));
        // The position passed is ignored, and only the size becomes 10 x 10.
        QVERIFY(view.PlaceControl(0, 0, 10, 10, kPlaceNoMove, 12, nullptr, nullptr, false));
        QCOMPARE(control->geometry(), QRect(220, 60, 10, 10));
        QVERIFY(!view.PlaceControl(0, 0, 10, 10, 0, 99, &out, nullptr, false));
    }

    // A background bitmap the pack does not hold leaves no empty or black
    // page: the view paints the theme's view brush, as one without a bitmap.
    void aMissingBackgroundBitmapPaintsTheThemeBrush() {
        QelFormView plain(nullptr, 1, -1);
        QelFormView missing(nullptr, 1, 59999);
        plain.resize(160, 90);
        missing.resize(160, 90);
        QCOMPARE(missing.grab().toImage(), plain.grab().toImage());
        // Two views that painted nothing at all would also compare equal, so the brush itself is
        // checked too.
        QVERIFY(missing.BackgroundBrush().style() != Qt::NoBrush);
    }

    // A view given a background bitmap shows its pattern, tiled from the
    // top-left corner; one without shows the theme's view brush.
    void theBackgroundIsTheViewsBitmapOrTheThemeBrush() {
        QelFormView plain(nullptr, 1, -1);
        QelFormView patterned(nullptr, 1, 6039);
        plain.resize(200, 120);
        patterned.resize(200, 120);
        const QImage drawn = patterned.grab().toImage();
        const QImage tile = patterned.BackgroundBrush().texture().toImage();
        QVERIFY(!tile.isNull());
        // Tiling from (0, 0) means that pixel p equals the tile's pixel at p modulo the tile size.
        // The samples include both opposite corners of the 200 x 120 view.
        for (const QPoint p : {QPoint(0, 0), QPoint(37, 61), QPoint(150, 100), QPoint(199, 119)}) {
            QCOMPARE(QColor(drawn.pixel(p)),
                     QColor(tile.pixel(p.x() % tile.width(), p.y() % tile.height())));
        }
        const QImage themed = plain.grab().toImage();
        const QImage themeTile = ThemeBrush(2).texture().toImage();
        // The theme's brush may be a texture or a plain colour, and a plain colour has a null
        // texture.
        if (!themeTile.isNull()) {
            QCOMPARE(QColor(themed.pixel(37, 61)),
                     QColor(themeTile.pixel(37 % themeTile.width(), 61 % themeTile.height())));
        } else {
            QCOMPARE(QColor(themed.pixel(37, 61)), ThemeBrush(2).color());
        }
        QVERIFY(drawn != themed);
    }

    void helpCommandsReportWhatFailed() {
        QTemporaryDir dir;
        QFile guide(dir.filePath(QStringLiteral("guide.pdf")));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.write("%PDF-1.4\n");
        guide.close();
        std::vector<QUrl> opened;
        RecordOpenedUrls(opened);
        TestView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.m_indexHelpFile = guide.fileName();
        // Results above 32 mean success and the rest failure, as with ShellExecute.
        QVERIFY(view.OnHelpIndex() > 32);
        QCOMPARE(opened.size(), size_t(1));

        const struct {
            QString path;
            QString text;
        } rows[] = {
            {QString(), QStringLiteral("Unable to find help file")},
            {dir.filePath(QStringLiteral("gone.pdf")), QStringLiteral("Unable to find help file")},
            {QStringLiteral("ftp://example.org/help"), QStringLiteral("Unable to display help")},
        };
        for (const auto& row : rows) {
            view.m_contextHelpFile = row.path;
            QString caption, text;
            // Queued before the command because the command does not return while its message box
            // is open. The timer fires inside the box's event loop, copies the texts and closes
            // the box with Escape. If no box is found, caption stays empty and the comparison
            // below fails.
            QTimer::singleShot(0, [&] {
                CMessageDialog* box = OpenBox();
                QVERIFY(box != nullptr);
                caption = box->windowTitle();
                text = box->MessageText();
                QTest::keyClick(box, Qt::Key_Escape);
            });
            QVERIFY(view.OnHelpContext() <= 32);
            QCOMPARE(caption, QStringLiteral("Help Error"));
            QCOMPARE(text, row.text);
        }
        // Still the one address from the index command: none of the three failures reached the
        // launcher.
        QCOMPARE(opened.size(), size_t(1));
    }
};

QTEST_MAIN(FormViewTest)
#include "FormViewTest.moc"
