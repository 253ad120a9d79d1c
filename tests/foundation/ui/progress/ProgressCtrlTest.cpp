// The progress control: the progress messages and calls, and what it paints.
#include <QImage>
#include <QtTest>

#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/WindowMessages.h"

using namespace vantrel;

// Drives a progress bar through window messages and direct calls, then grabs it as an image and
// checks single pixels. The range, position and step feed a shown percent, which the messages and
// calls return and the painting turns into a bar width. Each test builds its own bar, so only the
// theme loaded before the first test and released after the last is shared.
class ProgressCtrlTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }

    void messagesAnswerAsTheCommonControl() {
        CQelProgressCtrl bar;
        QCOMPARE(SendWindowMessage(&bar, PBM_SETRANGE, 0, (200 << 16) | 10), LResult(1));
        QCOMPARE(bar.Lower(), 10);
        QCOMPARE(bar.Upper(), 200);
        // The reply is the new shown percent, not the previous position: 100 of 200 is 50, plus
        // one gives 51.
        QCOMPARE(SendWindowMessage(&bar, PBM_SETPOS, 100, 0), LResult(51));
        QCOMPARE(SendWindowMessage(&bar, PBM_GETPOS, 0, 0), LResult(100));
        QCOMPARE(SendWindowMessage(&bar, PBM_SETSTEP, 30, 0), LResult(0));
        QCOMPARE(SendWindowMessage(&bar, PBM_STEPIT, 0, 0), LResult(66));
        QCOMPARE(bar.Position(), 130);
        // Changing the range leaves the position at 130, which against an upper limit of 3 is
        // capped at 100.
        QCOMPARE(SendWindowMessage(&bar, PBM_SETRANGE32, WParam(-5), 3), LResult(100));
        int limit = 0;
        // A nonzero first argument asks for the lower limit, zero for the upper.
        SendWindowMessage(&bar, PBM_GETRANGE, 1, reinterpret_cast<LParam>(&limit));
        QCOMPARE(limit, -5);
        SendWindowMessage(&bar, PBM_GETRANGE, 0, reinterpret_cast<LParam>(&limit));
        QCOMPARE(limit, 3);
        // A null pointer only repaints.
        QCOMPARE(SendWindowMessage(&bar, PBM_GETRANGE, 0, 0), LResult(100));
    }

    void callsKeepTheirValues() {
        CQelProgressCtrl bar;
        bar.SetRange(-1, 100);
        int lower = 0;
        int upper = 0;
        bar.GetRange(&lower, &upper);
        QCOMPARE(lower, -1);
        QCOMPARE(upper, 100);
        QCOMPARE(bar.SetPos(-40), 1);  // clamped: the bar never runs backwards
        bar.SetPos(99);
        bar.SetStep(5);
        // 99 plus 5 is 104: the answer stays capped at 100 while the stored position runs on,
        // reaching 109 after the second step.
        QCOMPARE(bar.StepIt(), 100);
        QCOMPARE(bar.StepIt(), 100);
        QCOMPARE(bar.Position(), 109);
    }

    void paintsTheBarAcrossItsPercent_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("barRight");  // first pixel past the bar
        QTest::newRow("0 shows 1%") << 0 << 2;
        QTest::newRow("50 shows 51%") << 50 << 102;
        QTest::newRow("100 ends one short") << 100 << 199;
    }
    void paintsTheBarAcrossItsPercent() {
        QFETCH(int, position);
        QFETCH(int, barRight);
        CQelProgressCtrl bar;
        bar.resize(200, 18);
        bar.SetPos(position);
        const QImage image = bar.grab().toImage();
        const QColor barColour = ThemeColour(21);
        // The first row inside the frame holds no text.
        QCOMPARE(QColor(image.pixel(1, 1)), barColour);
        QCOMPARE(QColor(image.pixel(barRight - 1, 1)), barColour);
        // A full bar ends at column 199, the last one, so no white pixel is expected after it.
        if (barRight < 199) {
            QCOMPARE(QColor(image.pixel(barRight, 1)), QColor(Qt::white));
        }
        QVERIFY(QColor(image.pixel(199, 1)) != barColour || barRight == 199);
    }

    void monochromeDrawsBlack() {
        CQelProgressCtrl bar;
        bar.resize(200, 18);
        bar.SetMonochrome(true);
        bar.SetPos(50);
        const QImage image = bar.grab().toImage();
        QCOMPARE(QColor(image.pixel(50, 1)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(150, 1)), QColor(Qt::white));
    }
};

QTEST_MAIN(ProgressCtrlTest)
#include "ProgressCtrlTest.moc"
