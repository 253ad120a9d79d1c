// The markup label's drawing: its size, colours and escaped outside text.
// The rules it draws by are tested without Qt in rules/.
#include <QImage>
#include <QtTest>
#include <string>
#include <vector>

#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/MarkupTheme.h"
#include "foundation/ui/markup/rules/Markup.h"

using namespace vantrel;

namespace {

// Sets marked-up text on a real label and checks its size, position and base colour. For the
// colours, Render places the label on a white host widget and grabs an image, in which CountColour
// counts the pixels near an expected colour. Sizes are worked out from the markup fonts' own
// metrics, so they follow the fonts of the machine.
constexpr MarkupColour kRed = 0x020000CC;
constexpr MarkupColour kGrey = 0x02999999;

// Pixels of roughly the given colour in the image.
int CountColour(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Blended pixels at the edges of letters are rarely the exact colour, hence the
            // tolerance. At 40 per channel the grey, 0x99 = 153, still stays apart from black (0)
            // and white (255).
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

QImage Render(CMarkupLabel& label) {
    QWidget host;
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    host.resize(label.size() + QSize(4, 4));
    label.setParent(&host);
    label.move(2, 2);
    const QImage image = host.grab().toImage();
    // The label belongs to the caller, often on its stack. It has to leave the host before the
    // host is destroyed, because a QWidget deletes its children.
    label.setParent(nullptr);
    return image;
}

}  // namespace

class MarkupLabelTest : public QObject {
    Q_OBJECT

private slots:
    void labelSizesItselfAndDrawsColours() {
        CMarkupLabel label(nullptr, 400);
        label.SetText(
            QStringLiteral("<C>QC_ERROR_TITLE</C>Error title\n\n<C>QC_NORMAL_TEXT</C>"
                           "An explanation in black."));
        const int line = QFontMetrics(MarkupFont(true)).height();
        // The title, the empty line between the two newlines and the explanation make three lines,
        // each as high as the bold font.
        QCOMPARE(label.height(), 3 * line);
        QCOMPARE(label.sizeHint(), label.size());
        QVERIFY(label.width() <= 400);
        const QImage image = Render(label);
        QVERIFY(CountColour(image, ToQColor(kRed)) > 10);
        QVERIFY(CountColour(image, Qt::black) > 10);

        // The same label now showing an escaped copy of hostile text has no
        // red at all and is exactly as wide as the text in the normal font.
        const QString hostile = QStringLiteral("<C>QC_ERROR_TITLE</C>x <B>y");
        label.SetText(QString::fromStdString(EscapeMarkup(hostile.toStdString())));
        QCOMPARE(label.height(), line);
        // The label is one pixel wider than its text, hence the + 1.
        const int plainWidth = QFontMetrics(MarkupFont(false)).horizontalAdvance(hostile) + 1;
        QVERIFY2(std::abs(label.width() - plainWidth) <= 2,
                 qPrintable(QString::number(label.width())));
        const QImage escaped = Render(label);
        QCOMPARE(CountColour(escaped, ToQColor(kRed)), 0);
        QVERIFY(CountColour(escaped, Qt::black) > 10);
    }

    void disabledLabelIsGrey() {
        CMarkupLabel label;
        label.SetText(QStringLiteral("Disabled text"));
        // The text carries no colour tag, so it is drawn in the base colour, which disabling the
        // label turns to grey.
        label.setEnabled(false);
        QCOMPARE(label.BaseColour(), kGrey);
        const QImage image = Render(label);
        QVERIFY(CountColour(image, ToQColor(kGrey)) > 10);
        QCOMPARE(CountColour(image, Qt::black), 0);
    }

    void wrapWidthReflows() {
        // The rectangle gives the position and the wrap width. Its height of 10 does not last:
        // SetText makes the label one line high.
        CMarkupLabel label(nullptr, QRect(5, 6, 600, 10));
        QCOMPARE(label.WrapWidth(), 600);
        label.SetText(QStringLiteral("several words that wrap when the label is made narrow"));
        const int line = QFontMetrics(MarkupFont(true)).height();
        QCOMPARE(label.height(), line);
        QCOMPARE(label.pos(), QPoint(5, 6));
        // A new wrap width lays out the present text again at once, without another SetText, and
        // leaves the label where it stands.
        label.SetWrapWidth(80);
        QVERIFY(label.height() >= 4 * line);
        QVERIFY(label.width() <= 81 + QFontMetrics(MarkupFont(false)).horizontalAdvance("narrow"));
        QCOMPARE(label.pos(), QPoint(5, 6));
    }
};

QTEST_MAIN(MarkupLabelTest)
#include "MarkupLabelTest.moc"
