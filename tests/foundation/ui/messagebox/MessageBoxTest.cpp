// Message boxes: the sizing rule as a function, the Enter and Esc rules with
// real keys, the result flags and the layout of the three kinds of box.
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <functional>
#include <memory>

#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/MarkupTheme.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/messagebox/MessageBoxLayout.h"
#include "foundation/ui/messagebox/PlainMessageBox.h"
#include "foundation/ui/messagebox/WaitMessageBox.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

namespace {

// Tests message boxes on two levels: ComputeMessageBoxGeometry is called as a plain function with
// invented text sizes, and real boxes are shown and worked with keys and clicks. For the modal
// boxes, Run queues an action and then calls Show, which blocks; the action runs inside that call,
// copies what it sees into locals and ends the box by its input. A box that input leaves open is
// closed with the value below, which is negative and so differs from the button flags. Test
// bitmaps of known size are installed before each test and removed after it, which makes the
// expected positions exact.
constexpr int kStillOpen = -5;

// Every button face is 75 x 23; the icons are 32 x 32.
QPixmap TestBitmaps(uint32_t id) {
    // The message icon alone is dark cyan, so iconBoxLayout can find it on screen by counting
    // pixels of that colour.
    QPixmap p(id == kMessageIcon || id == kWaitIcon ? QSize(32, 32) : QSize(75, 23));
    p.fill(id == kMessageIcon ? Qt::darkCyan : Qt::darkGray);
    return p;
}

// Shows `box` with `show` and, once it is on screen, runs `act`; a box that
// is still open afterwards is closed and answers kStillOpen.
int Run(CMessageDialog& box, const std::function<int()>& show,
        const std::function<void(CMessageDialog&)>& act) {
    // Queued before show() is called, because show() does not return until the box is closed; the
    // box's own event loop runs the action. Capturing by reference holds for the same reason: the
    // caller's objects outlive the blocked call.
    QTimer::singleShot(0, [&box, &act] {
        // Focus and keys depend on the window being active. A box that does not become active
        // gives just a warning, and the action still runs, so that the box is closed in the end.
        if (!QTest::qWaitForWindowActive(&box)) {
            qWarning("message box not active");
        }
        act(box);
        // Without this a key that the box rightly ignores would leave show() blocked for good. A
        // box that the action has closed is no longer visible and keeps its own result.
        if (box.isVisible()) {
            box.done(kStillOpen);
        }
    });
    return show();
}

void Key(CMessageDialog& box, int key) {
    // A real key press goes to the focused control, so the key is sent there, and to the box
    // itself when no control has the focus.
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
    void init() { SetDialogBitmapSource(TestBitmaps); }
    void cleanup() { SetDialogBitmapSource({}); }

    void sizingRule() {
        // A one-line text of 100 pixels with OK (75 wide) and a frame 6 wide.
        MessageBoxSizing s;
        s.nonClientWidth = 6;
        s.nonClientHeight = 30;
        int offered = 0;
        // Besides measuring, it records the width that the sizing rule offers to the text, so that
        // this can be checked as well.
        s.measureText = [&offered](int maxWidth, int& w, int& h) {
            offered = maxWidth;
            Measure(100, 1, maxWidth, w, h);
        };
        s.buttons = {{kMessageButtonOk, 75, 23}};
        MessageBoxGeometry g = ComputeMessageBoxGeometry(s);
        // The largest width, 614, less the left margin of 26 and the frame of 6 leaves 582 for the
        // text.
        QCOMPARE(offered, 614 - 26 - 6);
        // The left margin 26, the text 100 + 26, the right margin 26 and the frame 6 add up to
        // 184. The client area is that less the frame, 178.
        QCOMPARE(g.windowWidth, 184);
        QCOMPARE(g.text, (Rect{26, 26, 152, 42}));  // widened by 26
        // Text, button and frame heights plus 54 give 123. The client height is then 123 - 30 =
        // 93, which puts the button's bottom edge at 93 - 14 = 79 in the check below.
        QCOMPARE(g.windowHeight, 16 + 23 + 30 + 54);
        QCOMPARE(g.clientWidth, 178);
        QCOMPARE(g.buttons.size(), size_t(1));
        QCOMPARE(g.buttons[0].rect,
                 (Rect{77, 56, 152, 79}));  // 26 from the right, 14 from the bottom

        // A long text is held to the maximum and not widened.
        s.textLeftMargin = 58;
        s.measureText = [](int maxWidth, int& w, int& h) { Measure(5000, 3, maxWidth, w, h); };
        g = ComputeMessageBoxGeometry(s);
        // The larger left margin leaves 614 - 58 - 6 = 550 for the text. The fourth line comes
        // from Measure, because 5000 pixels do not fit.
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
        // Each button takes 75 + 5 pixels, so seven need 560, and with 47 and the frame of 6 the
        // window is 613 wide. The text alone would need just 26 + 66 + 26 + 6 = 124.
        QCOMPARE(g.windowWidth, 80 * 7 + 47 + 6);
        QCOMPARE(g.buttons.size(), size_t(7));
        QCOMPARE(g.buttons[0].flag, kMessageButtonChoiceB);
        QCOMPARE(g.buttons[0].rect.right, g.clientWidth - 26);
        // The result lists the buttons from right to left, so each one ends 5 pixels before the
        // left edge of the one listed before it.
        for (size_t i = 1; i < g.buttons.size(); ++i) {
            QCOMPARE(g.buttons[i].rect.right, g.buttons[i - 1].rect.left - 5);
            QCOMPARE(g.buttons[i].rect.bottom, g.clientHeight - 14);
        }
        QCOMPARE(g.buttons.back().flag, kMessageButtonOk);

        // No buttons (the wait notice).
        s.buttons.clear();
        g = ComputeMessageBoxGeometry(s);
        // The button height drops out of the sum but the 54 stays: 16 + 30 + 54 = 100. The width
        // now follows the text, 40 + 26 = 66, between its margins.
        QCOMPARE(g.windowHeight, 16 + 30 + 54);
        QCOMPARE(g.windowWidth, 26 + 66 + 26 + 6);
        QVERIFY(g.buttons.empty());
    }

    void enterAndEsc_data() {
        // A mask is the sum of the flags of the buttons shown, and the result is the flag of the
        // chosen one. 0xC00 is Yes (0x400) with No (0x800), 0x1C00 adds Cancel (0x1000), and
        // 0x5200 is Try Again (0x200), Cancel and Stop (0x4000).
        QTest::addColumn<uint>("mask");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<uint>("focus");  // 0: leave the focus where the box put it
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");

        const int none = kNoDefaultButton;
        QTest::newRow("OK, Esc") << 0x100u << none << 0u << int(Qt::Key_Escape) << 0x100;
        QTest::newRow("OK, Enter") << 0x100u << 0x100 << 0u << int(Qt::Key_Return) << 0x100;
        // Esc on a box with a single button answers with that button, whichever it is.
        QTest::newRow("retry only, Esc") << 0x200u << none << 0u << int(Qt::Key_Escape) << 0x200;
        // With two choices and no Cancel there is no neutral answer, so Esc does nothing and Run
        // closes the box.
        QTest::newRow("yes no, Esc ignored")
            << 0xC00u << none << 0u << int(Qt::Key_Escape) << kStillOpen;
        QTest::newRow("yes no, first tab stop")
            << 0xC00u << none << 0u << int(Qt::Key_Return) << 0x400;
        // Enter takes the button that has the focus, here No, although Yes is the first tab stop.
        QTest::newRow("yes no, No focused")
            << 0xC00u << none << 0x800u << int(Qt::Key_Return) << 0x800;
        QTest::newRow("yes no, default No") << 0xC00u << 0x800 << 0u << int(Qt::Key_Enter) << 0x800;
        QTest::newRow("yes no, space") << 0xC00u << 0x800 << 0u << int(Qt::Key_Space) << 0x800;
        QTest::newRow("yes no cancel, Esc")
            << 0x1C00u << 0x400 << 0u << int(Qt::Key_Escape) << 0x1000;
        QTest::newRow("yes no cancel, Enter on Cancel")
            << 0x1C00u << none << 0x1000u << int(Qt::Key_Return) << 0x1000;
        // Esc goes to Cancel when there is one, even though the default button is another, 0x200.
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
                // Runs after the box has placed its own focus, so it overrides that choice. With 0
                // the row tests where the box puts the focus by itself.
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
                // The text control is made focusable just to draw the focus away from the buttons.
                // Enter is then sent to the box itself, and since no button has the focus, neither
                // Yes nor No is chosen.
                b.TextControl()->setFocusPolicy(Qt::StrongFocus);
                b.TextControl()->setFocus();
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
                // Gives the flag of the focused button, or 0 when none has the focus, so a lost
                // focus shows up in the visited list.
                const auto focused = [&b]() -> unsigned {
                    for (unsigned flag : {0x400u, 0x800u, 0x1000u}) {
                        if (b.Button(flag)->hasFocus()) {
                            return flag;
                        }
                    }
                    return 0;
                };
                visited << focused();
                for (int i = 0; i < 3; ++i) {
                    QTest::keyClick(b.focusWidget(), Qt::Key_Tab);
                    visited << focused();
                }
                // Qt reports Shift+Tab as Key_Backtab, so that key is sent together with the
                // modifier. From Yes, the first button, it wraps back to Cancel.
                QTest::keyClick(b.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                visited << focused();
                QTest::keyClick(&b, Qt::Key_N, Qt::AltModifier);
                // The click set off by the mnemonic may close the box a moment later, so this
                // polls for it. Returning at once could let Run find the box open and close it
                // with kStillOpen.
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
                // The default button is Yes, so the answer No can come just from the button that
                // was clicked.
                QTest::mouseClick(b.Button(kMessageButtonNo), Qt::LeftButton);
            });
        QCOMPARE(got, int(kMessageButtonNo));
    }

    void buttonsStandRightToLeft() {
        CPlainMessageBox box(nullptr);
        QRect yes, no, cancel;
        QSize client;
        // Starts with a text so that the empty caption checked at the end must have been read from
        // the box.
        QString caption = QStringLiteral("unset");
        // Text and caption are given by number here: 8001 yields the text compared below, and 0
        // leaves the caption empty.
        Run(
            box, [&] { return box.ShowById(8001, 0, 0x1C00, kNoDefaultButton); },
            [&](CMessageDialog& b) {
                yes = b.Button(kMessageButtonYes)->geometry();
                no = b.Button(kMessageButtonNo)->geometry();
                cancel = b.Button(kMessageButtonCancel)->geometry();
                client = b.size();
                caption = b.windowTitle();
                // By default a failed check inside the action leaves the action, not the test
                // function. The box is still closed by Run and the checks after it still run.
                QCOMPARE(b.MessageText(), QStringLiteral("Unable to find help file"));
                // A flag that is not in the mask has no button, so Button answers null; callers
                // have to check before using it.
                QCOMPARE(b.Button(kMessageButtonOk), nullptr);
                QCOMPARE(b.ShownCount(), 3);
                QCOMPARE(b.Button(kMessageButtonYes)->text(), QStringLiteral("&Yes"));
            });
        QCOMPARE(caption, QString());
        // The same margins as in sizingRule, 26 from the right and 14 from the bottom, now
        // measured on real widgets. Cancel has the highest flag of the three and so stands
        // rightmost.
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
        // The text starts at 26 for the left margin, plus 32 for the icon's width, plus another
        // 32, which is 90.
        QCOMPARE(text.topLeft(), QPoint(32 + 26 + 32, 26));
        // QRect::right() and bottom() name the last pixel inside the rectangle, so 1 is added to
        // get the edge. Below the text there must be room for a gap of 14, the button of 23 and
        // the bottom margin of 14.
        QVERIFY(text.right() + 1 + 26 <= client.width());
        QVERIFY(text.bottom() + 1 + 14 + 23 + 14 <= client.height());
        QVERIFY(client.width() <= kMessageBoxMaxWidth + 32);
        // Red title text and the icon's colour are both on screen.
        int red = 0, cyan = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Red is matched loosely because letter edges are blended with the background. The
                // icon's colour is matched exactly: its 32 x 32 = 1024 pixels must all be there,
                // uncovered and unscaled.
                red += (c.red() > 150 && c.green() < 80 && c.blue() < 80) ? 1 : 0;
                cyan += c == QColor(Qt::darkCyan) ? 1 : 0;
            }
        }
        QVERIFY(red > 10);
        QCOMPARE(cyan, 32 * 32);
    }

    void withTheThemesOwnBitmaps() {
        // Takes away the test bitmaps that init() installed, so the faces and the icon come from
        // the loaded theme.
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
                // The default button 0x200 has the focus when the box opens, so it must show its
                // focused picture and not the normal one.
                QCOMPARE(b.Button(0x200)->CurrentFace().toImage(),
                         LoadThemeBitmap(7113).toImage());  // focused face
                image = b.grab().toImage();
                Key(b, Qt::Key_Return);
            });
        QCOMPARE(got, 0x200);
        QVERIFY(!image.isNull());
        QVERIFY(ReleaseTheme());
    }

    // No pack, no bitmaps: every button still shows a face with its caption
    // (dark ink inside its border), sits inside the box, answers to its
    // mnemonic and is named for assistive tools by its caption.
    void buttonsWithoutBitmapsShowTheirCaptions_data() {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("yes, no, cancel")
            << 0x1C00u << QStringList{"Yes", "No", "Cancel"} << int(Qt::Key_N) << 0x800;
        QTest::newRow("connection error") << 0x5200u << QStringList{"Try Again", "Cancel", "Stop"}
                                          << int(Qt::Key_Escape) << 0x1000;
    }

    void buttonsWithoutBitmapsShowTheirCaptions() {
        QFETCH(uint, mask);
        QFETCH(QStringList, names);
        QFETCH(int, key);
        QFETCH(int, result);
        // The source answers each request with a null pixmap, which makes the buttons draw their
        // own faces.
        SetDialogBitmapSource([](uint32_t) { return QPixmap(); });
        CIconMessageBox box(nullptr, kMessageIcon);
        QStringList named;
        QList<int> ink;
        bool inside = true;
        const int got = Run(
            box,
            [&] { return box.Show(QStringLiteral("Save?"), QString(), mask, kNoDefaultButton); },
            [&](CMessageDialog& b) {
                const QImage image = b.grab().toImage();
                // Walking the table gives the names in its order, which is the order of the
                // expected lists: for 0x5200 that is Try Again, Cancel, Stop.
                for (const auto& row : kMessageButtons) {
                    QelBitmapButton* button = b.Button(row.flag);
                    if (button == nullptr) {
                        continue;
                    }
                    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
                    named << (a != nullptr ? a->text(QAccessible::Name) : QString());
                    const QRect r = button->geometry();
                    // Gathered over all buttons and checked after the box has closed. Without a
                    // picture to set its size, a button may be larger than 75 x 23 but not
                    // smaller.
                    inside = inside && QRect(QPoint(0, 0), b.size()).contains(r) &&
                             r.width() >= 75 && r.height() >= 23;
                    int dark = 0;
                    // Leaves out 4 pixels along each edge so that a dark border is not counted as
                    // caption. A button 23 high leaves 15 rows to search.
                    for (int y = r.top() + 4; y < r.bottom() - 3; ++y) {
                        for (int x = r.left() + 4; x < r.right() - 3; ++x) {
                            dark += qGray(image.pixel(x, y)) < 90 ? 1 : 0;
                        }
                    }
                    ink << dark;
                }
                // Esc is sent as it is, whereas a letter needs Alt to act as a mnemonic.
                QTest::keyClick(&b, static_cast<Qt::Key>(key),
                                key == Qt::Key_Escape ? Qt::NoModifier : Qt::AltModifier);
                QTRY_VERIFY(!b.isVisible());
            });
        QCOMPARE(named, names);
        QVERIFY(inside);
        for (int dark : ink) {
            QVERIFY2(dark >= 15, qPrintable(QStringLiteral("caption ink: %1").arg(dark)));
        }
        QCOMPARE(got, result);
    }

    // One box object shown twice: the second showing lays out its own text
    // and buttons, and Esc follows the second set of buttons.
    void aSecondShowingShowsItsOwnMessage() {
        CIconMessageBox box(nullptr, kMessageIcon);
        QSize first;
        const int firstResult = Run(
            box,
            [&] {
                return box.Show(QStringLiteral("A first, much longer question that takes "
                                               "more than one line in the box?\n\nGo on?"),
                                QStringLiteral("First"), 0xC00, kNoDefaultButton);
            },
            [&](CMessageDialog& b) {
                first = b.size();
                Key(b, Qt::Key_Escape);  // Yes and No: Esc is ignored
            });
        QCOMPARE(firstResult, kStillOpen);
        QString shown;
        QString caption;
        QSize second;
        bool yesGone = false;
        const int secondResult = Run(
            box,
            [&] {
                return box.Show(QStringLiteral("Done."), QStringLiteral("Second"), kMessageButtonOk,
                                kNoDefaultButton);
            },
            [&](CMessageDialog& b) {
                shown = static_cast<CIconMessageBox&>(b).Label()->Text();
                caption = b.windowTitle();
                second = b.size();
                // Searching the children as well shows that the buttons of the first showing are
                // gone from the box, not merely hidden or unknown to Button().
                yesGone = b.Button(kMessageButtonYes) == nullptr &&
                          b.findChildren<QelBitmapButton*>().size() == 1;
                Key(b, Qt::Key_Escape);
            });
        QCOMPARE(shown, QStringLiteral("Done."));
        QCOMPARE(caption, QStringLiteral("Second"));
        QVERIFY(yesGone);
        QCOMPARE(box.ShownCount(), 1);
        QCOMPARE(secondResult, int(kMessageButtonOk));
        QVERIFY2(second.height() < first.height(),
                 qPrintable(QStringLiteral("%1 then %2").arg(first.height()).arg(second.height())));
    }

    // Server text of any size: the box stays within the screen's available
    // area with its buttons inside, a word longer than a line wraps, and
    // text beyond the bound scrolls. Each kind of box.
    void boundedByTheScreen_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        QStringList lines;
        // The texts cover both ways of being too large: 120 lines are too high and must scroll,
        // while 300 characters without a blank are too wide and must be broken, which needs no
        // scrolling.
        for (int i = 1; i <= 120; ++i) {
            lines << QStringLiteral("550 5.7.1 line %1 of what the server answered").arg(i);
        }
        const QString many = lines.join(QLatin1Char('\n'));
        const QString word = QString(300, QLatin1Char('x'));
        for (int kind = 0; kind < 3; ++kind) {
            const char* name = kind == 0 ? "base" : kind == 1 ? "plain" : "icon";
            QTest::newRow(qPrintable(QStringLiteral("%1, 120 lines").arg(QLatin1String(name))))
                << kind << many << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, one long word").arg(QLatin1String(name))))
                << kind << (QStringLiteral("Refused: ") + word) << false;
        }
    }

    void boundedByTheScreen() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        std::unique_ptr<CMessageDialog> box;
        if (kind == 0) {
            // The base class is also shown on its own, so the bounds are tested apart from what
            // the two derived boxes add.
            box = std::make_unique<CMessageDialog>(nullptr, kPlainMessageTemplate, false);
        } else if (kind == 1) {
            box = std::make_unique<CPlainMessageBox>(nullptr);
        } else {
            box = std::make_unique<CIconMessageBox>(nullptr, kMessageIcon);
        }
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QSize size;
        QRect ok, textArea;
        // After the box has closed this pointer is just compared with null. Its geometry is read
        // inside the action, while the widget is certain to exist.
        QWidget* scroll = nullptr;
        int textHeight = 0, range = 0;
        Run(
            *box,
            [&] { return box->Show(text, QStringLiteral("Server"), kMessageButtonOk, 0x100); },
            [&](CMessageDialog& b) {
                size = b.size();
                ok = b.Button(kMessageButtonOk)->geometry();
                scroll = b.TextScrollArea();
                QWidget* control = b.TextControl();
                // The control's height is that of the whole text, while textArea is the part on
                // view. The two differ when the control sits in a scroll area.
                textHeight = control->height();
                textArea = scroll != nullptr ? scroll->geometry() : control->geometry();
                if (b.TextScrollArea() != nullptr) {
                    range = b.TextScrollArea()->verticalScrollBar()->maximum();
                }
                Key(b, Qt::Key_Escape);
            });
        QVERIFY2(size.width() <= area.width() && size.height() <= area.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QVERIFY(QRect(QPoint(0, 0), size).contains(ok));
        // The OK button ends 26 pixels before the right edge, so its right edge plus 26 is the
        // width of the box. The text has to end before that and above the button.
        QVERIFY2(textArea.right() < ok.x() + ok.width() + 26 && textArea.bottom() < ok.y(),
                 "the text runs into the buttons or out of the box");
        QCOMPARE(scroll != nullptr, scrolls);
        if (scrolls) {
            // A maximum above 0 means that the scroll bar can move, so the lines outside the view
            // can be reached.
            QVERIFY(range > 0);
            QVERIFY(textHeight > textArea.height());
            // Shown again with a short text: no scrolling, a small box.
            bool scrollsAgain = true;
            QSize again;
            Run(
                *box,
                [&] {
                    return box->Show(QStringLiteral("Done."), QString(), kMessageButtonOk, 0x100);
                },
                [&](CMessageDialog& b) {
                    scrollsAgain = b.TextScrollArea() != nullptr;
                    again = b.size();
                    // In the first showing the text control was inside the scroll area. For a
                    // short text it must be a direct child of the box again.
                    QCOMPARE(b.TextControl()->parentWidget(), &b);
                    Key(b, Qt::Key_Escape);
                });
            QVERIFY(!scrollsAgain);
            QVERIFY(again.height() < size.height() / 2);
        } else {
            // The word came out on several lines within the box.
            QVERIFY(textHeight > 3 * QFontMetrics(MarkupFont(true)).height());
            // No wider than a box of ordinary text: the widest text
            // rectangle (widened by 26), the icon's shift, the right margin.
            QVERIFY2(size.width() <= kMessageBoxMaxWidth + 26 + 32 + 26,
                     qPrintable(QString::number(size.width())));
            QVERIFY(textArea.right() + 1 + 26 <= size.width());
        }
    }

    void waitNotice() {
        QWidget owner;
        owner.resize(500, 400);
        owner.show();
        // Create returns at once instead of blocking until an answer, so Run is not needed and the
        // test goes on while the notice is shown.
        auto* notice = new CWaitMessageBox(&owner);
        notice->Create(QStringLiteral("Creating Return Receipt.  Please wait."),
                       QStringLiteral("Sending Receipt"));
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        QVERIFY(!notice->isModal());
        QCOMPARE(notice->ShownCount(), 0);
        QCOMPARE(notice->windowTitle(), QStringLiteral("Sending Receipt"));
        QCOMPARE(notice->IconControl()->size(), QSize(32, 32));
        // The notice has no buttons, so neither key has anything to choose, and it must stay up
        // until the program removes it.
        QTest::keyClick(notice, Qt::Key_Escape);
        QTest::keyClick(notice, Qt::Key_Return);
        QVERIFY(notice->isVisible());
        // Deleted while its owner is still alive. A QWidget that is destroyed leaves its parent's
        // list of children, so the owner does not delete it a second time.
        delete notice;
    }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
