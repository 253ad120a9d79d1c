// Proves the widget test path: a QApplication and a widget that renders
// offscreen into real pixels.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QtTest>

class SmokeTest : public QObject {
    Q_OBJECT

private slots:
    void widgetRendersOffscreen() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QLabel label(QStringLiteral("Vantrel"));
        label.resize(120, 40);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const QImage image = label.grab().toImage();
        QCOMPARE(image.size(), QSize(120, 40));
        // Some pixel differs from the background: the text was drawn.
        const QRgb background = image.pixel(0, 0);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) {
                drawn = image.pixel(x, y) != background;
            }
        }
        QVERIFY(drawn);
    }
};

QTEST_MAIN(SmokeTest)
#include "SmokeTest.moc"
