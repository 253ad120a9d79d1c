// The spell-checking edit driven as a user drives it: keys typed with
// QTest, the real Hunspell engine on a fresh lexicon folder.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QtTest>
#include <functional>
#include <memory>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/SpellCheckEdit.h"
#include "foundation/ui/spelling/CheckSpellingDlg.h"
#include "foundation/ui/spelling/DictionariesDlg.h"
#include "foundation/ui/spelling/NewDictionaryDlg.h"
#include "foundation/ui/spelling/SimpleCombo.h"
#include "foundation/ui/spelling/SpellOptionsDlg.h"
#include "platform/Registry.h"
#include "platform/spelling/HunspellEngine.h"
#include "platform/spelling/SpellDialogIds.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// The marked words, as text.
QStringList MarkedWords(const CSpellCheckEdit& edit) {
    // A mark is a range of text positions whose end is exclusive: in "Thsi is" the mark from 0 to
    // 4 gives "Thsi". Ignored marks stay in the list, so they are skipped here.
    QStringList words;
    const QString text = edit.toPlainText();
    for (const CSpellMark& mark : edit.Marks().All()) {
        if (!mark.ignored)
            words << text.mid(mark.start, mark.end - mark.start);
    }
    return words;
}

// Runs `step` on the modal window of type T once it is up.
template <class T>
void WhenModal(std::function<void(T*)> step, int tries = 300) {
    // Polls instead of blocking: a look every 10 ms, about three seconds in all with the default
    // count, then it gives up silently. It must be called before the window opens, because the
    // call that opens a modal window returns only after it has closed; the timer fires inside that
    // window's own event loop. A modal window of another type counts as not there yet, so waits
    // for nested dialogs can be queued together.
    QTimer::singleShot(10, [step, tries] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible()) {
            if (tries > 0)
                WhenModal<T>(step, tries - 1);
            return;
        }
        step(window);
    });
}

// Ends every modal window still up after `ms` (a failed step leaves its
// dialog open; the test then fails instead of hanging).
void CloseModalsAfter(int ms) {
    QTimer::singleShot(ms, [] {
        // Ending one dialog makes the one beneath it the active modal window, so the loop works
        // down through nested dialogs. If one is still up after five rounds, the function arms
        // itself again in 50 ms.
        for (int i = 0; i < 5; ++i) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(2);
        }
        if (QApplication::activeModalWidget() != nullptr)
            CloseModalsAfter(50);
    });
}

// A missing or disabled control fails the test with its id before any click is sent. When the
// click opens another modal window, the answer to that window has to be queued beforehand, since
// the click does not return until it is closed.
void Click(QWidget* dialog, int id) {
    QWidget* button = FindControl(dialog, id);
    QVERIFY2(button != nullptr, qPrintable(QString("no control %1").arg(id)));
    QVERIFY2(button->isEnabled(), qPrintable(QString("control %1 disabled").arg(id)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the next message boxes with `flags`, one after the other,
// keeping their texts.
void AnswerBoxes(std::vector<unsigned> flags, QStringList* texts) {
    if (flags.empty())
        return;
    // Each box is ended with the first flag, and the wait for the next box starts with the flags
    // that remain: {Ok, No} answers Ok, then waits with {No}. done() comes before the new wait so
    // that the same box is not found twice. `texts` may be null; otherwise the list it points to
    // must outlive the boxes.
    WhenModal<CMessageDialog>([flags, texts](CMessageDialog* box) {
        if (texts != nullptr)
            texts->append(box->MessageText());
        box->done(static_cast<int>(flags.front()));
        AnswerBoxes(std::vector<unsigned>(flags.begin() + 1, flags.end()), texts);
    });
}

void AnswerBox(unsigned flag, QStringList* texts) {
    AnswerBoxes({flag}, texts);
}

// Puts the caret at `position`.
void MoveCaret(QTextEdit& edit, int position) {
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(position);
    edit.setTextCursor(cursor);
}

// The viewport point of the character at `position`.
QPoint PointOf(QTextEdit& edit, int position) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    // cursorRect() stands at the left edge of the character, in viewport coordinates. Two pixels
    // to the right the point falls on the character itself and not on the border with the one
    // before it.
    return edit.cursorRect(cursor).center() + QPoint(2, 0);
}

// An engine whose only answers are the suggestions it is given.
class ScriptedEngine : public SpellEngine {
public:
    std::vector<SpellSuggestion> suggestions;
    int16_t SSCE_GetSid() override { return 1; }
    int16_t SSCE_CheckWord(int16_t, std::string_view, std::string&) override { return 0; }
    int16_t SSCE_Suggest(int16_t, std::string_view, int16_t, std::vector<SpellSuggestion>& out,
                         size_t max) override {
        out = suggestions;
        // Keeps to the caller's limit, and the count returned is the one after the cut.
        if (out.size() > max)
            out.resize(max);
        return static_cast<int16_t>(out.size());
    }
};

// The overlay formats the paragraph of `position` draws.
QList<QTextLayout::FormatRange> OverlayAt(const CSpellCheckEdit& edit, int position) {
    // These are the layout's extra formats, drawn over the text without being part of the
    // document. Their start positions count from the beginning of the paragraph, not of the
    // document.
    return edit.document()->findBlock(position).layout()->formats();
}

}  // namespace

class SpellCheckEditTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HunspellEngine> m_engine;
    // Declared after m_engine so that it is destroyed first: it was given a plain pointer to that
    // engine.
    std::unique_ptr<ScopedSpellEngine> m_installed;

    // Check-as-you-type is switched on here, as the tests read the marks it makes. The edit is
    // shown and focused to receive keys as it would from a user, and the caller owns it.
    std::unique_ptr<CSpellCheckEdit> NewEdit() {
        auto edit = std::make_unique<CSpellCheckEdit>();
        edit->resize(400, 200);
        edit->show();
        edit->EnableCheckAsYouType(true);
        edit->setFocus();
        return edit;
    }

    // The same folders that init() gives m_engine. A second engine built on them knows only what
    // the first one has saved to disk, which is how the tests tell a lasting addition from one
    // kept in memory.
    HunspellEngine::Folders Folders() const {
        return {"/usr/share/hunspell", test::TestRoot() / "lexicons"};
    }

private slots:
    void init() {
        // QTest runs init() before each test function and data row, and cleanup() after it. The
        // environment comes first because the lexicon folder lies under its root, and cleanup()
        // undoes the steps in reverse order.
        test::EnterFreshEnvironment();
        m_engine = std::make_unique<HunspellEngine>(
            HunspellEngine::Folders{"/usr/share/hunspell", test::TestRoot() / "lexicons"});
        m_installed = std::make_unique<ScopedSpellEngine>(m_engine.get());
    }
    void cleanup() {
        m_installed.reset();
        m_engine.reset();
        test::LeaveEnvironment();
    }

    void aWordIsMarkedWhenTheCaretLeavesIt() {
        auto edit = NewEdit();
        QTest::keyClicks(edit.get(), "Thsi");
        // The caret still touches the end of the word, which may be unfinished, so nothing is
        // marked until the space moves the caret away.
        QCOMPARE(MarkedWords(*edit), QStringList());
        QTest::keyClick(edit.get(), Qt::Key_Space);
        QCOMPARE(MarkedWords(*edit), QStringList{"Thsi"});
        QTest::keyClicks(edit.get(), "is");
        QCOMPARE(MarkedWords(*edit), QStringList{"Thsi"});
        // The mark is drawn over the word: bold in the mark colour.
        const auto formats = OverlayAt(*edit, 0);
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats[0].start, 0);
        QCOMPARE(formats[0].length, 4);
        QCOMPARE(formats[0].format.foreground().color(), kSpellMarkColour);
        QCOMPARE(formats[0].format.fontWeight(), int(QFont::Bold));
    }

    void correctingAMarkedWordUnmarksItWhileTheCaretIsInIt() {
        auto edit = NewEdit();
        QTest::keyClicks(edit.get(), "Thsi is");
        QCOMPARE(MarkedWords(*edit), QStringList{"Thsi"});
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(2);
        edit->setTextCursor(cursor);
        // Deletes the "s" at position 2, leaving "Thi". A word that already has a mark is checked
        // again while the caret is in it, unlike a new word being typed: the mark first shrinks to
        // "Thi" and goes once "This" is complete.
        QTest::keyClick(edit.get(), Qt::Key_Delete);
        QCOMPARE(MarkedWords(*edit), QStringList{"Thi"});
        QTest::keyClick(edit.get(), Qt::Key_Right);
        QTest::keyClick(edit.get(), Qt::Key_S);
        QCOMPARE(edit->toPlainText(), QString("This is"));
        QCOMPARE(MarkedWords(*edit), QStringList());
        QCOMPARE(edit->CaretWordState(), 1);
    }

    void marksNeverReachTheDocument() {
        auto edit = NewEdit();
        QTest::keyClicks(edit.get(), "Thsi is wrogn. ");
        QCOMPARE(MarkedWords(*edit), (QStringList{"Thsi", "wrogn"}));
        const QString html = edit->toHtml();
        // Nothing typed here is bold, so a bold weight in the HTML could only have come from the
        // drawn marks. The same holds for the copied HTML below.
        QVERIFY(!html.contains("font-weight:700"));
        QVERIFY(!html.contains("#ff8211", Qt::CaseInsensitive));
        edit->selectAll();
        edit->copy();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied != nullptr);
        QCOMPARE(copied->text(), QString("Thsi is wrogn. "));
        QVERIFY(!copied->html().contains("#ff8211", Qt::CaseInsensitive));
        QVERIFY(!copied->html().contains("font-weight:700"));
        QTextDocumentFragment fragment = edit->textCursor().selection();
        QVERIFY(!fragment.toHtml().contains("#ff8211", Qt::CaseInsensitive));
    }

    void theTypedWordRuleDecidesWhatIsMarked() {
        auto edit = NewEdit();
        // "users'" passes as a plural possessive, while "dont'" and "name@" are marked together
        // with their last character. The web address is left alone although "exmaple" is
        // misspelled. The final space takes the caret off the last word.
        QTest::keyClicks(edit.get(), "users' dont' name@ www.exmaple.com fine ");
        QCOMPARE(MarkedWords(*edit), (QStringList{"dont'", "name@"}));
    }

    void pastingAParagraphMarksItsWordsAtOnce() {
        auto edit = NewEdit();
        QTest::keyClicks(edit.get(), "Start ");
        QApplication::clipboard()->setText("one wrogn two\nthree thsi");
        edit->paste();
        QCOMPARE(edit->toPlainText(), QString("Start one wrogn two\nthree thsi"));
        // "thsi" is marked although the caret stands right at its end after the paste. Waiting for
        // the caret to leave applies to typed words only.
        QCOMPARE(MarkedWords(*edit), (QStringList{"wrogn", "thsi"}));
    }

    // The document's changes as rows: what the marks are after each.
    void changesKeepTheMarksInStep_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("typing a space splits a word")
            << 0 << "Thsi is wrogn good is" << QStringList{"Thsi", "wrogn"};
        QTest::newRow("deleting a marked word") << 1 << "Thsi is" << QStringList{"Thsi"};
        QTest::newRow("pasting over a selection")
            << 2 << "Thsi is nott right" << QStringList{"Thsi", "nott"};
        QTest::newRow("a drag moves a marked word")
            << 3 << "is Thsi wrogn" << QStringList{"Thsi", "wrogn"};
        QTest::newRow("the whole text replaced") << 4 << "New teext here" << QStringList{"teext"};
        QTest::newRow("emptied") << 5 << "" << QStringList{};
    }
    void changesKeepTheMarksInStep() {
        QFETCH(int, operation);
        QFETCH(QString, text);
        QFETCH(QStringList, marked);
        auto edit = NewEdit();
        // Positions used below: "Thsi" 0 to 3, "is" 5 and 6, "wrogngood" 8 to 16, end of text 17.
        // The first mark check makes sure the marks exist before the change that has to move, drop
        // or replace them.
        edit->setPlainText("Thsi is wrogngood");
        QCOMPARE(MarkedWords(*edit), (QStringList{"Thsi", "wrogngood"}));
        QTextCursor cursor = edit->textCursor();
        switch (operation) {
            case 0:  // a space typed after "wrogn"
                // Position 13 lies between "wrogn" and "good", so the space turns one marked word
                // into two, of which only the first stays marked.
                MoveCaret(*edit, 13);
                QTest::keyClick(edit.get(), Qt::Key_Space);
                // "good" is correct: the caret left "wrogn", which is checked.
                QTest::keyClick(edit.get(), Qt::Key_End);
                QTest::keyClicks(edit.get(), " is");
                break;
            case 1:  // " wrogngood" deleted
                cursor.setPosition(7);
                cursor.setPosition(17, QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
                QTest::keyClick(edit.get(), Qt::Key_Delete);
                break;
            case 2:  // "wrogngood" replaced by a paste
                cursor.setPosition(8);
                cursor.setPosition(17, QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
                QApplication::clipboard()->setText("nott right");
                edit->paste();
                break;
            case 3: {  // "Thsi " moved after "is " as a drag does it: one edit
                edit->setPlainText("Thsi is wrogn");
                QTextCursor drag(edit->document());
                // The edit block joins the removal and the insertion, so the document reports them
                // as one change and the marks must cope with both at once.
                drag.beginEditBlock();
                drag.setPosition(0);
                drag.setPosition(5, QTextCursor::KeepAnchor);
                const QTextDocumentFragment moved = drag.selection();
                drag.removeSelectedText();
                // Counted after the removal: the text is now "is wrogn", and position 3 is just
                // before "wrogn".
                drag.setPosition(3);
                drag.insertFragment(moved);
                drag.endEditBlock();
                break;
            }
            case 4:
                edit->setPlainText("New teext here");
                break;
            case 5:
                edit->selectAll();
                QTest::keyClick(edit.get(), Qt::Key_Delete);
                break;
        }
        QCOMPARE(edit->toPlainText(), text);
        QCOMPARE(MarkedWords(*edit), marked);
    }

    void suggestionsScoredElevenBelowTheFirstAreLeftOut() {
        // Declared before the edit, which is given its address, so the engine outlives it.
        ScriptedEngine engine;
        auto edit = NewEdit();
        edit->SetEngine(&engine);
        edit->setPlainText("word");
        struct Row {
            std::vector<SpellSuggestion> suggestions;
            int shown;
        } rows[] = {
            {{{"first", 90}, {"second", 79}}, 1},
            {{{"first", 90}, {"second", 80}, {"third", 80}}, 3},
            {{}, 0},
        };
        for (const Row& row : rows) {
            engine.suggestions = row.suggestions;
            // The engine calls "word" correct, yet the menu still asks it for suggestions, so an
            // unmarked word will do for this test. The caller owns the returned menu.
            std::unique_ptr<QMenu> menu(edit->CreateContextMenu(PointOf(*edit, 1)));
            QCOMPARE(static_cast<int>(edit->Suggestions().size()), row.shown);
            int items = 0;
            for (QAction* action : menu->actions()) {
                const int id = action->data().toInt();
                // Suggestions take consecutive command ids from kSpellSuggestionFirstId, with room
                // for eight. The other menu entries fall outside that range.
                if (id >= kSpellSuggestionFirstId && id < kSpellSuggestionFirstId + 8)
                    ++items;
            }
            QCOMPARE(items, row.shown);
            // With none, the separator after them goes too, and Ignore All
            // and Add are grayed.
            QCOMPARE(menu->actions().first()->isSeparator(), false);
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() == kSpellIgnoreAllId)
                    QCOMPARE(action->isEnabled(), row.shown > 0);
            }
        }
    }

    void theContextMenuReplacesIgnoresAndAdds() {
        auto edit = NewEdit();
        edit->setPlainText("I recieve wrogn and wrogn, Vantrelish.");
        std::unique_ptr<QMenu> menu(edit->CreateContextMenu(PointOf(*edit, 3)));
        QVERIFY(!edit->Suggestions().empty());
        QCOMPARE(edit->Suggestions().front(), QString("receive"));
        QCOMPARE(menu->actions().first()->text(), QString("receive"));
        // OnMenuCommand acts on the word the last menu was created for, so a new menu is created
        // before each command. "receive" is as long as "recieve", so the positions 11 and 28 used
        // below still hit "wrogn" and "Vantrelish".
        QVERIFY(edit->OnMenuCommand(kSpellSuggestionFirstId));
        QCOMPARE(edit->toPlainText(), QString("I receive wrogn and wrogn, Vantrelish."));
        QCOMPARE(MarkedWords(*edit), (QStringList{"wrogn", "wrogn", "Vantrelish"}));

        menu.reset(edit->CreateContextMenu(PointOf(*edit, 11)));
        QVERIFY(edit->OnMenuCommand(kSpellIgnoreAllId));
        // One command clears the marks on both occurrences of "wrogn", not only on the one
        // clicked.
        QCOMPARE(MarkedWords(*edit), QStringList{"Vantrelish"});

        menu.reset(edit->CreateContextMenu(PointOf(*edit, 28)));
        QVERIFY(edit->OnMenuCommand(kSpellAddToDictionaryId));
        QCOMPARE(edit->toPlainText(), QString("I receive wrogn and wrogn, Vantrelish."));
        QCOMPARE(MarkedWords(*edit), QStringList{});
        // Added for good, ignored for this run only.
        HunspellEngine restarted(Folders());
        std::string replacement;
        QCOMPARE(restarted.SSCE_CheckWord(1, "Vantrelish", replacement), int16_t(0));
        QCOMPARE(restarted.SSCE_CheckWord(1, "wrogn", replacement), SSCE_MISSPELLED);
    }

    void aReplacementKeepsTheStopAndTheClosingQuote() {
        auto edit = NewEdit();
        edit->setPlainText("'I recieve' and recieve.");
        std::unique_ptr<QMenu> menu(edit->CreateContextMenu(PointOf(*edit, 4)));
        QVERIFY(edit->OnMenuCommand(kSpellSuggestionFirstId));
        // Position 19 is inside the second "recieve", which runs from 16 to 22; the first
        // replacement kept the length. The stop at 23 must stay outside the word that is replaced,
        // like the closing quote at 10.
        menu.reset(edit->CreateContextMenu(PointOf(*edit, 19)));
        QCOMPARE(edit->Suggestions().front(), QString("receive"));
        QVERIFY(edit->OnMenuCommand(kSpellSuggestionFirstId));
        QCOMPARE(edit->toPlainText(), QString("'I receive' and receive."));
    }

    void aClickElsewhereChecksTheWordTheCaretLeft() {
        auto edit = NewEdit();
        QTest::keyClicks(edit.get(), "fine Thsi");
        QCOMPARE(MarkedWords(*edit), QStringList{});
        // The click lands in "fine", so the caret leaves "Thsi", which has no mark until then
        // because it was still being typed.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 1));
        QCOMPARE(MarkedWords(*edit), QStringList{"Thsi"});
        // The arrow keys too.
        QTest::keyClick(edit.get(), Qt::Key_End);
        QTest::keyClicks(edit.get(), " wrogn");
        QTest::keyClick(edit.get(), Qt::Key_Home);
        QCOMPARE(MarkedWords(*edit), (QStringList{"Thsi", "wrogn"}));
    }

    void anAutoChangeReplacesTheWordWhenTheCaretLeavesIt() {
        auto edit = NewEdit();
        QCOMPARE(
            m_engine->SSCE_AddToLex(1, m_engine->SSCE_GetLexId(""), "teh", kLexAutoChange, "the"),
            int16_t(0));
        QTest::keyClicks(edit.get(), "teh cat sat");
        // QTRY_COMPARE keeps the event loop running until the text matches, so the replacement may
        // arrive after the key events have returned.
        QTRY_COMPARE(edit->toPlainText(), QString("the cat sat"));
        // The caret is at the end of the 11 characters, so replacing a word earlier in the text
        // has not pulled it back. After the paste of 8 more it must be at 19.
        QCOMPARE(edit->textCursor().position(), 11);
        QCOMPARE(MarkedWords(*edit), QStringList{});
        // Pasted text is changed at once, and the caret stays after it.
        QApplication::clipboard()->setText(" teh dog");
        edit->paste();
        QTRY_COMPARE(edit->toPlainText(), QString("the cat sat the dog"));
        QCOMPARE(edit->textCursor().position(), 19);
    }

    void theRegPathSettingNamesTheEnginesTree() {
        platform::RegSetValue(platform::RegistryRoot::CurrentUser, "Software\\Orvek\\SSCE",
                              "regpath", platform::RegistryType::String,
                              platform::RegStringData("Software\\Orvek\\Vantrel\\Spelling"));
        CSpellCheckEdit edit;
        // The engine was made in init(), before the setting was written, and still reports the new
        // tree once an edit has been built.
        QCOMPARE(QString::fromStdString(m_engine->RegTreeName()),
                 QString("Software\\Orvek\\Vantrel\\Spelling"));
        m_engine->SetOptions(kOptIgnoreAllCaps);
        // Finding the "Options" value under the named key shows that SetOptions really saves
        // there, not just that the name was taken over.
        platform::RegistryValue value;
        QCOMPARE(platform::RegQueryValue(platform::RegistryRoot::CurrentUser,
                                         "Software\\Orvek\\Vantrel\\Spelling", "Options", value),
                 platform::RegistryStatus::Ok);
    }

    void aRightClickShowsTheMenuAndItsChoiceRuns() {
        auto edit = NewEdit();
        edit->setPlainText("I recieve it");
        // The menu is a popup: choose its first item with the keys.
        QTimer::singleShot(20, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        const QPoint at = PointOf(*edit, 4);
        // The event carries the point twice, in viewport and in screen coordinates; both must mean
        // the same spot inside "recieve".
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit->viewport(), &event);
        QCOMPARE(edit->toPlainText(), QString("I receive it"));
    }

    void checkSpellingChangesIgnoresAndReportsTheCounts() {
        CloseModalsAfter(8000);
        // Declared before the edit, which becomes its child. The edit is then destroyed first and
        // removes itself from the parent; the other way round, the parent would delete a widget
        // that the unique_ptr still owns. The tests below keep the same order.
        QWidget parent;
        auto edit = NewEdit();
        edit->setParent(&parent);
        edit->setPlainText("Thsi is wrogn and wrogn, recieve it.");
        QStringList boxes;
        WhenModal<CCheckSpellingDlg>([&boxes](CCheckSpellingDlg* dialog) {
            QCOMPARE(dialog->GetItemText(spellids::kProblemWord), std::string("Thsi"));
            // The user picks "This" among the suggestions.
            auto* list = static_cast<QListWidget*>(FindControl(dialog, spellids::kSuggestions));
            const auto found = list->findItems("This", Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(found[0]).center());
            // Clicking a suggestion copies it into the problem word field, and Change then puts
            // the content of that field into the text.
            QCOMPARE(dialog->GetItemText(spellids::kProblemWord), std::string("This"));
            Click(dialog, spellids::kChange);
            QCOMPARE(dialog->GetItemText(spellids::kProblemWord), std::string("wrogn"));
            QCOMPARE(dialog->ListItemText(spellids::kSuggestions, 0), std::string("wrong"));
            // No suggestion is picked this time: Change All takes the first one, "wrong", for both
            // occurrences, and the dialog goes straight on to "recieve".
            Click(dialog, spellids::kChangeAll);
            QCOMPARE(dialog->GetItemText(spellids::kProblemWord), std::string("recieve"));
            // "recieve" is the last problem, so Ignore ends the check and brings up the closing
            // message. Its answer has to be waiting before the click.
            AnswerBox(kMessageButtonOk, &boxes);
            Click(dialog, spellids::kIgnore);
        });
        // Returns only when the dialog and the closing message are done; the steps queued above
        // run inside this call.
        QVERIFY(edit->CheckBlock(&parent, false));
        QCOMPARE(edit->toPlainText(), QString("This is wrong and wrong, recieve it."));
        // The dialog stopped three times, at "Thsi", "wrogn" and "recieve", which makes three
        // errors. The changed words are "Thsi" and both occurrences of "wrogn", as Change All
        // counts each one it replaces.
        QCOMPARE(boxes, QStringList{"Finished spelling check of the message.\n7 words checked, "
                                    "3 errors detected, 3 words changed."});
        // The ignored word keeps no mark.
        QCOMPARE(MarkedWords(*edit), QStringList{});
    }

    void checkSpellingAddsToTheDictionary() {
        CloseModalsAfter(8000);
        QWidget parent;
        auto edit = NewEdit();
        edit->setParent(&parent);
        edit->setPlainText("Vantrelish here");
        WhenModal<CCheckSpellingDlg>([](CCheckSpellingDlg* dialog) {
            // Adding the only unknown word finishes the check, so the closing message follows at
            // once. Its text is not needed here, hence the null list.
            AnswerBox(kMessageButtonOk, nullptr);
            Click(dialog, spellids::kAdd);
        });
        QVERIFY(edit->CheckBlock(&parent, false));
        QCOMPARE(MarkedWords(*edit), QStringList{});
        // A new engine on the same folders shows that the word was written to the user's
        // dictionary and not only accepted by the running engine.
        HunspellEngine restarted(Folders());
        std::string replacement;
        QCOMPARE(restarted.SSCE_CheckWord(1, "Vantrelish", replacement), int16_t(0));
    }

    void checkWordOnACorrectWordSaysSoAndOffersTheWholeMessage() {
        CloseModalsAfter(8000);
        QWidget parent;
        auto edit = NewEdit();
        edit->setParent(&parent);
        edit->setPlainText("fine wrogn");
        // Position 1 is inside "fine", a correct word, so CheckWord has nothing to correct and
        // goes to its two messages.
        edit->SetContextPosition(1);
        QStringList boxes;
        // No to the second question ends the check there. Yes would go on to "wrogn" and open a
        // spelling dialog that nothing here answers.
        AnswerBoxes({kMessageButtonOk, kMessageButtonNo}, &boxes);
        edit->CheckWord();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0], QString("The current word is not misspelled."));
        QCOMPARE(boxes[1],
                 QString("Finished spell checking the current word.  Do you want to check the "
                         "entire message."));
    }

    void theAllCapsOptionUnmarksAllCapsWords() {
        CloseModalsAfter(8000);
        QWidget parent;
        auto edit = NewEdit();
        edit->setParent(&parent);
        edit->setPlainText("QXZJ please");
        QCOMPARE(MarkedWords(*edit), QStringList{"QXZJ"});
        WhenModal<CSpellOptionsDlg>([](CSpellOptionsDlg* dialog) {
            // The click toggles the box, so it must start unchecked for the click to switch the
            // option on.
            QVERIFY(!dialog->IsChecked(spellids::kOptIgnoreAllCapsBox));
            QTest::mouseClick(FindControl(dialog, spellids::kOptIgnoreAllCapsBox), Qt::LeftButton);
            Click(dialog, spellids::IDOK);
        });
        edit->ShowOptionsDialog(&parent);
        // The text has not been touched, so the mark can only go if closing the dialog has the
        // existing words checked again under the new options.
        QCOMPARE(MarkedWords(*edit), QStringList{});
        QVERIFY(m_engine->Options() & kOptIgnoreAllCaps);
    }

    void theDictionariesDialogAddsDeletesExportsImportsAndMakesFiles() {
        CloseModalsAfter(8000);
        QWidget parent;
        auto edit = NewEdit();
        edit->setParent(&parent);
        edit->setPlainText("Vantrelish");
        const QString exported = QString::fromStdString((test::TestRoot() / "words.tlx").string());
        const QString made = QString::fromStdString((test::TestRoot() / "made.tlx").string());
        // The paths are captured by value, and the inner step below copies them again, so neither
        // step depends on when it runs.
        WhenModal<CDictionariesDlg>([=](CDictionariesDlg* dialog) {
            auto* words = static_cast<SimpleCombo*>(FindControl(dialog, spellids::kWords));
            QTest::keyClicks(words->Edit(), "Vantrelish");
            Click(dialog, spellids::kAddWord);
            QCOMPARE(dialog->ListCount(spellids::kWords), 1);
            // The file name is set just before the click that asks for it and is meant for the
            // next file dialog only, so Export, Import and Browse are each given their own.
            ModalAnswers::SetNextFileName(exported);
            Click(dialog, spellids::kExport);
            QVERIFY(QFile::exists(exported));
            // Delete works on the word in the edit field, which is typed again here. The exported
            // file still holds the word, so the import can bring it back.
            QTest::keyClicks(words->Edit(), "Vantrelish");
            Click(dialog, spellids::kDeleteWord);
            QCOMPARE(dialog->ListCount(spellids::kWords), 0);
            ModalAnswers::SetNextFileName(exported);
            Click(dialog, spellids::kImport);
            QCOMPARE(dialog->ListItemText(spellids::kWords, 0), std::string("Vantrelish"));
            // Queued from inside the outer dialog's step and before New File is clicked. While the
            // outer dialog is the active window, the type does not match and the wait simply goes
            // on.
            WhenModal<CNewDictionaryDlg>([=](CNewDictionaryDlg* newDialog) {
                ModalAnswers::SetNextFileName(made);
                Click(newDialog, spellids::kBrowse);
                QCOMPARE(newDialog->GetItemText(spellids::kNewFileName), made.toStdString());
                Click(newDialog, spellids::IDOK);
            });
            Click(dialog, spellids::kNewFile);
            QCOMPARE(dialog->GetItemText(spellids::kFiles), made.toStdString());
            Click(dialog, spellids::IDOK);
        });
        edit->ShowDictionariesDialog(&parent);
        QVERIFY(QFile::exists(made));
        // "Vantrelish" is back in a dictionary through the import, so the edit must have checked
        // its text again after the dialog closed.
        QCOMPARE(MarkedWords(*edit), QStringList{});
        // The user dictionary that was there from the start and the one just made.
        QCOMPARE(m_engine->UserLexiconFiles().size(), size_t(2));
    }
};

QTEST_MAIN(SpellCheckEditTest)
#include "SpellCheckEditTest.moc"
