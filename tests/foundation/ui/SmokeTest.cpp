// The path every widget test stands on: the offscreen platform, the theme's
// resource packs found and checked from the build tree, and a themed control
// drawn into real pixels that are the pack's own.
#include <QApplication>
#include <QImage>
#include <QtTest>

#include "foundation/BitmapIds.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

class SmokeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { ReleaseTheme(); }

    void aThemedButtonDrawsThePacksBitmapOffscreen() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(LoadTheme());
        QVERIFY(IsThemeLoaded());
        const QImage face = LoadThemeImage(kBitmapOkButton);
        QVERIFY(!face.isNull());

        QelBitmapButton button;
        QVERIFY(button.LoadBitmaps(kBitmapOkButton));
        button.SizeToContent();
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QImage drawn = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = face.scaled(drawn.size()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), button.size() * button.devicePixelRatioF());
        // Every pixel is the pack's: the face was drawn, not the plain
        // caption face that stands in for a missing pack.
        QCOMPARE(drawn, expected);
    }
};

QTEST_MAIN(SmokeTest)
#include "SmokeTest.moc"
