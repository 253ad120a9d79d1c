// The spell-checking edit driven as a user drives it: keys typed with
// QTest, the real Hunspell engine on a fresh lexicon folder.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QtTest>
#include <memory>

#include "foundation/ui/richedit/SpellCheckEdit.h"
#include "platform/spelling/HunspellEngine.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// The marked words, as text.
QStringList MarkedWords(const CSpellCheckEdit& edit) {
    QStringList words;
    const QString text = edit.toPlainText();
    for (const CSpellMark& mark : edit.Marks().All()) {
        if (!mark.ignored) words << text.mid(mark.start, mark.end - mark.start);
    }
    return words;
}

// The overlay formats the paragraph of `position` draws.
QList<QTextLayout::FormatRange> OverlayAt(const CSpellCheckEdit& edit, int position) {
    return edit.document()->findBlock(position).layout()->formats();
}

}  // namespace

class SpellCheckEditTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HunspellEngine> m_engine;
    std::unique_ptr<ScopedSpellEngine> m_installed;

    std::unique_ptr<CSpellCheckEdit> NewEdit() {
        auto edit = std::make_unique<CSpellCheckEdit>();
        edit->resize(400, 200);
        edit->show();
        edit->EnableCheckAsYouType(true);
        edit->setFocus();
        return edit;
    }

private slots:
    void init() {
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
};

QTEST_MAIN(SpellCheckEditTest)
#include "SpellCheckEditTest.moc"
