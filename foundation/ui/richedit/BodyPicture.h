// Pictures in a body: a theme bitmap kept as an image resource of the body's
// document and shown at one object character (U+FFFC).
//
// The body's RTF leaves object characters out (RtfTextDocument.h), as rich
// text without objects does, so a picture never reaches saved, copied, sent
// or printed rich text: whoever puts one in keeps its place.
#pragma once

#include <QRect>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <vector>

class QTextCursor;
class QTextDocument;
class QTextEdit;

namespace vantrel {

// The name the document knows theme bitmap `bitmapId` by.
QUrl BodyPictureName(uint32_t bitmapId);

// Inserts bitmap `bitmapId` at the cursor (replacing its selection) as one
// object character in the cursor's character format; the cursor ends after
// it. False, and nothing inserted, when the theme has no such bitmap.
bool InsertBodyPicture(QTextCursor& cursor, uint32_t bitmapId);

// The positions of the document's object characters, in order.
std::vector<int> BodyObjectPositions(const QTextDocument& document);
// Whether [from, to) holds an object character.
bool BodyRangeHasObject(const QTextDocument& document, int from, int to);
// The bitmap id of the picture at `position`; 0 when there is none.
uint32_t BodyPictureAt(const QTextDocument& document, int position);

// The document's text, paragraph and line ends as "\n", one character for
// each document position (the object characters kept).
QString BodyPositionText(const QTextDocument& document);
// The document's plain text with its object characters taken out.
QString BodyTextWithoutObjects(const QTextDocument& document);

// Where the picture at `position` is drawn, in `edit`'s viewport
// coordinates; empty when there is no picture there.
QRect BodyPictureRect(const QTextEdit& edit, int position);

}  // namespace vantrel
