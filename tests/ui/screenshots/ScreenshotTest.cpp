// Renders every registered window offscreen into a PNG file and checks that
// the picture shows something drawn, not an empty frame.
#include <QDir>
#include <QImage>
#include <QSet>
#include <QtTest>

#include "foundation/ui/theme/Theme.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/screenshots/Screenshots.h"

namespace vantrel::screenshots {

std::vector<Shot>& Shots() {
    static std::vector<Shot> shots;
    return shots;
}

}  // namespace vantrel::screenshots

using namespace vantrel;
using namespace vantrel::screenshots;

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Shots that store settings write them into folders of their own.
        test::EnterFreshEnvironment();
        SetThemeErrorReporter([](const QString& caption, const QString& text) {
            QFAIL(qPrintable(caption + ": " + text));
        });
        QVERIFY(LoadTheme());
        QVERIFY(QDir().mkpath(QStringLiteral(VANTREL_SCREENSHOT_DIR)));
        QVERIFY(!Shots().empty());
    }

    void cleanupTestCase() {
        ReleaseTheme();
        test::LeaveEnvironment();
    }

    void shot_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < Shots().size(); ++i) {
            QTest::newRow(Shots()[i].name) << static_cast<int>(i);
        }
    }

    void shot() {
        QFETCH(int, index);
        const Shot& shot = Shots()[static_cast<size_t>(index)];
        std::unique_ptr<QWidget> window = shot.make();
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        QVERIFY(!image.isNull());

        const QString path = QStringLiteral(VANTREL_SCREENSHOT_DIR "/%1.png").arg(shot.name);
        QVERIFY2(image.save(path, "PNG"), qPrintable(path));

        // Text and images bring anti-aliased shades; a frame or a fill does not.
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ++counts[image.pixel(x, y)];
            }
        }
        int background = 0;
        for (const int n : counts) {
            background = std::max(background, n);
        }
        const qint64 total = qint64(image.width()) * image.height();
        QVERIFY2(counts.size() >= 8, qPrintable(path + " shows only flat colour"));
        QVERIFY2(total - background >= total / 200, qPrintable(path + " is nearly blank"));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
