// The file and font dialogs: queued file names through the acceptance
// rules, the replace question with the path in bold, the derived check, the
// keys of the file list, and the bitmap buttons.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include "foundation/ui/filedialog/QelFileDialog.h"
#include "foundation/ui/filedialog/QelFontDialog.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// Stands in for a caller that follows the selection. The override only counts and does not call
// the base, so selectionChanges is the number of notifications the dialog has sent since it was
// built.
class WatchingDialog : public CQelFileDialog {
public:
    using CQelFileDialog::CQelFileDialog;
    void OnSelectionChanged() override { ++selectionChanges; }
    int selectionChanges = 0;
};

// Refuses whatever is chosen: a non-zero return from CheckChosenFile turns the choice down. The
// path is copied into seen during the check because Captured() is false again once the refusal has
// gone through.
class RefusingDialog : public CQelFileDialog {
public:
    using CQelFileDialog::CQelFileDialog;
    int CheckChosenFile() override {
        seen = GetPathName();
        return 1;
    }
    QString seen;
};

// Creates the file, or empties an old one, and writes one byte; the QFile destructor flushes and
// closes it. The parent folder must exist already. A failing QVERIFY returns from this helper
// only, so the calling test is marked failed but runs on.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Answers the next message box with `flag` once it is up, keeping its text.
void AnswerNextBox(unsigned flag, QString* text) {
    // A zero timer fires as soon as an event loop runs, here the one the message box starts. So
    // this must be called before the call that opens the box, and text must outlive that call,
    // because the lambda writes through the pointer later.
    QTimer::singleShot(0, [flag, text] {
        // The cast gives null when no modal widget is up or it is of another class; text then
        // stays empty and the caller's comparison fails.
        auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        *text = box->MessageText();
        // Ends the box with the flag as its result code, as if that button had been pressed. The
        // text is copied before this, while the box is sure to be there.
        box->done(static_cast<int>(flag));
    });
}

}  // namespace

// QtTest runs each private slot as a test, apart from the four with reserved names and the _data
// slot. init and cleanup surround each test and also each row of a data table, so files made or
// queued answers left by one row do not reach the next.
class FileDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The theme is loaded once, before the first test builds a dialog, and released after the last
    // one; the folder and files are made anew per test in init.
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() {
        test::EnterFreshEnvironment();
        m_dir = QString::fromStdString((test::TestRoot() / "files").string());
        // mkpath makes the missing parents too, so this one call creates both m_dir and its folder
        // sub. It has to come before Touch, which cannot create folders.
        QVERIFY(QDir().mkpath(m_dir + "/sub"));
        Touch(m_dir + "/existing.doc");
    }
    void cleanup() {
        // Drops names and answers a test queued but did not use, for instance after failing half
        // way; otherwise the next test's dialog would take them.
        ModalAnswers::Clear();
        test::LeaveEnvironment();
    }

    // The initial name supplies the default extension, the typed name is what gets queued, and
    // chosen is the file name expected after the rules have run.
    void queuedNameGetsTheDefaultExtension_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no dot") << "report.doc"
                                << "summary"
                                << "summary.doc";
        QTest::newRow("typed dot") << "report.doc"
                                   << "summary.txt"
                                   << "summary.txt";
        QTest::newRow("initial without one") << "README"
                                             << "summary"
                                             << "summary";
        // The last dot of "dir.v2/file" belongs to the folder. A plain search for the last dot
        // would give ".v2/file" as the extension; the right answer is none, so "notes" stays as
        // typed.
        QTest::newRow("dot only in the folder") << "dir.v2/file"
                                                << "notes"
                                                << "notes";
    }
    void queuedNameGetsTheDefaultExtension() {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        CQelFileDialog dialog(nullptr, false, nullptr, initial.toUtf8().constData(),
                              OFN_OVERWRITEPROMPT, nullptr);
        dialog.setDirectory(m_dir);
        // The queued name takes the place of the user's typing, so it must be set before DoModal,
        // which then returns without anyone at the screen.
        ModalAnswers::SetNextFileName(typed);
        QCOMPARE(dialog.DoModal(), IDOK);
        QCOMPARE(dialog.GetPathName(), m_dir + "/" + chosen);
        QCOMPARE(dialog.GetFileName(), chosen);
        // The folder comes back with its trailing slash, so folder plus file name gives the path:
        // m_dir + "/" and "summary.doc" in the first row.
        QCOMPARE(dialog.GetFolderPath(), m_dir + "/");
    }

    void replaceQuestionAnsweredBothWays() {
        CQelFileDialog dialog(nullptr, false, nullptr, "report.doc", OFN_OVERWRITEPROMPT, nullptr);
        dialog.setDirectory(m_dir);
        // The dialog asks the replace question itself only when it saves and OFN_OVERWRITEPROMPT
        // is set. Here the second constructor argument is false, a save dialog;
        // openDialogAsksNoReplaceQuestion passes true with the same flag and expects no question.
        QVERIFY(dialog.OwnOverwritePrompt());
        ModalAnswers::SetNextFileName(QStringLiteral("existing"));
        ModalAnswers::SetNextAnswer(int(kMessageButtonNo));
        // "existing" becomes "existing.doc", which init has created, so the question comes up and
        // the queued No refuses the name. The run then ends as cancelled and captures nothing.
        // Name and answer are queued again below for a second run of the same dialog, which shows
        // that a refusal leaves nothing behind that blocks a later Yes.
        QCOMPARE(dialog.DoModal(), IDCANCEL);
        QVERIFY(!dialog.Captured());
        ModalAnswers::SetNextFileName(QStringLiteral("existing"));
        ModalAnswers::SetNextAnswer(int(kMessageButtonYes));
        QCOMPARE(dialog.DoModal(), IDOK);
        QCOMPARE(dialog.GetPathName(), m_dir + "/existing.doc");
    }

    // A long choice is not cut short: 800 names of 60 characters and more
    // (past a line edit's usual 32,767) all reach the check.
    void multiSelectTakesALongChoiceWhole() {
        CQelFileDialog dialog(nullptr, true, nullptr, nullptr, OFN_ALLOWMULTISELECT, nullptr);
        QStringList names;
        QStringList quoted;
        for (int i = 0; i < 800; ++i) {
            names << m_dir + QStringLiteral("/a-rather-long-attachment-name-number-%1.pdf").arg(i);
            // The quotes mark where each name begins and ends in the one line of text. The paths
            // are full, so this test needs no setDirectory, and the files need not exist to be
            // accepted.
            quoted << '"' + names.back() + '"';
        }
        // Guards the test's own premise. Without m_dir the names, quotes and spaces come to 38,289
        // characters, and each character of m_dir adds 800 more, so a folder path of 15 characters
        // or longer passes 50,000.
        QVERIFY(quoted.join(' ').size() > 50000);
        ModalAnswers::SetNextFileName(quoted.join(' '));
        QCOMPARE(dialog.DoModal(), IDOK);
        QCOMPARE(dialog.GetPathNames(), names);
    }

    void openDialogAsksNoReplaceQuestion() {
        CQelFileDialog dialog(nullptr, true, nullptr, "report.doc", OFN_OVERWRITEPROMPT, nullptr);
        dialog.setDirectory(m_dir);
        QVERIFY(!dialog.OwnOverwritePrompt());
        ModalAnswers::SetNextFileName(QStringLiteral("existing.doc"));
        QCOMPARE(dialog.DoModal(), IDOK);
        // Clear must return false here, once the run has used the one queued name. No answer was
        // queued, since an open dialog picks an existing file without asking.
        QVERIFY(!ModalAnswers::Clear());
    }

    void replaceQuestionShowsThePathEscapedInBold() {
        // The name holds text that reads as markup tags, so it would change the look of the
        // question if it went in unescaped. The file must really exist for the question to come
        // up, which needs a file system that allows < and > in names.
        const QString hostile = m_dir + "/<B>a<C>QC_ERROR_TITLE.doc";
        Touch(hostile);
        CQelFileDialog dialog(nullptr, false, nullptr, "a.doc", OFN_OVERWRITEPROMPT, nullptr);
        dialog.setDirectory(m_dir);
        static_cast<QLineEdit*>(dialog.FileNameEdit())->setText("<B>a<C>QC_ERROR_TITLE.doc");
        QString text;
        // Armed before ValidateSelection, which does not return until the box is closed. No answer
        // is queued through ModalAnswers, so the real box opens and its text can be read.
        AnswerNextBox(kMessageButtonNo, &text);
        QCOMPARE(dialog.ValidateSelection(false), 1);
        // MessageText gives the markup source, not the drawn text. The one pair of real tags is
        // the bold around the path; those inside the name must arrive escaped.
        QCOMPARE(text, QStringLiteral("<B>") +
                           QString::fromStdString(EscapeMarkup(hostile.toStdString())) +
                           QStringLiteral("</B> already exists.\nDo you want to replace it?"));
    }

    void typedFolderOpensIt() {
        CQelFileDialog dialog(nullptr, true, nullptr, nullptr, 0, nullptr);
        dialog.setDirectory(m_dir);
        static_cast<QLineEdit*>(dialog.FileNameEdit())->setText("sub");
        // A folder is not a choice, so the result is 1, as for a refusal, while the dialog moves
        // into the folder. It was never shown, and the check below makes sure that moving does not
        // show it.
        QCOMPARE(dialog.ValidateSelection(false), 1);
        QCOMPARE(dialog.directory().absolutePath(), m_dir + "/sub");
        QVERIFY(!dialog.isVisible());
    }

    void derivedCheckKeepsTheDialogOpen() {
        RefusingDialog dialog(nullptr, true, nullptr, nullptr, 0, nullptr);
        dialog.setDirectory(m_dir);
        ModalAnswers::SetNextFileName(QStringLiteral("existing.doc"));
        // With nobody there to choose again, a refused name ends the run as IDCANCEL. The path in
        // seen proves that the check ran and was given the full path.
        QCOMPARE(dialog.DoModal(), IDCANCEL);
        QCOMPARE(dialog.seen, m_dir + "/existing.doc");
        QVERIFY(!dialog.Captured());
    }

    void fileListKeys() {
        WatchingDialog dialog(nullptr, true, nullptr, nullptr, 0, nullptr);
        dialog.setDirectory(m_dir);
        QVERIFY(dialog.testOption(QFileDialog::ReadOnly));
        // open() shows the dialog and returns at once, so the test can go on to send keys; DoModal
        // would block here.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = qobject_cast<QAbstractItemView*>(dialog.FileList());
        QVERIFY(list != nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        QVERIFY(model != nullptr);
        const QModelIndex file = model->index(m_dir + "/existing.doc");
        // QFileSystemModel reads folders on a worker thread and the view lays out its rows later,
        // so the row is polled for instead of expected at once.
        QTRY_VERIFY(file.isValid() && list->visualRect(file).isValid());
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        list->selectionModel()->setCurrentIndex(
            file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Selecting a row takes in its cells in several columns, yet it must count as one change.
        QCOMPARE(dialog.selectionChanges, 1);
        // Delete does nothing: the file stays.
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(QFile::exists(m_dir + "/existing.doc"));
        QVERIFY(dialog.isVisible());
        // Enter on the selected file accepts it.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetPathName(), m_dir + "/existing.doc");
    }

    void enterOnAFolderOpensIt() {
        CQelFileDialog dialog(nullptr, true, nullptr, nullptr, 0, nullptr);
        dialog.setDirectory(m_dir);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = qobject_cast<QAbstractItemView*>(dialog.FileList());
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        const QModelIndex folder = model->index(m_dir + "/sub");
        QTRY_VERIFY(folder.isValid() && list->visualRect(folder).isValid());
        list->setFocus();
        list->selectionModel()->setCurrentIndex(
            folder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(list, Qt::Key_Return);
        // Enter on a folder moves into it instead of accepting, unlike Enter on a file in
        // fileListKeys. The move may finish after the key event, hence the retry.
        QTRY_COMPARE(dialog.directory().absolutePath(), m_dir + "/sub");
        QVERIFY(dialog.isVisible());
        dialog.reject();
    }

    // A multi-select dialog: a click and a Ctrl+click in the list choose two
    // files, OK gives both in order; a single-file dialog gives one.
    void multiSelectTakesEveryClickedFile() {
        Touch(m_dir + "/second.txt");
        CQelFileDialog dialog(nullptr, true, nullptr, nullptr,
                              OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, nullptr);
        QVERIFY(dialog.MultiSelect());
        dialog.setDirectory(m_dir);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = qobject_cast<QAbstractItemView*>(dialog.FileList());
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        const QModelIndex first = model->index(m_dir + "/existing.doc");
        const QModelIndex second = model->index(m_dir + "/second.txt");
        QTRY_VERIFY(list->visualRect(first).isValid() && list->visualRect(second).isValid());
        // visualRect is in viewport coordinates and the viewport receives the mouse events, so the
        // clicks go there and not to the list. Without Ctrl the second click would replace the
        // first file instead of adding to it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRect(second).center());
        // A click on a disabled button is ignored, so the test waits until the selection has
        // enabled OK.
        QTRY_VERIFY(dialog.OkButton()->isEnabled());
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QStringList chosen = dialog.GetPathNames();
        // Sorted so that the comparison does not depend on the order in which the selection hands
        // over the two files.
        chosen.sort();
        QCOMPARE(chosen, (QStringList{m_dir + "/existing.doc", m_dir + "/second.txt"}));

        // A save dialog takes one file, whatever the flags say.
        CQelFileDialog save(nullptr, false, nullptr, nullptr, OFN_ALLOWMULTISELECT, nullptr);
        QVERIFY(!save.MultiSelect());
        save.setDirectory(m_dir);
        ModalAnswers::SetNextFileName(QStringLiteral("existing.doc"));
        // The file exists, but OFN_OVERWRITEPROMPT is not set, so no question interrupts the run
        // and no answer has to be queued.
        QCOMPARE(save.DoModal(), IDOK);
        QCOMPARE(save.GetPathNames(), QStringList{m_dir + "/existing.doc"});
    }

    // Queued names for a multi-select dialog: several quoted names, full or
    // relative to the folder shown, reach the check as typed.
    void multiSelectQueuedNames() {
        CQelFileDialog dialog(nullptr, true, nullptr, nullptr, OFN_ALLOWMULTISELECT, nullptr);
        dialog.setDirectory(m_dir);
        // Mixes an existing file, a folder by its full path and a name that does not exist.
        // Relative names are joined to m_dir and the full one is kept; neither the folder nor the
        // missing file is dropped. GetPathName then gives the first of the three.
        ModalAnswers::SetNextFileName("\"existing.doc\" \"" + m_dir + "/sub\" \"gone.bin\"");
        QCOMPARE(dialog.DoModal(), IDOK);
        QCOMPARE(dialog.GetPathNames(),
                 (QStringList{m_dir + "/existing.doc", m_dir + "/sub", m_dir + "/gone.bin"}));
        QCOMPARE(dialog.GetPathName(), m_dir + "/existing.doc");
    }

    void bitmapButtonsReplaceTheDialogsOwn() {
        CQelFileDialog dialog(nullptr, true, nullptr, nullptr, 0,
                              "Documents (*.doc)|*.doc|All files|*|");
        QVERIFY(dialog.OkButton() != nullptr && dialog.CancelButton() != nullptr);
        // The filter text is pairs of label and pattern split by bars. Qt wants the pattern in
        // parentheses: "All files" with "*" becomes "All files (*)", while "Documents (*.doc)"
        // already shows its pattern and must not get it twice.
        QCOMPARE(dialog.nameFilters(), (QStringList{QStringLiteral("Documents (*.doc)"),
                                                    QStringLiteral("All files (*)")}));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void fontDialogHasBitmapButtons() {
        QelFontDialog dialog(QFont(QStringLiteral("DejaVu Sans"), 10), CF_SCREENFONTS | CF_EFFECTS,
                             nullptr);
        QVERIFY(dialog.OkButton() != nullptr && dialog.CancelButton() != nullptr);
        // The queued answer closes the font dialog without a user; DoModal must pass it on
        // unchanged.
        ModalAnswers::SetNextAnswer(IDCANCEL);
        QCOMPARE(dialog.DoModal(), IDCANCEL);
    }

private:
    // Set again by init before each test, without a trailing slash, so the tests add "/name"
    // themselves.
    QString m_dir;
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
