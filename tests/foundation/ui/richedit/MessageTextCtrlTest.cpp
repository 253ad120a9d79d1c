// The message-body edits driven as a user drives them: links found as text
// is typed and edited, clicks that reach the opener or the parent, the
// link look drawn over the text and never in it, the body's RTF and
// clipboard, and the one undo of the compose body.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>
#include <QtTest>
#include <memory>

#include "foundation/rtf/Rtf.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/richedit/OverwriteEdit.h"
#include "foundation/ui/richedit/RtfTextDocument.h"
#include "foundation/ui/richedit/UndoRichEdit.h"
#include "platform/qt/Opener.h"
#include "platform/spelling/HunspellEngine.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// The parent view: keeps what the body tells it.
class Parent : public WindowMessageTarget<QWidget> {
public:
    // Filled in order of arrival, so tests can check the order of clicks too.
    QStringList addresses;
    int changes = 0;
    std::vector<BodyDeletion> deletions;

    // The two messages use lParam differently: for WM_BODY_NOTIFY it is a number to be exchanged
    // for the notice through TakeBodyNotification, which may give nothing; for WM_BODY_NOTIFY2 it
    // is the address of a BodyDeletion.
    LResult OnWindowMessage(uint32_t message, WParam, LParam lParam) override {
        if (message == WM_BODY_NOTIFY) {
            const std::optional<BodyNotification> n = TakeBodyNotification(lParam);
            if (!n)
                return 0;
            if (n->code == kBodyAddressCode)
                addresses << n->address;
            if (n->code == kBodyChangeCode)
                ++changes;
        } else if (message == WM_BODY_NOTIFY2) {
            // Stores a copy, so the tests do not depend on how long the sender's struct lives.
            deletions.push_back(*reinterpret_cast<const BodyDeletion*>(lParam));
        }
        return 0;
    }
};

// Record offsets are used directly as indexes into toPlainText, where a paragraph break counts as
// one character, just as it is one position in the document.
QStringList LinkTexts(const CMessageTextCtrl& edit) {
    QStringList links;
    const QString text = edit.toPlainText();
    for (const CLinkRange& link : edit.Links().All()) {
        links << text.mid(link.start, link.end - link.start);
    }
    return links;
}

// Leaves out marks flagged as ignored, which stay in the list but are not counted as misspellings
// here.
QStringList MarkedWords(const CSpellCheckEdit& edit) {
    QStringList words;
    const QString text = edit.toPlainText();
    for (const CSpellMark& mark : edit.Marks().All()) {
        if (!mark.ignored)
            words << text.mid(mark.start, mark.end - mark.start);
    }
    return words;
}

// The viewport point in the middle of character `position`.
QPoint PointOf(QTextEdit& edit, int position) {
    // Averages the caret's x before and after the character. Both positions must exist and lie on
    // the same visual line; where the text wraps between them, the average would fall somewhere
    // else.
    QTextCursor a(edit.document());
    a.setPosition(position);
    QTextCursor b(edit.document());
    b.setPosition(position + 1);
    const QRect ra = edit.cursorRect(a);
    const QRect rb = edit.cursorRect(b);
    return QPoint((ra.left() + rb.left()) / 2, ra.center().y());
}

// The anchor goes to `from` and the caret to `to`; equal values just place the caret, which
// several tests rely on.
void Select(QTextEdit& edit, int from, int to) {
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

bool IsBoldAt(QTextEdit& edit, int position) {
    QTextCursor cursor(edit.document());
    // charFormat describes the character before the cursor, so the cursor has to stand one past
    // the character asked about.
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontWeight() >= QFont::Bold;
}

}  // namespace

// QtTest runs each private slot as a test, with init before and cleanup after it, and takes the
// rows of a test from the slot of the same name ending in _data. The edits made by NewEdit are
// children of m_parent, whose end is also theirs.
class MessageTextCtrlTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HunspellEngine> m_engine;
    // Built on a raw pointer to m_engine, so it has to be released first.
    std::unique_ptr<ScopedSpellEngine> m_installed;
    // The URLs handed to the launcher set in init, which records them instead of starting a
    // program.
    std::vector<QUrl> m_opened;
    std::unique_ptr<Parent> m_parent;

    // The parent owns the returned edit, so tests do not delete it unless they want it gone early.
    // It is sized and shown here because the tests click at points taken from its laid-out text,
    // and focused because they type into it.
    template <class Edit = CMessageTextCtrl>
    Edit* NewEdit() {
        auto* edit = new Edit(m_parent.get());
        SetControlId(edit, 1023);
        edit->resize(500, 240);
        m_parent->resize(520, 260);
        m_parent->show();
        edit->setFocus();
        return edit;
    }

private slots:
    // Each paragraph is shown 3 pixels in, after a stream, a text set and
    // an emptied document, yet the RTF and text that come out are those of
    // the same body without the indent.
    void paragraphIndentIsShownNotStored() {
        const std::string rtf =
            "{\\rtf1\\ansi Dear Bob,\\par\\par the {\\b figures} are in.\\par Ann}";
        CMessageTextCtrl body;
        CMessageTextCtrl bare;
        body.resize(300, 120);
        bare.resize(300, 120);
        body.show();
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        body.StreamIn(rtf);
        bare.StreamIn(rtf);
        // The bare body's layout without the indent.
        QTextFrameFormat flat = bare.document()->rootFrame()->frameFormat();
        // The indent sits in the left margin of the root frame. Setting that back to the plain
        // document margin gives a baseline to measure the other body against.
        flat.setLeftMargin(bare.document()->documentMargin());
        bare.document()->rootFrame()->setFrameFormat(flat);
        // Measures the caret at the start of a block, which is the left edge as drawn rather than
        // a value read from a format.
        auto left = [](const CMessageTextCtrl& edit, const QTextBlock& block) {
            QTextCursor at(block);
            return static_cast<qreal>(edit.cursorRect(at).left());
        };
        // Walks both documents in step but tests only `b` for the end, relying on the same stream
        // having given both the same number of blocks.
        for (QTextBlock b = body.document()->begin(), c = bare.document()->begin(); b.isValid();
             b = b.next(), c = c.next()) {
            QCOMPARE(left(body, b), left(bare, c) + CMessageTextCtrl::kParagraphIndent);
        }
        // One body still has the indent and the other has lost it, so equal streams show that the
        // frame margin does not reach the RTF.
        QCOMPARE(body.StreamOut(), bare.StreamOut());
        QCOMPARE(body.toPlainText(), bare.toPlainText());
        // \li is the RTF control word for a left indent; the text has no other control word
        // starting that way.
        QVERIFY(body.StreamOut().find("\\li") == std::string::npos);
        body.SetText(QStringLiteral("one\ntwo"));
        // Compares the last block of one body with the first block of the other, which works
        // because unindented blocks share one left edge.
        QCOMPARE(left(body, body.document()->lastBlock()),
                 left(bare, bare.document()->begin()) + CMessageTextCtrl::kParagraphIndent);
        QVERIFY(
            !body.document()->lastBlock().blockFormat().hasProperty(QTextFormat::BlockLeftMargin));
        body.clear();
        // After clear() the indent is applied explicitly, and the single empty block that remains
        // is the one measured.
        body.ApplyParagraphIndent();
        QCOMPARE(left(body, body.document()->begin()),
                 left(bare, bare.document()->begin()) + CMessageTextCtrl::kParagraphIndent);
    }

    void init() {
        // Comes first because the engine's second folder is built from TestRoot().
        test::EnterFreshEnvironment();
        m_engine = std::make_unique<HunspellEngine>(
            HunspellEngine::Folders{"/usr/share/hunspell", test::TestRoot() / "lexicons"});
        m_installed = std::make_unique<ScopedSpellEngine>(m_engine.get());
        m_opened.clear();
        // Replaces the real opener for the length of a test. Returning true reports the launch as
        // done.
        SetOpenerLauncher([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
        m_parent = std::make_unique<Parent>();
    }
    // The order matters. The parent goes first and takes its edits along while the spelling engine
    // is still installed; the launcher captures `this` and must not outlive the test; the
    // installation goes before the engine it points to; the environment is left last.
    void cleanup() {
        m_parent.reset();
        SetOpenerLauncher(nullptr);
        m_installed.reset();
        m_engine.reset();
        test::LeaveEnvironment();
    }

    void typedWebLinkEndsBeforeTheFullStopAndOpensOnAClick() {
        auto* edit = NewEdit();
        QTest::keyClicks(edit, "see www.example.com. Thanks");
        QCOMPARE(LinkTexts(*edit), QStringList{"www.example.com"});
        // The link covers 4 to 19, so position 8, the "e" of "example", is inside it.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 8));
        QCOMPARE(m_opened.size(), size_t(1));
        QCOMPARE(m_opened[0], QUrl("http://www.example.com"));
        QCOMPARE(edit->WebAddress(), QString("www.example.com"));
        // The full stop and the text after it open nothing.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 19));
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 22));
        QCOMPARE(m_opened.size(), size_t(1));
    }

    // Checks both halves of the split between the two routes: the parent gets the bare address
    // without "mailto:", and the opener gets nothing.
    void mailtoLinkHandsTheAddressToTheParent() {
        auto* edit = NewEdit();
        edit->SetText("Write to mailto:ann@example.org today");
        QCOMPARE(LinkTexts(*edit), QStringList{"mailto:ann@example.org"});
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 20));
        // The notice waits in the event queue, so the parent's list stays empty until events are
        // processed.
        QCoreApplication::processEvents();
        QCOMPARE(m_parent->addresses, QStringList{"ann@example.org"});
        QVERIFY(m_opened.empty());
    }

    // Each click's address travels with its own notice: two clicks before
    // the parent runs bring both, in order, even when the body is gone by
    // then.
    void everyClickedAddressReachesTheParent() {
        auto* edit = NewEdit();
        edit->SetText("mailto:ann@example.org or mailto:bob@example.org");
        // Positions 12 and 38 both fall on the "x" of "example", in the first and the second
        // address: the second link starts at 26, after 22 characters of link and 4 of " or ".
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 12));
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 38));
        // Deleting a child takes it off its parent's list, so cleanup does not delete it again.
        delete edit;
        QCoreApplication::processEvents();
        QCOMPARE(m_parent->addresses, (QStringList{"ann@example.org", "bob@example.org"}));
        // A number with no notice waiting must give an empty result, not be taken for a notice.
        QVERIFY(!TakeBodyNotification(1 << 30).has_value());
    }

    // All of these are found and drawn as links; the difference shows only when they are clicked.
    void linksThatAreNotWebAddressesAreShownAndNotOpened_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("file") << "file:///usr/bin/xterm";
        QTest::newRow("ftp") << "ftp://files.example.com/x";
        QTest::newRow("gopher") << "gopher://example.com";
        QTest::newRow("network path") << "\\\\server\\share\\run.exe";
    }
    void linksThatAreNotWebAddressesAreShownAndNotOpened() {
        QFETCH(QString, link);
        auto* edit = NewEdit();
        edit->SetText("open " + link + " now");
        QCOMPARE(LinkTexts(*edit), QStringList{link});
        // The link starts at 5, after "open ", so position 8 is its fourth character in every row.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 8));
        // Events run before the checks so that a queued notice would have reached the parent;
        // otherwise its empty list would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(m_opened.empty());
        QVERIFY(m_parent->addresses.isEmpty());
    }

    void clickWithASelectionOrRightOfTheLineEndOpensNothing() {
        auto* edit = NewEdit();
        edit->SetText("www.example.com\nsecond line that is longer than the first");
        Select(*edit, 0, 5);
        // The Shift click extends the selection instead of clearing it, so the button comes up
        // over the link with text still selected.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf(*edit, 8));
        QVERIFY(m_opened.empty());
        // Takes the height of the last link character but a point 120 pixels to the right, in the
        // blank part of the line. The nearest text position there is still the end of the link, so
        // position alone cannot decide the click.
        const QPoint right = PointOf(*edit, 14) + QPoint(120, 0);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, right);
        QVERIFY(m_opened.empty());
        // The counter-check: a plain click on the last character does open, so the two clicks
        // before it failed for their own reasons and not because the link was missing.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 14));
        QCOMPARE(m_opened.size(), size_t(1));
    }

    void deletingTheMiddleOfALinkRescansIt() {
        auto* edit = NewEdit();
        edit->SetText("see http://example.com/path now");
        QCOMPARE(LinkTexts(*edit), QStringList{"http://example.com/path"});
        Select(*edit, 11, 19);  // "example."
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(LinkTexts(*edit), QStringList{"http://com/path"});
        Select(*edit, 4, 8);  // "http"
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(LinkTexts(*edit), QStringList());
        // The parent heard of both deletions.
        QCOMPARE(m_parent->deletions.size(), size_t(2));
        // The position is where the removed text began and the difference is the change in length:
        // "example." started at 11 and had 8 characters, hence -8.
        QCOMPARE(m_parent->deletions[0].position, 11);
        QCOMPARE(m_parent->deletions[0].difference, -8);
    }

    void linkLookIsDrawnOverTheTextAndNeverInIt() {
        auto* edit = NewEdit();
        edit->SetText("see www.example.com now");
        // These are the layout's extra formats, applied when the text is painted. They are
        // separate from the character formats of the document, which is why the exports below must
        // not show them.
        const auto formats = edit->document()->firstBlock().layout()->formats();
        QCOMPARE(formats.size(), 1);
        // One range of 15 from position 4, exactly the address and none of the spaces around it.
        QCOMPARE(formats[0].start, 4);
        QCOMPARE(formats[0].length, 15);
        QCOMPARE(formats[0].format.foreground().color(), kLinkColour);
        QVERIFY(formats[0].format.fontUnderline());
        // Not in the document: its HTML, its RTF, the clipboard.
        QVERIFY(!edit->toHtml().contains("underline"));
        QVERIFY(!edit->toHtml().contains("#0000ff"));
        const rtf::RtfDocument doc = rtf::ReadRtf(edit->StreamOut());
        for (const rtf::RtfRun& run : doc.paragraphs.at(0).runs)
            QVERIFY(!run.format.underline);
        // A link colour that had slipped into the text would appear as a further entry in the
        // colour table.
        QCOMPARE(doc.colours.size(), size_t(1));
        // The clipboard is checked separately, because a copy builds its own HTML and RTF from the
        // selection.
        edit->selectAll();
        edit->copy();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat("text/rtf"));
        QVERIFY(!mime->html().contains("underline"));
        QCOMPARE(QString::fromStdString(rtf::RtfToPlainText(RtfFromMimeData(*mime))),
                 QString("see www.example.com now"));
        // Hiding and showing changes the painted ranges at once, without the text being set again.
        edit->HideLinks(false);
        QCOMPARE(edit->document()->firstBlock().layout()->formats().size(), 0);
        edit->ShowLinks(false);
        QCOMPARE(edit->document()->firstBlock().layout()->formats().size(), 1);
    }

    void misspelledWordInsideALinkIsNeverMarked() {
        auto* edit = NewEdit();
        edit->EnableCheckAsYouType(true);
        // Both words are misspelled, but the one inside the link must get no mark. The last space
        // ends the link, so it is complete when the marks are read.
        QTest::keyClicks(edit, "Thsi www.exmaple.com ");
        QCOMPARE(MarkedWords(*edit), QStringList{"Thsi"});
        QCOMPARE(LinkTexts(*edit), QStringList{"www.exmaple.com"});
    }

    void bodyRtfRoundTripsThroughTheControl() {
        auto* edit = NewEdit();
        edit->StreamIn(
            "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Dear {\\b Ann}, see www.example.com\\par bye}");
        QCOMPARE(edit->toPlainText(), QString("Dear Ann, see www.example.com\nbye"));
        QCOMPARE(LinkTexts(*edit), QStringList{"www.example.com"});
        // "Dear " takes 5 positions, so 5 is the "A" of the bold name.
        QVERIFY(IsBoldAt(*edit, 5));
        // Compared as plain text, since the RTF written out need not match the input character for
        // character.
        QCOMPARE(rtf::RtfToPlainText(edit->StreamOut()),
                 std::string("Dear Ann, see www.example.com\nbye"));
    }

    void displayOnlyBodyShowsLinksAndTakesNoTyping() {
        // The second argument makes the body display-only. It is created directly because NewEdit
        // passes just the parent.
        auto* edit = new CMessageTextCtrl(m_parent.get(), true);
        edit->resize(400, 200);
        m_parent->show();
        edit->SetText("Read www.example.com");
        QTest::keyClicks(edit, "xyz");
        QCOMPARE(edit->toPlainText(), QString("Read www.example.com"));
        QCOMPARE(edit->palette().color(QPalette::Base), kDisplayBackground);
        QVERIFY(!edit->CheckAsYouType());
        // Being closed to typing does not close the links: a click still reaches the opener.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, PointOf(*edit, 8));
        QCOMPARE(m_opened.size(), size_t(1));
        // Lets queued notices arrive first, so that a count of zero means none was sent.
        QCoreApplication::processEvents();
        QCOMPARE(m_parent->changes, 0);  // a display-only body tells no changes
    }

    void cursorIsAHandOverALink() {
        auto* edit = NewEdit();
        edit->SetText("see www.example.com now");
        QTest::mouseMove(edit->viewport(), PointOf(*edit, 8));
        QCOMPARE(edit->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // Moving back onto plain text must restore the text cursor; a check over the link alone
        // would miss a hand that stays.
        QTest::mouseMove(edit->viewport(), PointOf(*edit, 1));
        QCOMPARE(edit->viewport()->cursor().shape(), Qt::IBeamCursor);
    }

    void fontDialogBridge() {
        auto* edit = NewEdit();
        edit->SetText("plain text");
        Select(*edit, 0, 5);
        ChosenFont chosen;
        // Fills `chosen` from the selection, so the values the test leaves alone go back as they
        // were read.
        edit->PrepareFontDialog(&chosen);
        QVERIFY(!chosen.font.bold());
        chosen.font.setBold(true);
        chosen.colour = QColor(10, 20, 30);
        edit->ApplyChosenFont(chosen);
        QVERIFY(IsBoldAt(*edit, 2));
        // Position 7 is in "text", outside the selection of 0 to 5, and must keep its weight.
        QVERIFY(!IsBoldAt(*edit, 7));
        ChosenFont back;
        // A smaller selection inside the changed word, read into a fresh struct, shows that weight
        // and colour come from the document and not from `chosen`.
        Select(*edit, 1, 3);
        edit->PrepareFontDialog(&back);
        QVERIFY(back.font.bold());
        QCOMPARE(back.colour, QColor(10, 20, 30));
    }

    void pastedRtfComesInWithItsFormats() {
        auto* edit = NewEdit();
        edit->SetText("start ");
        // A paste goes in at the caret, so the caret is moved behind "start " first.
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        auto* mime = new QMimeData;  // what a word processor offers: RTF, no HTML
        mime->setText("bold www.example.com");
        // Offered next to the plain text; the bold check below passes only if the paste takes this
        // form. The clipboard owns the object after setMimeData.
        mime->setData("text/rtf", "{\\rtf1 {\\b bold} www.example.com}");
        QApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("start bold www.example.com"));
        QVERIFY(IsBoldAt(*edit, 7));
        QCOMPARE(LinkTexts(*edit), QStringList{"www.example.com"});
    }

    void contextMenuOffersSuggestionsOrGraysTheSpellingItems() {
        auto* edit = NewEdit();
        edit->EnableCheckAsYouType(true);
        // Builds a menu with eight untitled places for suggestions, ids 40013 to 40020, then a
        // separator and three spelling items. Each call gives a new one, because TrackContextMenu
        // changes the menu it is given.
        auto makeMenu = [] {
            auto menu = std::make_unique<QMenu>();
            for (int id = 40013; id < 40021; ++id)
                menu->addAction(QString())->setData(id);
            menu->addSeparator();  // goes with the suggestions when there are none
            for (int id : {40030, 40031, 40032})
                menu->addAction(QString::number(id))->setData(id);
            return menu;
        };
        // Looks an item up by the id in its data and gives null when it has been removed, which is
        // how the test tells removed from disabled.
        auto action = [](QMenu& menu, int id) -> QAction* {
            for (QAction* a : menu.actions()) {
                if (a->data().toInt() == id)
                    return a;
            }
            return nullptr;
        };
        auto empty = makeMenu();
        // There is no text yet and so no word under the point: the suggestion places are taken
        // out, while the spelling items stay and are disabled.
        edit->TrackContextMenu(empty.get(), 5, 5, 40013, 0, 40030, 40031, 40032);
        QCOMPARE(action(*empty, 40013), nullptr);
        QVERIFY(!action(*empty, 40030)->isEnabled());
        QVERIFY(!action(*empty, 40032)->isEnabled());
        edit->SetText("We recieve it");
        auto menu = makeMenu();
        // Position 5 lies in "recieve", which covers 3 to 9. The point is computed after SetText
        // because it depends on the new layout.
        const QPoint at = PointOf(*edit, 5);
        edit->TrackContextMenu(menu.get(), at.x(), at.y(), 40013, 0, 40030, 40031, 40032);
        QVERIFY(action(*menu, 40013) != nullptr);
        QCOMPARE(action(*menu, 40013)->text(), QString("receive"));
        QVERIFY(action(*menu, 40030)->isEnabled());
    }

    // --- the undo body -----------------------------------------------------

    void typingAWordUndoesItsLastCharacterOnce() {
        // One record is kept and each typed character replaces the last, so undo brings "word" to
        // "wor" and has nothing further back. A second Ctrl+Z neither changes the text nor puts
        // the "d" back.
        auto* edit = NewEdit<CUndoRichEdit>();
        QTest::keyClicks(edit, "word");
        QVERIFY(edit->CanUndo());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("wor"));
        QVERIFY(!edit->CanUndo());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("wor"));
        QVERIFY(!edit->CanRedo());
    }

    void deleteAtTheEndRecordsNothingAndBeforeABoldCharacterRestoresIt() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->StreamIn("{\\rtf1 ab{\\b c}d}");
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        QTest::keyClick(edit, Qt::Key_Delete);
        // There is no character after the caret, so nothing was removed and no record may appear.
        QVERIFY(!edit->CanUndo());
        cursor.setPosition(2);
        edit->setTextCursor(cursor);
        // With the caret at 2 this removes the bold "c". Undo must return it bold while the "b"
        // before it stays plain.
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->toPlainText(), QString("abd"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("abcd"));
        QVERIFY(IsBoldAt(*edit, 2));
        QVERIFY(!IsBoldAt(*edit, 1));
    }

    void backspaceOverASelectionUndoesWithItsFormatting() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->StreamIn("{\\rtf1 one {\\i two} {\\b three} four}");
        // 4 to 13 spans "two three", which mixes italic, plain and bold, so a record holding one
        // format for the whole range would not be enough. The spaces on both sides stay, hence the
        // two in "one  four".
        Select(*edit, 4, 13);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->toPlainText(), QString("one  four"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("one two three four"));
        QVERIFY(IsBoldAt(*edit, 9));
        QTextCursor c(edit->document());
        // The cursor at 5 reports the character at 4, the "t" of "two".
        c.setPosition(5);
        QVERIFY(c.charFormat().fontItalic());
    }

    // A change of format alone also leaves a record: undo takes the bold away and does not touch
    // the text.
    void fontOnASelectionUndoesToThePreviousFormatting() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->SetText("some words here");
        Select(*edit, 5, 10);
        ChosenFont chosen;
        edit->PrepareFontDialog(&chosen);
        chosen.font.setBold(true);
        edit->ApplyChosenFont(chosen);
        QVERIFY(IsBoldAt(*edit, 6));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!IsBoldAt(*edit, 6));
        QCOMPARE(edit->toPlainText(), QString("some words here"));
    }

    void pasteOverASelectionUndoesToTheReplacedText() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->SetText("keep replace keep");
        Select(*edit, 5, 12);
        // The record has to cover both halves of the replacement: undo takes out the 8 new
        // characters and puts back the 7 old ones in one step.
        edit->ReplaceSelection("new text");
        QCOMPARE(edit->toPlainText(), QString("keep new text keep"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("keep replace keep"));
        // And through the clipboard.
        QApplication::clipboard()->setText("pasted");
        // The same offsets hold again because the undo before restored the original text.
        Select(*edit, 5, 12);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("keep pasted keep"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("keep replace keep"));
    }

    void typingOverASelectionUndoesToTheReplacedText() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->StreamIn("{\\rtf1 a {\\b bold} z}");
        Select(*edit, 2, 6);
        // Removing the selection and inserting the "x" must count as one edit. With a record of
        // the "x" alone, undo would leave "a  z" without the bold word.
        QTest::keyClicks(edit, "x");
        QCOMPARE(edit->toPlainText(), QString("a x z"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("a bold z"));
        QVERIFY(IsBoldAt(*edit, 3));
    }

    void streamOverASelectionUndoesToTheReplacedText() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->StreamIn("{\\rtf1 keep {\\i old} keep}");
        Select(*edit, 5, 8);
        edit->StreamInUndoable("{\\rtf1 {\\b new text}}", true);
        QCoreApplication::processEvents();
        QCOMPARE(edit->toPlainText(), QString("keep new text keep"));
        QCOMPARE(edit->Record()->kind, 3);
        edit->Undo();
        QCOMPARE(edit->toPlainText(), QString("keep old keep"));
        QTextCursor c(edit->document());
        // Reads the character at 5, the "o" of "old", so the italic came back with the text.
        c.setPosition(6);
        QVERIFY(c.charFormat().fontItalic());
        // A stream at an empty selection is taken out again.
        QTextCursor end = edit->textCursor();
        end.movePosition(QTextCursor::End);
        edit->setTextCursor(end);
        // The first space ends the control word and the second is text, so this inserts " more".
        // Nothing was replaced, and undo only has to remove it.
        edit->StreamInUndoable("{\\rtf1  more}", true);
        QCoreApplication::processEvents();
        QCOMPARE(edit->toPlainText(), QString("keep old keep more"));
        edit->Undo();
        QCOMPARE(edit->toPlainText(), QString("keep old keep"));
    }

    void undoOfALinkEditRescansTheLink() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->SetText("see www.example.com");
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(4);
        edit->setTextCursor(cursor);
        // The "x" makes "xwww.example.com", and a letter right before the prefix means no link.
        // Undo changes the text too, so it must scan again to find the link it restores.
        QTest::keyClicks(edit, "x");
        QCOMPARE(LinkTexts(*edit), QStringList());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(LinkTexts(*edit), QStringList{"www.example.com"});
    }

    // Each key that takes text out without typing leaves a record that
    // brings back exactly what it took, formats and all, after an earlier
    // "X" was typed further on; a key that takes out nothing leaves the
    // typing's record in place, and one that changes the text unrecorded
    // drops the record rather than leave it pointing at the wrong place.
    void keysThatTakeTextOutUndoToIt_data() {
        QTest::addColumn<QString>("text");  // its first three characters bold
        QTest::addColumn<int>("typeAt");
        QTest::addColumn<int>("from");  // the selection, or the caret
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("afterKey");
        QTest::addColumn<QString>("afterUndo");
        const QString words = QStringLiteral("one two three");
        // The "X" typed at 9 lands inside "three", beyond everything the keys remove, so a correct
        // undo brings back this text with the "X" still in it.
        const QString typed = QStringLiteral("one two tXhree");
        const QString rest = QStringLiteral("two tXhree");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+X") << words << 9 << 0 << 4 << int(Qt::Key_X) << ctrl << rest << typed;
        QTest::newRow("Shift+Del")
            << words << 9 << 0 << 4 << int(Qt::Key_Delete) << shift << rest << typed;
        QTest::newRow("Delete") << words << 9 << 0 << 4 << int(Qt::Key_Delete) << 0 << rest
                                << typed;
        QTest::newRow("Backspace")
            << words << 9 << 0 << 4 << int(Qt::Key_Backspace) << 0 << rest << typed;
        QTest::newRow("Ctrl+Delete, word")
            << words << 9 << 0 << 0 << int(Qt::Key_Delete) << ctrl << rest << typed;
        QTest::newRow("Ctrl+Backspace, word")
            << words << 9 << 4 << 4 << int(Qt::Key_Backspace) << ctrl << rest << typed;
        // With a selection the key takes only that, here the "n" at 1, and not the word that
        // follows.
        QTest::newRow("Ctrl+Delete, selection") << words << 9 << 1 << 2 << int(Qt::Key_Delete)
                                                << ctrl << QStringLiteral("oe two tXhree") << typed;
        // Nothing is removed, so the record of the "X" is still the current one and undo takes the
        // "X" out.
        QTest::newRow("Shift+Del, nothing selected")
            << words << 9 << 0 << 0 << int(Qt::Key_Delete) << shift << typed << words;
        QTest::newRow("Ctrl+Backspace at the start")
            << words << 9 << 0 << 0 << int(Qt::Key_Backspace) << ctrl << typed << words;
        // A character outside the basic plane is two positions: both go and
        // both come back.
        const QString face = QStringLiteral("one \U0001F600 two");
        // The text is 10 units long, two of them the face at 4 and 5, so the "X" goes at the very
        // end. insert works in place, hence the copy.
        const QString faceTyped = QString(face).insert(10, QLatin1Char('X'));
        QTest::newRow("Delete before a pair") << face << 10 << 4 << 4 << int(Qt::Key_Delete) << 0
                                              << QStringLiteral("one  twoX") << faceTyped;
        QTest::newRow("Backspace after a pair") << face << 10 << 6 << 6 << int(Qt::Key_Backspace)
                                                << 0 << QStringLiteral("one  twoX") << faceTyped;
        // Typed with Alt: unrecorded, so nothing is undone.
        QTest::newRow("Alt+Q") << words << 9 << 0 << 0 << int(Qt::Key_Q) << int(Qt::AltModifier)
                               << QStringLiteral("qone two tXhree")
                               << QStringLiteral("qone two tXhree");
    }
    void keysThatTakeTextOutUndoToIt() {
        QFETCH(QString, text);
        QFETCH(int, typeAt);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, afterKey);
        QFETCH(QString, afterUndo);
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->SetText(text);
        // A new cursor stands at 0, so moving it to 3 with the anchor kept selects the first three
        // characters.
        QTextCursor bold(edit->document());
        bold.setPosition(3, QTextCursor::KeepAnchor);
        QTextCharFormat heavy;
        heavy.setFontWeight(QFont::Bold);
        bold.mergeCharFormat(heavy);
        // The "X" comes first so that a record already exists when the key arrives; each row then
        // shows whether the key replaces, keeps or drops it.
        Select(*edit, typeAt, typeAt);
        QTest::keyClicks(edit, "X");
        Select(*edit, from, to);
        QTest::keyClick(edit, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->toPlainText(), afterKey);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), afterUndo);
        // One undo uses up the record, and in the Alt+Q row there was none left to use.
        QVERIFY(!edit->CanUndo());
        // Skips the row that ends in "qone", where the extra letter shifts the bold characters.
        // Position 3 is the space after them, so this also shows that the restored bold does not
        // spread.
        if (afterUndo.startsWith(QStringLiteral("one"))) {
            QVERIFY(IsBoldAt(*edit, 0));
            QVERIFY(IsBoldAt(*edit, 2));
            QVERIFY(!IsBoldAt(*edit, 3));
        }
    }

    // A character an input method commits before the typing's record moves
    // the text the record points at: the record goes.
    void inputMethodTextLeavesNoStaleRecord() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->SetText("cafe menu");
        Select(*edit, 5, 5);
        QTest::keyClicks(edit, "X");
        Select(*edit, 0, 0);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("\xC3\xA9"));
        // Sent as an input method event, so no key press announces the new text. It moves the "X"
        // from 5 to 6; a record still pointing at 5 would take out the space instead.
        QApplication::sendEvent(edit, &commit);
        // The literal is split because a hex escape takes in all hex digits that follow, and
        // "cafe" consists of nothing else.
        QCOMPARE(edit->toPlainText(), QString::fromUtf8("\xC3\xA9"
                                                        "cafe Xmenu"));
        QVERIFY(!edit->CanUndo());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString::fromUtf8("\xC3\xA9"
                                                        "cafe Xmenu"));
    }

    // The context menu's Cut is undone like the keys; a spelling suggestion
    // taken from the menu moves the text after the word, so the earlier
    // typing's record goes rather than take out a character of the text.
    void contextMenuCutAndSuggestionsLeaveNoStaleRecord() {
        auto* edit = NewEdit<CUndoRichEdit>();
        edit->EnableCheckAsYouType(true);
        edit->SetText("We untill it");
        Select(*edit, 10, 10);
        QTest::keyClicks(edit, "X");
        // Selects "We " in front of the "X" at 10, so the cut must replace the record of that
        // typing.
        Select(*edit, 0, 3);
        QVERIFY(edit->OnMenuCommand(kEditCutId));
        QCOMPARE(edit->toPlainText(), QString("untill Xit"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("We untill Xit"));
        Select(*edit, 11, 11);
        QTest::keyClicks(edit, "s");
        const QPoint at = PointOf(*edit, 5);
        // The caller owns the menu. It has to be made before the command below, which passes only
        // an id, while the word comes from the point given here.
        std::unique_ptr<QMenu> menu(edit->CreateContextMenu(at));
        QAction* first = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->data().toInt() == kSpellSuggestionFirstId)
                first = a;
        }
        QVERIFY(first != nullptr);
        QCOMPARE(first->text(), QString("until"));
        QVERIFY(edit->OnMenuCommand(kSpellSuggestionFirstId));
        // "until" is one shorter than "untill", so the "s" moves from 11 to 10. A record kept at
        // 11 would take out the "i" of "it".
        QCOMPARE(edit->toPlainText(), QString("We until Xsit"));
        QVERIFY(!edit->CanUndo());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QString("We until Xsit"));
    }

    // The recipient fields' edit holds one line that wraps: Return is left
    // to the form, pasted line breaks become spaces, nothing goes in past
    // the length limit, and the height it asks for at a width is the height
    // of its own text laid out at that width.
    void overwriteEditHoldsOneWrappingLine() {
        COverwriteEdit edit;
        edit.resize(200, 30);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClicks(&edit, "ann");
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Enter, Qt::ShiftModifier);
        QTest::keyClicks(&edit, "b");
        QCOMPARE(edit.text(), QString("annb"));
        // The pair "\r\n" becomes one space, and a lone "\n" or "\r" one each, which gives "x y z
        // ".
        QApplication::clipboard()->setText("x\r\ny\nz\r");
        edit.paste();
        QCOMPARE(edit.text(), QString("annbx y z "));
        // The text has 10 characters, so a limit of 13 lets in the first three of the paste: it is
        // cut short, not refused.
        edit.setMaxLength(13);
        QApplication::clipboard()->setText("123456");
        edit.paste();
        QCOMPARE(edit.text(), QString("annbx y z 123"));
        QTest::keyClicks(&edit, "q");
        QCOMPARE(edit.text(), QString("annbx y z 123"));
        edit.setText("a\nb");
        QCOMPARE(edit.text(), QString("a b"));
        // Setting the text leaves the caret at its end.
        QCOMPARE(edit.cursorPosition(), 3);

        // The list set next has 170 characters and would not fit the limit of 13.
        edit.setMaxLength(32767);
        const int oneLine = edit.HeightForWidth(200);
        edit.setText(QString("bob@example.org; ").repeated(10));
        const int wrapped = edit.HeightForWidth(200);
        // The 170 characters must need at least three lines more than the short text; half the
        // width must then need more height again.
        QVERIFY(wrapped >= oneLine + 3 * QFontMetrics(edit.font()).lineSpacing());
        QVERIFY(edit.HeightForWidth(100) > wrapped);
        edit.resize(200, wrapped);
        // The height asked for is the laid-out text rounded up plus the frame on both sides. At
        // that size the scroll bar has no range, so no line is hidden.
        QCOMPARE(qCeil(edit.document()->size().height()) + 2 * edit.frameWidth(), wrapped);
        QCOMPARE(edit.verticalScrollBar()->maximum(), 0);
    }

    // A list wraps between recipients, never after a hyphen inside an
    // address; the text, the selection and a copy keep the "-".
    void overwriteEditWrapsBetweenRecipients() {
        const QString list = QStringLiteral("x@a.org; the-board@b.org");
        COverwriteEdit edit;
        edit.setText(list);
        QCOMPARE(edit.text(), list);
        // Room for "x@a.org; the-bo" only: the second address cannot end the
        // first line.
        const int room = QFontMetrics(edit.font()).horizontalAdvance("x@a.org; the-bo");
        // The space for text is the width less the frame and the document margin on each side, so
        // both are added back twice.
        const int width =
            room + 2 * edit.frameWidth() + 2 * qCeil(edit.document()->documentMargin());
        edit.resize(width, edit.HeightForWidth(width));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        const QTextLayout* layout = edit.document()->firstBlock().layout();
        // Checked first because the next line reads the second line of the layout.
        QVERIFY(layout->lineCount() >= 2);
        QCOMPARE(layout->lineAt(1).textStart(), 9);  // "the-board@b.org" starts line two
        edit.selectAll();
        // Whatever keeps the line from breaking at the hyphen must not show in the selection or
        // the clipboard: both have to equal the list as it was set.
        QCOMPARE(edit.selectedText(), list);
        edit.copy();
        QCOMPARE(QApplication::clipboard()->text(), list);
        edit.setText(QString());
        // Typing and pasting bring hyphens in by other routes than setText, so each is checked to
        // give back a plain "-".
        QTest::keyClicks(&edit, "a-b");
        QCOMPARE(edit.text(), QString("a-b"));
        QApplication::clipboard()->setText("c-d");
        edit.paste();
        QCOMPARE(edit.text(), QString("a-bc-d"));
    }

    void overwriteEditTypesInInsertMode() {
        COverwriteEdit edit;
        edit.show();
        edit.setText("abc");
        edit.setCursorPosition(1);
        // The Insert key must not switch modes: the "X" pushes "bc" along, where overwriting would
        // give "aXc".
        QTest::keyClick(&edit, Qt::Key_Insert);
        QTest::keyClicks(&edit, "X");
        QCOMPARE(edit.text(), QString("aXbc"));
        QVERIFY(!edit.OverwriteOn());
        QVERIFY(!edit.OverwriteAllowed());
    }
};

// Supplies main with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(MessageTextCtrlTest)
#include "MessageTextCtrlTest.moc"
