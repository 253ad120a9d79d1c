/*
 * Converts between a QTextDocument and the RTF model in both directions. Going out, ToRtfDocument
 * walks the blocks and fragments of a range, filling the model's font and colour tables as formats
 * need them, and WriteRtf turns the model into bytes. Coming in, InsertRtf tests the bytes,
 * ReadRtf parses them and InsertRtfDocument writes paragraphs and runs through a cursor. The
 * document, selection and fragment functions are thin entries to these two paths, and the mime
 * helpers just carry the bytes.
 */
#include "foundation/ui/richedit/RtfTextDocument.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <cmath>

#include "foundation/rtf/Rtf.h"

namespace vantrel {
namespace {

// The document's lengths are pixels at 96 per inch: 15 twips each.
constexpr int kTwipsPerPixel = 15;

// Alignment is a set of flags, so each is tested by itself; a set with none of the three, such as
// plain AlignLeft, comes out as Left.
rtf::RtfAlign AlignOf(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter)
        return rtf::RtfAlign::Centre;
    if (alignment & Qt::AlignJustify)
        return rtf::RtfAlign::Justify;
    if (alignment & Qt::AlignRight)
        return rtf::RtfAlign::Right;
    return rtf::RtfAlign::Left;
}

Qt::Alignment AlignmentOf(rtf::RtfAlign align) {
    switch (align) {
        case rtf::RtfAlign::Centre:
            return Qt::AlignHCenter;
        case rtf::RtfAlign::Right:
            return Qt::AlignRight;
        case rtf::RtfAlign::Justify:
            return Qt::AlignJustify;
        case rtf::RtfAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

// Finds the family in the model's table or adds it at the end. Runs refer to fonts by index, so
// entries are only appended and indexes already given out stay valid. Names are compared exactly,
// case included.
int FontIndex(rtf::RtfDocument& doc, const QString& family) {
    const std::string name = family.toStdString();
    for (size_t i = 0; i < doc.fonts.size(); ++i) {
        if (doc.fonts[i].name == name)
            return static_cast<int>(i);
    }
    doc.fonts.push_back({name, 0});
    return static_cast<int>(doc.fonts.size() - 1);
}

int ColourIndex(rtf::RtfDocument& doc, const QColor& colour) {
    const rtf::RtfColour c{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                           static_cast<uint8_t>(colour.blue())};
    // Entry 0 is passed over because ToQtFormat reads index 0 as "no colour of its own"; a run
    // matched to it would lose its colour on the way back.
    for (size_t i = 1; i < doc.colours.size(); ++i) {
        if (doc.colours[i] == c)
            return static_cast<int>(i);
    }
    doc.colours.push_back(c);
    return static_cast<int>(doc.colours.size() - 1);
}

rtf::RtfCharFormat ToRtfFormat(rtf::RtfDocument& doc, const QTextCharFormat& format,
                               const QFont& defaultFont) {
    rtf::RtfCharFormat f;
    const QStringList families = format.fontFamilies().toStringList();
    f.font = FontIndex(doc, families.isEmpty() ? defaultFont.family() : families.first());
    const double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                                         : defaultFont.pointSizeF();
    // A font sized in pixels reports -1 points; the model's own default size then stays. Sizes are
    // kept in half points, so 10.5 points become 21.
    if (points > 0)
        f.halfPoints = static_cast<int>(std::lround(points * 2));
    if (format.foreground().style() != Qt::NoBrush) {
        f.colour = ColourIndex(doc, format.foreground().color());
    }
    // The model knows bold only as on or off. DemiBold and heavier count as bold and come back as
    // Bold; Medium and lighter come back as Normal.
    f.bold = format.fontWeight() >= QFont::DemiBold;
    f.italic = format.fontItalic();
    f.underline = format.fontUnderline();
    f.strike = format.fontStrikeOut();
    return f;
}

QTextCharFormat ToQtFormat(const rtf::RtfDocument& doc, const rtf::RtfCharFormat& f) {
    QTextCharFormat format;
    int font = f.font;
    // A negative index means the run names no font; the RTF's default font stands in when its
    // index lies within the table.
    if (font < 0 && doc.defaultFont >= 0 && doc.defaultFont < static_cast<int>(doc.fonts.size())) {
        font = doc.defaultFont;
    }
    // An index outside the table or an empty name leaves the family unset, so the text shows in
    // the document's default font.
    if (font >= 0 && font < static_cast<int>(doc.fonts.size()) && !doc.fonts[font].name.empty()) {
        format.setFontFamilies(QStringList{QString::fromStdString(doc.fonts[font].name)});
    }
    if (f.halfPoints > 0)
        format.setFontPointSize(f.halfPoints / 2.0);
    if (f.colour > 0 && f.colour < static_cast<int>(doc.colours.size())) {
        const rtf::RtfColour& c = doc.colours[f.colour];
        format.setForeground(QColor(c.red, c.green, c.blue));
    } else {
        format.clearForeground();
    }
    format.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(f.italic);
    format.setFontUnderline(f.underline);
    format.setFontStrikeOut(f.strike);
    return format;
}

// Changes four properties of the format passed in and keeps the rest, so line spacing and the like
// survive. An indent of 720 twips becomes 720 / 15 = 48 pixels.
QTextBlockFormat ToQtBlockFormat(const rtf::RtfParagraph& p, QTextBlockFormat format) {
    format.setAlignment(AlignmentOf(p.align));
    format.setLeftMargin(p.leftIndent / static_cast<double>(kTwipsPerPixel));
    format.setRightMargin(p.rightIndent / static_cast<double>(kTwipsPerPixel));
    format.setTextIndent(p.firstIndent / static_cast<double>(kTwipsPerPixel));
    return format;
}

// Run text as document text: a "\n" inside a run is a line break, other
// control characters but the tab are dropped.
QString DocumentText(const std::string& text) {
    QString s = QString::fromStdString(text);
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // A line separator keeps the text in its paragraph; insertText would start a new paragraph
        // at a "\n".
        if (c == u'\n') {
            out += QChar(QChar::LineSeparator);
        } else if (c.unicode() >= 0x20 || c == u'\t') {
            out += c;
        }
    }
    return out;
}

}  // namespace

rtf::RtfDocument ToRtfDocument(const QTextDocument& document, int from, int to) {
    rtf::RtfDocument doc;
    // Emptied so that the document's default font, added next, gets index 0.
    doc.fonts.clear();
    const QFont defaultFont = document.defaultFont();
    FontIndex(doc, defaultFont.family());
    // characterCount includes the final paragraph end, which is not part of the text.
    const int end = to < 0 ? document.characterCount() - 1 : to;
    // A paragraph that starts right at `to` is the empty end of the range: its
    // separator, just before it, is in the range.
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= end;
         block = block.next()) {
        rtf::RtfParagraph paragraph;
        const QTextBlockFormat bf = block.blockFormat();
        paragraph.align = AlignOf(bf.alignment());
        paragraph.leftIndent = static_cast<int>(std::lround(bf.leftMargin() * kTwipsPerPixel));
        paragraph.rightIndent = static_cast<int>(std::lround(bf.rightMargin() * kTwipsPerPixel));
        paragraph.firstIndent = static_cast<int>(std::lround(bf.textIndent() * kTwipsPerPixel));
        doc.paragraphs.push_back(paragraph);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The fragment is cut to the range: one at 10 of length 20, asked for 15 to 25, gives
            // fs 15 and fe 25, so mid(5, 10).
            const int fs = std::max(fragment.position(), from);
            const int fe = std::min(fragment.position() + fragment.length(), end);
            if (fe <= fs)
                continue;
            QString text = fragment.text().mid(fs - fragment.position(), fe - fs);
            // A picture or other embedded object stands in the text as U+FFFC; that character is
            // no text and is left out of the RTF.
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            doc.Append(text.toStdString(), ToRtfFormat(doc, fragment.charFormat(), defaultFont));
        }
    }
    // A range that meets no paragraph still gives a model with one, so the writer gets a body.
    if (doc.paragraphs.empty())
        doc.paragraphs.emplace_back();
    return doc;
}

std::string DocumentToRtf(const QTextDocument& document) {
    return rtf::WriteRtf(ToRtfDocument(document));
}

// A fragment cannot be walked block by block, so it is put into a temporary document first. Text
// without a font of its own takes that document's default, not the source's.
std::string FragmentToRtf(const QTextDocumentFragment& fragment) {
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertFragment(fragment);
    return DocumentToRtf(document);
}

std::string SelectionToRtf(const QTextCursor& cursor) {
    if (!cursor.hasSelection() || !cursor.document()) {
        return rtf::WriteRtf(rtf::RtfDocument::FromPlainText(""));
    }
    return rtf::WriteRtf(
        ToRtfDocument(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd()));
}

void InsertRtfDocument(QTextCursor& cursor, const rtf::RtfDocument& document) {
    // The edit block makes the removal and all insertions one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
        const rtf::RtfParagraph& paragraph = document.paragraphs[p];
        if (p == 0) {
            // The first paragraph joins the one at the cursor and gives it its format. Later ones
            // split it, so text that stood after the cursor ends up behind the last inserted
            // paragraph.
            cursor.setBlockFormat(ToQtBlockFormat(paragraph, cursor.blockFormat()));
        } else {
            cursor.insertBlock(ToQtBlockFormat(paragraph, cursor.blockFormat()));
        }
        for (const rtf::RtfRun& run : paragraph.runs) {
            // The format is passed with each run, so a run does not take on the look of the text
            // before it.
            cursor.insertText(DocumentText(run.text), ToQtFormat(document, run.format));
        }
    }
    cursor.endEditBlock();
}

void InsertRtf(QTextCursor& cursor, std::string_view rtf) {
    if (!rtf::LooksLikeRtf(rtf)) {
        cursor.insertText(QString::fromUtf8(rtf.data(), static_cast<qsizetype>(rtf.size())));
        return;
    }
    InsertRtfDocument(cursor, rtf::ReadRtf(rtf));
}

void SetDocumentRtf(QTextDocument& document, std::string_view rtf) {
    QTextCursor cursor(&document);
    // With everything selected, the insertion removes the old text itself.
    cursor.select(QTextCursor::Document);
    InsertRtf(cursor, rtf);
}

void AddRtfToMimeData(QMimeData& mime, const std::string& rtf) {
    mime.setData(kRtfMimeType, QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size())));
}

std::string RtfFromMimeData(const QMimeData& mime) {
    // The types are tried in this order and the first one offered is taken, even when its data is
    // empty.
    for (const char* type : {kRtfMimeType, "application/rtf", "text/richtext"}) {
        if (mime.hasFormat(type)) {
            const QByteArray data = mime.data(type);
            return std::string(data.constData(), static_cast<size_t>(data.size()));
        }
    }
    return {};
}

}  // namespace vantrel
