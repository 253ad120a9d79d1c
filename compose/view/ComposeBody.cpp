#include "compose/view/ComposeBody.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>

#include "foundation/ui/richedit/RtfTextDocument.h"

namespace vantrel {

CComposeBody::CComposeBody(QWidget* parent) : CUndoRichEdit(parent) {}

void CComposeBody::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || isReadOnly())
        return;
    const QTextCursor before = textCursor();
    const int length = TextLength();
    const int start = before.selectionStart();
    const int selected = before.selectionEnd() - start;
    const std::string rtf = RtfFromMimeData(*source);
    if (!rtf.empty()) {
        StreamInUndoable(rtf, true);
        // What came in beyond the room left goes again, from the end of the
        // pasted part: the text around it stays as it was.
        const int inserted = TextLength() - (length - selected);
        const int room = PasteRoom(length, selected, inserted, m_limit);
        if (room < inserted) {
            QTextCursor cut(document());
            cut.setPosition(start + room);
            cut.setPosition(start + inserted, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
            setTextCursor(cut);
        }
        return;
    }
    if (!source->hasText())
        return;
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int room = PasteRoom(length, selected, static_cast<int>(text.size()), m_limit);
    if (room > 0 && room < text.size() && text.at(room - 1).isHighSurrogate())
        --room;
    ReplaceSelection(text.left(room), true);
}

void CComposeBody::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool adds =
        !text.isEmpty() && (text.at(0).isPrint() || event->key() == Qt::Key_Return ||
                            event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab);
    const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    if (adds && !shortcut && !isReadOnly() && !textCursor().hasSelection() &&
        TextLength() >= m_limit && !overwriteMode()) {
        event->accept();
        return;
    }
    CUndoRichEdit::keyPressEvent(event);
}

QMenu* CComposeBody::CreateContextMenu(const QPoint& at) {
    auto* menu = new QMenu(this);
    auto add = [menu](const QString& text, int id) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        return action;
    };
    // A click outside the selection moves the caret there first.
    const int clicked = cursorForPosition(at).position();
    QTextCursor cursor = textCursor();
    const bool inSelection = cursor.hasSelection() && clicked >= cursor.selectionStart() &&
                             clicked < cursor.selectionEnd();
    if (!inSelection) {
        cursor.setPosition(clicked);
        setTextCursor(cursor);
    }
    for (int i = 0; i < 8; ++i) {
        QAction* action = add(QString(), kBodyFirstSuggestion + i);
        QFont font = action->font();
        font.setBold(true);
        action->setFont(font);
    }
    menu->addSeparator();
    add(tr("Ignore All"), kBodyIgnoreAll);
    add(tr("Add to Dictionary"), kBodyAddWord);
    add(tr("Spelling..."), kBodyCheckWord);
    menu->addSeparator();
    const bool empty = TextLength() == 0;
    add(tr("&Undo"), kBodyUndo)->setEnabled(CanUndo());
    menu->addSeparator();
    add(tr("Cu&t"), kBodyCut)->setEnabled(inSelection && !empty);
    add(tr("&Copy"), kBodyCopy)->setEnabled(inSelection && !empty);
    add(tr("&Paste"), kBodyPaste)->setEnabled(canPaste());
    add(tr("&Delete"), kBodyDelete)->setEnabled(inSelection && !empty);
    menu->addSeparator();
    add(tr("Select &All"), kBodySelectAll)->setEnabled(!empty);
    TrackContextMenu(menu, at.x(), at.y(), kBodyFirstSuggestion, 0, kBodyIgnoreAll, kBodyAddWord,
                     kBodyCheckWord);
    return menu;
}

bool CComposeBody::OnMenuCommand(int id) {
    switch (id) {
        case kBodyIgnoreAll:
            IgnoreAll();
            return true;
        case kBodyAddWord:
            AddToDictionary();
            return true;
        case kBodyCheckWord:
            CheckWord();
            return true;
        case kBodyUndo:
        case kBodyCut:
        case kBodyCopy:
        case kBodyPaste:
        case kBodyDelete:
        case kBodySelectAll:
            if (m_command) {
                m_command(id);
            } else {
                (void)CUndoRichEdit::OnMenuCommand(id == kBodyUndo ? -1 : id);
            }
            return true;
        default:
            return CUndoRichEdit::OnMenuCommand(id);
    }
}

}  // namespace vantrel
