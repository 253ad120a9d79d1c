#include "compose/view/EmailIdPicture.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/richedit/BodyPicture.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

// The start of the quoting header (string 5347): its first 15 characters as
// the header is written with CR LF line ends, found in a body whose
// paragraph ends are single characters.
QString QuoteHeaderStart() {
    const QString header =
        QString::fromUtf8(LoadStringText(kStrQuoteHeader).data(),
                          static_cast<qsizetype>(LoadStringText(kStrQuoteHeader).size()));
    QString needle;
    int counted = 0;
    for (qsizetype i = 0; i < header.size() && counted < 15; ++i) {
        const QChar c = header.at(i);
        if (c == u'\r') {
            continue;  // one paragraph end in the body
        }
        needle += c;
        counted += c == u'\n' ? 2 : 1;
    }
    return needle;
}

bool IsParagraphEnd(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n';
}

}  // namespace

int EmailIdPictureDefaultPosition(const QString& text) {
    const qsizetype found = text.indexOf(QuoteHeaderStart());
    return found >= 0 ? static_cast<int>(found) : static_cast<int>(text.size());
}

CEmailIdPicture::CEmailIdPicture(QTextEdit* body) : m_body(body) {}

int CEmailIdPicture::Count() const {
    return static_cast<int>(BodyObjectPositions(*m_body->document()).size());
}

int CEmailIdPicture::Position() const {
    if (m_mode == kEmailIdPictureNone) {
        return -1;
    }
    const std::vector<int> positions = BodyObjectPositions(*m_body->document());
    return positions.empty() ? -1 : positions.front();
}

void CEmailIdPicture::Remove(bool withEmptyLine) {
    // The mode goes first: the body's notices of the deletion then find the
    // two agreeing.
    m_mode = kEmailIdPictureNone;
    QTextDocument* document = m_body->document();
    std::vector<int> positions = BodyObjectPositions(*document);
    if (positions.empty()) {
        return;
    }
    int caret = positions.front();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Last first, so the earlier positions stay where they are.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        int from = *it;
        if (withEmptyLine && from >= kEmailIdPictureLead &&
            IsParagraphEnd(document->characterAt(from - 1)) &&
            IsParagraphEnd(document->characterAt(from - 2))) {
            from -= kEmailIdPictureLead;
        }
        cursor.setPosition(from);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (it + 1 == positions.rend()) {
            caret = from;
        }
    }
    cursor.endEditBlock();
    QTextCursor at = m_body->textCursor();
    at.setPosition(std::min(caret, document->characterCount() - 1));
    m_body->setTextCursor(at);
}

bool CEmailIdPicture::Insert(int position) {
    QTextDocument* document = m_body->document();
    // One picture at most: one already in the body goes first, and the
    // position moves with the text it was given in.
    const std::vector<int> before = BodyObjectPositions(*document);
    if (!before.empty()) {
        const int length = document->characterCount();
        Remove();
        if (position > before.front()) {
            position -= length - document->characterCount();
            position = std::max(position, before.front());
        }
    }
    const int end = document->characterCount() - 1;
    if (position < 0) {
        position = EmailIdPictureDefaultPosition(BodyPositionText(*document));
    }
    position = std::min(position, end);

    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.beginEditBlock();
    cursor.insertBlock();
    cursor.insertBlock();
    const bool inserted = InsertBodyPicture(cursor, kBitmapEmailIdPicture);
    cursor.endEditBlock();
    if (!inserted) {
        // No picture to be had: the empty line goes again.
        cursor.setPosition(position);
        cursor.setPosition(position + kEmailIdPictureLead, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_mode = kEmailIdPictureNone;
        return false;
    }
    m_mode = kEmailIdPicturePresent;
    QTextCursor at = m_body->textCursor();
    at.setPosition(position);
    m_body->setTextCursor(at);
    return true;
}

bool CEmailIdPicture::PutBack(int recorded) {
    if (recorded < 0) {
        return false;
    }
    QTextDocument* document = m_body->document();
    const int end = document->characterCount() - 1;
    const bool leadThere = recorded >= kEmailIdPictureLead && recorded <= end &&
                           IsParagraphEnd(document->characterAt(recorded - 1)) &&
                           IsParagraphEnd(document->characterAt(recorded - 2));
    // The stored empty line is the picture's own: the picture goes in after
    // it as it did, with nothing doubled.
    if (!Insert(leadThere ? recorded - kEmailIdPictureLead : recorded)) {
        return false;
    }
    if (leadThere) {
        QTextCursor cursor(document);
        cursor.setPosition(recorded + 1);
        cursor.setPosition(recorded + 1 + kEmailIdPictureLead, QTextCursor::KeepAnchor);
        if (cursor.selectedText().size() == kEmailIdPictureLead &&
            IsParagraphEnd(cursor.selectedText().at(0)) &&
            IsParagraphEnd(cursor.selectedText().at(1))) {
            cursor.removeSelectedText();
        }
    }
    return true;
}

int CEmailIdPicture::Toggle(int position) {
    if (m_mode == kEmailIdPicturePresent) {
        Remove();
    } else {
        Insert(position);
    }
    m_body->setFocus();
    WriteConfigFlag(kConfigAttachEmailId, m_mode == kEmailIdPicturePresent);
    return m_mode;
}

bool CEmailIdPicture::FollowBody() {
    const bool present = Count() > 0;
    if (present == (m_mode == kEmailIdPicturePresent)) {
        return false;
    }
    m_mode = present ? kEmailIdPicturePresent : kEmailIdPictureNone;
    return true;
}

QRect CEmailIdPicture::Area() const {
    const int position = Position();
    return position < 0 ? QRect() : BodyPictureRect(*m_body, position);
}

}  // namespace vantrel
