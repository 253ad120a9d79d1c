// The body's RTF through the text document: what the document holds comes
// back from its RTF, a selection saved as RTF restores in place, and text
// that is not RTF goes in as text.
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtTest>

#include "foundation/rtf/Rtf.h"
#include "foundation/ui/richedit/RtfTextDocument.h"

using namespace vantrel;

namespace {

// QTextCursor::charFormat() gives the format of the character before the cursor, so the cursor
// goes one past the character asked for: position 6 (the "b" of "bold") puts it at 7. At the start
// of a non-empty paragraph Qt returns the format of the character after the cursor instead, so
// asking at a paragraph separator gives the first character of the next paragraph.
QTextCharFormat FormatAt(QTextDocument& document, int position) {
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);  // the format of the character before
    return cursor.charFormat();
}

// A body with every format the RTF carries.
void FillFormatted(QTextDocument& document) {
    // The tests below count on these positions: "Plain " is 0 to 5, "bold" 6 to 9, " fancy\ttab"
    // 10 to 19, the paragraph separator 20, "line" 21 to 24 and the line separator 25. Changing a
    // text here shifts the ranges they select.
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies({"Arial"});
    plain.setFontPointSize(10);
    cursor.insertText("Plain ", plain);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("bold", bold);
    QTextCharFormat fancy = plain;
    fancy.setFontItalic(true);
    fancy.setFontUnderline(true);
    fancy.setFontStrikeOut(true);
    fancy.setForeground(QColor(200, 10, 20));
    fancy.setFontPointSize(14);
    fancy.setFontFamilies({"Courier New"});
    cursor.insertText(" fancy\ttab", fancy);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(20);
    cursor.insertBlock(centred);
    // A line separator breaks the line without starting a paragraph. toPlainText() turns both
    // kinds of break into "\n", so it is the block count in CompareDocuments that tells them
    // apart.
    cursor.insertText(QString("line") + QChar(QChar::LineSeparator) + "break caf\u00e9", plain);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // The body ends in an empty right-aligned paragraph, which has to survive with its alignment
    // although it holds no text.
    cursor.insertBlock(right);
}

// The macros used here leave a failed check with a plain return, so this helper has to stay void.
void CompareDocuments(QTextDocument& want, QTextDocument& got) {
    QCOMPARE(got.toPlainText(), want.toPlainText());
    // The loop below tests only `a` for its end, so the block counts must agree before `b` can be
    // stepped along with it.
    QCOMPARE(got.blockCount(), want.blockCount());
    for (QTextBlock a = want.begin(), b = got.begin(); a.isValid(); a = a.next(), b = b.next()) {
        QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 a.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        QCOMPARE(b.blockFormat().leftMargin(), a.blockFormat().leftMargin());
    }
    // characterCount() includes the final paragraph separator that a QTextDocument always has.
    // Leaving it out keeps position + 1 in FormatAt within the document.
    for (int p = 0; p < want.characterCount() - 1; ++p) {
        const QTextCharFormat a = FormatAt(want, p);
        const QTextCharFormat b = FormatAt(got, p);
        // Weight is compared as bold or not bold, with DemiBold as the threshold, so a different
        // weight on the same side of it passes.
        QCOMPARE(b.fontWeight() >= QFont::DemiBold, a.fontWeight() >= QFont::DemiBold);
        QCOMPARE(b.fontItalic(), a.fontItalic());
        QCOMPARE(b.fontUnderline(), a.fontUnderline());
        QCOMPARE(b.fontStrikeOut(), a.fontStrikeOut());
        QCOMPARE(b.fontPointSize(), a.fontPointSize());
        QCOMPARE(b.fontFamilies(), a.fontFamilies());
        // A brush without a style means that no text colour was set. That state has to match
        // first, and the colours are compared only where there is one.
        QCOMPARE(b.foreground().style() != Qt::NoBrush, a.foreground().style() != Qt::NoBrush);
        if (a.foreground().style() != Qt::NoBrush) {
            QCOMPARE(b.foreground().color(), a.foreground().color());
        }
    }
}

}  // namespace

class RtfTextDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void formattedBodyComesBackFromItsRtf() {
        QTextDocument body;
        FillFormatted(body);
        const std::string rtf = DocumentToRtf(body);
        QVERIFY(rtf::LooksLikeRtf(rtf));
        QTextDocument back;
        SetDocumentRtf(back, rtf);
        CompareDocuments(body, back);
    }

    void plainTextComesBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("one line") << "Dear Ann,";
        // Four paragraphs, the second and the last of them empty, so the trailing line break must
        // come back too.
        QTest::newRow("paragraphs and empty lines") << "a\n\nb\n";
        QTest::newRow("specials") << "{braces} \\par \\u1234 back\\slash";
        QTest::newRow("tabs") << "\tindented\tcolumns";
        // The last character lies outside the 16-bit range and takes two QChars, so both halves of
        // the surrogate pair must come back.
        QTest::newRow("unicode") << QString::fromUtf8(
            "caf\xC3\xA9 \xE2\x82\xAC \xD0\x9F \xF0\x9F\x98\x80");
    }
    void plainTextComesBackExactly() {
        QFETCH(QString, text);
        QTextDocument body;
        body.setPlainText(text);
        QTextDocument back;
        SetDocumentRtf(back, DocumentToRtf(body));
        QCOMPARE(back.toPlainText(), text);
    }

    // What an undo record does: the selection saved as RTF, the text
    // deleted, the RTF put back over the empty range.
    void selectionRestoresInPlaceWithItsFormats() {
        QTextDocument body;
        FillFormatted(body);
        QTextDocument original;
        FillFormatted(original);
        // The ranges cut into two formats, cover exactly the bold word, cross a paragraph break,
        // start at the very beginning and select nothing. The same body is used throughout, so a
        // range that is not fully restored also spoils the comparisons after it.
        for (const auto& [from, to] : {std::pair{2, 8}, {6, 10}, {8, 25}, {0, 30}, {10, 10}}) {
            QTextCursor cursor(&body);
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            const std::string saved = SelectionToRtf(cursor);
            cursor.removeSelectedText();
            InsertRtf(cursor, saved);
            QCOMPARE(cursor.position(), to);
            CompareDocuments(original, body);
        }
    }

    void fragmentWritesAsRtf() {
        QTextDocument body;
        FillFormatted(body);
        QTextCursor cursor(&body);
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        // The RTF is read back with ReadRtf alone, so this checks the written runs without going
        // through a second QTextDocument.
        const rtf::RtfDocument doc = rtf::ReadRtf(FragmentToRtf(cursor.selection()));
        QCOMPARE(QString::fromStdString(doc.PlainText()), QString("bold"));
        QVERIFY(doc.paragraphs.at(0).runs.at(0).format.bold);
    }

    void foreignRtfGivesItsText() {
        QTextDocument body;
        // The font table, the generator group and the picture data must leave no text behind,
        // while \'0a, an escaped line feed, becomes a line break inside the second paragraph.
        SetDocumentRtf(body,
                       "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\*\\generator Word;}\\f0 "
                       "Hello {\\pict\\pngblip 89504e47}{\\b world}\\par\\qc next\\'0aline}");
        QCOMPARE(body.blockCount(), 2);
        QCOMPARE(body.firstBlock().text(), QString("Hello world"));
        QCOMPARE(body.lastBlock().text(), QString("next") + QChar(QChar::LineSeparator) + "line");
        // Position 7 is the "o" of "world", inside the group that \b makes bold.
        QVERIFY(FormatAt(body, 7).fontWeight() >= QFont::Bold);
        QCOMPARE(body.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
    }

    void textThatIsNotRtfGoesInAsText() {
        QTextDocument body;
        QTextCursor cursor(&body);
        // The text contains \rtf but does not begin with an RTF header, so it must go in
        // unchanged, braces and backslash included.
        InsertRtf(cursor, "not {\\rtf} at all");
        QCOMPARE(body.toPlainText(), QString("not {\\rtf} at all"));
    }

    void clipboardOffersRtf() {
        QMimeData mime;
        QCOMPARE(RtfFromMimeData(mime), std::string());
        AddRtfToMimeData(mime, "{\\rtf1 x}");
        QVERIFY(mime.hasFormat("text/rtf"));
        QCOMPARE(RtfFromMimeData(mime), std::string("{\\rtf1 x}"));
        QMimeData other;
        other.setData("application/rtf", "{\\rtf1 y}");
        QCOMPARE(RtfFromMimeData(other), std::string("{\\rtf1 y}"));
    }
};

QTEST_MAIN(RtfTextDocumentTest)
#include "RtfTextDocumentTest.moc"
