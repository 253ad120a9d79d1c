// The compose view's message body: the message-body edit with an undo of
// its own.
//
// The document's own undo would also undo the control's formatting work, so
// it is switched off and the control keeps exactly one undo record of the
// user's last change: the part of the text the change removed or replaced
// (as a document fragment, formats and all), or the range it inserted. Each
// recorded change replaces the record; an undo consumes it, so a second
// Ctrl+Z does nothing. There is no redo.
//
// Kind 3 (typing or a stream over a selection) keeps what the key-down or
// the stream captured of the selection, so an undo puts the replaced text
// back in place of the new one.
//
// Keys that take text out without typing (Delete, Backspace, Cut with
// Ctrl+X or Shift+Del, Ctrl+Delete and Ctrl+Backspace for a word) record
// exactly what they remove; a key that changes the text in a way not
// recorded drops the record instead of leaving it at the wrong place.
#pragma once

#include <QTextDocumentFragment>
#include <memory>

#include "foundation/ui/richedit/MessageTextCtrl.h"

namespace vantrel {

// Posted to the control itself after a stream: wParam the record's kind.
inline constexpr uint32_t WM_UNDO_RECORD = WM_USER + 270;  // 0x50E

class CUndoRecord {
public:
    virtual ~CUndoRecord() = default;

    // 0 text typed at an empty selection; 1 Delete; 2 Backspace; 3 a
    // selection replaced by typing or by a stream; 4 a selection about to be
    // replaced or reformatted.
    int kind = 0;
    QTextDocumentFragment saved;
    int start = -1;
    int end = -1;
};

class CUndoRichEdit : public CMessageTextCtrl {
    Q_OBJECT

public:
    explicit CUndoRichEdit(QWidget* parent = nullptr);
    ~CUndoRichEdit() override;

    bool CanUndo() const;  // EM_CANUNDO
    bool CanRedo() const { return false; }
    void Undo();
    void Redo() {}
    // Drops the undo record: after the program replaced or rearranged the
    // text, the record would put back text at places that no longer hold it.
    void ForgetUndo() { m_record.reset(); }
    const CUndoRecord* Record() const { return m_record.get(); }

    // EM_REPLACESEL: the selection replaced by `text`; undoable when asked.
    void ReplaceSelection(const QString& text, bool canUndo = true);
    // EM_STREAMIN, recorded: undo takes the stream back.
    void StreamInUndoable(std::string_view rtf, bool selectionOnly);

    void ApplyChosenFont(const ChosenFont& font) override;
    // The context menu's Cut is recorded as a removal of the selection.
    bool OnMenuCommand(int id) override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

protected:
    // A word the spelling replaced (a suggestion taken, the spelling
    // dialog) is no change of the writer's and may have moved the text the
    // record points at: the record goes.
    void OnTextChange(const TextChange& change) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Text an input method puts in (a composed or dead-key character) has no
    // record of its own: the record goes rather than point at moved text.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // False when there was nothing to record (Delete at the end, Backspace
    // at the start); the record is then left as it was.
    bool RecordChange(int kind, int start, int end);
    void Capture();

    std::unique_ptr<CUndoRecord> m_record;
    bool m_enabled = true;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    int m_streamStart = 0;
    unsigned m_changes = 0;  // changes recorded so far
};

}  // namespace vantrel
