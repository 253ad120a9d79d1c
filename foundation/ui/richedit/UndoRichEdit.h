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
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void RecordChange(int kind, int start, int end);
    void Capture();

    std::unique_ptr<CUndoRecord> m_record;
    bool m_enabled = true;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    int m_streamStart = 0;
};

}  // namespace vantrel
