// The model's boxes as the program shows them: the look-up's connection box
// with its three buttons, and a question with Yes and No.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/ports/WidgetNotifier.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

class WidgetNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }

    void boxesShowTheirButtonsAndAnswerTheOneClicked() {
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
            QCOMPARE(notifier.Show(notice), c.click);
            QCOMPARE(mask, c.shown);
        }
    }
};

QTEST_MAIN(WidgetNotifierTest)
#include "WidgetNotifierTest.moc"
