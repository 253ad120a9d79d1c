// The rich-text control that checks spelling as the user types and on
// demand.
//
// Misspelled words are marked (bold, in the mark colour) by an overlay: the
// marks are layout formats drawn over the text, never formats of the
// document, so no mark reaches saved, copied, printed or sent rich text.
// The marks follow the text through typing, deleting, pasting and drags and
// are re-checked on the changed lines; a word is checked when the caret
// leaves it, not while it is typed.
//
// For derived controls (the message body, the undo body):
// - Every edit of the document arrives once, exactly as the document made
//   it, at OnTextChange; override it, do your own work (links) and call
//   CSpellCheckEdit::OnTextChange for the spelling part. Changes the control
//   makes itself inside an OwnChange scope (Ready() false) never arrive.
// - The overlay of a paragraph is built by DecorateBlock; override it, call
//   the base (the marks) and add your own formats (link looks). After your
//   own records change, RefreshOverlay(start, end) redraws the paragraphs
//   covering that range.
// - The context menu is built by CreateContextMenu (the spelling items and
//   the edit commands) and its commands run through OnMenuCommand; both are
//   virtual. FillSuggestionMenu and RemoveSuggestionItems work on menus of
//   your own, finding items by their command id (QAction::data()).
// - Window messages (WM_SPELL_ENGINE) arrive at OnWindowMessage; call the
//   base for the codes you do not handle.
// - Keys and mouse: override the Qt event handlers and call the base.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTextLayout>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ui/richedit/rules/SpellMarks.h"
#include "platform/qt/WindowMessageHandler.h"
#include "platform/spelling/SpellEngine.h"

class QMenu;
class QTextBlock;

namespace vantrel {

class SpellOverlay;
class SpellEditTarget;

// The font dialog's choice handed to ApplyChosenFont (and filled by a
// derived control's PrepareFontDialog).
struct ChosenFont {
    QFont font;
    QColor colour;
    uint32_t flags = 0;  // CF_EFFECTS (0x100): the colour, underline and strike-out count
};

// Command ids of the context menu.
inline constexpr int kSpellSuggestionFirstId = 32800;  // to + 7
inline constexpr int kSpellIgnoreAllId = 32810;
inline constexpr int kSpellAddToDictionaryId = 32811;
inline constexpr int kSpellCheckWordId = 32812;
inline constexpr int kSpellCheckSelectionId = 32813;
inline constexpr int kEditCutId = 57635;
inline constexpr int kEditCopyId = 57634;
inline constexpr int kEditPasteId = 57637;
inline constexpr int kEditSelectAllId = 57642;

// The mark colour: red 255, green 130, blue 17.
inline const QColor kSpellMarkColour = QColor(255, 130, 17);

// One change of the document, as the document reported it.
struct TextChange {
    int position = 0;
    int removed = 0;
    int added = 0;
    int oldLength = 0;  // text length before
    int newLength = 0;  // and after
    // The control's or the engine's own replacement of a word: records move
    // with the text, nothing is checked again.
    bool own = false;
};

// One overlay format of a paragraph, relative to its start.
struct OverlayFormat {
    int start = 0;
    int length = 0;
    QTextCharFormat format;
};

class CSpellCheckEdit : public WindowMessageTarget<QTextEdit> {
    Q_OBJECT

public:
    explicit CSpellCheckEdit(QWidget* parent = nullptr);
    ~CSpellCheckEdit() override;

    // The engine this control asks (TheSpellEngine() unless set).
    void SetEngine(SpellEngine* engine);
    SpellEngine& Engine() const;

    virtual void ApplyChosenFont(const ChosenFont& font);
    // On: checks the whole text and shows the marks; off: drops every mark.
    virtual void EnableCheckAsYouType(bool on);
    bool CheckAsYouType() const { return m_checkingOn; }

    // The context menu's spelling items: suggestions for the word at `at`
    // (viewport coordinates) become the texts of items firstId to
    // firstId + 7 (unused ones removed; with none the menu's first item goes
    // too), and ignoreAllId and addId are grayed with no suggestion or with
    // checking off. Returns the number of suggestions.
    int FillSuggestionMenu(QMenu* menu, const QPoint& at, int firstId, int ignoreAllId, int addId);
    void RemoveSuggestionItems(QMenu* menu, int firstId, int id1, int id2, int id3);
    // The menu the control shows at `at` (viewport coordinates); the caller
    // owns it.
    virtual QMenu* CreateContextMenu(const QPoint& at);
    // Runs a menu command; false for an id the control does not know.
    virtual bool OnMenuCommand(int id);

    // The spelling commands; the word commands act on the word at the
    // context position (set by the context menu, or SetContextPosition).
    void ReplaceWithSuggestion(int commandId);
    void IgnoreAll();
    void AddToDictionary();
    void CheckWord();
    void CheckSelection(QWidget* parent);
    bool CheckBlock(QWidget* parent, bool selectionOnly);
    void ShowOptionsDialog(QWidget* parent);
    void ShowDictionariesDialog(QWidget* parent);
    void SetContextPosition(int position) { m_contextPosition = position; }
    int ContextPosition() const { return m_contextPosition; }
    const std::vector<QString>& Suggestions() const { return m_suggestions; }

    // The marks are an overlay and never reach the text; these switch their
    // drawing off and on (all, or those overlapping [start, end)) without
    // changing the mark list.
    void HideAllMarks();
    void HideMarksInRange(int start, int end);
    void ShowAllMarks();
    void ShowMarksInRange(int start, int end);

    // The word around `position` (the word rule of SpellMarks.h): its
    // length, with the word and its start; 0 and start -1 without one.
    int GetWordAt(int position, QString* word, int* wordStart) const;

    // Checks the `n` characters before the caret as one block.
    void CheckRange(int n);
    // Checks the word at [start, start + word.size()) and marks or unmarks it.
    void CheckTypedWord(const QString& word, int start);
    void MarkWord(int start, int end, bool misspelled);
    void TrackCaretWord();

    // The marks (tests, and derived controls that draw near them).
    const SpellMarkList& Marks() const { return m_marks; }
    // 0 no word at the caret, 1 in a word, 2 in a marked word.
    int CaretWordState() const { return m_caretWordState; }
    bool Ready() const { return m_ready; }
    int TextLength() const;
    // True when the character at `position` is part of a link: a link is
    // never marked and the engine leaves it alone. The base knows no links.
    virtual bool IsLinkAt(int position) const;

    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

protected:
    // Keeps the control's own edits and format changes from being handled
    // as the user's: while one lives, Ready() is false and document changes
    // are not passed to OnTextChange.
    class OwnChange {
    public:
        explicit OwnChange(CSpellCheckEdit* edit);
        ~OwnChange();
        OwnChange(const OwnChange&) = delete;
        OwnChange& operator=(const OwnChange&) = delete;

    private:
        CSpellCheckEdit* m_edit;
        bool m_previous;
    };

    // Every user edit; the base does the spelling part.
    virtual void OnTextChange(const TextChange& change);
    // The overlay of one paragraph: the base adds the marks.
    virtual void DecorateBlock(const QTextBlock& block, std::vector<OverlayFormat>& formats) const;
    // Redraws the overlay of the paragraphs covering [start, end).
    void RefreshOverlay(int start, int end);
    // The text of the paragraph holding `position` and that paragraph's start.
    QString BlockTextAt(int position, int* blockStart) const;

    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend class SpellOverlay;
    friend class SpellEditTarget;

    void OnContentsChange(int position, int removed, int added);
    void HandleTextChange(const TextChange& change);
    void RecheckRange(int start, int end, bool checkBlock);
    void CheckText(int start, int end);
    void ReplaceWordText(int start, int end, const QString& replacement);
    void EngineIgnore(int position, int length, bool all);
    void EngineChanged(int position, int length);
    intptr_t ShowEngineDialog(int code, LParam data);
    int AddWordToLexicon(bool userLexicon);

    SpellEngine* m_engine = nullptr;
    std::unique_ptr<SpellOverlay> m_overlay;
    std::unique_ptr<SpellEditTarget> m_target;
    SpellMarkList m_marks;
    int m_previousLength = 0;
    bool m_ready = true;
    bool m_checkingOn = false;
    bool m_ctrlDown = false;
    bool m_shiftDown = false;
    bool m_engineChange = false;  // the next change is the engine's own
    bool m_marksShown = true;
    int m_caretWordState = 0;
    int m_caret = 0;
    int m_trackedLength = 0;
    int m_caretWordStart = -1;
    int m_contextPosition = -1;
    std::vector<QString> m_suggestions;
    int m_firstSuggestionId = kSpellSuggestionFirstId;
    // Hidden with HideMarksInRange; HideAllMarks hides every mark.
    std::vector<std::pair<int, int>> m_hiddenRanges;
    // Automatic replacements found while a change was handled, made once it
    // is over (the document cannot change inside its own notification).
    struct PendingReplacement {
        int start;
        QString word;
        QString replacement;
    };
    std::vector<PendingReplacement> m_pending;
    bool m_flushQueued = false;
    // While a change is handled, overlay requests only widen this range.
    bool m_overlayDeferred = false;
    int m_dirtyStart = 0;
    int m_dirtyEnd = -1;
    void QueueReplacement(int start, const QString& word, const QString& replacement);
    void FlushReplacements();
};

}  // namespace vantrel
