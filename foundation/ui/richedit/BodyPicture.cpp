/*
 * Puts theme bitmaps into a text document as image characters and finds them again by position.
 * Inserting registers the image under a URL built from its bitmap id and stores that URL in the
 * character's format; looking up a picture reads the id back out of the same URL, so both
 * directions must agree on its form. The searches walk paragraphs and their fragments, and the
 * text functions differ in whether the result still lines up with document positions.
 */
#include "foundation/ui/richedit/BodyPicture.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <algorithm>

#include "foundation/ui/theme/Theme.h"

namespace vantrel {
namespace {

constexpr const char* kPictureScheme = "qelbmp";

QTextImageFormat ImageFormatAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Fragment ranges are half open: one at 10 with length 3 covers 10, 11 and 12. Fragments
        // do not overlap, so the search ends at the first one that holds the position.
        if (position >= fragment.position() && position < fragment.position() + fragment.length()) {
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && fragment.text().at(position - fragment.position()) ==
                                              QChar::ObjectReplacementCharacter) {
                return format.toImageFormat();
            }
            break;
        }
    }
    return {};
}

}  // namespace

QUrl BodyPictureName(uint32_t bitmapId) {
    return QUrl(QStringLiteral("%1:%2").arg(QLatin1String(kPictureScheme)).arg(bitmapId));
}

bool InsertBodyPicture(QTextCursor& cursor, uint32_t bitmapId) {
    QTextDocument* document = cursor.document();
    if (document == nullptr) {
        return false;
    }
    const QImage image = LoadThemeImage(bitmapId);
    if (image.isNull()) {
        return false;
    }
    const QUrl name = BodyPictureName(bitmapId);
    document->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    // The merge comes first so that the object type, name and size set below win over the cursor's
    // format, which may itself be that of another picture.
    format.merge(cursor.charFormat());
    format.setObjectType(QTextFormat::ImageObject);
    format.setName(name.toString());
    // Layout sizes do not depend on the screen's pixel ratio: a 64 pixel wide image with ratio 2
    // is laid out 32 wide.
    const QSizeF size = image.deviceIndependentSize();
    format.setWidth(size.width());
    format.setHeight(size.height());
    cursor.insertImage(format);
    return true;
}

std::vector<int> BodyObjectPositions(const QTextDocument& document) {
    std::vector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) {
                continue;
            }
            const QString text = fragment.text();
            // Neighbouring characters with equal formats share one fragment, so the same picture
            // inserted twice in a row needs both characters looked at.
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) == QChar::ObjectReplacementCharacter) {
                    positions.push_back(fragment.position() + static_cast<int>(i));
                }
            }
        }
    }
    return positions;
}

bool BodyRangeHasObject(const QTextDocument& document, int from, int to) {
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = fragment.position();
            const int end = start + fragment.length();
            if (end <= from || start >= to || !fragment.charFormat().isImageFormat()) {
                continue;
            }
            const QString text = fragment.text();
            // Only the overlap is read. For the range 5 to 8 and a fragment from 7 to 10, that is
            // position 7 alone, at index 0 of the fragment's text.
            for (int i = std::max(from, start); i < std::min(to, end); ++i) {
                if (text.at(i - start) == QChar::ObjectReplacementCharacter) {
                    return true;
                }
            }
        }
    }
    return false;
}

uint32_t BodyPictureAt(const QTextDocument& document, int position) {
    if (position < 0 || position >= document.characterCount()) {
        return 0;
    }
    const QTextImageFormat format = ImageFormatAt(document, position);
    const QUrl name(format.name());
    if (!format.isValid() || name.scheme() != QLatin1String(kPictureScheme)) {
        return 0;
    }
    bool ok = false;
    // For "qelbmp:131" the path is "131", giving 131. A path that is not a number gives 0, the
    // same answer as no picture.
    const uint32_t id = name.path().toUInt(&ok);
    return ok ? id : 0;
}

QString BodyPositionText(const QTextDocument& document) {
    QString text = document.toRawText();
    // Each separator is swapped for exactly one character, so index i of the result stays document
    // position i.
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = u'\n';
        }
    }
    return text;
}

QString BodyTextWithoutObjects(const QTextDocument& document) {
    QString text = document.toPlainText();
    // Indexes after a removed object no longer match document positions; use BodyPositionText
    // where they must.
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

QRect BodyPictureRect(const QTextEdit& edit, int position) {
    const QTextDocument* document = edit.document();
    const QTextImageFormat format = ImageFormatAt(*document, position);
    if (!format.isValid()) {
        return {};
    }
    QTextCursor at(const_cast<QTextDocument*>(document));
    at.setPosition(position);
    // QRect's bottom is its last row, hence the + 1 below. A line from 10 to 49 with a 30 high
    // picture gives a top of 20; a picture higher than its line is cut to the line.
    const QRect line = edit.cursorRect(at);
    const int width = static_cast<int>(format.width());
    const int height = static_cast<int>(format.height());
    // The picture stands on the line's base, at the bottom of its line.
    return QRect(line.left(), std::max(line.top(), line.bottom() + 1 - height), width,
                 std::min(height, line.height()));
}

}  // namespace vantrel
