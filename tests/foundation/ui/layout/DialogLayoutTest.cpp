// The layout helpers on widgets that are never shown: exclusive right and
// bottom edges, references nested in other widgets, missing controls.
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/layout/LayoutFont.h"

using namespace vantrel;

namespace {

// The ids given to the fixture's widgets. kNested belongs to a child of the group box, not of the
// parent, and kMissing is given to no widget.
constexpr int kControl = 1;
constexpr int kReference = 2;
constexpr int kNested = 3;
constexpr int kMissing = 99;

// The lowest pixel row of `area` with dark ink: the bottom of the letters of
// a text without descenders, that is its baseline.
int LastInkRow(const QImage& image, const QRect& area) {
    // Stays -1 when the area holds no dark pixel. Callers check for a positive row first, because
    // two areas without ink would otherwise compare as equal.
    int last = -1;
    // Rows are read from top to bottom and each one with ink overwrites the last, so the lowest
    // remains. QRect's bottom and right are inclusive, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // On a white ground, the faint grey pixels of smoothed letter edges stay above this
            // limit and do not count as ink.
            if (qGray(image.pixel(x, y)) < 100) {
                last = y;
                break;
            }
        }
    }
    return last;
}

// Gives the four edges as text for a failure message, for example (10,20)-(40,35) for the control
// as the fixture places it.
QString Describe(const Rect& r) {
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// A 400 x 300 parent with the control at (10, 20) sized 30 x 15, the reference
// at (50, 10) sized 40 x 20, and a second reference at (5, 7) sized 20 x 10
// inside a group box placed at (100, 100).
struct Fixture {
    // Owns the other widgets through Qt's parent links, so the three pointers below are valid as
    // long as the fixture lives. No layout manager is installed, so geometry changes only when a
    // test or a helper sets it.
    QWidget parent;
    QWidget* control;
    QWidget* reference;
    QWidget* nested;

    Fixture() {
        parent.resize(400, 300);
        control = new QPushButton(QStringLiteral("OK"), &parent);
        control->setGeometry(10, 20, 30, 15);
        SetControlId(control, kControl);
        reference = new QLabel(QStringLiteral("Reference"), &parent);
        reference->setGeometry(50, 10, 40, 20);
        SetControlId(reference, kReference);
        auto* group = new QGroupBox(&parent);
        // The nested label's position counts from this box: (5, 7) inside it is (105, 107) in the
        // parent.
        group->setGeometry(100, 100, 200, 100);
        nested = new QLabel(QStringLiteral("Nested"), group);
        nested->setGeometry(5, 7, 20, 10);
        SetControlId(nested, kNested);
    }

    // Reads the control back through the id lookup, with exclusive right and bottom edges: before
    // any call that is 10 + 30 = 40 and 20 + 15 = 35. The result of the lookup is not checked, so
    // an absent control would give the untouched rectangle.
    Rect ControlRect() const {
        Rect r;
        GetControlRect(&parent, kControl, r);
        return r;
    }
};

// One row of the edge table: a label for the failure message, the helper call to run on a new
// fixture's parent, and where the control must be afterwards.
struct EdgeCase {
    const char* name;
    std::function<void(QWidget*)> apply;
    Rect expected;  // of the control, in the parent's coordinates
};

}  // namespace

// Tests the helpers that find controls by id and move or size them. Most tests compare exact
// geometry computed from the fixture's numbers or from font metrics. The two on-screen tests
// render the widgets and compare rows of ink instead, so they also catch a formula that is
// consistent but does not match what Qt draws.
class DialogLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // The numbers follow from the control's 30 x 15 and the reference's edges 50, 10, 90 and 30.
    // Aligning right gives 90 - 30 = 60, centring horizontally 50 + 20 - 15 = 55, and a gap of 3
    // to the right 90 + 1 + 3 = 94. Two above, the bottom is 10 - 2 - 1 = 7 and the top 7 - 15 =
    // -8. The indent is 18 from the reference's left edge: 50 + 18 = 68 when the other control
    // moves, 50 - 18 = 32 when the widget passed in does.
    void edgeTable() {
        const EdgeCase cases[] = {
            {"align left",
             [](QWidget* p) { AlignControlLeft(p, kControl, kReference); },
             {50, 20, 80, 35}},
            {"align right",
             [](QWidget* p) { AlignControlRight(p, kControl, kReference); },
             {60, 20, 90, 35}},
            {"align top",
             [](QWidget* p) { AlignControlTop(p, kControl, kReference); },
             {10, 10, 40, 25}},
            {"align bottom",
             [](QWidget* p) { AlignControlBottom(p, kControl, kReference); },
             {10, 15, 40, 30}},
            // 10 + 20 / 2 - 15 / 2 = 13
            {"centre vertically",
             [](QWidget* p) { CenterControlVertically(p, kControl, kReference); },
             {10, 13, 40, 28}},
            {"centre horizontally",
             [](QWidget* p) { CenterControlHorizontally(p, kControl, kReference); },
             {55, 20, 85, 35}},
            {"right of, gap 3",
             [](QWidget* p) { PlaceControlRightOf(p, kControl, kReference, 3); },
             {94, 20, 124, 35}},
            // The reference's bottom edge is 30 (exclusive): 30 + 1 + 5.
            {"below, gap 5",
             [](QWidget* p) { PlaceControlBelow(p, kControl, kReference, 5); },
             {10, 36, 40, 51}},
            // Bottom = 10 - 5 - 1 = 4, so the top is 4 - 15.
            {"above, gap 5",
             [](QWidget* p) { PlaceControlAbove(p, kControl, kReference, 5); },
             {10, -11, 40, 4}},
            {"below aligned",
             [](QWidget* p) { PlaceControlBelowAligned(p, kControl, kReference, 0); },
             {50, 31, 80, 46}},
            {"above aligned",
             [](QWidget* p) { PlaceControlAboveAligned(p, kControl, kReference, 2); },
             {50, -8, 80, 7}},
            {"move to", [](QWidget* p) { MoveControlTo(p, kControl, 7, 9); }, {7, 9, 37, 24}},
            {"top right to",
             [](QWidget* p) { MoveControlTopRightTo(p, kControl, 200, 50); },
             {170, 50, 200, 65}},
            {"top to", [](QWidget* p) { MoveControlTopTo(p, kControl, 60); }, {10, 60, 40, 75}},
            {"bottom to",
             [](QWidget* p) { MoveControlBottomTo(p, kControl, 60); },
             {10, 45, 40, 60}},
            {"left to", [](QWidget* p) { MoveControlLeftTo(p, kControl, 3); }, {3, 20, 33, 35}},
            {"offset", [](QWidget* p) { OffsetControl(p, kControl, -4, 6); }, {6, 26, 36, 41}},
            {"offset horizontally",
             [](QWidget* p) { OffsetControlHorizontally(p, kControl, 5); },
             {15, 20, 45, 35}},
            {"width", [](QWidget* p) { SetControlWidth(p, kControl, 50); }, {10, 20, 60, 35}},
            {"height", [](QWidget* p) { SetControlHeight(p, kControl, 5); }, {10, 20, 40, 25}},
            {"right", [](QWidget* p) { SetControlRight(p, kControl, 100); }, {10, 20, 100, 35}},
            {"bottom", [](QWidget* p) { SetControlBottom(p, kControl, 100); }, {10, 20, 40, 100}},
            // A control inside the group box is the group's, not the parent's.
            {"below a nested reference",
             [](QWidget* p) { PlaceControlBelowAligned(p, kControl, kNested, 0); },
             {10, 20, 40, 35}},
            {"indent other",
             [](QWidget* p) { IndentControl(p, FindControl(p, kReference), kControl, true); },
             {68, 20, 98, 35}},
            {"indent self",
             [](QWidget* p) { IndentControl(p, FindControl(p, kControl), kReference, false); },
             {32, 20, 62, 35}},
        };
        for (const EdgeCase& c : cases) {
            // A new fixture for every row, so each expected rectangle counts from the same start
            // and the order of the rows does not matter.
            Fixture f;
            c.apply(&f.parent);
            // Compares by hand instead of with QCOMPARE so the message can name the row and show
            // both rectangles.
            QVERIFY2(f.ControlRect() == c.expected,
                     qPrintable(QStringLiteral("%1: got %2, want %3")
                                    .arg(QLatin1String(c.name), Describe(f.ControlRect()),
                                         Describe(c.expected))));
            // Placing controls must not bring the parent onto the screen as a side effect.
            QVERIFY(!f.parent.isVisible());
        }
    }

    void aNestedControlIsMovedThroughItsOwnParent() {
        Fixture f;
        // The parent finds only its direct children, so this call does nothing, and the lookup
        // further down returns false for the same reason.
        MoveControlTo(&f.parent, kNested, 120, 130);
        QCOMPARE(f.nested->pos(), QPoint(5, 7));
        Rect r;
        QVERIFY(!GetControlRect(&f.parent, kNested, r));
        QWidget* group = f.nested->parentWidget();
        // Through the group box the id is found, and the target counts from the group's corner:
        // the 20 x 10 label at (20, 30) ends at (40, 40).
        MoveControlTo(group, kNested, 20, 30);
        QCOMPARE(f.nested->pos(), QPoint(20, 30));
        QVERIFY(GetControlRect(group, kNested, r));
        QCOMPARE(r, (Rect{20, 30, 40, 40}));
    }

    // Each call lacks one thing it needs: the control, the reference, the widget passed by
    // pointer, or the parent. Whichever it is, the helper must give up before it moves anything,
    // not after a first step.
    void missingControlsMoveNothing() {
        const std::function<void(QWidget*)> calls[] = {
            [](QWidget* p) { AlignControlLeft(p, kMissing, kReference); },
            [](QWidget* p) { AlignControlLeft(p, kControl, kMissing); },
            [](QWidget* p) { AlignControlRight(p, kControl, kMissing); },
            [](QWidget* p) { AlignControlTop(p, kControl, kMissing); },
            [](QWidget* p) { AlignControlBottom(p, kControl, kMissing); },
            [](QWidget* p) { CenterControlVertically(p, kControl, kMissing); },
            [](QWidget* p) { CenterControlHorizontally(p, kMissing, kReference); },
            [](QWidget* p) { PlaceControlRightOf(p, kControl, kMissing, 1); },
            [](QWidget* p) { PlaceControlBelow(p, kMissing, kReference, 1); },
            [](QWidget* p) { PlaceControlAbove(p, kControl, kMissing, 1); },
            [](QWidget* p) { PlaceControlBelowAligned(p, kControl, kMissing, 1); },
            [](QWidget* p) { PlaceControlAboveAligned(p, kMissing, kReference, 1); },
            [](QWidget* p) { MoveControlTo(p, kMissing, 0, 0); },
            [](QWidget* p) { MoveControlTopRightTo(p, kMissing, 0, 0); },
            [](QWidget* p) { MoveControlTopTo(p, kMissing, 0); },
            [](QWidget* p) { MoveControlBottomTo(p, kMissing, 0); },
            [](QWidget* p) { MoveControlLeftTo(p, kMissing, 0); },
            [](QWidget* p) { OffsetControl(p, kMissing, 1, 1); },
            [](QWidget* p) { SetControlWidth(p, kMissing, 1); },
            [](QWidget* p) { SetControlHeight(p, kMissing, 1); },
            [](QWidget* p) { SetControlRight(p, kMissing, 1); },
            [](QWidget* p) { SetControlBottom(p, kMissing, 1); },
            [](QWidget* p) {
                // A size no measurement can give, so any write to it would show.
                QSize size(-1, -1);
                FitControlToText(p, kMissing, 0, size, 0);
                QCOMPARE(size, QSize(-1, -1));
            },
            [](QWidget* p) { IndentControl(p, FindControl(p, kControl), kMissing, true); },
            [](QWidget* p) { IndentControl(p, nullptr, kControl, true); },
            [](QWidget* p) {
                AlignBaselineWithEdit(p, FindControl(p, kControl), 4, kMissing, 0, 1);
            },
            [](QWidget* p) { AlignBaselineWithControl(p, nullptr, 4, kReference, 0, 2); },
            [](QWidget*) { AlignControlLeft(nullptr, kControl, kReference); },
        };
        // All three widgets are compared, not just the control, because some helpers could move
        // the reference or the wrong widget instead.
        for (const auto& call : calls) {
            Fixture f;
            const QRect control = f.control->geometry();
            const QRect reference = f.reference->geometry();
            const QRect nested = f.nested->geometry();
            call(&f.parent);
            QCOMPARE(f.control->geometry(), control);
            QCOMPARE(f.reference->geometry(), reference);
            QCOMPARE(f.nested->geometry(), nested);
        }
    }

    void cornersAreExclusive() {
        Fixture f;
        QPoint p(-1, -1);
        GetControlTopLeft(&f.parent, kControl, p);
        QCOMPARE(p, QPoint(10, 20));
        // One past the last pixel column: 10 + 30 = 40, where QRect::right() would give 39. The
        // bottom is 20 + 15 = 35 in the same way.
        GetControlTopRight(&f.parent, kControl, p);
        QCOMPARE(p, QPoint(40, 20));
        QVERIFY(GetControlBottomRight(&f.parent, kControl, p));
        QCOMPARE(p, QPoint(40, 35));
        QVERIFY(GetControlBottomLeft(&f.parent, kControl, p));
        QCOMPARE(p, QPoint(10, 35));

        // A failed lookup must leave the caller's point as it was, so a value no fixture control
        // has is put in beforehand.
        QPoint untouched(-7, -7);
        GetControlTopLeft(&f.parent, kMissing, untouched);
        GetControlTopRight(&f.parent, kMissing, untouched);
        QVERIFY(!GetControlBottomRight(&f.parent, kMissing, untouched));
        QVERIFY(!GetControlBottomLeft(&f.parent, kMissing, untouched));
        QCOMPARE(untouched, QPoint(-7, -7));
    }

    void fitToTextWrapsWithinTheLimit() {
        QWidget parent;
        auto* label = new QLabel(
            QStringLiteral("A sentence long enough to need several lines when it is narrow"),
            &parent);
        // Too small for the text on purpose: the size must be replaced while the position (12, 34)
        // is kept.
        label->setGeometry(12, 34, 5, 5);
        SetControlId(label, kControl);

        QSize wide;
        // A limit of 0 means no limit, so the whole sentence is measured as one line. The size
        // comes back in wide and is also set on the label.
        FitControlToText(&parent, kControl, 4, wide, 0);
        QCOMPARE(label->geometry(), QRect(QPoint(12, 34), wide));
        const int lineHeight = QFontMetrics(LayoutFont(4)).height();
        QCOMPARE(wide.height(), lineHeight);

        // A limit of a third of the one-line width, whatever face font 4
        // resolves to on this machine, needs at least three lines.
        const int limit = wide.width() / 3;
        QSize narrow;
        FitControlToText(&parent, kControl, 4, narrow, limit);
        // The narrow size is checked only by bounds, since the place where lines break depends on
        // the face. The label must still have exactly the size reported.
        QVERIFY(narrow.width() <= limit);
        QVERIFY(narrow.height() >= 3 * lineHeight);
        QCOMPARE(label->geometry(), QRect(QPoint(12, 34), narrow));
    }

    void baselineOfALabelFollowsTheEdit() {
        QWidget parent;
        parent.resize(300, 100);
        auto* edit = new QLineEdit(&parent);
        edit->setFont(LayoutFont(4));
        edit->setGeometry(80, 40, 150, 24);
        auto* label = new QLabel(QStringLiteral("Name:"), &parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // its text starts at its top
        label->setGeometry(10, 0, 60, 15);
        SetControlId(label, kReference);

        // The label's own font is never set here, so the expected places come from the font
        // numbers passed to the helper: 4 for the edit and 1 for the label.
        const int editAscent = QFontMetrics(LayoutFont(4)).ascent();
        const int labelAscent = QFontMetrics(LayoutFont(1)).ascent();
        // Where the text starts below the edit's top edge. It counts from the edit, not from the
        // parent, and is therefore added to the edit's y of 40 below.
        const int top = EditFormattingTop(edit);
        QVERIFY(top > 0 && top < 24);

        // The last argument selects what moves: 1 the label, 0 the edit. The label's new top is
        // the edit's baseline less the label's ascent. With a text top of 4 and ascents of 12 and
        // 10, for example, that is 40 + 4 + 12 - 10 = 46.
        AlignBaselineWithEdit(&parent, edit, 4, kReference, 1, 1);
        QCOMPARE(label->geometry(), QRect(10, 40 + top + editAscent - labelAscent, 60, 15));
        QCOMPARE(edit->geometry(), QRect(80, 40, 150, 24));

        // The other way the edit moves and the two come back to the same
        // relative place.
        label->move(10, 100);
        AlignBaselineWithEdit(&parent, edit, 4, kReference, 1, 0);
        // The same equation solved for the edit. With the example numbers it goes to 100 + 10 - 12
        // - 4 = 94, and both baselines lie at 110.
        QCOMPARE(edit->geometry(), QRect(80, 100 + labelAscent - editAscent - top, 150, 24));
        QCOMPARE(label->geometry(), QRect(10, 100, 60, 15));
    }

    // What the user sees: the bottom row of ink of "NAME" (no descenders) in
    // the label and in the edit lies on the same pixel row, whichever way the
    // label aligns its text inside a box taller than the text.
    void baselinesMeetOnScreen_data() {
        // The alignment travels as an int and is turned back into Qt flags in the test. The
        // heights 22 and 21 cover the halving of spare space for both an even and an odd box.
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("labelHeight");
        QTest::addColumn<int>("mode");
        QTest::newRow("top, label moves") << int(Qt::AlignLeft | Qt::AlignTop) << 15 << 1;
        QTest::newRow("centred, label moves") << int(Qt::AlignLeft | Qt::AlignVCenter) << 22 << 1;
        QTest::newRow("centred, odd height") << int(Qt::AlignLeft | Qt::AlignVCenter) << 21 << 1;
        QTest::newRow("bottom, label moves") << int(Qt::AlignLeft | Qt::AlignBottom) << 30 << 1;
        QTest::newRow("centred, edit moves") << int(Qt::AlignLeft | Qt::AlignVCenter) << 22 << 0;
        QTest::newRow("top, edit moves") << int(Qt::AlignLeft | Qt::AlignTop) << 25 << 0;
    }

    void baselinesMeetOnScreen() {
        QFETCH(int, alignment);
        QFETCH(int, labelHeight);
        QFETCH(int, mode);
        QWidget parent;
        parent.setAutoFillBackground(true);
        // A white ground with dark text is what LastInkRow relies on; on a dark ground every pixel
        // would count as ink.
        parent.setPalette(QPalette(Qt::white));
        parent.resize(300, 120);
        auto* edit = new QLineEdit(QStringLiteral("NAME"), &parent);
        edit->setFont(LayoutFont(4));
        edit->setGeometry(80, 40, 150, 24);
        auto* label = new QLabel(QStringLiteral("NAME"), &parent);
        label->setFont(LayoutFont(4));
        label->setAlignment(Qt::Alignment(alignment));
        // The label starts well away from the matching row in both modes, so a helper that did
        // nothing would fail. Its columns end before the edit's begin at 80, so neither area picks
        // up the other's ink.
        label->setGeometry(10, mode == 1 ? 0 : 60, 60, labelHeight);
        SetControlId(label, kReference);

        // Both texts use font 4, so the ascents cancel out, and what is left to get right is the
        // label's alignment and the text top inside the edit.
        AlignBaselineWithEdit(&parent, edit, 4, kReference, 4, mode);
        const QImage image = parent.grab().toImage();
        const int labelInk = LastInkRow(image, label->geometry());
        // Cuts the edit's border out of the search, since a dark frame line below the letters
        // would be taken for their baseline.
        const int editInk = LastInkRow(image, edit->geometry().adjusted(4, 3, -4, -3));
        // Without this check, two areas with no ink would both give -1 and pass.
        QVERIFY(labelInk > 0);
        QCOMPARE(labelInk, editInk);
    }

    // What the user sees: the label's text stands on a line 4 pixels below
    // the control's text, whichever of the two moves, measured by the ink
    // on screen; the moved one keeps its x and size, the other stays.
    void baselineWithAControl_data() {
        // Mode 1 moves the label, and every other value tried here moves the control. The last row
        // also swaps in another pair of fonts, so the result cannot depend on one pair of ascents.
        QTest::addColumn<int>("controlFont");
        QTest::addColumn<int>("labelFont");
        QTest::addColumn<int>("mode");
        QTest::newRow("label moves") << 0 << 5 << 1;
        QTest::newRow("control moves") << 0 << 5 << 2;
        QTest::newRow("control moves, any other mode") << 4 << 1 << 0;
    }

    void baselineWithAControl() {
        QFETCH(int, controlFont);
        QFETCH(int, labelFont);
        QFETCH(int, mode);
        QWidget parent;
        parent.setAutoFillBackground(true);
        parent.setPalette(QPalette(Qt::white));
        parent.resize(300, 160);
        // Both texts start at their control's top, as a static's does.
        auto* control = new QLabel(QStringLiteral("NAME"), &parent);
        control->setFont(LayoutFont(controlFont));
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control->setGeometry(5, 50, 80, 30);
        auto* label = new QLabel(QStringLiteral("NAME"), &parent);
        label->setFont(LayoutFont(labelFont));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Begins above the control when the label is to move and below it when the control is, so
        // the widget that moves has to change its y.
        label->setGeometry(100, mode == 1 ? 0 : 110, 60, 20);
        SetControlId(label, kReference);
        const QRect controlBefore = control->geometry();
        const QRect labelBefore = label->geometry();

        AlignBaselineWithControl(&parent, control, controlFont, kReference, labelFont, mode);
        // Rendered after the move, so the ink is searched inside the new rectangles.
        const QImage image = parent.grab().toImage();
        const int controlInk = LastInkRow(image, control->geometry());
        QVERIFY(controlInk > 0);
        QCOMPARE(LastInkRow(image, label->geometry()), controlInk + 4);
        QWidget* moved = mode == 1 ? static_cast<QWidget*>(label) : control;
        const QRect movedBefore = mode == 1 ? labelBefore : controlBefore;
        QCOMPARE(moved->x(), movedBefore.x());
        QCOMPARE(moved->size(), movedBefore.size());
        // Rules out a helper that left both where they were.
        QVERIFY(moved->y() != movedBefore.y());
        QCOMPARE((mode == 1 ? static_cast<QWidget*>(control) : label)->geometry(),
                 mode == 1 ? controlBefore : labelBefore);
    }

    void heightFittersUseTheBorderOfTheStyle() {
        const QFont font = LayoutFont(4);
        const int line = QFontMetrics(font).height();
        struct Row {
            int style;
            int border;
        } rows[] = {
            {kBorderNone, kCyFrame},        {kBorderWindowEdge, kCyEdge},
            {kBorderClientEdge, kCyBorder}, {kBorderWindowEdge | kBorderClientEdge, kCyEdge},
            {kBorderFrame, kCyFrame},
        };
        // The border height depends on the style: none or frame counts kCyFrame, window edge
        // kCyEdge and client edge kCyBorder. When both edges are set, the window edge decides.
        for (const Row& row : rows) {
            QWidget control;
            control.setGeometry(3, 4, 70, 10);
            SetControlBorderStyle(&control, row.style);
            FitControlHeightToFont(&control, font, 3);
            // One line, the border at top and bottom, and the extra pixels. With a line of 16 and
            // a border of 2, for example, that is 16 + 4 + 3 = 23. The old height of 10 plays no
            // part.
            QCOMPARE(control.geometry(), QRect(3, 4, 70, line + 2 * row.border + 3));
            // The helper allows for one line more than the count passed, so 2 gives three lines: 3
            // * 16 + 4 + 1 = 53 with the same example numbers.
            FitControlHeightToLines(&control, font, 2, 1);
            QCOMPARE(control.geometry(), QRect(3, 4, 70, 3 * line + 2 * row.border + 1));
            // A count of 0 changes nothing: the height from the call before stays and the extra 50
            // is not added.
            FitControlHeightToLines(&control, font, 0, 50);
            QCOMPARE(control.geometry(), QRect(3, 4, 70, 3 * line + 2 * row.border + 1));
        }
    }

    // Measured on the first call: when what font 4 resolves to changes
    // afterwards (another face standing in for it), the height stays.
    void standardHeightIsMeasuredOnce() {
        // The first value is taken before any substitution is set, so it reflects the usual face
        // of font 4.
        const int first = GetStandardControlHeight();
        QCOMPARE(first, QFontMetrics(LayoutFont(4)).height() + 2 * kCyBorder + 5);
        const QString requested = LayoutFont(4).family();
        const int height = QFontMetrics(LayoutFont(4)).height();
        QString other;
        // Looks for an installed family whose line height differs when it stands in for font 4.
        // The previous substitute is removed on each round, because Qt keeps a list per family and
        // adds new entries to its end.
        for (const QString& family : QFontDatabase::families()) {
            QFont::removeSubstitutions(requested);
            QFont::insertSubstitution(requested, family);
            if (QFontMetrics(LayoutFont(4)).height() != height) {
                other = family;
                break;
            }
        }
        // If every face measured the same, the comparison below would hold even without a stored
        // height, so the test fails instead of passing without proof.
        QVERIFY2(!other.isEmpty(), "no installed face measures differently from font 4");
        QCOMPARE(GetStandardControlHeight(), first);
        QFont::removeSubstitutions(requested);
    }

    // A wizard frame holds its pages; a control id that one page lacks must
    // not reach the control with that id on another page.
    void aMissingIdOnOnePageLeavesAnotherPagesControlAlone() {
        QWidget frame;
        auto* first = new QWidget(&frame);
        auto* second = new QWidget(&frame);
        auto* reference = new QLabel(first);
        SetControlId(reference, kReference);
        reference->setGeometry(10, 10, 50, 20);
        auto* other = new QLabel(second);
        SetControlId(other, kControl);
        other->setGeometry(100, 100, 30, 15);
        // The frame's direct children are the two pages, which have no ids, so neither the control
        // nor the reference is found from here.
        PlaceControlBelow(&frame, kControl, kReference, 5);
        MoveControlTo(&frame, kControl, 0, 0);
        QCOMPARE(other->geometry(), QRect(100, 100, 30, 15));
        // This page does hold the control, but the reference is on the other page. A reference
        // that is not found must stop the move just as a missing control does.
        PlaceControlBelow(second, kControl, kReference, 5);
        QCOMPARE(other->geometry(), QRect(100, 100, 30, 15));
    }

    void idsAreFoundAmongDirectChildrenOnly() {
        QWidget parent;
        auto* group = new QGroupBox(&parent);
        auto* deep = new QLabel(group);
        // The same id is used at two levels, and the group comes first among the parent's
        // children, so a search that went into it would return this label instead of the direct
        // one.
        SetControlId(deep, 5);
        auto* direct = new QLabel(&parent);
        SetControlId(direct, 5);
        auto* deepOnly = new QLabel(group);
        SetControlId(deepOnly, 7);
        QCOMPARE(FindControl(&parent, 5), direct);
        QCOMPARE(FindControl(group, 5), deep);
        QCOMPARE(FindControl(&parent, 6), nullptr);
        // Id 7 exists, but only inside the group, so the parent must report it missing just like
        // the unused 6.
        QCOMPARE(FindControl(&parent, 7), nullptr);
        QCOMPARE(FindControl(group, 7), deepOnly);
        QCOMPARE(GetControlId(direct), 5);
        // A widget that was never given an id reports 0, so 0 cannot tell a real control apart.
        QCOMPARE(GetControlId(group), 0);
        // Setting the id also names the widget, which makes it findable by object name.
        QCOMPARE(direct->objectName(), QStringLiteral("control5"));
    }
};

// Creates the QApplication that has to exist before the first QWidget, then runs the slots in the
// order they are declared.
QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
