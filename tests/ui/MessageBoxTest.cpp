// Message boxes: the sizing rule as a function, the Enter and Esc rules with
// real keys, the result flags and the layout of the three kinds of box.
#include <QtTest>
#include <functional>

#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/messagebox/MessageBoxLayout.h"
#include "foundation/ui/messagebox/PlainMessageBox.h"
#include "foundation/ui/messagebox/WaitMessageBox.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

namespace {

// Checks the box geometry first as pure arithmetic with an invented text measure, then on real
// boxes answered with keys and clicks. Run() opens a box whose show call blocks, and acts on it
// from a timer that fires inside the box's own event loop; the value returned is the box's answer.
// kStillOpen is not a button flag, so it tells a box that ignored its input from one that was
// answered. The bitmaps come from TestBitmaps, set before each test and removed after it, which
// fixes the sizes the layout checks count on. The wait notice does not block and is tested without
// Run().
constexpr int kStillOpen = -5;

// Every button face is 75 x 23; the icons are 32 x 32.
QPixmap TestBitmaps(uint32_t id) {
    QPixmap p(id == kMessageIcon || id == kWaitIcon ? QSize(32, 32) : QSize(75, 23));
    // The message icon gets a colour of its own so that iconBoxLayout can find and count its
    // pixels in a picture of the box.
    p.fill(id == kMessageIcon ? Qt::darkCyan : Qt::darkGray);
    return p;
}

// Shows `box` with `show` and, once it is on screen, runs `act`; a box that
// is still open afterwards is closed and answers kStillOpen.
int Run(CMessageDialog& box, const std::function<int()>& show,
        const std::function<void(CMessageDialog&)>& act) {
    // Queued before show() is called, because show() does not return until the box closes. The
    // lambda holds references to the arguments of Run(), which stay alive while show() blocks.
    QTimer::singleShot(0, [&box, &act] {
        if (!QTest::qWaitForWindowActive(&box)) {
            qWarning("message box not active");
        }
        act(box);
        // An ignored key leaves the box open, and show() would then never return. The same happens
        // when a check inside `act` fails, since that only leaves the lambda; closing the box here
        // lets the test go on.
        if (box.isVisible()) {
            box.done(kStillOpen);
        }
    });
    return show();
}

// Sends the key where a user's key would go: to the focused control, or to the box itself when
// nothing in it has the focus.
void Key(CMessageDialog& box, int key) {
    QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
}

void Measure(int fixedWidth, int lines, int maxWidth, int& width, int& height) {
    width = std::min(fixedWidth, maxWidth);
    height = 16 * (fixedWidth > maxWidth ? lines + 1 : lines);
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    // The boxes built in a test take their button faces and icons from this source, so it is set
    // before any of them exists.
    void init() { SetDialogBitmapSource(TestBitmaps); }
    void cleanup() { SetDialogBitmapSource({}); }

    void sizingRule() {
        // A one-line text of 100 pixels with OK (75 wide) and a frame 6 wide.
        MessageBoxSizing s;
        s.nonClientWidth = 6;
        s.nonClientHeight = 30;
        int offered = 0;
        s.measureText = [&offered](int maxWidth, int& w, int& h) {
            offered = maxWidth;
            Measure(100, 1, maxWidth, w, h);
        };
        s.buttons = {{kMessageButtonOk, 75, 23}};
        MessageBoxGeometry g = ComputeMessageBoxGeometry(s);
        // The maximum of 614 less the left margin of 26 and the frame of 6: 582 pixels are offered
        // to the text.
        QCOMPARE(offered, 614 - 26 - 6);
        // The text of 100 is widened to 126; with 26 on both sides the client is 178, and the
        // frame makes it 184.
        QCOMPARE(g.windowWidth, 184);
        QCOMPARE(g.text, (Rect{26, 26, 152, 42}));  // widened by 26
        // The 54 are the gaps: 26 above the text, 14 between text and buttons, 14 below the
        // buttons. The window is 123 high and its client 93, so the button ends at 93 - 14 = 79.
        QCOMPARE(g.windowHeight, 16 + 23 + 30 + 54);
        QCOMPARE(g.clientWidth, 178);
        QCOMPARE(g.buttons.size(), size_t(1));
        QCOMPARE(g.buttons[0].rect,
                 (Rect{77, 56, 152, 79}));  // 26 from the right, 14 from the bottom

        // A long text is held to the maximum and not widened.
        s.textLeftMargin = 58;
        s.measureText = [](int maxWidth, int& w, int& h) { Measure(5000, 3, maxWidth, w, h); };
        g = ComputeMessageBoxGeometry(s);
        // The wider left margin leaves 614 - 58 - 6 = 550 for the text. The right margin is not
        // part of the maximum, so the window comes to 640.
        QCOMPARE(g.text, (Rect{58, 26, 58 + 550, 26 + 64}));
        QCOMPARE(g.windowWidth, 58 + 550 + 26 + 6);

        // Seven buttons outgrow a short text; buttons stand highest flag
        // rightmost, 5 apart.
        s.textLeftMargin = 26;
        s.measureText = [](int maxWidth, int& w, int& h) { Measure(40, 1, maxWidth, w, h); };
        s.buttons.clear();
        for (const auto& row : kMessageButtons) {
            s.buttons.push_back({row.flag, 75, 23});
        }
        g = ComputeMessageBoxGeometry(s);
        // Seven buttons of 75 with six gaps of 5 take 555, and the two margins of 26 make 607. The
        // sum here counts seven gaps, hence 47 instead of 52. With the frame the window is 613
        // wide.
        QCOMPARE(g.windowWidth, 80 * 7 + 47 + 6);
        QCOMPARE(g.buttons.size(), size_t(7));
        QCOMPARE(g.buttons[0].flag, kMessageButtonChoiceB);
        QCOMPARE(g.buttons[0].rect.right, g.clientWidth - 26);
        // The result lists the buttons from right to left. With a client of 607 the first spans
        // 506 to 581 and the second ends at 501.
        for (size_t i = 1; i < g.buttons.size(); ++i) {
            QCOMPARE(g.buttons[i].rect.right, g.buttons[i - 1].rect.left - 5);
            QCOMPARE(g.buttons[i].rect.bottom, g.clientHeight - 14);
        }
        QCOMPARE(g.buttons.back().flag, kMessageButtonOk);

        // No buttons (the wait notice).
        s.buttons.clear();
        g = ComputeMessageBoxGeometry(s);
        // The gaps stay at 54 although there is no button row; only the 23 of the button height
        // drop out.
        QCOMPARE(g.windowHeight, 16 + 30 + 54);
        // The text of 40 is still widened by 26, which gives the 66.
        QCOMPARE(g.windowWidth, 26 + 66 + 26 + 6);
        QVERIFY(g.buttons.empty());
    }

    // Esc answers with Cancel where there is one, or with the only button, and is ignored for Yes
    // and No. Enter presses the focused button. The masks are sums of flags: 0xC00 is 0x400 (Yes)
    // and 0x800 (No), and 0x1C00 adds 0x1000 (Cancel).
    void enterAndEsc_data() {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<uint>("focus");  // 0: leave the focus where the box put it
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");

        // Without a default button the focus starts on the first tab stop, so Enter on a Yes and
        // No box answers 0x400.
        const int none = kNoDefaultButton;
        QTest::newRow("OK, Esc") << 0x100u << none << 0u << int(Qt::Key_Escape) << 0x100;
        QTest::newRow("OK, Enter") << 0x100u << 0x100 << 0u << int(Qt::Key_Return) << 0x100;
        QTest::newRow("retry only, Esc") << 0x200u << none << 0u << int(Qt::Key_Escape) << 0x200;
        QTest::newRow("yes no, Esc ignored")
            << 0xC00u << none << 0u << int(Qt::Key_Escape) << kStillOpen;
        QTest::newRow("yes no, first tab stop")
            << 0xC00u << none << 0u << int(Qt::Key_Return) << 0x400;
        QTest::newRow("yes no, No focused")
            << 0xC00u << none << 0x800u << int(Qt::Key_Return) << 0x800;
        // Key_Enter is the key on the number pad; the other rows use Key_Return, and both must
        // press the button.
        QTest::newRow("yes no, default No") << 0xC00u << 0x800 << 0u << int(Qt::Key_Enter) << 0x800;
        QTest::newRow("yes no, space") << 0xC00u << 0x800 << 0u << int(Qt::Key_Space) << 0x800;
        QTest::newRow("yes no cancel, Esc")
            << 0x1C00u << 0x400 << 0u << int(Qt::Key_Escape) << 0x1000;
        QTest::newRow("yes no cancel, Enter on Cancel")
            << 0x1C00u << none << 0x1000u << int(Qt::Key_Return) << 0x1000;
        // The default is 0x200, yet Esc answers 0x1000: it looks for Cancel and not for the
        // default button.
        QTest::newRow("connection error, Esc")
            << 0x5200u << 0x200 << 0u << int(Qt::Key_Escape) << 0x1000;
        QTest::newRow("connection error, Enter")
            << 0x5200u << 0x4000 << 0u << int(Qt::Key_Return) << 0x4000;
    }

    void enterAndEsc() {
        QFETCH(uint, mask);
        QFETCH(int, defaultButton);
        QFETCH(uint, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        CIconMessageBox box(nullptr, kMessageIcon);
        const int got = Run(
            box,
            [&] {
                return box.Show(QStringLiteral("<C>QC_ERROR_TITLE</C>Question\n\nGo on?"),
                                QStringLiteral("Caption"), mask, defaultButton);
            },
            [&](CMessageDialog& b) {
                // Done once the box is open, so it overrides the focus the box chose for itself.
                if (focus != 0) {
                    b.Button(focus)->setFocus();
                }
                Key(b, key);
            });
        QCOMPARE(got, result);
    }

    void enterWithNothingFocusedDoesNothing() {
        CPlainMessageBox box(nullptr);
        const int got = Run(
            box,
            [&] { return box.Show(QStringLiteral("Text"), QString(), 0xC00, kNoDefaultButton); },
            [](CMessageDialog& b) {
                // The text must be made focusable first; only then can the focus leave the buttons
                // without going to another one.
                b.TextControl()->setFocusPolicy(Qt::StrongFocus);
                b.TextControl()->setFocus();
                // Sent to the box directly, since Key() would send it to the focused text. No
                // button has the focus and none is the default, so the box stays open and Run()
                // closes it.
                QTest::keyClick(&b, Qt::Key_Return);
            });
        QCOMPARE(got, kStillOpen);
    }

    // Tab walks the buttons left to right and wraps; Shift+Tab goes back;
    // Alt with a caption's underlined letter chooses that button.
    void tabOrderAndMnemonics() {
        CIconMessageBox box(nullptr, kMessageIcon);
        QList<unsigned> visited;
        const int got = Run(
            box, [&] { return box.Show(QStringLiteral("Save?"), QString(), 0x1C00, 0x400); },
            [&](CMessageDialog& b) {
                // Gives the flag of the focused button, or 0 when the focus is on none of the
                // three, which would show up in the list compared below.
                const auto focused = [&b]() -> unsigned {
                    for (unsigned flag : {0x400u, 0x800u, 0x1000u}) {
                        if (b.Button(flag)->hasFocus()) {
                            return flag;
                        }
                    }
                    return 0;
                };
                visited << focused();
                // Starting at 0x400, three Tabs reach 0x800, 0x1000 and, by wrapping, 0x400 again.
                // Going back from there wraps the other way, to 0x1000.
                for (int i = 0; i < 3; ++i) {
                    QTest::keyClick(b.focusWidget(), Qt::Key_Tab);
                    visited << focused();
                }
                QTest::keyClick(b.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                visited << focused();
                QTest::keyClick(&b, Qt::Key_N, Qt::AltModifier);
                // The box need not close within the key call itself, so its closing is waited for.
                // The focus was on Cancel, so the answer No can only come from the letter.
                QTRY_VERIFY(!b.isVisible());
            });
        QCOMPARE(visited, (QList<unsigned>{0x400, 0x800, 0x1000, 0x400, 0x1000}));
        QCOMPARE(got, int(kMessageButtonNo));
    }

    void clickGivesTheFlag() {
        CPlainMessageBox box(nullptr);
        const int got = Run(
            box, [&] { return box.Show(QStringLiteral("Text"), QString(), 0x1C00, 0x400); },
            [](CMessageDialog& b) {
                // Yes is the default here, so the answer No shows that the click decided and not
                // the focus.
                QTest::mouseClick(b.Button(kMessageButtonNo), Qt::LeftButton);
            });
        QCOMPARE(got, int(kMessageButtonNo));
    }

    void buttonsStandRightToLeft() {
        CPlainMessageBox box(nullptr);
        QRect yes, no, cancel;
        QSize client;
        // Starts with a text no box has, so that the empty caption compared at the end must have
        // come from the box.
        QString caption = QStringLiteral("unset");
        Run(
            box, [&] { return box.ShowById(8001, 0, 0x1C00, kNoDefaultButton); },
            [&](CMessageDialog& b) {
                yes = b.Button(kMessageButtonYes)->geometry();
                no = b.Button(kMessageButtonNo)->geometry();
                cancel = b.Button(kMessageButtonCancel)->geometry();
                // A widget's size() leaves out the window frame, so the margins below are measured
                // in the client area.
                client = b.size();
                caption = b.windowTitle();
                QCOMPARE(b.MessageText(), QStringLiteral("Unable to find help file"));
                // Button() gives null for a flag that is not in the mask.
                QCOMPARE(b.Button(kMessageButtonOk), nullptr);
                QCOMPARE(b.ShownCount(), 3);
                QCOMPARE(b.Button(kMessageButtonYes)->text(), QStringLiteral("&Yes"));
            });
        QCOMPARE(caption, QString());
        // x() + width() is the edge just past the button; QRect::right() would be one less. In a
        // client 300 wide Cancel spans 199 to 274, No ends at 194 and Yes at 114.
        QCOMPARE(cancel.x() + cancel.width(), client.width() - 26);
        QCOMPARE(cancel.y() + cancel.height(), client.height() - 14);
        QCOMPARE(no.x() + no.width(), cancel.x() - 5);
        QCOMPARE(yes.x() + yes.width(), no.x() - 5);
        QCOMPARE(yes.y(), cancel.y());
        QCOMPARE(cancel.size(), QSize(75, 23));
    }

    void iconBoxLayout() {
        CIconMessageBox box(nullptr, kMessageIcon);
        QRect icon, text;
        QSize client;
        QImage image;
        Run(
            box,
            [&] {
                return box.Show(QStringLiteral("<C>QC_ERROR_TITLE</C>Cannot open the file\n\n"
                                               "<C>QC_NORMAL_TEXT</C>The file is damaged. Ask "
                                               "the sender to send it again."),
                                QStringLiteral("Open"), kMessageButtonOk, kMessageButtonOk);
            },
            [&](CMessageDialog& b) {
                // The cast holds because Run() hands back the very box declared above.
                auto& iconBox = static_cast<CIconMessageBox&>(b);
                icon = iconBox.IconControl()->geometry();
                text = iconBox.Label()->geometry();
                client = b.size();
                image = b.grab().toImage();
                // The label shows the marked-up text, the box was sized for
                // the plain one.
                QCOMPARE(iconBox.Label()->Text(), b.MessageText());
                QVERIFY(b.MessageText().startsWith(QStringLiteral("<C>")));
            });
        QCOMPARE(icon, QRect(26, 26, 32, 32));
        // The text starts 32 to the right of the icon, whose own right edge is at 26 + 32 = 58, so
        // at 90. Both begin 26 from the top.
        QCOMPARE(text.topLeft(), QPoint(32 + 26 + 32, 26));
        QVERIFY(text.right() + 1 + 26 <= client.width());
        // Below the text there must be room for the gap of 14, the button of 23 and the bottom
        // margin of 14.
        QVERIFY(text.bottom() + 1 + 14 + 23 + 14 <= client.height());
        QVERIFY(client.width() <= kMessageBoxMaxWidth + 32);
        // Red title text and the icon's colour are both on screen.
        int red = 0, cyan = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smooth edges mix the red with the background, so a range is accepted instead of
                // one exact colour. The icon is a plain fill and can be compared exactly.
                red += (c.red() > 150 && c.green() < 80 && c.blue() < 80) ? 1 : 0;
                cyan += c == QColor(Qt::darkCyan) ? 1 : 0;
            }
        }
        QVERIFY(red > 10);
        // The whole icon is drawn, unscaled and uncovered. The number counts on one image pixel
        // for each widget pixel.
        QCOMPARE(cyan, 32 * 32);
    }

    void withTheThemesOwnBitmaps() {
        // Undoes what init() set, so the box must find its pictures in the loaded theme.
        SetDialogBitmapSource({});
        QVERIFY(LoadTheme());
        CIconMessageBox box(nullptr, kMessageIcon);
        QImage image;
        const int got = Run(
            box,
            [&] {
                return box.Show(QStringLiteral("<C>QC_ERROR_TITLE</C>Send failed\n\n"
                                               "<C>QC_NORMAL_TEXT</C>Try again?"),
                                QStringLiteral("Sending"), 0x5200, 0x200);
            },
            [&](CMessageDialog& b) {
                for (unsigned flag : {0x200u, 0x1000u, 0x4000u}) {
                    QVERIFY(!b.Button(flag)->CurrentFace().isNull());
                    QCOMPARE(b.Button(flag)->size(), QSize(75, 23));
                }
                auto& iconBox = static_cast<CIconMessageBox&>(b);
                QVERIFY(!iconBox.IconControl()->Bitmap().isNull());
                // 0x200 is the default and so has the focus; its face must be the theme's focused
                // one.
                QCOMPARE(b.Button(0x200)->CurrentFace().toImage(),
                         LoadThemeBitmap(7113).toImage());  // focused face
                // The picture is taken before the key, which closes the box.
                image = b.grab().toImage();
                Key(b, Qt::Key_Return);
            });
        QCOMPARE(got, 0x200);
        QVERIFY(!image.isNull());
        QVERIFY(ReleaseTheme());
    }

    void waitNotice() {
        QWidget owner;
        owner.resize(500, 400);
        owner.show();
        // The notice is a child of `owner` but is deleted by hand at the end. Deleting a child
        // takes it off its parent's list, so `owner` does not delete it a second time.
        auto* notice = new CWaitMessageBox(&owner);
        // Create() returns at once, so the test goes on while the notice stands.
        notice->Create(QStringLiteral("Creating Return Receipt.  Please wait."),
                       QStringLiteral("Sending Receipt"));
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        QVERIFY(!notice->isModal());
        QCOMPARE(notice->ShownCount(), 0);
        QCOMPARE(notice->windowTitle(), QStringLiteral("Sending Receipt"));
        QCOMPARE(notice->IconControl()->size(), QSize(32, 32));
        QTest::keyClick(notice, Qt::Key_Escape);
        QTest::keyClick(notice, Qt::Key_Return);
        // With no buttons there is nothing to answer: neither Esc nor Enter takes the notice down,
        // and it goes only when the code that made it deletes it.
        QVERIFY(notice->isVisible());
        delete notice;
    }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
