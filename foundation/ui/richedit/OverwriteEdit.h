// The plain edit under the recipient fields: one logical line of text that
// wraps at the edit's width, so a long list of recipients shows on as many
// lines as it needs. Return never breaks the line (it is left to the form),
// and text pasted or dropped in has its line breaks turned into spaces.
//
// Lines break only at spaces (or anywhere inside a word longer than a
// line), never after a hyphen inside an address: the edit shows each "-" as
// a non-breaking hyphen, one character for one, and gives "-" back in its
// text, its selection and what it copies.
//
// It offers the line-edit calls the recipient rules work with; positions
// count UTF-16 characters of the text.
//
// It also carries an overwrite mode that no edit of the program turns on:
// both flags are off and nothing sets them, so every edit built on it types
// in insert mode and the Insert key changes nothing.
#pragma once

#include <QFont>
#include <QTextEdit>

namespace vantrel {

class COverwriteEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit COverwriteEdit(QWidget* parent = nullptr);

    // The text, with the caret at its end after setText (as a line edit).
    QString text() const;
    void setText(const QString& text);

    int cursorPosition() const;
    void setCursorPosition(int position);
    // Moves the caret `steps` characters (back when negative), extending
    // the selection when `mark`.
    void cursorForward(bool mark, int steps);
    void setSelection(int start, int length);
    void deselect();
    bool hasSelectedText() const;
    QString selectedText() const;
    int selectionStart() const;  // -1 without a selection
    int selectionEnd() const;    // -1 without a selection
    // Deletes the selection, or the character after the caret.
    void del();
    // Replaces the selection by `text` (cut to the room left).
    void insert(const QString& text);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    // The height that shows every wrapped line of the text at `width`.
    int HeightForWidth(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool OverwriteOn() const { return m_overwriteOn; }
    bool OverwriteAllowed() const { return m_overwriteAllowed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

    bool m_overwriteOn = false;
    bool m_overwriteAllowed = false;

private:
    int Room() const;

    int m_maxLength = 32767;
    // The last text laid out by HeightForWidth and its height.
    struct Measured {
        QString text;
        int width = -1;
        QFont font;
        int height = 0;
    };
    mutable Measured m_measured;
};

// `text` as one line: every line break (CR LF, CR, LF or a Unicode line or
// paragraph separator) becomes one space.
QString OneLine(QString text);

}  // namespace vantrel
