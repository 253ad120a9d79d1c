// The four spelling dialogs against a recording engine: every event goes
// to its engine function, the engine's code 9 and file requests are
// answered as the engine relies on, and the buttons are bound in order.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "foundation/MessageButtons.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/SpellCheckEdit.h"
#include "foundation/ui/spelling/CheckSpellingDlg.h"
#include "foundation/ui/spelling/DictionariesDlg.h"
#include "foundation/ui/spelling/NewDictionaryDlg.h"
#include "foundation/ui/spelling/SimpleCombo.h"
#include "foundation/ui/spelling/SpellOptionsDlg.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/spelling/SpellDialogIds.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
using namespace vantrel::spellids;

namespace {

// Records "Function@template" for every dialog function called.
class RecordingEngine : public SpellEngine {
public:
    // Call order matters: tests compare the whole list, so one extra or missing call fails them.
    // They clear it between steps to drop what opening the dialog recorded.
    QStringList calls;
    // The data pointer last handed to one of the four init functions. It stays null until one of
    // them runs.
    void* initData = nullptr;

    // The template number keeps equal events of different dialogs apart: the Help button gives
    // "SpellingHelpBtn@120" in one and "EditLexHelpBtn@121" in another.
    void Record(const char* name, SpellDialogWindow* dialog) {
        calls << QString("%1@%2").arg(name).arg(dialog->DialogId());
    }
// The name serves both as the overridden function and, through #name, as the recorded text, so the
// two cannot drift apart. Because of override, a name that SpellEngine does not declare as a
// virtual function with this signature fails to compile.
#define RECORD(name)                                \
    void name(SpellDialogWindow* dialog) override { \
        Record(#name, dialog);                      \
    }
    RECORD(SpellingIgnoreBtn)
    RECORD(SpellingIgnoreAllBtn)
    RECORD(SpellingAddBtn)
    RECORD(SpellingChangeBtn)
    RECORD(SpellingChangeAllBtn)
    RECORD(SpellingSuggestBtn)
    RECORD(SpellingUndoBtn)
    RECORD(SpellingOptionsBtn)
    RECORD(SpellingDictionariesBtn)
    RECORD(SpellingHelpBtn)
    RECORD(ProblemWordChange)
    RECORD(UpdateSpellingDlg)
    RECORD(EditLexHelpBtn)
    RECORD(EditLexAddWordBtn)
    RECORD(EditLexDelWordBtn)
    RECORD(EditLexImportBtn)
    RECORD(EditLexExportBtn)
    RECORD(EditLexAddLexBtn)
    RECORD(EditLexNewLexBtn)
    RECORD(EditLexRemLexBtn)
    RECORD(EditLexWordSelChange)
    RECORD(EditLexUpdateUI)
    RECORD(EditLexLexFileSelChange)
    RECORD(NewLexHelpBtn)
    RECORD(NewLexOkBtn)
    RECORD(NewLexBrowseBtn)
    RECORD(OptionsHelpBtn)
    RECORD(OptionsOkBtn)
#undef RECORD
    void InitSpellingDialog(SpellDialogWindow* dialog, void* data) override {
        Record("InitSpellingDialog", dialog);
        initData = data;
        // The notification test clicks item(1) of this list, so at least two suggestions are
        // needed.
        dialog->AddListItem(kSuggestions, "one");
        dialog->AddListItem(kSuggestions, "two");
    }
    void editLex_InitDialog(SpellDialogWindow* dialog, void* data) override {
        Record("editLex_InitDialog", dialog);
        initData = data;
        dialog->AddListItem(kWords, "alpha");
        // Two files, so that the Down key in the notification test has another entry to move to.
        dialog->AddListItem(kFiles, "/a.tlx");
        dialog->AddListItem(kFiles, "/b.tlx");
    }
    void newLex_InitDialog(SpellDialogWindow* dialog, void* data) override {
        Record("newLex_InitDialog", dialog);
        initData = data;
    }
    void InitOptionsDialog(SpellDialogWindow* dialog, void* data) override {
        Record("InitOptionsDialog", dialog);
        initData = data;
    }
};

// An engine whose interactive check only opens "Check Spelling" and keeps
// what the control answered.
class OpeningEngine : public SpellEngine {
public:
    // Starts at 1, which neither check expects, so a control that was never asked cannot pass for
    // one that answered 0 or kSpellCheckCancelled.
    intptr_t answer = 1;
    int16_t SSCE_InitCheckBlock(void*, SpellCheckTarget* control, bool) override {
        // The answer is the return value of the message, so it is known only after the dialog has
        // closed. Test steps that close it must therefore be armed before the check starts.
        answer = control->SendSpellMessage(kSpellShowCheckDialog, 0);
        return 0;
    }
};

// Runs step on the active modal window once that is a visible T. Arm it before the call that opens
// the window, because that call blocks and only its event loop lets the timer fire. It looks every
// 10 ms and, with 300 retries, gives up silently after about 3 seconds.
template <class T>
void WhenModal(std::function<void(T*)> step, int tries = 300) {
    QTimer::singleShot(10, [step, tries] {
        // The cast gives null for a modal window of another type as well, so a step for a message
        // box can be armed while the dialog before it is still open.
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible()) {
            if (tries > 0)
                WhenModal<T>(step, tries - 1);
            return;
        }
        step(window);
    });
}

// A backstop for tests that block in a modal loop: if a step never ran, this ends the loop so that
// the test fails instead of hanging. Modal windows can be nested, and closing one uncovers the
// next, hence up to five rounds.
void CloseModalsAfter(int ms) {
    QTimer::singleShot(ms, [] {
        for (int i = 0; i < 5; ++i) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(2);
        }
    });
}

// The dialogs call the engine for as long as they are open, so the engine must outlive the
// returned window. Callers declare it first, and locals are destroyed in reverse order. Any number
// other than the three named templates gives the options dialog, which is how 122 gets there.
std::unique_ptr<CSpellDialog> MakeDialog(int which, RecordingEngine& engine, void* data) {
    switch (which) {
        case kCheckSpellingTemplate:
            return std::make_unique<CCheckSpellingDlg>(nullptr, data, engine);
        case kDictionariesTemplate:
            return std::make_unique<CDictionariesDlg>(nullptr, data, engine);
        case kNewDictionaryTemplate:
            return std::make_unique<CNewDictionaryDlg>(nullptr, data, engine);
        default:
            return std::make_unique<CSpellOptionsDlg>(nullptr, data, engine);
    }
}

}  // namespace

// Qt Test runs each private slot as a test, apart from initTestCase and cleanupTestCase, which run
// once around them all, cleanup, which runs after each test or data row, and the _data slot, which
// supplies the rows for the slot of the same name.
class SpellDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        test::EnterFreshEnvironment();
        LoadTheme();
    }
    void cleanupTestCase() { test::LeaveEnvironment(); }
    // A failing QVERIFY or QCOMPARE returns from the test at once, possibly with a file name or
    // answer still queued. Clearing here keeps it from answering a question in the next test.
    void cleanup() { ModalAnswers::Clear(); }

    // Only buttons that leave their dialog open and open no other are listed. New file in 121 and
    // OK in 122 and 123 have tests of their own, because they involve a modal dialog or close the
    // window.
    void everyButtonGoesToItsEngineFunction_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("call");
        const struct {
            int dialog, control;
            const char* call;
        } rows[] = {
            {120, kIgnore, "SpellingIgnoreBtn"},
            {120, kIgnoreAll, "SpellingIgnoreAllBtn"},
            {120, kAdd, "SpellingAddBtn"},
            {120, kChange, "SpellingChangeBtn"},
            {120, kChangeAll, "SpellingChangeAllBtn"},
            {120, kSuggest, "SpellingSuggestBtn"},
            {120, kUndo, "SpellingUndoBtn"},
            {120, kOptions, "SpellingOptionsBtn"},
            {120, kDictionaries, "SpellingDictionariesBtn"},
            {120, kHelp, "SpellingHelpBtn"},
            {121, kHelp, "EditLexHelpBtn"},
            {121, kAddWord, "EditLexAddWordBtn"},
            {121, kDeleteWord, "EditLexDelWordBtn"},
            {121, kImport, "EditLexImportBtn"},
            {121, kExport, "EditLexExportBtn"},
            {121, kAddFile, "EditLexAddLexBtn"},
            {121, kRemoveFile, "EditLexRemLexBtn"},
            {123, kHelp, "NewLexHelpBtn"},
            {123, kBrowse, "NewLexBrowseBtn"},
            {122, kHelp, "OptionsHelpBtn"},
        };
        for (const auto& r : rows) {
            // The row is named by dialog and control number, so a failure report shows which
            // button it was.
            QTest::addRow("%d/%d", r.dialog, r.control) << r.dialog << r.control << QString(r.call);
        }
    }
    void everyButtonGoesToItsEngineFunction() {
        QFETCH(int, dialog);
        QFETCH(int, control);
        QFETCH(QString, call);
        RecordingEngine engine;
        // Only the address counts: it is a recognisable pointer to look for in initData.
        int data = 0;
        auto window = MakeDialog(dialog, engine, &data);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The New Dictionary dialog is given &data like the others, yet the engine is expected to
        // see null from it. Both arms need the type void*, since QCOMPARE takes two values of the
        // same type.
        QCOMPARE(engine.initData, dialog == 123 ? nullptr : static_cast<void*>(&data));
        engine.calls.clear();
        QTest::mouseClick(FindControl(window.get(), control), Qt::LeftButton);
        QCOMPARE(engine.calls, QStringList{QString("%1@%2").arg(call).arg(dialog)});
        // The recording engine does nothing on a click, so a window that closed here would have
        // been closed by the dialog itself.
        QVERIFY(window->isVisible());
    }

    void theNotificationsGoToTheEngine() {
        RecordingEngine engine;
        CCheckSpellingDlg check(nullptr, nullptr, engine);
        check.show();
        QVERIFY(QTest::qWaitForWindowExposed(&check));
        engine.calls.clear();
        // A single key, because each change of the text is reported: two letters would record two
        // calls.
        QTest::keyClicks(static_cast<QLineEdit*>(FindControl(&check, kProblemWord)), "x");
        QCOMPARE(engine.calls, QStringList{"ProblemWordChange@120"});
        auto* list = static_cast<QListWidget*>(FindControl(&check, kSuggestions));
        engine.calls.clear();
        // Item views take mouse events on their viewport, and visualItemRect is in viewport
        // coordinates, so the click must go there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(engine.calls, QStringList{"UpdateSpellingDlg@120"});
        // A double-click on a suggestion is Change.
        engine.calls.clear();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(1)).center());
        // A simulated double-click also sends ordinary presses and releases, which may record
        // selection updates first. So this asks only for one Change, and for it to come last,
        // instead of comparing the whole list.
        QCOMPARE(engine.calls.count("SpellingChangeBtn@120"), 1);
        QCOMPARE(engine.calls.last(), QString("SpellingChangeBtn@120"));

        CDictionariesDlg dictionaries(nullptr, nullptr, engine);
        dictionaries.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dictionaries));
        auto* words = static_cast<SimpleCombo*>(FindControl(&dictionaries, kWords));
        engine.calls.clear();
        QTest::mouseClick(words->List()->viewport(), Qt::LeftButton, {},
                          words->List()->visualItemRect(words->List()->item(0)).center());
        // Picking a word also puts it in the edit line, but the interface update must come once,
        // after the selection change, and not a second time for the changed text.
        QCOMPARE(engine.calls, (QStringList{"EditLexWordSelChange@121", "EditLexUpdateUI@121"}));
        QCOMPARE(words->Edit()->text(), QString("alpha"));
        engine.calls.clear();
        QTest::keyClicks(words->Edit(), "b");
        // Typing is no selection, so only the interface update is expected.
        QCOMPARE(engine.calls, QStringList{"EditLexUpdateUI@121"});
        auto* files = static_cast<QComboBox*>(FindControl(&dictionaries, kFiles));
        engine.calls.clear();
        files->setFocus();
        QTest::keyClick(files, Qt::Key_Down);
        QCOMPARE(engine.calls, QStringList{"EditLexLexFileSelChange@121"});
    }

    // Each row gives the expected order of BoundButtons for one dialog. The vectors are compared
    // whole, so an added, missing or moved button fails, and every bound button must also have a
    // face to draw.
    void theButtonsAreBoundInTheFamilyOrderWithTheirFaces() {
        RecordingEngine engine;
        const struct {
            int dialog;
            std::vector<int> ids;
        } rows[] = {
            {120, {2, 1001, 1002, 1007, 1004, 1006, 1008, 1009, 1031, 1015, 1055}},
            {121, {1, 1055, 1014, 1016, 1024, 1025, 1003, 1017, 1005}},
            {123, {2, 1055, 1, 1028}},
            {122, {2, 1055, 1}},
        };
        for (const auto& row : rows) {
            auto window = MakeDialog(row.dialog, engine, nullptr);
            window->show();
            std::vector<int> bound;
            for (QelBitmapButton* button : window->BoundButtons()) {
                bound.push_back(GetControlId(button));
                QVERIFY2(!button->CurrentFace().isNull(),
                         qPrintable(QString::number(GetControlId(button))));
            }
            QCOMPARE(bound, row.ids);
        }
    }

    void codeNineClosesOnlyCheckSpelling() {
        RecordingEngine engine;
        CCheckSpellingDlg check(nullptr, nullptr, engine);
        // Queued before DoModal, since DoModal returns only once the dialog is closed. The second
        // argument of the message, 5, becomes its result.
        QTimer::singleShot(0, [&check] { check.SendSpellMessage(kSpellEndDialog, 5); });
        QCOMPARE(check.DoModal(), 5);
        for (int which : {121, 123}) {
            auto window = MakeDialog(which, engine, nullptr);
            window->show();
            QCOMPARE(window->SendSpellMessage(kSpellEndDialog, 5), intptr_t(0));
            // Another code gets the same answer 0, so the reply alone does not show whether a
            // message was understood. The visibility check below settles that the window stayed
            // open.
            QCOMPARE(window->SendSpellMessage(3, 5), intptr_t(0));
            // Lets the event loop run, so that a close that was merely posted would take effect
            // before the check.
            QTest::qWait(20);
            QVERIFY(window->isVisible());
        }
        // "Options" takes no engine messages at all.
        CSpellOptionsDlg options(nullptr, nullptr, engine);
        options.show();
        QCOMPARE(options.SendSpellMessage(kSpellEndDialog, 5), intptr_t(0));
        QTest::qWait(20);
        QVERIFY(options.isVisible());
    }

    void theControlAnswersCancelWithMinus17AndAnEngineCloseWithZero() {
        // Longer than the roughly 3 seconds after which WhenModal gives up, so it does not cut off
        // a step that is still waiting.
        CloseModalsAfter(8000);
        OpeningEngine engine;
        CSpellCheckEdit edit;
        edit.SetEngine(&engine);
        // The results box after each check is answered with OK.
        auto answerResults = [] {
            WhenModal<CMessageDialog>(
                [](CMessageDialog* box) { box->done(static_cast<int>(kMessageButtonOk)); });
        };
        // The results box opens only after this dialog closes, and it blocks CheckBlock in turn.
        // Its answer is therefore armed before the click. The lambda is captured by copy because
        // the step runs later, from a timer.
        WhenModal<CCheckSpellingDlg>([answerResults](CCheckSpellingDlg* dialog) {
            answerResults();
            QTest::mouseClick(FindControl(dialog, spellids::IDCANCEL), Qt::LeftButton);
        });
        edit.CheckBlock(&edit, false);
        QCOMPARE(engine.answer, kSpellCheckCancelled);
        WhenModal<CCheckSpellingDlg>([answerResults](CCheckSpellingDlg* dialog) {
            answerResults();
            // The code 5 is not passed on: the control answers 0 when the engine closes the
            // dialog. The first check left kSpellCheckCancelled in answer, so the 0 must come from
            // this second one.
            dialog->SendSpellMessage(kSpellEndDialog, 5);
        });
        edit.CheckBlock(&edit, false);
        QCOMPARE(engine.answer, intptr_t(0));
    }

    void newFileCallsTheEngineOnlyAfterOk() {
        CloseModalsAfter(8000);
        RecordingEngine engine;
        CDictionariesDlg dictionaries(nullptr, nullptr, engine);
        dictionaries.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dictionaries));
        engine.calls.clear();
        WhenModal<CNewDictionaryDlg>([](CNewDictionaryDlg* dialog) {
            QTest::mouseClick(FindControl(dialog, spellids::IDCANCEL), Qt::LeftButton);
        });
        // The click returns only after the New Dictionary dialog has closed, so the recorded list
        // is complete on the next line.
        QTest::mouseClick(FindControl(&dictionaries, kNewFile), Qt::LeftButton);
        QCOMPARE(engine.calls, QStringList{"newLex_InitDialog@123"});
        engine.calls.clear();
        WhenModal<CNewDictionaryDlg>([](CNewDictionaryDlg* dialog) {
            QTest::mouseClick(FindControl(dialog, spellids::IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(FindControl(&dictionaries, kNewFile), Qt::LeftButton);
        // The order matters: the inner dialog (123) reports its OK first, and only then does the
        // dictionaries dialog (121) ask for the new file. After Cancel neither call is made.
        QCOMPARE(engine.calls,
                 (QStringList{"newLex_InitDialog@123", "NewLexOkBtn@123", "EditLexNewLexBtn@121"}));
    }

    void optionsOkCallsTheEngineAndCancelDoesNot() {
        RecordingEngine engine;
        {
            // The inner scope destroys the dialog before the calls are compared, so a call made
            // while closing or destroying it would be noticed too.
            CSpellOptionsDlg options(nullptr, nullptr, engine);
            QTimer::singleShot(0, [&options] {
                QTest::mouseClick(FindControl(&options, spellids::IDOK), Qt::LeftButton);
            });
            // Both vantrel and vantrel::spellids are opened above and each has an IDOK, so the
            // names are written out: the spellids one finds the button, the vantrel one is the
            // dialog's result.
            QCOMPARE(options.DoModal(), vantrel::IDOK);
        }
        QCOMPARE(engine.calls, (QStringList{"InitOptionsDialog@122", "OptionsOkBtn@122"}));
        engine.calls.clear();
        {
            CSpellOptionsDlg options(nullptr, nullptr, engine);
            // Escape stands for Cancel here: the dialog ends with IDCANCEL and the engine hears
            // nothing beyond the init call.
            QTimer::singleShot(0, [&options] { QTest::keyClick(&options, Qt::Key_Escape); });
            QCOMPARE(options.DoModal(), vantrel::IDCANCEL);
        }
        QCOMPARE(engine.calls, QStringList{"InitOptionsDialog@122"});
    }

    void aSaveRequestAsksBeforeReplacingAndAnOpenNever() {
        RecordingEngine engine;
        CDictionariesDlg dictionaries(nullptr, nullptr, engine);
        const QString existing = QString::fromStdString((test::TestRoot() / "words.tlx").string());
        // The file has to exist, or there would be nothing to replace and no question. Its content
        // does not matter, so it stays empty.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        SpellFileRequest save;
        save.file = "start.tlx";
        save.flags = 0;  // the engine asked for no question: the program asks anyway
        ModalAnswers::SetNextFileName(existing);
        ModalAnswers::SetNextAnswer(static_cast<int>(kMessageButtonNo));
        QCOMPARE(
            dictionaries.SendSpellMessage(kSpellSaveFileRequest, reinterpret_cast<intptr_t>(&save)),
            intptr_t(0));
        // After No the request must be as it was, with the reply 0, so the engine's own starting
        // name is not overwritten by a refused choice.
        QCOMPARE(save.file, std::string("start.tlx"));
        QVERIFY(!ModalAnswers::Clear());  // the question took the answer
        ModalAnswers::SetNextFileName(existing);
        ModalAnswers::SetNextAnswer(static_cast<int>(kMessageButtonYes));
        QCOMPARE(
            dictionaries.SendSpellMessage(kSpellSaveFileRequest, reinterpret_cast<intptr_t>(&save)),
            intptr_t(1));
        QCOMPARE(save.file, existing.toStdString());

        SpellFileRequest open;
        ModalAnswers::SetNextFileName(existing);
        // No is queued as a trap: if opening did ask, the request would be refused, and the answer
        // would no longer be there for Clear to find.
        ModalAnswers::SetNextAnswer(static_cast<int>(kMessageButtonNo));
        QCOMPARE(
            dictionaries.SendSpellMessage(kSpellOpenFileRequest, reinterpret_cast<intptr_t>(&open)),
            intptr_t(1));
        QCOMPARE(open.file, existing.toStdString());
        QVERIFY(ModalAnswers::Clear());  // no question was asked
    }

    void aPathLongerThanTheBufferIsRefusedNotCut() {
        RecordingEngine engine;
        CNewDictionaryDlg dialog(nullptr, nullptr, engine);
        const QString path =
            QString::fromStdString((test::TestRoot() / "a-rather-long-name.tlx").string());
        SpellFileRequest request;
        request.file = "keep";
        // The name alone has 22 characters, so the path exceeds 16 bytes wherever the test root
        // lies. A refusal must leave "keep" whole.
        request.maxFile = 16;
        ModalAnswers::SetNextFileName(path);
        QCOMPARE(
            dialog.SendSpellMessage(kSpellSaveFileRequest, reinterpret_cast<intptr_t>(&request)),
            intptr_t(0));
        QCOMPARE(request.file, std::string("keep"));
        // The limit is in bytes, hence the UTF-8 length and not the QString length, plus one for a
        // closing zero: a path of 40 bytes gets 41. No answer is queued in this test, because no
        // file of this name is created and so no replace question is expected.
        request.maxFile = static_cast<size_t>(path.toUtf8().size()) + 1;
        ModalAnswers::SetNextFileName(path);
        QCOMPARE(
            dialog.SendSpellMessage(kSpellSaveFileRequest, reinterpret_cast<intptr_t>(&request)),
            intptr_t(1));
        QCOMPARE(request.file, path.toStdString());
    }
};

// Supplies main with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(SpellDialogsTest)
#include "SpellDialogsTest.moc"
