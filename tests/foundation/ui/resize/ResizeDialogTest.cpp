// The resizable dialog: the size remembered per name, clamped when it comes
// back, the grip drag held at the minimum, and dialogs that never size.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest>

#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/resize/QelResizeDialog.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// Opens small dialogs, resizes them by code or by dragging the grip, and checks the size they take
// and the size left in the settings. A dialog that calls InitSizing while initialising gets a
// grip, a minimum and a stored size; one that doesn't stays fixed. Hiding writes the size under
// the dialog's name and showing reads it back, so tests that need a stored value write it before
// show. Each test waits for exposure before checking the result.
class ContactDialog : public QelResizeDialog {
public:
    ContactDialog() : QelResizeDialog(nullptr, 3) {
        resize(500, 350);
        SetMinimumTrackSize(469, 319);
    }
    // The base initialisation runs first, then sizing is switched on; the constructor has already
    // set the designed size and the minimum by then.
    bool OnInitDialog() override {
        QelResizeDialog::OnInitDialog();
        return InitSizing();
    }
    // Records the size passed to this hook, so a test can tell that a plain resize call reaches it
    // with the new client size.
    void Resize(int cx, int cy) override {
        QelResizeDialog::Resize(cx, cy);
        ++resizes;
        lastSize = QSize(cx, cy);
    }
    std::string GetResizeName() const override { return "EditContact"; }
    int resizes = 0;
    QSize lastSize;
};

// Sizing on, but no name of its own and no minimum set.
class PlainSizingDialog : public QelResizeDialog {
public:
    PlainSizingDialog() : QelResizeDialog(nullptr, 3) { resize(300, 200); }
    bool OnInitDialog() override {
        QelResizeDialog::OnInitDialog();
        return InitSizing();
    }
};

class FixedDialog : public QelResizeDialog {
public:
    FixedDialog() : QelResizeDialog(nullptr, 3) { resize(320, 180); }
};

// Delivers the event synchronously, so the caller can check the dialog on the next line. The local
// position is worked out from the global one at each call, because the grip moves as the dialog
// changes size. On release no button is held any more.
void SendMouse(QWidget* target, QEvent::Type type, QPoint globalPos) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, target->mapFromGlobal(globalPos), globalPos, Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class ResizeDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Stored sizes must not carry over between tests: one test leaves a ResizeBase value and a
    // later one expects none.
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() { test::LeaveEnvironment(); }

    void closedSizeOpensAgain() {
        {
            ContactDialog dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.SizingInitialised());
            dialog.resize(600, 400);
            QCOMPARE(dialog.lastSize, QSize(600, 400));
            // QRect counts its corner inclusively, so the grip touching the corner of a 600 by 400
            // dialog ends at 599, 399.
            QCOMPARE(dialog.Grip()->geometry().bottomRight(), QPoint(599, 399));
            dialog.hide();
        }
        QCOMPARE(ReadStoredDialogSize("EditContact"), (DialogSize{600, 400}));
        ContactDialog again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), QSize(600, 400));
    }

    void storedSizeIsClamped_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("opens");
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QTest::newRow("below the minimum") << 100 << 50 << QSize(469, 319);
        QTest::newRow("beyond the screen") << 20000 << 20000 << screen;
        // One bad side discards the whole stored size: the valid height of 400 isn't used either.
        QTest::newRow("not positive: designed size") << -3 << 400 << QSize(500, 350);
    }
    void storedSizeIsClamped() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, opens);
        QVERIFY(WriteStoredDialogSize("EditContact", {width, height}));
        ContactDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), opens);
    }

    void valueOfAnotherLengthIsIgnored() {
        // The first two bytes are 600 and the last two 400, low byte first, but the value is two
        // bytes short of eight, so the dialog opens at its designed size.
        const uint8_t bytes[6] = {0x58, 0x02, 0, 0, 0x90, 0x01};
        QCOMPARE(WriteResizeDialogState("EditContact", bytes), 0);
        ContactDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(500, 350));
    }

    void gripDragStopsAtTheMinimum() {
        ContactDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* grip = dialog.Grip();
        QVERIFY(grip != nullptr && grip->isVisible());
        // Kept in global coordinates, since the grip's own origin shifts during the drag.
        const QPoint start = grip->mapToGlobal(QPoint(3, 3));
        SendMouse(grip, QEvent::MouseButtonPress, start);
        QVERIFY(dialog.Dragging());
        SendMouse(grip, QEvent::MouseMove, start + QPoint(80, 40));
        QCOMPARE(dialog.size(), QSize(580, 390));
        // Unclamped this would be 500 - 400 = 100 wide and 350 - 400 = -50 high, so both sides
        // stop at the minimum.
        SendMouse(grip, QEvent::MouseMove, start - QPoint(400, 400));
        QCOMPARE(dialog.size(), QSize(469, 319));
        SendMouse(grip, QEvent::MouseButtonRelease, start - QPoint(400, 400));
        QVERIFY(!dialog.Dragging());
        // The grip follows the corner.
        QCOMPARE(grip->geometry().bottomRight(), QPoint(468, 318));
    }

    void unsetMinimumIsTheDesignedSize() {
        PlainSizingDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.MinimumTrackSize(), (DialogSize{300, 200}));
        QCOMPARE(dialog.minimumSize(), QSize(300, 200));
    }

    void withoutANameItSharesResizeBase() {
        {
            PlainSizingDialog dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.resize(340, 260);
            dialog.hide();
        }
        // A dialog that doesn't override GetResizeName is stored under this shared key.
        QCOMPARE(ReadStoredDialogSize("ResizeBase"), (DialogSize{340, 260}));
    }

    void dialogWithoutSizingKeepsItsSize() {
        FixedDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.SizingInitialised());
        QVERIFY(dialog.Grip() == nullptr);
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(dialog.minimumSize(), QSize(320, 180));
        QCOMPARE(dialog.maximumSize(), QSize(320, 180));
        dialog.hide();
        QVERIFY(!ReadStoredDialogSize("ResizeBase"));
    }
};

QTEST_MAIN(ResizeDialogTest)
#include "ResizeDialogTest.moc"
