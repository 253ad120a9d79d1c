// Renders every registered window offscreen into a PNG file and checks that
// the picture shows something drawn, not an empty frame, and that every
// button in it is inside the window with its caption drawn.
#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QtTest>
#include <bit>

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/screenshots/Screenshots.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::screenshots {

std::vector<Shot>& Shots() {
    static std::vector<Shot> shots;
    return shots;
}

namespace {

// The pixels of `area` that stand out from its commonest colour: the ink of
// a caption (or an image) as opposed to a face, a gradient or a fill.
// Pixels of `area` that stand out from its most common colour by `contrast`
// grey levels or more.
int InkIn(const QImage& image, const QRect& area, int contrast = 96) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    int ink = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        ink += std::abs(qGray(it.key()) - qGray(common)) >= contrast ? it.value() : 0;
    }
    return ink;
}

}  // namespace

QString ButtonProblem(const QWidget* window, const QImage& image) {
    const QRect bounds(QPoint(0, 0), window->size());
    int shown = 0;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window)) {
            continue;
        }
        ++shown;
        const QString name =
            button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        const QRect r(button->mapTo(window, QPoint(0, 0)), button->size());
        if (r.width() < 10 || r.height() < 10 || !bounds.contains(r)) {
            return QStringLiteral("button \"%1\" is not inside the window").arg(name);
        }
        // A tool button that shows only its icon has no caption to look for.
        const auto* tool = qobject_cast<const QToolButton*>(button);
        const bool captioned =
            qobject_cast<const QelBitmapButton*>(button) != nullptr ||
            (!button->text().isEmpty() &&
             (tool == nullptr || tool->toolButtonStyle() != Qt::ToolButtonIconOnly));
        if (!captioned) {
            continue;
        }
        // Inside the border and the focus ring the caption must be drawn (the
        // picture may hold more pixels than the window has: high density).
        const qreal ratio = image.devicePixelRatio();
        const QRect inner = r.adjusted(4, 4, -4, -4);
        const QRect pixels(QPoint(qRound(inner.x() * ratio), qRound(inner.y() * ratio)),
                           QSize(qRound(inner.width() * ratio), qRound(inner.height() * ratio)));
        // A disabled button's caption is greyed, as everywhere on the
        // desktop: it still has to be there, with less contrast.
        if (InkIn(image, pixels, button->isEnabled() ? 96 : 48) < 15) {
            return QStringLiteral("button \"%1\" shows no caption").arg(name);
        }
    }
    if (const auto* box = qobject_cast<const CMessageDialog*>(window)) {
        const int wanted = std::popcount(box->ButtonMask() & 0x7F00u);
        if (shown != wanted) {
            return QStringLiteral("the box shows %1 of its %2 buttons").arg(shown).arg(wanted);
        }
    }
    return {};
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
        const QString problem = ButtonProblem(window.get(), image);
        QVERIFY2(problem.isEmpty(), qPrintable(path + ": " + problem));
    }

    // The harness itself: a box whose buttons are gone, and a button that
    // draws a face without its caption, are refused; a sound box passes.
    void harnessRefusesButtonsThatShowNothing() {
        struct Blank : QPushButton {
            using QPushButton::QPushButton;
            void paintEvent(QPaintEvent*) override {
                QPainter(this).fillRect(rect(), QColor(0xD6, 0xD6, 0xEB));
            }
        };
        const auto problemOf = [](QWidget& window) {
            window.show();
            if (!QTest::qWaitForWindowExposed(&window)) {
                return QStringLiteral("not exposed");
            }
            QCoreApplication::processEvents();
            return ButtonProblem(&window, window.grab().toImage());
        };
        CIconMessageBox sound(nullptr, kMessageIcon);
        sound.SetMessage(QStringLiteral("Save?"), QString(), 0x1C00, kNoDefaultButton);
        QCOMPARE(problemOf(sound), QString());

        CIconMessageBox buttonless(nullptr, kMessageIcon);
        buttonless.SetMessage(QStringLiteral("Save?"), QString(), 0x1C00, kNoDefaultButton);
        buttonless.show();
        for (QelBitmapButton* button : buttonless.findChildren<QelBitmapButton*>()) {
            button->hide();
        }
        QVERIFY(problemOf(buttonless).contains(QStringLiteral("0 of its 3")));

        QWidget window;
        window.resize(200, 80);
        auto* blank = new Blank(QStringLiteral("OK"), &window);
        blank->setGeometry(100, 40, 75, 23);
        QVERIFY(problemOf(window).contains(QStringLiteral("shows no caption")));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
