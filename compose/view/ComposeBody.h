// The compose view's message body: the undo edit with the view's own paste
// (rich text as "text/rtf" first, else plain text, and never past the
// body's limit) and the body's context menu with the editing commands and
// the spelling suggestions.
#pragma once

#include <functional>

#include "compose/rules/ComposeRules.h"
#include "foundation/ui/richedit/UndoRichEdit.h"

namespace vantrel {

// The body context menu's commands.
inline constexpr int kBodyUndo = 57643;
inline constexpr int kBodyCut = 57635;
inline constexpr int kBodyCopy = 57634;
inline constexpr int kBodyPaste = 57637;
inline constexpr int kBodyDelete = 32774;
inline constexpr int kBodySelectAll = 57642;
inline constexpr int kBodyFirstSuggestion = 40013;  // to 40020
inline constexpr int kBodyIgnoreAll = 40030;
inline constexpr int kBodyAddWord = 40031;
inline constexpr int kBodyCheckWord = 40032;

class CComposeBody : public CUndoRichEdit {
    Q_OBJECT

public:
    explicit CComposeBody(QWidget* parent = nullptr);

    int Limit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit; }
    // The editing commands of the context menu go to the view.
    void SetCommandHandler(std::function<void(int)> handler) { m_command = std::move(handler); }
    // The menu the body shows at `at` (viewport coordinates), as built for a
    // right click there; the caller owns it.
    QMenu* CreateContextMenu(const QPoint& at) override;
    bool OnMenuCommand(int id) override;

protected:
    // A paste takes the room left under the limit and cuts only itself.
    void insertFromMimeData(const QMimeData* source) override;
    // At the limit a key that would add a character adds nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_limit = kComposeBodyLimit;
    std::function<void(int)> m_command;
};

}  // namespace vantrel
