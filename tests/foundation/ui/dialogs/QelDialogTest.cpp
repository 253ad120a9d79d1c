// The dialog base, bitmap buttons, bitmap statics and the help command.
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>
#include <vector>

#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/dialogs/HelpCommand.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/Opener.h"
#include "platform/qt/WindowMessageHandler.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;
using vantrel::test::OpenBox;
using vantrel::test::RecordOpenedUrls;

namespace {

// A face of a single colour lets a test tell from any one pixel which bitmap was used.
QPixmap Solid(QSize size, QColor colour) {
    QPixmap p(size);
    p.fill(colour);
    return p;
}

// Bitmaps 1 to 4 are 60 x 20 faces in four colours; every other id is missing.
QPixmap TestBitmaps(uint32_t id) {
    // Id 1 maps to index 0, so the range check has to come before the lookup. Ids 0, 98 and 99
    // used below all fall through to a null pixmap.
    static const QColor colours[] = {Qt::blue, Qt::red, Qt::green, Qt::gray};
    if (id >= 1 && id <= 4) {
        return Solid(QSize(60, 20), colours[id - 1]);
    }
    return QPixmap();
}

// This parent keeps the messages its children send, in order and with both parameters, so a test
// can check who was told what and how often.
class Recorder : public WindowMessageTarget<QWidget> {
public:
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override {
        messages.push_back({message, wParam, lParam});
        return 0;
    }
    struct Message {
        uint32_t message;
        WParam wParam;
        LParam lParam;
    };
    std::vector<Message> messages;
};

// A dialog with brush 3, tooltips switched on and a small control table. Id 10 is listed twice on
// purpose of the lookup: the first entry has to win.
class TableDialog : public CQelDialog {
public:
    // The first number is the control id and the second the string id. The table is static, so it
    // outlives every dialog that refers to it, and the tests can compare entry addresses to see
    // which row was found.
    static constexpr ControlTableEntry kTable[] = {
        {10, 0x10000 | 8001, 0, 0, 0, 0, 0, 0},
        {11, 8002, 0, 0, 0, 0, 1, 0},
        {10, 8000, 0, 0, 0, 0, 0, 0},
    };
    explicit TableDialog(QWidget* parent = nullptr) : CQelDialog(parent, 3, true) {
        SetControlTable(kTable);
    }
};

}  // namespace

class QelDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The bitmap source is set for the whole program and not for one button, so it is set again
    // before each test function and taken away after it.
    void init() { SetDialogBitmapSource(TestBitmaps); }
    void cleanup() {
        // An empty function removes the hook. Without this a launcher set by one test would still
        // be in place for the next.
        SetDialogBitmapSource({});
        SetOpenerLauncher({});
    }

    void buttonRowAtTheBottomRight() {
        CQelDialog dialog(nullptr, 0, true);
        dialog.resize(400, 200);
        auto* ok = new QWidget(&dialog);
        ok->setGeometry(3, 3, 80, 24);
        SetControlId(ok, 1);
        auto* cancel = new QWidget(&dialog);
        cancel->setGeometry(50, 60, 80, 20);
        SetControlId(cancel, 2);
        // No child has id 99. It has to be skipped without leaving a gap in the row.
        const int ids[] = {1, 99, 2};
        dialog.AlignButtonsBottomRight(ids);
        // The row is built from the right: 400 - 26 = 374 is the right edge and 200 - 14 = 186 the
        // bottom, so Cancel sits at 374 - 80 = 294 and 186 - 20 = 166. OK ends 4 pixels to the
        // left of that, at 290. It shares the top and not the bottom, so with its height of 24 it
        // reaches down to 190.
        QCOMPARE(cancel->geometry(), QRect(294, 166, 80, 20));  // right edge 374, bottom 186
        QCOMPARE(ok->geometry(), QRect(210, 166, 80, 24));      // right edge 290, same top
        dialog.AlignButtonsBottomRight({});
        QCOMPARE(ok->geometry(), QRect(210, 166, 80, 24));
    }

    void tooltipTable() {
        TableDialog dialog;
        // Comparing addresses and not contents proves that the first of the two entries for id 10
        // is returned.
        QVERIFY(dialog.FindToolTip(10) == &TableDialog::kTable[0]);
        QVERIFY(dialog.FindToolTip(11) == &TableDialog::kTable[1]);
        QVERIFY(dialog.FindToolTip(12) == nullptr);
        // The entry holds 0x10000 | 8001, and the text is that of string 8001, so the bits above
        // the low 16 are left out of the lookup.
        QCOMPARE(dialog.ToolTipText(10), QStringLiteral("Unable to find help file"));
        QCOMPARE(dialog.ToolTipText(12), QString());
        QCOMPARE(dialog.BrushIndex(), 3);

        // A tooltip request from a child is answered from the table.
        dialog.resize(300, 200);
        auto* inTable = new QLabel(QStringLiteral("in"), &dialog);
        inTable->setGeometry(10, 10, 50, 20);
        SetControlId(inTable, 11);
        auto* notInTable = new QLabel(QStringLiteral("out"), &dialog);
        notInTable->setGeometry(10, 50, 50, 20);
        SetControlId(notInTable, 12);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // The event is sent directly, so the test does not depend on the mouse resting over the
        // label. It goes to the child, and the dialog has to answer on its behalf from the child's
        // id.
        QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), inTable->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(inTable, &ask);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Unable to display help"));

        QHelpEvent other(QEvent::ToolTip, QPoint(5, 5), notInTable->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(notInTable, &other);
        // Id 12 has no entry, so the tip still showing from the other label must disappear. Qt
        // hides a tip after a short delay, which is why this is polled.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void buttonFacesByState() {
        Recorder parent;
        parent.resize(200, 100);
        // The second argument is the id sent with the focus notice; -1 on the next button turns
        // the notice off.
        auto* full = new QelBitmapButton(&parent, 7);
        QVERIFY(full->LoadBitmaps(1, 2, 3, 4));
        full->SizeToContent();
        QCOMPARE(full->size(), QSize(60, 20));
        auto* single = new QelBitmapButton(&parent, -1);
        QVERIFY(single->LoadBitmaps(1));
        single->move(0, 40);
        single->SizeToContent();
        auto* sink = new QLineEdit(&parent);  // holds the focus for now
        sink->move(0, 70);
        parent.show();
        // Keyboard focus is given only inside an active window, so being exposed would not be
        // enough here.
        QVERIFY(QTest::qWaitForWindowActive(&parent));
        // With the focus elsewhere the button shows its normal face. If it held the focus itself,
        // the first comparison below would find the green one.
        sink->setFocus();

        const auto face = [](QelBitmapButton* b) { return b->CurrentFace().toImage().pixel(0, 0); };
        const QRgb blue = QColor(Qt::blue).rgb(), red = QColor(Qt::red).rgb(),
                   green = QColor(Qt::green).rgb(), gray = QColor(Qt::gray).rgb();

        // The four ids are, in order, the normal, pressed, focused and disabled face, so blue,
        // red, green and gray name the state that was chosen.
        QCOMPARE(face(full), blue);
        full->setDown(true);
        QCOMPARE(face(full), red);
        full->setDown(false);
        full->setEnabled(false);
        QCOMPARE(face(full), gray);
        full->setEnabled(true);
        single->setDown(true);
        // Only the normal face was loaded, so the pressed and the disabled state both fall back to
        // it.
        QCOMPARE(face(single), blue);
        single->setDown(false);
        single->setEnabled(false);
        QCOMPARE(face(single), blue);
        single->setEnabled(true);

        // Drawn focused: the face and one notice to the parent per paint.
        parent.messages.clear();
        full->setFocus();
        QVERIFY(full->hasFocus());
        QCOMPARE(face(full), green);
        // Unlike update, repaint draws at once, so each of these calls gives one notice before the
        // messages are counted.
        full->repaint();
        full->repaint();
        int notices = 0;
        for (const auto& m : parent.messages) {
            // Nothing but the focus notice may reach the parent, with the button's own id in the
            // first parameter and 0 in the second.
            QCOMPARE(m.message, WM_BUTTON_FOCUS_DRAWN);
            QCOMPARE(m.wParam, WParam(7));
            QCOMPARE(m.lParam, LParam(0));
            ++notices;
        }
        // Gaining the focus may cause a further paint, so two is the least number and not the
        // exact one.
        QVERIFY(notices >= 2);
        QCOMPARE(full->grab().toImage().pixel(10, 10), green);

        // Without a notify id nothing is sent.
        parent.messages.clear();
        auto* quiet = new QelBitmapButton(&parent, -1);
        quiet->LoadBitmaps(1, 2, 3, 4);
        quiet->move(100, 0);
        quiet->SizeToContent();
        // A child added to a parent that is already visible stays hidden until it is shown, and a
        // hidden button would not be painted at all.
        quiet->show();
        quiet->setFocus();
        quiet->repaint();
        // The green face confirms that the button really is in its focused state, so the empty
        // record below is due to the id of -1 and not to a lack of focus.
        QCOMPARE(face(quiet), green);
        QVERIFY(parent.messages.empty());
    }

    void loadingFaces() {
        QelBitmapButton button;
        // The normal face is required because the other states fall back to it. Ids 2 to 4 exist,
        // yet the pressed state checked below is null as well, which shows that loading stopped at
        // the first one.
        QVERIFY(!button.LoadBitmaps(99, 2, 3, 4));  // no normal face: nothing else is loaded
        QVERIFY(button.CurrentFace().isNull());
        button.setDown(true);
        QVERIFY(button.CurrentFace().isNull());
        button.setDown(false);
        // The result is false although the button stays usable: the normal face was loaded, and
        // the pressed state falls back to it.
        QVERIFY(!button.LoadBitmaps(1, 98));  // a missing pressed face
        QCOMPARE(button.CurrentFace().toImage().pixel(0, 0), QColor(Qt::blue).rgb());
        button.setDown(true);
        QCOMPARE(button.CurrentFace().toImage().pixel(0, 0), QColor(Qt::blue).rgb());
        // Id 0 means that no such face is wanted and is no failure, unlike 98 above. The bitmap
        // source returns a null pixmap for both, so the button has to tell them apart by the id.
        QVERIFY(button.LoadBitmaps(1, 0, 0, 0));
    }

    void bitmapStatic() {
        QWidget parent;
        auto* picture = new CBitmapStatic(&parent);
        picture->setGeometry(5, 6, 200, 200);
        // The call returns the picture shown before, which is none at this point. The control
        // takes the bitmap's size and keeps its position, so 200 x 200 shrinks to 30 x 10.
        QVERIFY(picture->SetBitmap(Solid(QSize(30, 10), Qt::red)).isNull());
        QCOMPARE(picture->geometry(), QRect(5, 6, 30, 10));
        const QPixmap previous = picture->LoadBitmap(2);
        QVERIFY(!previous.isNull());
        QCOMPARE(picture->geometry(), QRect(5, 6, 60, 20));
        // This is the last pixel of a 60 x 20 face, so the new bitmap covers the whole control and
        // not just the area of the old one.
        QCOMPARE(picture->grab().toImage().pixel(59, 19), QColor(Qt::red).rgb());
        // A bitmap that cannot be loaded gives a null result although a picture was showing, and
        // the control collapses to nothing. A null result can therefore mean either no earlier
        // picture or a failed load.
        QVERIFY(picture->LoadBitmap(99).isNull());
        QCOMPARE(picture->size(), QSize(0, 0));
    }

    void helpTargets() {
        QTemporaryDir dir;
        const auto make = [&dir](const QString& name, QFile::Permissions perms) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            // The permissions are set after the file is closed and do not depend on the process's
            // defaults, so the executable bit is there exactly where a row needs it.
            f.setPermissions(perms);
        };
        const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;
        make(QStringLiteral("guide.pdf"), plain);
        make(QStringLiteral("guide.HTML"), plain);
        make(QStringLiteral("setup.sh"), plain | QFile::ExeOwner);
        make(QStringLiteral("launch.desktop"), plain);
        make(QStringLiteral("tool"), plain | QFile::ExeOwner);
        // The name looks like a document but the link leads to a shell, so judging by the name
        // alone would open a program. The folder on the next line covers the same point for
        // something that is not a file.
        QFile::link(QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("shell.pdf")));
        QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));

        // Blank input counts as a path not found. Web addresses need http or https, in any case,
        // and a host; other schemes are refused, but a file URL is treated like the local path it
        // names. Of the local files only the two documents open. A missing file in an existing
        // folder and a missing folder give different results.
        const struct {
            QString path;
            int result;
        } rows[] = {
            {QString(), kHelpPathNotFound},
            {QStringLiteral("   "), kHelpPathNotFound},
            {QStringLiteral("https://help.example.org/vantrel"), kHelpOpened},
            {QStringLiteral("HTTP://help.example.org/index.html"), kHelpOpened},
            {QStringLiteral("http://"), kHelpNotADocument},
            {QStringLiteral("javascript:alert(1)"), kHelpNotADocument},
            {QStringLiteral("smb://server/share/help.pdf"), kHelpNotADocument},
            {dir.filePath(QStringLiteral("guide.pdf")), kHelpOpened},
            {dir.filePath(QStringLiteral("guide.HTML")), kHelpOpened},
            {QUrl::fromLocalFile(dir.filePath(QStringLiteral("guide.pdf"))).toString(),
             kHelpOpened},
            {dir.filePath(QStringLiteral("setup.sh")), kHelpNotADocument},
            {dir.filePath(QStringLiteral("launch.desktop")), kHelpNotADocument},
            {dir.filePath(QStringLiteral("tool")), kHelpNotADocument},
            {dir.filePath(QStringLiteral("shell.pdf")), kHelpNotADocument},
            {dir.filePath(QStringLiteral("folder.pdf")), kHelpNotADocument},
            {dir.filePath(QStringLiteral("missing.pdf")), kHelpFileNotFound},
            {dir.filePath(QStringLiteral("nowhere/missing.pdf")), kHelpPathNotFound},
        };
        std::vector<QUrl> opened;
        // Addresses are collected in the vector and no program is started, so the test can check
        // what would have been opened.
        RecordOpenedUrls(opened);
        for (const auto& row : rows) {
            opened.clear();
            QCOMPARE(OpenHelpFile(row.path), row.result);
            // The opener is called exactly once for a target that opens and not at all otherwise,
            // so a refusal is decided before anything is handed to the desktop.
            QCOMPARE(opened.size(), size_t(row.result == kHelpOpened ? 1 : 0));
        }
        // 0 means there is no message to show. Both kinds of missing target share one text, and a
        // value that is none of the known results, such as 0, gets the general one.
        QCOMPARE(HelpErrorStringId(kHelpOpened), 0u);
        QCOMPARE(HelpErrorStringId(kHelpFileNotFound), 8001u);
        QCOMPARE(HelpErrorStringId(kHelpPathNotFound), 8001u);
        QCOMPARE(HelpErrorStringId(kHelpNotADocument), 8002u);
        QCOMPARE(HelpErrorStringId(0), 8002u);

        // A relative name is looked for next to the program, never in the
        // current folder.
        const QString cwd = QDir::currentPath();
        // The folder just entered does hold a guide.pdf, so a lookup in the current folder would
        // succeed and be caught by the checks below.
        QVERIFY(QDir::setCurrent(dir.path()));
        opened.clear();
        QVERIFY(OpenHelpFile(QStringLiteral("guide.pdf")) <= 32);
        QVERIFY(opened.empty());
        // The current folder belongs to the whole process, and the temporary one is deleted when
        // this function ends.
        QDir::setCurrent(cwd);

        // An opener that fails is reported as such.
        SetOpenerLauncher([](const QUrl&) { return false; });
        // The same file opened in the table above, so only the launcher's answer makes the
        // difference. It gives the same result as a target of the wrong kind.
        QCOMPARE(OpenHelpFile(dir.filePath(QStringLiteral("guide.pdf"))), kHelpNotADocument);
    }

    void helpKeyShowsTheRightMessage() {
        QTemporaryDir dir;
        QFile script(dir.filePath(QStringLiteral("run.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();
        std::vector<QUrl> opened;
        RecordOpenedUrls(opened);
        const struct {
            QString path;
            QString text;
        } rows[] = {
            {QString(), QStringLiteral("Unable to find help file")},
            {dir.filePath(QStringLiteral("gone.pdf")), QStringLiteral("Unable to find help file")},
            {script.fileName(), QStringLiteral("Unable to display help")},
        };
        for (const auto& row : rows) {
            CQelDialog dialog(nullptr, 0, true);
            dialog.m_helpFilePath = row.path;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QString caption, text;
            unsigned mask = 0;
            int result = 0;
            // The key press below does not return until the message box is closed, so the code
            // that reads and closes the box has to be queued beforehand. It runs inside the box's
            // own event loop, while the captured locals are still alive.
            QTimer::singleShot(0, [&] {
                CMessageDialog* box = OpenBox();
                QVERIFY(box != nullptr);
                caption = box->windowTitle();
                text = box->MessageText();
                mask = box->ButtonMask();
                // The texts and the button mask are read before this key closes the box, and the
                // result only after it.
                QTest::keyClick(box, Qt::Key_Escape);
                result = box->result();
            });
            QTest::keyClick(&dialog, Qt::Key_F1);
            QCOMPARE(caption, QStringLiteral("Help Error"));
            QCOMPARE(text, row.text);
            QCOMPARE(mask, kMessageButtonOk);
            // The box has no Cancel button, so Esc counts as pressing its only button, OK.
            QCOMPARE(result, int(kMessageButtonOk));
        }
        QVERIFY(opened.empty());

        // A document opens without any message.
        QFile guide(dir.filePath(QStringLiteral("guide.pdf")));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.close();
        CQelDialog dialog(nullptr, 0, true);
        dialog.m_helpFilePath = guide.fileName();
        // Called directly, with no timer waiting to close a box: if a message did appear, the test
        // would hang here and not fail quietly.
        QVERIFY(dialog.OnHelp());
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0], QUrl::fromLocalFile(guide.fileName()));
    }

    void themeBrushBehindStaticsNotEdits() {
        QVERIFY(LoadTheme());
        // If the theme lacked this brush, the palette comparison below could pass without showing
        // that the dialog used it.
        QVERIFY(HasThemeBrush(3));
        CQelDialog dialog(nullptr, 3, true);
        auto* label = new QLabel(QStringLiteral("Static"), &dialog);
        auto* edit = new QLineEdit(&dialog);
        QCOMPARE(dialog.palette().brush(QPalette::Window), ThemeBrush(3));
        QVERIFY(dialog.autoFillBackground());
        // A label that filled its own background would cover the dialog's brush with a plain
        // rectangle.
        QVERIFY(!label->autoFillBackground());  // the static shows the dialog's brush
        // A fresh edit without a parent supplies the expected colour, so the check holds for
        // whatever palette the desktop uses.
        QCOMPARE(edit->palette().color(QPalette::Base),
                 QLineEdit().palette().color(QPalette::Base));
        CQelDialog plain(nullptr, 0, true);
        QCOMPARE(plain.palette().brush(QPalette::Window), ThemeBrush(0));
        QVERIFY(ReleaseTheme());
        // Without a theme a dialog keeps the desktop's background.
        CQelDialog bare(nullptr, 3, true);
        // The index is 3 as for the first dialog, so the released theme alone explains the
        // different outcome.
        QVERIFY(!bare.autoFillBackground());
    }

    // Enter in an edit presses the dialog's first button (OK), or the one
    // made the default; a focused button takes Enter itself; Esc runs the
    // dialog's Cancel command and closes it.
    void enterAndEscInADialog_data() {
        QTest::addColumn<QString>("focus");  // "edit", "cancel"
        QTest::addColumn<bool>("cancelDefault");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");  // what ran, then how it ended
        // The expected text joins what ran and how the dialog ended with spaces. "ok open" thus
        // also demands that the press ran nothing else and that the click by itself did not close
        // the dialog.
        QTest::newRow("enter in the edit") << "edit" << false << int(Qt::Key_Return) << "ok open";
        // Qt reports the keypad's Enter as a key of its own, so it needs a separate row.
        QTest::newRow("keypad enter") << "edit" << false << int(Qt::Key_Enter) << "ok open";
        QTest::newRow("cancel the default")
            << "edit" << true << int(Qt::Key_Return) << "cancel open";
        QTest::newRow("focused button")
            << "cancel" << false << int(Qt::Key_Return) << "cancel open";
        QTest::newRow("esc") << "edit" << false << int(Qt::Key_Escape) << "OnCancel rejected";
    }

    void enterAndEscInADialog() {
        QFETCH(QString, focus);
        QFETCH(bool, cancelDefault);
        QFETCH(int, key);
        QFETCH(QString, expected);

        // The override notes the call and then passes it on. The base does the closing, so without
        // that call the Esc row would end as open.
        struct Dialog : CQelDialog {
            QStringList ran;
            Dialog() : CQelDialog(nullptr, 0, false) {}
            void OnCancel() override {
                ran << QStringLiteral("OnCancel");
                CQelDialog::OnCancel();
            }
        } dialog;
        dialog.resize(300, 120);
        auto* edit = new QLineEdit(&dialog);
        // The order of creation matters: OK is made before Cancel and is therefore the dialog's
        // first button, the one Enter presses when no default is set.
        auto* ok = new QelBitmapButton(&dialog);
        auto* cancel = new QelBitmapButton(&dialog);
        for (auto* b : {ok, cancel}) {
            b->LoadBitmaps(1, 2, 3, 4);
            b->SizeToContent();
        }
        QObject::connect(ok, &QAbstractButton::clicked, [&] { dialog.ran << "ok"; });
        QObject::connect(cancel, &QAbstractButton::clicked, [&] { dialog.ran << "cancel"; });
        cancel->setDefault(cancelDefault);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The cast gives both branches one common type; an edit and a button pointer would not
        // convert to each other.
        QWidget* target = focus == "edit" ? static_cast<QWidget*>(edit) : cancel;
        target->setFocus();
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        // Visibility has to be asked first, because a dialog that has not ended yet already
        // reports the value of Rejected as its result.
        const QString ended = dialog.isVisible()                     ? QStringLiteral("open")
                              : dialog.result() == QDialog::Accepted ? QStringLiteral("accepted")
                                                                     : QStringLiteral("rejected");
        QCOMPARE(dialog.ran.join(' ') + ' ' + ended, expected);
    }

    void initRunsOnceAndCentres() {
        QWidget owner;
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        CQelDialog dialog(&owner, 0, false);
        // The size is set before the dialog is shown, so the base's own centring already works
        // with the final size.
        dialog.resize(200, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint centre = dialog.geometry().center();
        // Centres are rounded to whole pixels: 600 pixels starting at 100 end at 699 and give 399,
        // not 399.5. A difference of up to 2 is therefore accepted.
        QVERIFY(std::abs(centre.x() - owner.frameGeometry().center().x()) <= 2);
        QVERIFY(std::abs(centre.y() - owner.frameGeometry().center().y()) <= 2);
        // The third constructor argument was false here, and it is the one that turns tooltips on.
        QVERIFY(!dialog.TooltipsEnabled());
        QCOMPARE(dialog.CentringParent(), &owner);
    }

    // A dialog that sizes itself in OnInitDialog, after the base centred it,
    // or that leaves its size to its layout, still opens centred; one that
    // places itself stays where it put itself.
    void dialogsAreCentredOnceSized_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("sized after the base's centring") << 0;
        QTest::newRow("sized by its layout") << 1;
        QTest::newRow("placed by itself") << 2;
    }
    void dialogsAreCentredOnceSized() {
        QFETCH(int, how);
        // The three variants reach their final size or place at different moments: in OnInitDialog
        // after the base has run, when the layout is applied, or by an explicit move.
        class Growing : public CQelDialog {
        public:
            Growing(QWidget* owner, int how) : CQelDialog(owner, 0, false), m_how(how) {
                if (how == 1) {
                    // The layout makes the label a child of the dialog, so the label needs no
                    // parent of its own and is deleted with the dialog. Its minimum of 420 x 260
                    // is what forces the dialog to grow.
                    auto* layout = new QVBoxLayout(this);
                    auto* label = new QLabel(QStringLiteral("A text that makes the box wide"));
                    label->setMinimumSize(420, 260);
                    layout->addWidget(label);
                }
            }
            bool OnInitDialog() override {
                // The base has to run first. It centres the dialog at its old size, so the
                // resizing below would leave it off centre unless it is centred again afterwards.
                CQelDialog::OnInitDialog();
                if (m_how == 0) {
                    setFixedSize(460, 300);
                } else if (m_how == 2) {
                    setFixedSize(460, 300);
                    // An explicit move after the base's centring is a deliberate position, and a
                    // later centring must not override it.
                    move(5, 7);
                }
                return true;
            }
            int m_how;
        };
        QWidget owner;
        owner.setGeometry(100, 100, 800, 600);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        Growing dialog(&owner, how);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // This shows that the resizing or the layout has taken effect. At a smaller size the
        // centre could match without testing the late change.
        QVERIFY(dialog.width() >= 420);
        // This variant placed itself, so the comparison with the owner's centre below does not
        // apply to it.
        if (how == 2) {
            QCOMPARE(dialog.pos(), QPoint(5, 7));
            return;
        }
        const QPoint centre = dialog.geometry().center();
        // The message carries the measured coordinate, since a plain QVERIFY would report only the
        // failed expression.
        QVERIFY2(std::abs(centre.x() - owner.frameGeometry().center().x()) <= 2,
                 qPrintable(QString::number(centre.x())));
        QVERIFY2(std::abs(centre.y() - owner.frameGeometry().center().y()) <= 2,
                 qPrintable(QString::number(centre.y())));
    }
};

QTEST_MAIN(QelDialogTest)
#include "QelDialogTest.moc"
