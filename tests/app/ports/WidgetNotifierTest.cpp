// The model's boxes as the program shows them: the look-up's connection box
// with its three buttons, and a question with Yes and No.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/ports/WidgetNotifier.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

// Show does not return until its modal box is answered, so each test queues a zero timer first.
// The timer fires inside the box's own event loop, finds the box as the active modal widget,
// records what it shows and clicks a button, which lets Show return.
class WidgetNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }

    void boxesShowTheirButtonsAndAnswerTheOneClicked() {
        // Each row gives the buttons asked for, the one to click and the mask the box must show.
        // The question row asks for 0 and still expects Yes and No, so there the kind decides the
        // buttons, not the mask.
        struct {
            NoticeKind kind;
            unsigned buttons;
            unsigned click;
            unsigned shown;
        } cases[] = {
            {NoticeKind::IconBox, 0x5200, kMessageButtonChoiceB, 0x5200},
            {NoticeKind::IconBox, 0x5200, kMessageButtonRetry, 0x5200},
            {NoticeKind::Question, 0, kMessageButtonNo, kMessageButtonYes | kMessageButtonNo},
        };
        for (const auto& c : cases) {
            unsigned mask = 0;
            // Capturing the loop's locals by reference works because the timer fires during Show,
            // within the same pass.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<CIconMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                mask = box->ButtonMask();
                QTest::mouseClick(box->Button(c.click), Qt::LeftButton);
            });
            Notice notice;
            notice.kind = c.kind;
            notice.caption = "Server Connection Error";
            notice.text = "Cannot connect.";
            notice.buttons = c.buttons;
            CWidgetNotifier notifier;
            // The result is the bit of the clicked button itself, not its position in the box.
            QCOMPARE(notifier.Show(notice), c.click);
            QCOMPARE(mask, c.shown);
        }
    }

    // A box asking for an icon by its flags shows that icon; a question
    // shows the question icon; a plain icon box keeps its bitmap.
    void boxesShowTheIconTheirFlagsAskFor_data() {
        // The kind travels as an int, which the data table can hold without registering the enum,
        // and is cast back when the notice is filled.
        QTest::addColumn<int>("kind");
        QTest::addColumn<unsigned>("iconFlags");
        QTest::addColumn<unsigned>("expected");
        QTest::newRow("error") << int(NoticeKind::IconBox) << kNoticeIconError << kNoticeIconError;
        QTest::newRow("warning") << int(NoticeKind::IconBox) << kNoticeIconWarning
                                 << kNoticeIconWarning;
        QTest::newRow("information")
            << int(NoticeKind::IconBox) << kNoticeIconInformation << kNoticeIconInformation;
        QTest::newRow("a question") << int(NoticeKind::Question) << 0u << kNoticeIconQuestion;
        // An expected value of 0 stands for no standard icon: the test then compares with the
        // notice's own bitmap.
        QTest::newRow("the icon box's bitmap") << int(NoticeKind::IconBox) << 0u << 0u;
    }
    void boxesShowTheIconTheirFlagsAskFor() {
        QFETCH(int, kind);
        QFETCH(unsigned, iconFlags);
        QFETCH(unsigned, expected);
        QImage shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<CIconMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            shown = box->Icon().toImage();
            // The notice asks for OK, but a question shows Yes and No instead. The button to click
            // is therefore picked from the mask really shown, as clicking a missing one would
            // leave Show waiting.
            const unsigned answer =
                (box->ButtonMask() & kMessageButtonOk) != 0 ? kMessageButtonOk : kMessageButtonYes;
            QTest::mouseClick(box->Button(answer), Qt::LeftButton);
        });
        Notice notice;
        notice.kind = static_cast<NoticeKind>(kind);
        // Set in every row, so the rows with flags also prove that a flag wins over the bitmap.
        notice.iconBitmap = kMessageIcon;
        notice.iconFlags = iconFlags;
        notice.caption = "Caption";
        notice.text = "Text.";
        notice.buttons = kMessageButtonOk;
        CWidgetNotifier notifier;
        notifier.Show(notice);
        QVERIFY(!shown.isNull());
        const QImage wanted = expected != 0 ? StandardMessageIcon(expected).toImage()
                                            : FindDialogBitmap(kMessageIcon).toImage();
        // Both images go to one pixel format first, since QImage compares unequal when the formats
        // differ even if the pictures look alike.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 wanted.convertToFormat(QImage::Format_ARGB32));
        // The four standard icons differ from one another and from the bitmap.
        if (expected != 0) {
            // Without this check a standard icon that came back as the plain bitmap would pass the
            // comparison above.
            QVERIFY(
                shown.convertToFormat(QImage::Format_ARGB32) !=
                FindDialogBitmap(kMessageIcon).toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }
};

QTEST_MAIN(WidgetNotifierTest)
#include "WidgetNotifierTest.moc"
