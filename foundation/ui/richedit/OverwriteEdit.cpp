/*
 * Holds one logical line of plain text in a wrapping edit. Text from setText, insert, paste and
 * drop has its line breaks flattened, is cut to the room left and gets non-breaking hyphens before
 * it enters the document; the text, the selection and copied data get "-" back on the way out.
 * Both swaps are one UTF-16 unit for one, so a position means the same on either side. Key presses
 * are filtered first and go to QTextEdit only when they need none of this. The height for a width
 * is measured in a separate document and feeds the size hints.
 */
#include "foundation/ui/richedit/OverwriteEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>
#include <algorithm>

namespace vantrel {

namespace {

// How the edit holds a "-": no line breaks after it.
constexpr char16_t kShownHyphen = 0x2011;

QString Shown(QString text) {
    return text.replace(QLatin1Char('-'), QChar(kShownHyphen));
}

QString Given(QString text) {
    return text.replace(QChar(kShownHyphen), QLatin1Char('-'));
}

}  // namespace

QString OneLine(QString text) {
    // The pair goes first so that it becomes one space; with the single characters first, "a\r\nb"
    // would get two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar brk : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator),
                            QChar(QChar::ParagraphSeparator)}) {
        text.replace(brk, QLatin1Char(' '));
    }
    return text;
}

COverwriteEdit::COverwriteEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Between recipients at the spaces; an address longer than a line
    // breaks where it must.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // No scroll bars: the edit is meant to be as high as its wrapped text, which sizeHint reports
    // and the fixed vertical policy below makes the layout follow.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString COverwriteEdit::text() const {
    return Given(toPlainText());
}

void COverwriteEdit::setText(const QString& text) {
    // The cut comes after the flattening, so a CR LF uses up one character of the limit and not
    // two.
    const QString line = Shown(OneLine(text).left(m_maxLength));
    // Both sides hold the non-breaking hyphens, so they compare directly. Setting equal text again
    // would clear the undo history and report a change for nothing.
    if (line != toPlainText())
        setPlainText(line);
    setCursorPosition(static_cast<int>(line.size()));
}

int COverwriteEdit::cursorPosition() const {
    return textCursor().position();
}

void COverwriteEdit::setCursorPosition(int position) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, static_cast<int>(toPlainText().size())));
    setTextCursor(cursor);
}

void COverwriteEdit::cursorForward(bool mark, int steps) {
    QTextCursor cursor = textCursor();
    cursor.movePosition(steps < 0 ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                        mark ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, std::abs(steps));
    setTextCursor(cursor);
}

void COverwriteEdit::setSelection(int start, int length) {
    const int size = static_cast<int>(toPlainText().size());
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(start, 0, size));
    // The end is clamped on its own: setSelection(3, 10) on five characters selects 3 to 5. The
    // caret lands at this end, the anchor at `start`.
    cursor.setPosition(std::clamp(start + length, 0, size), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void COverwriteEdit::deselect() {
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

bool COverwriteEdit::hasSelectedText() const {
    return textCursor().hasSelection();
}

QString COverwriteEdit::selectedText() const {
    return Given(textCursor().selectedText());
}

int COverwriteEdit::selectionStart() const {
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() ? cursor.selectionStart() : -1;
}

int COverwriteEdit::selectionEnd() const {
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() ? cursor.selectionEnd() : -1;
}

void COverwriteEdit::del() {
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
    } else {
        cursor.deleteChar();
    }
    setTextCursor(cursor);
}

// The selection counts as free, because an insertion replaces it. With a limit of 10, 8 characters
// held and 3 of them selected, 5 are kept and 5 more fit.
int COverwriteEdit::Room() const {
    const QTextCursor cursor = textCursor();
    const int kept =
        static_cast<int>(toPlainText().size()) - (cursor.selectionEnd() - cursor.selectionStart());
    return std::max(0, m_maxLength - kept);
}

void COverwriteEdit::insert(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.insertText(Shown(OneLine(text).left(Room())));
    setTextCursor(cursor);
}

void COverwriteEdit::setMaxLength(int length) {
    m_maxLength = std::max(0, length);
    if (toPlainText().size() > m_maxLength)
        setText(text());
}

int COverwriteEdit::HeightForWidth(int width) const {
    const QMargins margins = viewportMargins();
    const int frame = frameWidth();
    // At least 1, since a negative text width tells QTextDocument not to wrap at all.
    const int textWidth = std::max(1, width - 2 * frame - margins.left() - margins.right());
    const QString text = toPlainText();
    const QFont font = document()->defaultFont();
    // The form asks after every change of either field and again as it
    // lays out: the last answer serves while text, width and font stay.
    if (textWidth != m_measured.width || text != m_measured.text || font != m_measured.font) {
        // Laid out apart from the edit, with its font, margins and
        // wrapping, so the answer holds before the edit has that width.
        QTextDocument measure;
        measure.setDefaultFont(font);
        measure.setDocumentMargin(document()->documentMargin());
        measure.setDefaultTextOption(document()->defaultTextOption());
        measure.setPlainText(text);
        measure.setTextWidth(textWidth);
        m_measured = {text, textWidth, font, qCeil(measure.size().height())};
    }
    return m_measured.height + 2 * frame + margins.top() + margins.bottom();
}

QSize COverwriteEdit::sizeHint() const {
    const int width = QTextEdit::sizeHint().width();
    // Before the edit has been given a width, the base class's hint stands in for it.
    return QSize(width, HeightForWidth(this->width() > 0 ? this->width() : width));
}

// An empty document still lays out one line, so the minimum is one line of the current font with
// its margins and frame.
QSize COverwriteEdit::minimumSizeHint() const {
    QTextDocument measure;
    measure.setDefaultFont(document()->defaultFont());
    measure.setDocumentMargin(document()->documentMargin());
    return QSize(40, qCeil(measure.size().height()) + 2 * frameWidth());
}

void COverwriteEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // One line: Return belongs to the form around the edit.
        event->ignore();
        return;
    }
    const QString typed = event->text();
    const bool character = !typed.isEmpty() && typed.at(0).isPrint();
    // Selecting the next character is enough: the insertion further down replaces it, and Room
    // counts it as free, so overtyping works in a full edit too.
    if (m_overwriteOn && character && !hasSelectedText() &&
        cursorPosition() < toPlainText().size()) {
        // Typing replaces the character after the caret.
        setSelection(cursorPosition(), 1);
    }
    // Shift is left out of the test, as capitals and many signs are typed with it.
    const bool plain =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (character && plain && Room() < typed.size()) {
        event->accept();  // full: the character is dropped, as a line edit does
        return;
    }
    // A typed hyphen goes through insert to be swapped; QTextEdit would put in a plain "-". Since
    // insert edits through a cursor, which ignores the read-only state, that state is tested here.
    if (character && plain && typed.contains(QLatin1Char('-')) && !isReadOnly()) {
        event->accept();
        insert(typed);
        ensureCursorVisible();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void COverwriteEdit::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Insert && m_overwriteAllowed) {
        m_overwriteOn = !m_overwriteOn;
    }
    QTextEdit::keyReleaseEvent(event);
}

bool COverwriteEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void COverwriteEdit::insertFromMimeData(const QMimeData* source) {
    if (source->hasText())
        insert(source->text());
}

// Plain text only, with "-" restored, so no non-breaking hyphen gets into a pasted address. The
// caller takes ownership of the object.
QMimeData* COverwriteEdit::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(selectedText());
    return data;
}

}  // namespace vantrel
