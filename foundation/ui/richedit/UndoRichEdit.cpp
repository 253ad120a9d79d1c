#include "foundation/ui/richedit/UndoRichEdit.h"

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

void CUndoRichEdit::RecordChange(int kind, int start, int end) {
    if (kind == 1 && start >= TextLength()) {
        return;  // Delete at the end deletes nothing
    }
    if (kind == 2 && start == end && start == 0) {
        return;  // Backspace at the start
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
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                       m_enabled && !isReadOnly();
    const QTextCursor before = textCursor();
    bool typing = false;
    if (plain) {
        if (event->key() == Qt::Key_Delete) {
            RecordChange(1, before.selectionStart(), before.selectionEnd());
        } else if (event->key() == Qt::Key_Backspace) {
            RecordChange(2, before.selectionStart(), before.selectionEnd());
        } else if (IsTypingKey(event)) {
            typing = true;
            m_selectionStart = before.selectionStart();
            m_selectionEnd = before.selectionEnd();
            if (m_selectionStart != m_selectionEnd) {
                RecordChange(4, m_selectionStart, m_selectionEnd);
            }
        }
    }
    CMessageTextCtrl::keyPressEvent(event);
    // Recorded as the key is handled (an auto-repeated key has no key-up of
    // its own for each character).
    if (typing && m_enabled) {
        RecordChange(m_selectionStart == m_selectionEnd ? 0 : 3, m_selectionStart,
                     textCursor().selectionEnd());
    }
}

void CUndoRichEdit::insertFromMimeData(const QMimeData* source) {
    if (!m_enabled) {
        CMessageTextCtrl::insertFromMimeData(source);
        return;
    }
    const int start = textCursor().selectionStart();
    RecordChange(4, start, textCursor().selectionEnd());
    CMessageTextCtrl::insertFromMimeData(source);
    if (m_record)
        m_record->end = textCursor().position();
    if (m_record)
        m_record->start = start;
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

void CUndoRichEdit::ApplyChosenFont(const ChosenFont& font) {
    if (m_enabled && textCursor().hasSelection()) {
        RecordChange(4, textCursor().selectionStart(), textCursor().selectionEnd());
    }
    CMessageTextCtrl::ApplyChosenFont(font);
}

}  // namespace vantrel
