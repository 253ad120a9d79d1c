// The body's rich text between RTF and the text document of the rich edits.
//
// What the RTF reader knows maps onto the document's formats: paragraphs with
// their alignment and indents; the font, size, colour, bold, italic,
// underline and strike-out of each run; tabs and line breaks. Spelling marks
// and link looks are overlays of the controls and never part of the
// document, so they never reach the RTF written here.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "foundation/rtf/RtfDocument.h"

class QMimeData;
class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

namespace vantrel {

// The clipboard's "Rich Text Format", offered beside text/html and text/plain.
inline constexpr const char* kRtfMimeType = "text/rtf";

// The characters [from, to) of `document` (to -1: the end) as the model.
rtf::RtfDocument ToRtfDocument(const QTextDocument& document, int from = 0, int to = -1);
std::string DocumentToRtf(const QTextDocument& document);
std::string FragmentToRtf(const QTextDocumentFragment& fragment);
// The selection of `cursor` (nothing selected: an empty body).
std::string SelectionToRtf(const QTextCursor& cursor);

// Inserts `rtf` at `cursor`, replacing its selection, as one edit; the
// cursor ends after the inserted text. Input that is not RTF is inserted as
// plain text.
void InsertRtf(QTextCursor& cursor, std::string_view rtf);
void InsertRtfDocument(QTextCursor& cursor, const rtf::RtfDocument& document);
// Replaces the whole of `document` with `rtf`.
void SetDocumentRtf(QTextDocument& document, std::string_view rtf);

// Adds the RTF of `rtf` to `mime` as text/rtf.
void AddRtfToMimeData(QMimeData& mime, const std::string& rtf);
// The RTF a mime source offers (text/rtf or application/rtf), empty without.
std::string RtfFromMimeData(const QMimeData& mime);

}  // namespace vantrel
