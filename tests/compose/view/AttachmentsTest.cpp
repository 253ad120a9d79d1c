// The attachments of the compose view, driven as a user drives them: the
// Add Attachments dialog (several files at once, the unattachable ones
// offered to skip), Attach File List, a drop, Remove and Open Attachment.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <deque>

#include "app/message/AttachmentEntry.h"
#include "compose/view/AddAttachDlg.h"
#include "compose/view/ComposeAttachList.h"
#include "foundation/MessageButtons.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;

namespace {

// Copy of one message box's caption and text. It is taken while the box is still up, so a test can
// compare the values after the box has closed.
struct Shown {
    QString caption;
    QString text;
};

// Answers the message boxes as they come up, in order, and keeps what each
// said.
class BoxAnswers : public QObject {
public:
    // Create it before the call that raises the box. That call blocks in the box's own event loop,
    // and the timer keeps ticking there every 10 ms, which is how an answer gets in while the test
    // itself is held up. Pass one answer per expected box.
    explicit BoxAnswers(std::deque<unsigned> answers) : m_answers(std::move(answers)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(10);
    }
    // One element per answered box, oldest first, so shown[0] is the first box. The size tells a
    // test how many boxes were answered.
    std::vector<Shown> shown;

private:
    // Runs on every tick. A tick that finds no message box, a box not yet visible or no answer
    // left changes nothing, and the next tick looks again.
    void Poll() {
        // The cast yields null for any other modal window, so an Add Attachments dialog that is up
        // at the time is left alone and does not use up an answer.
        auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || m_answers.empty()) {
            return;
        }
        // The caption and text are read before done() closes the box. The button value then
        // becomes the box's result, as if the user had pressed that button.
        shown.push_back({box->windowTitle(), box->MessageText()});
        box->done(static_cast<int>(m_answers.front()));
        m_answers.pop_front();
    }
    std::deque<unsigned> m_answers;
    // Declared last and therefore destroyed first: no tick can reach m_answers or shown once they
    // are gone.
    QTimer m_timer;
};

// WriteOnly truncates, so an existing file is replaced. The bytes are on disk when the function
// returns, because the QFile closes as it goes out of scope. A failed QVERIFY leaves just this
// helper: the test is marked failed, but the caller carries on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds the text a file dialog takes for several names at once: plan.txt and notes.txt become
// "plan.txt" "notes.txt", each in quotes with one space between. The quotes keep a path with
// spaces in one piece.
QString Quoted(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << '"' + name + '"';
    return quoted.join(' ');
}

// The text of each row from top to bottom. Comparing the whole list checks content, order and
// number of rows in one step.
QStringList Rows(const CComposeAttachList& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

// The click goes to the viewport, since that is where an item view receives its mouse events and
// what visualItemRect is measured against. Show the list first, so that the rows have been laid
// out. Pass ControlModifier to add a row to the selection instead of replacing it.
void ClickRow(CComposeAttachList& list, int row, Qt::KeyboardModifiers modifiers = {}) {
    const QRect rect = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, rect.center());
}

}  // namespace

// Qt Test runs each private slot below as a test of its own, with init() before it and cleanup()
// after it. Every test therefore starts from the same set of files in m_dir and may change or add
// to them freely.
class AttachmentsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() {
        // This comes first, because the TestRoot() read on the next line belongs to the
        // environment entered here.
        test::EnterFreshEnvironment();
        m_dir = QString::fromStdString((test::TestRoot() / "files").string());
        // mkpath creates the missing parents too, so this one call makes both m_dir and the folder
        // that the tests try to attach.
        QVERIFY(QDir().mkpath(m_dir + "/folder"));
        Write(m_dir + "/report.pdf", "%PDF-1.4 report");
        Write(m_dir + "/notes.txt", "notes");
        Write(m_dir + "/plan.txt", "plan");
        // The upper-case extension is deliberate test data: the file exists and is readable, yet
        // the tests expect it to be turned down as a shortcut whatever the case of its letters.
        Write(m_dir + "/Shortcut.LNK", "x");
        // A FIFO exists and has a name like any file but is not a regular one. mkfifo returns 0 on
        // success and fails if the name is taken, which the fresh folder rules out.
        QCOMPARE(mkfifo((m_dir + "/fifo").toLocal8Bit().constData(), 0600), 0);
    }
    // Queued file names are dropped here, so an answer that a failed test did not use cannot be
    // picked up by the next test's dialog.
    void cleanup() {
        ModalAnswers::Clear();
        test::LeaveEnvironment();
    }

    // The dialog as a user meets it: its title, OK only with a name, and
    // several files chosen by a click and Ctrl+clicks in the list.
    void addAttachmentsTakesSeveralClickedFiles() {
        CAddAttachDlg dialog(
            nullptr, kAttachFilesFilter, true, nullptr, nullptr,
            OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLESIZING);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Attachments"));
        // The flags read back differ from those passed in: OFN_ENABLESIZING was given above and
        // must be gone, while OFN_ENABLETEMPLATE was not given and must be set.
        QCOMPARE(dialog.Flags() & OFN_ENABLESIZING, 0u);
        QVERIFY(dialog.Flags() & OFN_ENABLETEMPLATE);
        dialog.setDirectory(m_dir);
        int result = 0;
        // Queued before the dialog runs. DoModalChecked below blocks, and its event loop fires
        // this timer, so the lambda acts as the user while the dialog is up. A failing QVERIFY in
        // here leaves the lambda, not the test function.
        QTimer::singleShot(0, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(!dialog.OkButton()->isEnabled());
            // The list and its model are reached through their Qt base classes, so rows can be
            // found by path rather than by a position that depends on sorting.
            auto* list = qobject_cast<QAbstractItemView*>(dialog.FileList());
            auto* model = qobject_cast<QFileSystemModel*>(list->model());
            const QStringList names{"notes.txt", "plan.txt", "report.pdf"};
            for (const QString& name : names) {
                // QFileSystemModel reads a folder in the background, so a row may not be there at
                // once. QTRY_VERIFY keeps the event loop turning until the row has a valid
                // rectangle to click on.
                QTRY_VERIFY(list->visualRect(model->index(m_dir + "/" + name)).isValid());
            }
            // The plain first click starts a new selection and the Ctrl+clicks extend it, so the
            // selection grows from one file to two to three. Without the modifier each click would
            // replace the one before.
            for (int i = 0; i < names.size(); ++i) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton,
                                  i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                                  list->visualRect(model->index(m_dir + "/" + names[i])).center());
            }
            QTRY_VERIFY(dialog.OkButton()->isEnabled());
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        });
        result = dialog.DoModalChecked();
        QCOMPARE(result, IDOK);
        QStringList accepted = dialog.AcceptedPaths();
        // Sorted because this test is about which files were chosen; the order in which the dialog
        // returns clicked files is left open.
        accepted.sort();
        QCOMPARE(accepted,
                 (QStringList{m_dir + "/notes.txt", m_dir + "/plan.txt", m_dir + "/report.pdf"}));
    }

    // A double click on a file chooses it, as OK would.
    void doubleClickOnAFileChoosesIt() {
        CAddAttachDlg dialog(nullptr, kAttachFilesFilter, true, nullptr, nullptr,
                             OFN_ALLOWMULTISELECT);
        dialog.setDirectory(m_dir);
        QTimer::singleShot(0, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto* list = qobject_cast<QAbstractItemView*>(dialog.FileList());
            auto* model = qobject_cast<QFileSystemModel*>(list->model());
            const QModelIndex notes = model->index(m_dir + "/notes.txt");
            QTRY_VERIFY(list->visualRect(notes).isValid());
            // Both clicks use this one point, taken once the row has a rectangle. The single click
            // comes first and the double click on the same row then has to end the dialog with
            // IDOK, without OK being pressed.
            const QPoint at = list->visualRect(notes).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
        QCOMPARE(dialog.DoModalChecked(), IDOK);
        QCOMPARE(dialog.AcceptedPaths(), QStringList{m_dir + "/notes.txt"});
    }

    // Typing into the file-name field enables OK; emptying it disables it.
    void okFollowsTheFileNameField() {
        CAddAttachDlg dialog(nullptr, kAttachFilesFilter, true, nullptr, nullptr,
                             OFN_ALLOWMULTISELECT);
        dialog.setDirectory(m_dir);
        // open() returns at once, unlike DoModalChecked, so the test can type into the dialog and
        // look at the OK button step by step without a timer.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = qobject_cast<QLineEdit*>(dialog.FileNameEdit());
        QVERIFY(!dialog.OkButton()->isEnabled());
        QTest::keyClicks(edit, QStringLiteral("notes.txt"));
        QVERIFY(dialog.OkButton()->isEnabled());
        // With everything selected a single Backspace empties the field, so OK is checked right at
        // the change from some text to none.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!dialog.OkButton()->isEnabled());
        // Closes the dialog that open() left showing. No result is checked here.
        dialog.reject();
    }

    // A folder, a FIFO, a missing file and a shortcut among good files: the
    // user is offered to skip the four. Yes attaches the rest; No shows the
    // dialog again.
    void unattachableFilesAreOfferedToSkip() {
        // The good files stand first and last with the four bad ones between them, so the check
        // also shows that skipping does not stop at the first bad file. gone.doc is not created by
        // init(), which makes it the missing one.
        const QStringList chosen{m_dir + "/report.pdf",   m_dir + "/folder",
                                 m_dir + "/fifo",         m_dir + "/gone.doc",
                                 m_dir + "/Shortcut.LNK", m_dir + "/notes.txt"};
        {
            CAddAttachDlg dialog(nullptr, kAttachFilesFilter, true, nullptr, nullptr,
                                 OFN_ALLOWMULTISELECT);
            BoxAnswers boxes({kMessageButtonYes});
            // The queued text takes the place of a user's choice: the dialog gets all six paths at
            // once, including ones that could not be clicked in the list.
            ModalAnswers::SetNextFileName(Quoted(chosen));
            QCOMPARE(dialog.DoModalChecked(), IDOK);
            // Not sorted, unlike the clicked files above: the two accepted paths must come back in
            // the order in which they were named.
            QCOMPARE(dialog.AcceptedPaths(),
                     (QStringList{m_dir + "/report.pdf", m_dir + "/notes.txt"}));
            QCOMPARE(boxes.shown.size(), size_t(1));
            QCOMPARE(boxes.shown[0].caption, QStringLiteral("Add Attachment - Unattachable Files"));
            QCOMPARE(boxes.shown[0].text,
                     QStringLiteral("At least one of the selected files can not be attached.\n"
                                    "Would you like to skip these files and attach the rest?"));
        }
        {
            CAddAttachDlg dialog(nullptr, kAttachFilesFilter, true, nullptr, nullptr,
                                 OFN_ALLOWMULTISELECT);
            BoxAnswers boxes({kMessageButtonNo});
            // Two choices are queued because No brings the dialog up again: the first showing
            // takes the bad selection and the second takes the two good names.
            ModalAnswers::SetNextFileName(Quoted(chosen));
            ModalAnswers::SetNextFileName(Quoted({"plan.txt", "notes.txt"}));
            // The second choice uses bare names, so this folder is what they are resolved against:
            // plan.txt has to come back as m_dir + "/plan.txt".
            dialog.setDirectory(m_dir);
            QCOMPARE(dialog.DoModalChecked(), IDOK);
            // One box for two choices: the second selection holds good files alone and must raise
            // no question.
            QCOMPARE(boxes.shown.size(), size_t(1));
            QCOMPARE(dialog.AcceptedPaths(),
                     (QStringList{m_dir + "/plan.txt", m_dir + "/notes.txt"}));
        }
        {
            // Cancel is Cancel.
            CAddAttachDlg dialog(nullptr, kAttachFilesFilter, true, nullptr, nullptr,
                                 OFN_ALLOWMULTISELECT);
            // Nothing is queued for this dialog, so it waits for a user, and the timer presses
            // Cancel once the window is on the screen.
            QTimer::singleShot(0, [&] {
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            });
            QCOMPARE(dialog.DoModalChecked(), IDCANCEL);
        }
    }

    // Attach Files adds every accepted path once, as {path, path, path}.
    void attachFilesNeverAddsAPathTwice() {
        CComposeAttachList list;
        QSignalSpy changed(&list, &CComposeAttachList::AttachmentsChanged);
        ModalAnswers::SetNextFileName(Quoted({m_dir + "/report.pdf", m_dir + "/notes.txt"}));
        QCOMPARE(list.OnAttachFiles(), IDOK);
        // notes.txt is in both choices. Two files and two files must give three rows, with
        // notes.txt keeping its earlier place and plan.txt added at the end.
        ModalAnswers::SetNextFileName(Quoted({m_dir + "/notes.txt", m_dir + "/plan.txt"}));
        QCOMPARE(list.OnAttachFiles(), IDOK);
        QCOMPARE(Rows(list),
                 (QStringList{m_dir + "/report.pdf", m_dir + "/notes.txt", m_dir + "/plan.txt"}));
        const std::string plan = (m_dir + "/plan.txt").toStdString();
        // Index 2 is plan.txt, the file added last. An entry made from a picked file carries the
        // same path in all three of its strings.
        QCOMPARE(*list.Entries()[2], CAttachmentEntry(plan.c_str(), plan.c_str(), plan.c_str()));
        // Two calls give two signals, although three rows were added: the signal is sent once per
        // call, not once per file.
        QCOMPARE(changed.count(), 2);
    }

    // Attach File List: the list's paths in order, a repeat added again;
    // anything not attachable is skipped and reported once, the rest added.
    void attachFileListChecksEveryLine() {
        CComposeAttachList list;
        const QString listFile = m_dir + "/send.txt";
        // Seven CRLF lines: report.pdf twice, notes.txt, an empty line, and a folder, a FIFO and a
        // missing file. The bare names must come out under m_dir, where the list file itself lies,
        // while the paths starting with a slash are taken whole.
        Write(listFile, ("report.pdf\r\nfolder\r\n\r\n" + m_dir +
                         "/fifo\r\nreport.pdf\r\n"
                         "/nowhere/gone.doc\r\nnotes.txt\r\n")
                            .toUtf8());
        BoxAnswers boxes({kMessageButtonOk});
        ModalAnswers::SetNextFileName(listFile);
        QCOMPARE(list.OnAttachFileList(), IDOK);
        // Three rows remain from the seven lines. The repeated report.pdf gets a second row here,
        // whereas a repeat through Attach Files does not.
        QCOMPARE(Rows(list),
                 (QStringList{m_dir + "/report.pdf", m_dir + "/report.pdf", m_dir + "/notes.txt"}));
        // Three lines were refused but a single box reports them. The empty line leaves no row.
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Not All Files Found"));
    }

    // Dropped files are checked like every other way in, and added even
    // when listed.
    void droppedFilesPassTheSameCheck() {
        CComposeAttachList list;
        list.resize(300, 120);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // plan.txt is listed before the drop, so the drop below brings in a path that is already
        // there.
        list.AddFiles({m_dir + "/plan.txt"}, false);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_dir + "/plan.txt"),
                      QUrl::fromLocalFile(m_dir + "/fifo"),
                      QUrl::fromLocalFile(m_dir + "/report.pdf")});
        // The drag is built by hand and sent to the viewport, where an item view takes its drag
        // events. The enter event must be accepted as a copy before the drop is sent; both events
        // point at the same QMimeData, which has to outlive them.
        const QPoint at = list.viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        // Has to exist before the drop is sent: sendEvent does not return until the drop is
        // handled, and that includes the box about the FIFO.
        BoxAnswers boxes({kMessageButtonOk});
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &drop);
        // plan.txt now has two rows, the FIFO none, and report.pdf follows in the order of the
        // dropped URLs.
        QCOMPARE(Rows(list),
                 (QStringList{m_dir + "/plan.txt", m_dir + "/plan.txt", m_dir + "/report.pdf"}));
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Not All Files Found"));
    }

    // Remove takes exactly the rows the user selected.
    void removeTakesExactlyTheSelectedRows() {
        CComposeAttachList list;
        list.resize(300, 200);
        // Shortcut.LNK gets no row, so three come from this call. With fourth.bin added after it
        // the rows are 0 report.pdf, 1 notes.txt, 2 plan.txt and 3 fourth.bin.
        list.AddFiles({m_dir + "/report.pdf", m_dir + "/notes.txt", m_dir + "/plan.txt",
                       m_dir + "/Shortcut.LNK"},
                      true);
        Write(m_dir + "/fourth.bin", "4");
        list.AddFiles({m_dir + "/fourth.bin"}, true);
        QCOMPARE(list.count(), 4);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Rows 1 and 3 are not neighbours, and once row 1 is gone, fourth.bin moves up from 3 to
        // 2. The check therefore fails if removal goes on using an old row number.
        ClickRow(list, 1);
        ClickRow(list, 3, Qt::ControlModifier);
        QCOMPARE(list.SelectedCount(), 2);
        // Created after the files were added, so it counts the signals of the removal alone: one
        // for both rows together.
        QSignalSpy changed(&list, &CComposeAttachList::AttachmentsChanged);
        list.OnRemoveAttachments();
        QCOMPARE(Rows(list), (QStringList{m_dir + "/report.pdf", m_dir + "/plan.txt"}));
        // The entries behind the rows must shrink along with them; the visible rows alone would
        // not show a leftover entry.
        QCOMPARE(list.Entries().size(), size_t(2));
        QCOMPARE(changed.count(), 1);
        list.OnRemoveAttachments();  // nothing selected: nothing goes
        QCOMPARE(list.count(), 2);
    }

    // A double click opens the stored copy as a chosen document.
    void doubleClickOpensTheStoredCopy() {
        std::vector<QUrl> opened;
        // Puts a recorder in place of the real launcher, so no viewer is started. It fills the
        // local vector, which is why the launcher is reset at the end of the test.
        test::RecordOpenedUrls(opened);
        CComposeAttachList list;
        list.resize(300, 120);
        list.AddFiles({m_dir + "/report.pdf"}, false);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QRect rect = list.visualItemRect(list.item(0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        // The click and double click together must open the file exactly once.
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0], QUrl::fromLocalFile(m_dir + "/report.pdf"));
        SetOpenerLauncher(nullptr);
    }

    // What the opener refuses (a script) is not run: the user is told, with
    // the name escaped, and offered to save it; the copy lands whole where
    // chosen, and a copy that cannot be saved says where.
    void refusedAttachmentIsOfferedToSave() {
        std::vector<QUrl> opened;
        test::RecordOpenedUrls(opened);
        // The file name itself contains what looks like a markup tag, to show that a name is
        // displayed as text and cannot change the look of the message.
        const QString script = m_dir + "/<b>run.sh";
        Write(script, "#!/bin/sh\necho hi\n");
        CComposeAttachList list;
        list.AddFiles({script}, false);
        // OnOpenAttachment works from the current row, so it can be set here without showing the
        // list or clicking.
        list.setCurrentRow(0);

        const QString target = m_dir + "/saved.sh";
        {
            BoxAnswers boxes({kMessageButtonYes});
            // Two answers are needed: Yes to the offer in the box, then this name for the save
            // dialog that follows.
            ModalAnswers::SetNextFileName(target);
            list.OnOpenAttachment();
            // The recorder saw nothing, so the script did not get as far as the launcher.
            QVERIFY(opened.empty());
            QCOMPARE(boxes.shown.size(), size_t(1));
            QCOMPARE(boxes.shown[0].caption, QStringLiteral("Opening Attachment"));
            // In the box's markup a literal "<" is written "<<". The outer <B> and </B> come from
            // the message, while the name <b>run.sh appears as <<b>run.sh.
            QVERIFY2(
                boxes.shown[0].text.contains(QStringLiteral("<B>") + m_dir + "/<<b>run.sh</B>"),
                qPrintable(boxes.shown[0].text));
            QVERIFY2(boxes.shown[0].text.contains(QStringLiteral("never run")),
                     qPrintable(boxes.shown[0].text));
            QFile saved(target);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), QByteArray("#!/bin/sh\necho hi\n"));
        }
        {
            // The folder does not exist, so the save must fail. That brings a second box, which is
            // why two answers are queued: Yes to the offer, OK to the error. The error must show
            // the path with its "<" doubled as well.
            const QString nowhere = m_dir + "/no folder/<x>.sh";
            BoxAnswers boxes({kMessageButtonYes, kMessageButtonOk});
            ModalAnswers::SetNextFileName(nowhere);
            list.OnOpenAttachment();
            QCOMPARE(boxes.shown.size(), size_t(2));
            QCOMPARE(boxes.shown[1].caption, QStringLiteral("Vantrel Error"));
            QVERIFY2(boxes.shown[1].text.contains(m_dir + "/no folder/<<x>.sh"),
                     qPrintable(boxes.shown[1].text));
        }
        {
            // No: nothing is saved.
            BoxAnswers boxes({kMessageButtonNo});
            // The first block left a saved copy here. It has to go first, or the check that No
            // saves nothing would find the old file.
            QFile::remove(target);
            list.OnOpenAttachment();
            QCOMPARE(boxes.shown.size(), size_t(1));
            QVERIFY(!QFile::exists(target));
        }
        SetOpenerLauncher(nullptr);
    }

    // A document the desktop fails to open (no viewer here) is not called a
    // program: the box says the desktop could not open it, the name escaped,
    // and still offers to save the copy.
    void failedOpenSaysSoAndOffersToSave() {
        std::vector<QUrl> tried;
        // This launcher notes the URL and returns false, which stands for a desktop that could not
        // open the document.
        SetOpenerLauncher([&tried](const QUrl& url) {
            tried.push_back(url);
            return false;
        });
        const QString pdf = m_dir + "/<b>report.pdf";
        Write(pdf, "%PDF-1.4\n%%EOF\n");
        CComposeAttachList list;
        list.AddFiles({pdf}, false);
        list.setCurrentRow(0);

        const QString target = m_dir + "/saved.pdf";
        BoxAnswers boxes({kMessageButtonYes});
        ModalAnswers::SetNextFileName(target);
        list.OnOpenAttachment();
        // Reset straight after the call and before the checks: a failing check returns from the
        // test at once, and the lambda refers to the local vector.
        SetOpenerLauncher(nullptr);
        // One recorded URL shows that the document was handed to the launcher, unlike the script
        // in the test before, which was refused earlier.
        QCOMPARE(tried.size(), size_t(1));
        QCOMPARE(boxes.shown.size(), size_t(1));
        const QString& text = boxes.shown[0].text;
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Opening Attachment"));
        QVERIFY2(text.contains(QStringLiteral("<B>") + m_dir + "/<<b>report.pdf</B>"),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("The desktop could not open it")), qPrintable(text));
        // Sets this message apart from the one for a script: a document that failed to open must
        // not be described as something refused.
        QVERIFY2(!text.contains(QStringLiteral("never run")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("save the attachment")), qPrintable(text));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF-1.4\n%%EOF\n"));
    }

    // Rows loaded from a record show their display names and keep their
    // entries; emptying the list touches no file.
    void loadedEntriesKeepTheirFiles() {
        CComposeAttachList list;
        const std::string copy = (m_dir + "/notes.txt").toStdString();
        // The three strings differ here, which shows their use: the row displays the first and
        // storedCopy is the second. A file picked from disk would have the same path in all three.
        list.AddEntry(CAttachmentEntry("notes.txt", copy.c_str(), "/home/ann/notes.txt"));
        QCOMPARE(Rows(list), QStringList{"notes.txt"});
        QCOMPARE(list.EntryAt(0)->storedCopy, copy);
        // The path asked for equals the entry's first string, not its stored copy.
        QVERIFY(list.ContainsPath("notes.txt"));
        list.RemoveAll();
        QCOMPARE(list.count(), 0);
        // The stored copy is a real file made by init(), so this would catch a RemoveAll that
        // deletes files along with rows.
        QVERIFY(QFile::exists(m_dir + "/notes.txt"));
    }

private:
    // Folder of the current test's files, without a trailing slash, so the tests append "/name".
    // init() sets it anew for each test.
    QString m_dir;
};

// Creates the QApplication that the widgets need and runs the slots. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(AttachmentsTest)
#include "AttachmentsTest.moc"
