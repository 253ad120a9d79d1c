#include "foundation/ui/richedit/UndoRichEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

#include "foundation/ui/richedit/RtfTextDocument.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

// The keys whose typing is recorded: Tab, Enter, Space and every key that
// types text (digits, letters, the keypad and its operators).
bool IsTypingKey(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return true;
        default:
            break;
    }
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// What a key takes out of the text without typing anything, found as the
// edit's own key handling finds it: the record's kind (1 when the caret
// stays before the removed text, 2 when it stood after it) and the range.
// Cut and Delete over a selection take the selection; the word keys with
// nothing selected take up to the next or from the previous word start;
// Delete and Backspace alone take the character after or before the caret
// (a surrogate pair, or what the caret steps over, as a whole). An empty
// range: the key removes nothing. No kind: the key takes nothing out.
struct KeyRemoval {
    int kind = 0;
    int from = 0;
    int to = 0;
};

KeyRemoval RemovalOfKey(QKeyEvent* event, const QTextCursor& caret) {
    const int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    const bool selection = start != end;
    QTextCursor reach = caret;
    reach.clearSelection();
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        if (selection)
            return {2, start, end};
        const QTextDocument* document = caret.document();
        int from = std::max(0, start - 1);
        if (from > 0 && document->characterAt(from).isLowSurrogate() &&
            document->characterAt(from - 1).isHighSurrogate())
            --from;
        return {2, from, start};
    }
    if (event == QKeySequence::Cut)
        return {1, start, end};  // nothing selected, nothing cut
    if (event == QKeySequence::Delete) {
        if (selection)
            return {1, start, end};
        reach.movePosition(QTextCursor::NextCharacter);
        return {1, start, reach.position()};
    }
    if (event == QKeySequence::DeleteEndOfWord) {
        if (selection)
            return {1, start, end};
        reach.movePosition(QTextCursor::NextWord);
        return {1, start, reach.position()};
    }
    if (event == QKeySequence::DeleteStartOfWord) {
        if (selection)
            return {2, start, end};
        reach.movePosition(QTextCursor::PreviousWord);
        return {2, reach.position(), start};
    }
    return {};
}

}  // namespace

CUndoRichEdit::CUndoRichEdit(QWidget* parent) : CMessageTextCtrl(parent) {
    setUndoRedoEnabled(false);
}

CUndoRichEdit::~CUndoRichEdit() {
    m_record.reset();
}

bool CUndoRichEdit::CanUndo() const {
    return m_enabled && m_record != nullptr;
}

bool CUndoRichEdit::RecordChange(int kind, int start, int end) {
    if (kind == 1 && start >= TextLength()) {
        return false;  // Delete at the end deletes nothing
    }
    if (kind == 2 && start == end && start == 0) {
        return false;  // Backspace at the start
    }
    if (!m_record) {
        m_record = std::make_unique<CUndoRecord>();
    }
    const bool keepSelection = kind == 3 && m_record->kind == 4;
    m_record->kind = kind;
    m_record->start = start;
    m_record->end = end;
    if (!keepSelection) {
        Capture();
    }
    ++m_changes;
    return true;
}

void CUndoRichEdit::Capture() {
    CUndoRecord& r = *m_record;
    QTextCursor cursor(document());
    const int length = TextLength();
    int from = r.start;
    int to = r.end;
    switch (r.kind) {
        case 0:
            r.saved = QTextDocumentFragment();  // undo removes the typed range
            return;
        case 1:
            if (from == to)
                to = std::min(length, to + 1);
            break;
        case 2:
            if (from == to) {
                from = std::max(0, from - 1);
                r.start = from;
            }
            break;
        case 3:
            // A selection replaced without a capture before it: the text
            // that replaced it is all there is.
            r.saved = QTextDocumentFragment();
            return;
        default:
            from = textCursor().selectionStart();
            to = textCursor().selectionEnd();
            break;
    }
    cursor.setPosition(std::clamp(from, 0, length));
    cursor.setPosition(std::clamp(to, 0, length), QTextCursor::KeepAnchor);
    r.saved = cursor.selection();
    if (r.kind == 1 || r.kind == 2) {
        r.end = r.start;  // the deleted text collapses
    }
}

void CUndoRichEdit::Undo() {
    if (!m_record || !m_enabled)
        return;
    m_enabled = false;
    std::unique_ptr<CUndoRecord> record = std::move(m_record);
    const int length = TextLength();
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(record->start, 0, length));
    cursor.setPosition(std::clamp(record->end, 0, length), QTextCursor::KeepAnchor);
    if (record->kind == 0 || record->saved.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertFragment(record->saved);
        cursor.endEditBlock();
    }
    if (record->kind == 1) {
        cursor.setPosition(record->start);  // the caret stays before what Delete took
    }
    setTextCursor(cursor);
    m_enabled = true;
}

void CUndoRichEdit::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Undo) {
        Undo();
        event->accept();
        return;
    }
    if (event == QKeySequence::Redo) {
        event->accept();  // no redo record
        return;
    }
    const bool editable = m_enabled && !isReadOnly();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && editable;
    const QTextCursor before = textCursor();
    const int lengthBefore = TextLength();
    bool typing = false;
    // The length the text is to have after a key recorded as a removal; -1
    // when this key recorded nothing, so the text is to keep its length.
    int lengthAfter = -1;
    const KeyRemoval removal = editable ? RemovalOfKey(event, before) : KeyRemoval{};
    if (removal.kind != 0) {
        if (removal.from < removal.to && RecordChange(removal.kind, removal.from, removal.to))
            lengthAfter = lengthBefore - (removal.to - removal.from);
    } else if (plain && IsTypingKey(event)) {
        typing = true;
        m_selectionStart = before.selectionStart();
        m_selectionEnd = before.selectionEnd();
        if (m_selectionStart != m_selectionEnd) {
            RecordChange(4, m_selectionStart, m_selectionEnd);
        }
    }
    const unsigned changes = m_changes;
    CMessageTextCtrl::keyPressEvent(event);
    // Recorded as the key is handled (an auto-repeated key has no key-up of
    // its own for each character).
    if (typing && m_enabled) {
        RecordChange(m_selectionStart == m_selectionEnd ? 0 : 3, m_selectionStart,
                     textCursor().selectionEnd());
    } else if (!typing && m_changes == changes &&
               TextLength() != (lengthAfter < 0 ? lengthBefore : lengthAfter)) {
        // The key changed the text otherwise than recorded, or without a
        // record of its own (a paste records itself): the record would put
        // text back at a place that no longer holds what it points at.
        ForgetUndo();
    }
}

void CUndoRichEdit::inputMethodEvent(QInputMethodEvent* event) {
    const int length = TextLength();
    CMessageTextCtrl::inputMethodEvent(event);
    if (TextLength() != length || !event->commitString().isEmpty())
        ForgetUndo();
}

void CUndoRichEdit::insertFromMimeData(const QMimeData* source) {
    if (!m_enabled) {
        CMessageTextCtrl::insertFromMimeData(source);
        return;
    }
    const int start = textCursor().selectionStart();
    RecordChange(4, start, textCursor().selectionEnd());
    CMessageTextCtrl::insertFromMimeData(source);
    if (m_record) {
        m_record->end = textCursor().position();
        m_record->start = start;
    }
}

void CUndoRichEdit::ReplaceSelection(const QString& text, bool canUndo) {
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    if (canUndo && m_enabled) {
        RecordChange(4, start, start + static_cast<int>(text.size()));
    }
    cursor.insertText(text);
    setTextCursor(cursor);
}

void CUndoRichEdit::StreamInUndoable(std::string_view rtf, bool selectionOnly) {
    if (!m_enabled) {
        StreamIn(rtf, selectionOnly);
        return;
    }
    if (!selectionOnly) {
        selectAll();
    }
    const QTextCursor before = textCursor();
    const bool hadSelection = before.hasSelection();
    m_streamStart = before.selectionStart();
    if (hadSelection) {
        RecordChange(4, before.selectionStart(), before.selectionEnd());
    }
    StreamIn(rtf, true);
    PostWindowMessage(this, WM_UNDO_RECORD, hadSelection ? 3 : 0, m_streamStart);
}

LResult CUndoRichEdit::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_UNDO_RECORD) {
        if (m_enabled)
            RecordChange(static_cast<int>(wParam), static_cast<int>(lParam),
                         textCursor().selectionEnd());
        return 0;
    }
    return CMessageTextCtrl::OnWindowMessage(message, wParam, lParam);
}

bool CUndoRichEdit::OnMenuCommand(int id) {
    const QTextCursor selection = textCursor();
    if (id == kEditCutId && m_enabled && !isReadOnly() && selection.hasSelection())
        RecordChange(1, selection.selectionStart(), selection.selectionEnd());
    return CMessageTextCtrl::OnMenuCommand(id);
}

void CUndoRichEdit::OnTextChange(const TextChange& change) {
    if (change.own)
        ForgetUndo();
    CMessageTextCtrl::OnTextChange(change);
}

void CUndoRichEdit::ApplyChosenFont(const ChosenFont& font) {
    if (m_enabled && textCursor().hasSelection()) {
        RecordChange(4, textCursor().selectionStart(), textCursor().selectionEnd());
    }
    CMessageTextCtrl::ApplyChosenFont(font);
}

}  // namespace vantrel
