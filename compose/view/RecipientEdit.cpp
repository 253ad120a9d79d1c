/*
 * Makes a recipient line editable by whole recipients rather than by single characters. The key
 * and mouse handlers pass the text and the caret or selection to helper functions, and Apply or a
 * selection call puts the answer back into the field. The switches given at construction turn the
 * special cases on, and other input goes to COverwriteEdit.
 */
#include "compose/view/RecipientEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vantrel {

CRecipientEdit::CRecipientEdit(QWidget* parent, RecipientEditSwitches switches)
    : COverwriteEdit(parent), m_switches(switches) {}

// The text goes in first because setText moves the caret to the end and drops the selection.
void CRecipientEdit::Apply(const RecipientEditText& edited) {
    setText(QString::fromStdU16String(edited.text));
    if (edited.selStart == edited.selEnd) {
        setCursorPosition(edited.selEnd);
    } else {
        setSelection(edited.selStart, edited.selEnd - edited.selStart);
    }
}

void CRecipientEdit::keyPressEvent(QKeyEvent* event) {
    // Arrows on the number pad carry the keypad flag, which would defeat the exact comparisons
    // below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const std::u16string text = this->text().toStdU16String();
        const int to =
            RecipientWordBreak(text, cursorPosition(),
                               event->key() == Qt::Key_Left ? WordBreakCode::MoveWordLeft
                                                            : WordBreakCode::MoveWordRight);
        // The step count is signed: from caret 9 to a break at 4 it is -5, which moves left. Shift
        // extends the selection.
        cursorForward((mods & Qt::ShiftModifier) != 0, to - cursorPosition());
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool character = typed.size() == 1 && typed.front().isPrint() &&
                           (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (!character || !hasSelectedText() || isReadOnly()) {
        COverwriteEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (typed.front() == QLatin1Char(' ')) {
        if (m_switches.spaceDeletes) {
            // Space over a selection is a Delete key press and release, so
            // the release tidies what the deletion left at the ends.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            // These events carry no text, so the nested press fails the character test and reaches
            // the base class. The release tidies only if clickSelects is also on.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            keyPressEvent(&press);
            keyReleaseEvent(&release);
        } else {
            const int caret = cursorPosition();
            deselect();
            setCursorPosition(caret);
        }
        return;
    }
    if (!m_switches.typeRestores) {
        insert(typed);
        return;
    }
    const int start = selectionStart();
    const int end = start + static_cast<int>(selectedText().size());
    const RecipientEditText edited =
        TypeOverRecipient(text().toStdU16String(), start, end, typed.front().unicode());
    // With a limit of 100, an edited text of 103 gives -3. setText would then cut the end of the
    // list, so the character just replaces the selection.
    const int room = maxLength() - static_cast<int>(edited.text.size());
    if (room < 0) {
        insert(typed);
        return;
    }
    Apply(edited);
}

void CRecipientEdit::keyReleaseEvent(QKeyEvent* event) {
    COverwriteEdit::keyReleaseEvent(event);
    if (!m_switches.clickSelects || event->key() != Qt::Key_Delete || isReadOnly()) {
        return;
    }
    // An empty result leaves the field as the base class left it.
    if (const auto tidied = TidyAfterDelete(text().toStdU16String(), cursorPosition())) {
        Apply(*tidied);
    }
}

void CRecipientEdit::mouseReleaseEvent(QMouseEvent* event) {
    COverwriteEdit::mouseReleaseEvent(event);
    if (!m_switches.clickSelects || event->button() != Qt::LeftButton) {
        return;
    }
    // A plain click is passed on as an empty range at the caret.
    int start = cursorPosition();
    int end = start;
    if (hasSelectedText()) {
        start = selectionStart();
        end = selectionEnd();
    }
    if (const auto whole = SelectRecipientAt(text().toStdU16String(), start, end)) {
        setSelection(whole->selStart, whole->selEnd - whole->selStart);
    }
}

}  // namespace vantrel
