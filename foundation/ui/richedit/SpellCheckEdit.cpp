/*
 * Marks misspelled words while text is typed and runs the spelling menu, commands and dialogs. The
 * document's contentsChange signal enters at OnContentsChange, which settles the counts and hands
 * a TextChange to HandleTextChange; that shifts the records in m_marks and has the engine check
 * the touched words. Drawing follows the records: SpellOverlay sets them as layout formats. While
 * m_ready is off, a change counts as the control's own work, and while m_overlayDeferred is on,
 * drawing requests are gathered and carried out once. Automatic replacements wait for a zero
 * timer, because they are found in the middle of a change.
 */
#include "foundation/ui/richedit/SpellCheckEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "foundation/MessageButtons.h"
#include "foundation/ui/messagebox/PlainMessageBox.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/spelling/SpellingDialogs.h"
#include "platform/Registry.h"
#include "platform/spelling/WordRule.h"

namespace vantrel {

namespace {

// A check of more characters than this shows the wait cursor.
constexpr int kWaitCursorRange = 10000;

bool QtLetterOrDigit(char32_t c) {
    return QChar::isLetterOrNumber(c);
}

// The view points into the string's own buffer, so it holds only as long as `text` lives and is
// not changed.
std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// The document's text of [start, end) with paragraph and line separators as
// "\n", one unit each, so offsets stay the document's.
QString DocumentText(QTextDocument* document, int start, int end) {
    // A cursor does not move to a position outside the document, so start and end must both lie
    // within the text.
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

// Gives an empty string when the value cannot be read or is not a string; the constructor then
// leaves the engine's setting alone.
std::string RegPath() {
    platform::RegistryValue value;
    if (platform::RegQueryValue(platform::RegistryRoot::CurrentUser, "software\\orvek\\ssce",
                                "regpath", value) != platform::RegistryStatus::Ok ||
        value.type != platform::RegistryType::String) {
        return {};
    }
    std::string text(value.data.begin(), value.data.end());
    // Registry strings usually carry their closing NUL in the data; left in, it would become part
    // of the path.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

}  // namespace

// The overlay: the marks (and a derived control's formats) set as layout
// formats of each paragraph, which the view draws over the text and the
// document never holds.
class SpellOverlay {
public:
    explicit SpellOverlay(CSpellCheckEdit* edit) : m_edit(edit) {}

    // Sets the paragraph's formats from DecorateBlock; the paragraph is laid
    // out again only when they changed.
    void Apply(const QTextBlock& block) {
        QTextLayout* layout = block.layout();
        if (layout == nullptr)
            return;
        m_formats.clear();
        m_edit->DecorateBlock(block, m_formats);
        const int length = block.length();
        QList<QTextLayout::FormatRange> ranges;
        ranges.reserve(static_cast<qsizetype>(m_formats.size()));
        // A derived control may add ranges that reach beyond the paragraph. They are cut to it,
        // and those left empty are dropped: a range from 8 of length 10 in a paragraph of length
        // 12 becomes 8 to 12.
        for (const OverlayFormat& f : m_formats) {
            const int start = std::clamp(f.start, 0, length);
            const int end = std::clamp(f.start + f.length, start, length);
            if (end > start)
                ranges.append({start, end - start, f.format});
        }
        const QList<QTextLayout::FormatRange> old = layout->formats();
        if (old.isEmpty() && ranges.isEmpty())
            return;
        // Most refreshes find the same formats again; stopping here spares the paragraph a new
        // layout.
        if (old == ranges)
            return;
        layout->setFormats(ranges);
        // setFormats changes only the layout object. Without this call the view would not lay out
        // and paint the paragraph again.
        m_edit->document()->markContentsDirty(block.position(), length);
    }

private:
    CSpellCheckEdit* m_edit;
    std::vector<OverlayFormat> m_formats;
};

// The control as the engine's interactive check sees it.
class SpellEditTarget : public SpellCheckTarget {
public:
    explicit SpellEditTarget(CSpellCheckEdit* edit) : m_edit(edit) {}
    int TextLength() override { return m_edit->TextLength(); }
    std::string TextRange(int start, int end) override {
        // The positions come from the engine, and the text may have become shorter since it took
        // them, so they are brought within the text as it is now.
        int length = m_edit->TextLength();
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        return DocumentText(m_edit->document(), start, end).toStdString();
    }
    void GetSelection(int& start, int& end) override {
        QTextCursor cursor = m_edit->textCursor();
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
    }
    void SetSelection(int start, int end) override {
        int length = m_edit->TextLength();
        QTextCursor cursor = m_edit->textCursor();
        cursor.setPosition(std::clamp(start, 0, length));
        cursor.setPosition(std::clamp(end, 0, length), QTextCursor::KeepAnchor);
        m_edit->setTextCursor(cursor);
    }
    // insertText replaces the selection and leaves the caret behind the new text, so the engine
    // sets a selection first and then calls this.
    void ReplaceSelection(std::string_view text) override {
        QTextCursor cursor = m_edit->textCursor();
        cursor.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        m_edit->setTextCursor(cursor);
    }
    // The engine's messages take the same path as window messages, so a derived control that
    // overrides OnWindowMessage sees them as well.
    intptr_t SendSpellMessage(int code, intptr_t data) override {
        return m_edit->OnWindowMessage(WM_SPELL_ENGINE, static_cast<WParam>(code), data);
    }

private:
    CSpellCheckEdit* m_edit;
};

// Keeps the old value instead of assuming true, so guards can be nested: the end of an inner one
// does not switch handling on again while an outer one still runs.
CSpellCheckEdit::OwnChange::OwnChange(CSpellCheckEdit* edit)
    : m_edit(edit), m_previous(edit->m_ready) {
    edit->m_ready = false;
}

CSpellCheckEdit::OwnChange::~OwnChange() {
    m_edit->m_ready = m_previous;
}

CSpellCheckEdit::CSpellCheckEdit(QWidget* parent) : WindowMessageTarget<QTextEdit>(parent) {
    connect(document(), &QTextDocument::contentsChange, this, &CSpellCheckEdit::OnContentsChange);
    m_overlay = std::make_unique<SpellOverlay>(this);
    m_target = std::make_unique<SpellEditTarget>(this);
    // OnContentsChange works out every change from the length before it, so the count must be
    // right before the first signal.
    m_previousLength = TextLength();
    std::string path = RegPath();
    if (!path.empty()) {
        Engine().SSCE_SetRegTreeName(path);
    }
}

CSpellCheckEdit::~CSpellCheckEdit() {
    // The document outlives this part of the object. A signal it sends while the base class is
    // torn down would otherwise reach members already destroyed.
    disconnect(document(), nullptr, this, nullptr);
}

void CSpellCheckEdit::SetEngine(SpellEngine* engine) {
    m_engine = engine;
}

SpellEngine& CSpellCheckEdit::Engine() const {
    return m_engine != nullptr ? *m_engine : TheSpellEngine();
}

int CSpellCheckEdit::TextLength() const {
    // The character count includes the final paragraph end, so an empty document counts 1 and
    // gives 0 here.
    return std::max(0, document()->characterCount() - 1);
}

// This edit knows no links. A derived control answers for its own, and both MarkWord and CheckText
// ask before they mark a word.
bool CSpellCheckEdit::IsLinkAt(int) const {
    return false;
}

QString CSpellCheckEdit::BlockTextAt(int position, int* blockStart) const {
    QTextBlock block = document()->findBlock(position);
    if (!block.isValid()) {
        *blockStart = -1;
        return {};
    }
    *blockStart = block.position();
    return block.text();
}

// Looks for the word in its paragraph's text and shifts the result to document positions: a word
// at 4 in a paragraph that starts at 100 gives 104. Without a word it returns 0, an empty string
// and a start of -1. Either pointer may be null.
int CSpellCheckEdit::GetWordAt(int position, QString* word, int* wordStart) const {
    int blockStart = 0;
    QString text = BlockTextAt(position, &blockStart);
    WordSpan span =
        blockStart < 0 ? WordSpan{} : WordAt(View(text), position - blockStart, QtLetterOrDigit);
    if (span.start < 0) {
        if (word != nullptr)
            word->clear();
        if (wordStart != nullptr)
            *wordStart = -1;
        return 0;
    }
    if (word != nullptr)
        *word = text.mid(span.start, span.length);
    if (wordStart != nullptr)
        *wordStart = blockStart + span.start;
    return span.length;
}

// --- the overlay ------------------------------------------------------------

void CSpellCheckEdit::DecorateBlock(const QTextBlock& block,
                                    std::vector<OverlayFormat>& formats) const {
    // Turns the marks that touch this paragraph into formats with offsets from its start. A mark
    // at 104 to 109 in a paragraph at 100 becomes start 4, length 5.
    if (!m_marksShown || m_marks.Empty()) {
        return;
    }
    const int start = block.position();
    const int end = start + block.length();
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(kSpellMarkColour);
    // The records are in text order, so the walk begins at the first mark that ends after the
    // paragraph's start and stops at the first that begins beyond its end.
    for (size_t i = m_marks.FirstEndingAfter(start); i < m_marks.Count(); ++i) {
        const CSpellMark mark = m_marks.Get(i);
        if (mark.start >= end)
            break;
        if (mark.ignored)
            continue;
        // Both ranges are half-open: a hidden range that ends exactly where the mark starts does
        // not hide it.
        bool hidden = std::any_of(m_hiddenRanges.begin(), m_hiddenRanges.end(), [&](const auto& r) {
            return mark.start < r.second && r.first < mark.end;
        });
        if (hidden)
            continue;
        int from = std::max(mark.start, start);
        int to = std::min(mark.end, end);
        formats.push_back({from - start, to - from, format});
    }
}

void CSpellCheckEdit::RefreshOverlay(int start, int end) {
    if (m_overlayDeferred) {
        // Inside a change: drawn once when it has been handled.
        m_dirtyStart = std::min(m_dirtyStart, start);
        m_dirtyEnd = std::max(m_dirtyEnd, end);
        return;
    }
    // Setting formats is not an edit. With m_ready off, a change signalled meanwhile is not
    // handled as typing.
    OwnChange own(this);
    QTextDocument* doc = document();
    // Whole paragraphs are refreshed, from the one holding `start` to the one holding `end`. A
    // range noted before a deletion can reach past the text, hence the clamps.
    QTextBlock block = doc->findBlock(std::clamp(start, 0, TextLength()));
    QTextBlock last = doc->findBlock(std::clamp(end, start, TextLength()));
    while (block.isValid()) {
        m_overlay->Apply(block);
        if (block == last)
            break;
        block = block.next();
    }
}

void CSpellCheckEdit::HideAllMarks() {
    m_marksShown = false;
    RefreshOverlay(0, TextLength());
}

void CSpellCheckEdit::HideMarksInRange(int start, int end) {
    m_hiddenRanges.emplace_back(start, end);
    RefreshOverlay(start, end);
}

void CSpellCheckEdit::ShowAllMarks() {
    // Noted before the state is reset, so showing marks that were all visible already costs no
    // redraw.
    bool wasHidden = !m_marksShown || !m_hiddenRanges.empty();
    m_marksShown = true;
    m_hiddenRanges.clear();
    if (wasHidden)
        RefreshOverlay(0, TextLength());
}

void CSpellCheckEdit::ShowMarksInRange(int start, int end) {
    // A hidden range that overlaps the asked one is dropped whole, not trimmed: with 10 to 30
    // hidden, showing 20 to 25 lifts the hiding for all of 10 to 30.
    auto it = std::remove_if(m_hiddenRanges.begin(), m_hiddenRanges.end(),
                             [&](const auto& r) { return r.first < end && start < r.second; });
    bool changed = it != m_hiddenRanges.end();
    m_hiddenRanges.erase(it, m_hiddenRanges.end());
    if (changed)
        RefreshOverlay(start, end);
}

// --- marking ----------------------------------------------------------------

void CSpellCheckEdit::MarkWord(int start, int end, bool misspelled) {
    // Redraws only when a record changed: a word already marked, or one with no mark to remove,
    // returns early. TrackCaretWord can therefore check the same word again at little cost.
    if (end <= start) {
        return;
    }
    if (misspelled) {
        if (IsLinkAt(start))
            return;  // links are never marked
        if (m_marks.IsMarked(start, end))
            return;
        m_marks.Mark(start, end);
    } else if (!m_marks.Unmark(start, end)) {
        return;
    }
    RefreshOverlay(start, end);
}

void CSpellCheckEdit::CheckTypedWord(const QString& word, int start) {
    if (word.isEmpty() || start < 0)
        return;
    TypedWord typed = TypedWordToCheck(View(word));
    // The mark covers the word as it stands in the text, although the engine may be asked about a
    // different form of it in typed.text.
    const int end = start + word.size();
    if (typed.misspelledWithoutEngine) {
        MarkWord(start, end, true);
        return;
    }
    SpellEngine& engine = Engine();
    std::string replacement;
    int16_t result =
        engine.SSCE_CheckWord(engine.SSCE_GetSid(), Utf16ToUtf8(typed.text), replacement);
    // A negative result is an engine error and says nothing about the word, so a mark it has stays
    // as it is.
    if (result < 0)
        return;
    // With automatic correction off the replacement must not be made, so the result is turned into
    // one that does not reach the last branch.
    if (result == SSCE_AUTO_CHANGE && engine.SSCE_GetAutoCorrect() == 0) {
        result = SSCE_CONDITIONAL_CHANGE;
    }
    if (result & SSCE_MISSPELLED_MASK) {
        MarkWord(start, end, true);
    } else if (result == 0) {
        MarkWord(start, end, false);
    } else if (result == SSCE_AUTO_CHANGE) {
        // The text cannot be changed here, as this often runs while the document is still
        // reporting a change.
        QueueReplacement(start, QString::fromStdU16String(typed.text),
                         QString::fromStdString(replacement));
    }
}

void CSpellCheckEdit::CheckRange(int n) {
    int caret = textCursor().position();
    CheckText(std::max(0, caret - n), caret);
}

// Sends the text of [start, end) through an engine block word by word. It adds marks and removes
// none, so a caller that wants old ones gone takes them out first, as RecheckRange does.
void CSpellCheckEdit::CheckText(int start, int end) {
    if (end <= start)
        return;
    SpellEngine& engine = Engine();
    const int16_t sid = engine.SSCE_GetSid();
    QString text = DocumentText(document(), start, end);
    int16_t block = engine.SSCE_OpenBlock(sid, text.toStdString());
    // No block was opened, so there is none to close.
    if (block & kSpellIdFailed)
        return;
    std::string word;
    std::string replacement;
    int marked = 0;
    while (true) {
        int16_t result = engine.SSCE_CheckBlock(sid, block, word, replacement);
        if (result < 0 || (result & SSCE_END_OF_BLOCK))
            break;
        int32_t cursor = 0;
        if (engine.SSCE_GetBlockInfo(sid, block, &cursor) < 0)
            break;
        QString found = QString::fromStdString(word);
        const int wordStart = start + cursor;
        if (result & SSCE_MISSPELLED_MASK) {
            // The record is made directly and not through MarkWord, so the whole range is drawn
            // once after the loop instead of once for each word.
            if (!IsLinkAt(wordStart) && !m_marks.IsMarked(wordStart, wordStart + found.size())) {
                m_marks.Mark(wordStart, wordStart + found.size());
                ++marked;
            }
        } else if (result & SSCE_AUTO_CHANGE) {
            QueueReplacement(wordStart, found, QString::fromStdString(replacement));
        }
        if (engine.SSCE_NextBlockWord(sid, block) < 0)
            break;
    }
    // Every break in the loop leads here, so the block is closed after an error too.
    engine.SSCE_CloseBlock(sid, block);
    if (marked > 0)
        RefreshOverlay(start, end);
}

void CSpellCheckEdit::QueueReplacement(int start, const QString& word, const QString& replacement) {
    m_pending.push_back({start, word, replacement});
    // One timer serves all replacements queued before it fires. Its zero delay lets the current
    // change finish first, and with `this` as context it does not fire once the edit is gone.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, [this] { FlushReplacements(); });
    }
}

void CSpellCheckEdit::FlushReplacements() {
    m_flushQueued = false;
    std::vector<PendingReplacement> pending;
    // The queue is emptied before any text changes, so whatever is queued while these run waits
    // for the next timer.
    pending.swap(m_pending);
    // Last position first: a replacement moves only the text behind it, so the starts of those
    // still to come stay right. With words at 4 and 20, 20 is replaced first and 4 still holds.
    std::sort(pending.begin(), pending.end(),
              [](const auto& a, const auto& b) { return a.start > b.start; });
    for (const PendingReplacement& p : pending) {
        // Only where the word still stands as it was found.
        if (p.start + p.word.size() > TextLength() ||
            DocumentText(document(), p.start, p.start + p.word.size()) != p.word) {
            continue;
        }
        ReplaceWordText(p.start, p.start + p.word.size(), p.replacement);
    }
}

void CSpellCheckEdit::ReplaceWordText(int start, int end, const QString& replacement) {
    QTextCursor saved = textCursor();
    int anchor = saved.anchor();
    int position = saved.position();
    m_marks.Unmark(start, end);
    RefreshOverlay(start, end);
    // Marks the coming change as the control's own, so HandleTextChange shifts the records but
    // does not check the replacement, which could lead to yet another one.
    m_engineChange = true;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    // OnContentsChange clears the flag only when it handles the change. Clearing it here as well
    // keeps it from sticking to the user's next edit.
    m_engineChange = false;
    // The selection moves with the text after the word.
    const int delta = static_cast<int>(replacement.size()) - (end - start);
    // For "dont" at 10 to 14 replaced by "don't", delta is 1: a caret at 14 goes to 15, while one
    // at 12, inside the word, stays where it is.
    auto shift = [&](int p) { return p >= end ? p + delta : p; };
    QTextCursor restored(document());
    restored.setPosition(std::clamp(shift(anchor), 0, TextLength()));
    restored.setPosition(std::clamp(shift(position), 0, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(restored);
}

// --- change handling ---------------------------------------------------------

void CSpellCheckEdit::OnContentsChange(int position, int removed, int added) {
    // The signal arrives after the change, when the old length can no longer be asked for; it is
    // the one remembered from last time.
    const int oldLength = m_previousLength;
    const int newLength = TextLength();
    m_previousLength = newLength;
    // The document counts its final paragraph end in whole-text changes;
    // bring the change within the text.
    removed = std::clamp(removed, 0, std::max(0, oldLength - position));
    // The two lengths decide, not the reported count. If 5 characters become 8 and the signal says
    // 6 removed and 9 added, removed is cut to 5 and added becomes 5 + 3 = 8.
    added = removed + (newLength - oldLength);
    // The text shrank by more than the reported removal; the missing part is added to it. With
    // removed 0 and two characters gone, added is -2, which gives removed 2 and added 0.
    if (added < 0) {
        removed -= added;
        added = 0;
    }
    // The changed paragraphs hold their old overlay at old offsets: it is
    // set again from the records as they are after the change, once, with
    // whatever the handling asked to be drawn.
    const bool outer = !m_overlayDeferred;
    // Only the outermost change sets up the gathering and draws at the end; a change made inside
    // it just widens the dirty range.
    if (outer) {
        m_overlayDeferred = true;
        m_dirtyStart = position;
        // Without any change the end lies before the start, so nothing is drawn unless the
        // handling asks for it. After a pure deletion start and end are equal, which still
        // refreshes the paragraph at that position.
        m_dirtyEnd = (added > 0 || removed > 0) ? position + added : position - 1;
    }
    if (!m_ready) {
        // Our own format work: the text did not change.
        if (newLength != oldLength)
            m_marks.ApplyEdit(position, removed, added);
    } else {
        TextChange change{position, removed, added, oldLength, newLength, m_engineChange};
        // The flag holds for a single change. It has been copied into `change`, so it is cleared
        // before anything else can happen.
        m_engineChange = false;
        // Off during the handling, so a change made from within OnTextChange goes to the branch
        // above and does not start the handling anew.
        m_ready = false;
        OnTextChange(change);
        m_ready = true;
    }
    if (outer) {
        m_overlayDeferred = false;
        if (m_dirtyEnd >= m_dirtyStart)
            RefreshOverlay(m_dirtyStart, m_dirtyEnd);
    }
}

void CSpellCheckEdit::OnTextChange(const TextChange& change) {
    HandleTextChange(change);
}

void CSpellCheckEdit::HandleTextChange(const TextChange& c) {
    if (c.newLength == 0) {
        m_marks.Clear();
        m_caretWordState = 0;
        m_caretWordStart = -1;
        m_caret = 0;
        m_trackedLength = 0;
        return;
    }
    // The tracked word moves with the text before it.
    if (m_caretWordStart >= 0) {
        // A change wholly before the word shifts it: with the word at 20, three characters typed
        // at 5 move it to 23. A deletion from 15 to 25 takes its start away, and tracking goes on
        // at 15.
        if (c.position + c.removed <= m_caretWordStart) {
            m_caretWordStart += c.added - c.removed;
        } else if (c.position < m_caretWordStart) {
            m_caretWordStart = c.position;
        }
    }
    // The replacement came from the engine, so the records are moved and no word is checked.
    if (c.own) {
        m_marks.ApplyEdit(c.position, c.removed, c.added);
        m_trackedLength = c.newLength;
        return;
    }
    if (c.oldLength == 0 || (c.position == 0 && c.removed >= c.oldLength)) {
        // The whole text is new.
        m_marks.Clear();
        m_caretWordStart = -1;
        m_caretWordState = 0;
        m_trackedLength = c.newLength;
        // The marks were dropped above in any case; new ones are made only while checking is on.
        if (m_checkingOn) {
            if (c.newLength > kWaitCursorRange)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            CheckText(0, c.newLength);
            if (c.newLength > kWaitCursorRange)
                QApplication::restoreOverrideCursor();
            m_trackedLength = c.newLength;
            TrackCaretWord();
        }
        return;
    }
    // A change inside a marked word may have split it or joined it to
    // another: the words on both sides of the change are checked again.
    const CSpellMark* hit = m_marks.At(std::max(0, c.position - 1));
    const bool intoMark = hit != nullptr && hit->end > c.position &&
                          hit->start < c.position + c.removed + (c.removed == 0 ? 1 : 0);
    m_marks.ApplyEdit(c.position, c.removed, c.added);
    // The records are shifted even with checking off, and then nothing more is done.
    if (!m_checkingOn) {
        m_trackedLength = c.newLength;
        return;
    }
    // One character typed or deleted is the common case and takes the cheap way, by the word at
    // the caret. Anything larger has its range checked again.
    const bool oneKey = (c.removed == 0 && c.added == 1) || (c.removed == 1 && c.added == 0);
    if (oneKey) {
        if (intoMark) {
            // A space typed at 7 inside a marked word leaves one word at 7 and another at 8. After
            // a deletion both sides are the same position, the joined word.
            for (int side : {c.position, c.position + c.added}) {
                QString word;
                int start = -1;
                if (GetWordAt(side, &word, &start) > 0)
                    CheckTypedWord(word, start);
            }
        }
        TrackCaretWord();
        return;
    }
    int start = c.position;
    int end = c.position + c.added;
    if (c.removed == c.added) {
        // The same length again (a format applied, a word overtyped): the
        // words of the range.
        QString unused;
        int wordStart = -1;
        if (GetWordAt(start, &unused, &wordStart) > 0)
            start = std::min(start, wordStart);
        // The range grows to whole words at both ends, so that the engine is not given half a
        // word, which it would take for a misspelling.
        int length = GetWordAt(end, &unused, &wordStart);
        if (length > 0)
            end = std::max(end, wordStart + length);
    } else {
        // The lines of the change.
        start = document()->findBlock(start).position();
        QTextBlock last = document()->findBlock(end);
        // The paragraph's length includes its separator, which is left out: a paragraph at 100 of
        // length 21 gives 120. Past the last paragraph the end of the text is used.
        end = last.isValid() ? last.position() + last.length() - 1 : c.newLength;
    }
    end = std::min(end, c.newLength);
    RecheckRange(start, end, true);
}

void CSpellCheckEdit::RecheckRange(int start, int end, bool checkBlock) {
    if (checkBlock) {
        const bool wait = end - start > kWaitCursorRange;
        if (wait)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        // Old marks go first because CheckText only adds. They are redrawn here, since CheckText
        // draws nothing when it finds no new misspelling.
        if (m_marks.Unmark(start, end))
            RefreshOverlay(start, end);
        CheckText(start, end);
        if (wait)
            QApplication::restoreOverrideCursor();
    }
    // Set before the call, so TrackCaretWord sees no change of length and does not check again the
    // word that has just been checked.
    m_trackedLength = TextLength();
    TrackCaretWord();
}

void CSpellCheckEdit::TrackCaretWord() {
    // Decides when a typed word is checked: once the caret has left it, or at once while it
    // carries a mark. It runs after edits and after caret moves, and compares the word at the
    // caret with the one it noted last time.
    if (!m_checkingOn)
        return;
    const int length = TextLength();
    QTextCursor cursor = textCursor();
    const int caret = cursor.position();
    // The previous word, read again at its start.
    QString previous;
    int previousStart = -1;
    // The noted start can lie beyond the end of a text that has since become shorter.
    if (m_caretWordStart >= 0 && m_caretWordStart <= length) {
        GetWordAt(m_caretWordStart, &previous, &previousStart);
        if (previousStart != m_caretWordStart) {
            // The word now starts elsewhere (text typed before it).
            GetWordAt(m_caretWordStart, &previous, &previousStart);
        }
    }
    QString current;
    int currentStart = -1;
    GetWordAt(caret, &current, &currentStart);
    const int currentEnd = currentStart + static_cast<int>(current.size());
    // A different length means that text was typed or deleted; a mere caret move does not have the
    // word at the caret checked.
    if (length != m_trackedLength && currentStart >= 0) {
        // A word at the caret that carries a mark is checked at once, so a
        // corrected word loses its mark while it is still typed.
        size_t i = m_marks.FirstEndingAfter(currentStart);
        if (m_caretWordState == 2 || (i < m_marks.Count() && m_marks.Get(i).start < currentEnd)) {
            CheckTypedWord(current, currentStart);
        }
    }
    if (previousStart >= 0 && !previous.isEmpty()) {
        const int previousEnd = previousStart + static_cast<int>(previous.size());
        // With "helo " typed from 0, the word ends at 4 and the caret stands at 5, past its end,
        // so it is checked now. While the caret stays in or at the word it is left alone, so
        // half-typed words are not marked.
        if (caret < previousStart || caret > previousEnd || previousStart != currentStart) {
            CheckTypedWord(previous, previousStart);
        }
    }
    if (currentStart >= 0) {
        const CSpellMark* mark = m_marks.At(currentStart);
        // State 2 is a word with a visible mark, 1 a word without one, 0 (below) no word. A word
        // counts as 1 while there is a selection or when its mark is ignored.
        m_caretWordState = (!cursor.hasSelection() && mark != nullptr && !mark->ignored) ? 2 : 1;
        m_caretWordStart = currentStart;
    } else {
        m_caretWordState = 0;
        m_caretWordStart = -1;
    }
    m_caret = caret;
    m_trackedLength = length;
}

// --- check-as-you-type -----------------------------------------------------------

void CSpellCheckEdit::EnableCheckAsYouType(bool on) {
    // Acts only when the state changes. Callers that need a fresh check of the whole text, such as
    // the options dialog, therefore switch m_checkingOn off first.
    if (on && !m_checkingOn) {
        m_checkingOn = true;
        m_marks.Clear();
        CheckText(0, TextLength());
        m_trackedLength = TextLength();
        // No word has been left yet, so TrackCaretWord only notes the one at the caret.
        m_caretWordStart = -1;
        TrackCaretWord();
        // The whole text is redrawn even when no word was marked, because the marks cleared above
        // have to disappear.
        RefreshOverlay(0, TextLength());
    } else if (!on && m_checkingOn) {
        m_checkingOn = false;
        m_marks.Clear();
        m_caretWordState = 0;
        m_caretWordStart = -1;
        RefreshOverlay(0, TextLength());
    }
}

void CSpellCheckEdit::ApplyChosenFont(const ChosenFont&) {
    // The marks are drawn over whatever format the text has.
    QTextCursor cursor = textCursor();
    if (m_checkingOn && cursor.hasSelection()) {
        RefreshOverlay(cursor.selectionStart(), cursor.selectionEnd());
    }
}

// --- keys and mouse ---------------------------------------------------------

void CSpellCheckEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control)
        m_ctrlDown = true;
    if (event->key() == Qt::Key_Shift)
        m_shiftDown = true;
    QTextEdit::keyPressEvent(event);
}

void CSpellCheckEdit::keyReleaseEvent(QKeyEvent* event) {
    QTextEdit::keyReleaseEvent(event);
    switch (event->key()) {
        case Qt::Key_Control:
            m_ctrlDown = false;
            return;
        case Qt::Key_Shift:
            m_shiftDown = false;
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // These keys move the caret without changing the text, so no change signal leads to
            // the check of the word just left. With Ctrl or Shift held, as when a selection is
            // being extended, the check waits.
            if (!m_ctrlDown && !m_shiftDown && m_ready)
                TrackCaretWord();
            return;
        default:
            return;
    }
}

void CSpellCheckEdit::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // A click can take the caret out of a word as an arrow key does, so the word left behind is
    // checked here.
    if (event->button() == Qt::LeftButton && m_ready)
        TrackCaretWord();
}

void CSpellCheckEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!m_ready)
        viewport()->setCursor(Qt::WaitCursor);
    QTextEdit::mouseMoveEvent(event);
}

// --- the context menu -----------------------------------------------------------

QMenu* CSpellCheckEdit::CreateContextMenu(const QPoint& at) {
    auto* menu = new QMenu(this);
    auto add = [menu](const QString& text, int id) {
        QAction* action = menu->addAction(text);
        // The id travels as the action's data; contextMenuEvent reads it from the chosen action
        // and passes it to OnMenuCommand.
        action->setData(id);
        return action;
    };
    // Eight empty places for suggestions, which FillSuggestionMenu fills or removes. They have to
    // come first in the menu, because the separator behind them is later removed as the first
    // item.
    for (int i = 0; i < 8; ++i) {
        QAction* action = add(QString(), kSpellSuggestionFirstId + i);
        QFont font = action->font();
        font.setBold(true);
        action->setFont(font);
    }
    menu->addSeparator();
    add(tr("Ignore All"), kSpellIgnoreAllId);
    add(tr("Add to Dictionary"), kSpellAddToDictionaryId);
    menu->addSeparator();
    add(tr("Check Word"), kSpellCheckWordId);
    add(tr("Check Spelling"), kSpellCheckSelectionId);
    menu->addSeparator();
    const bool selection = textCursor().hasSelection();
    add(tr("Cu&t"), kEditCutId)->setEnabled(selection && !isReadOnly());
    add(tr("&Copy"), kEditCopyId)->setEnabled(selection);
    add(tr("&Paste"), kEditPasteId)->setEnabled(canPaste());
    add(tr("Select &All"), kEditSelectAllId)->setEnabled(!document()->isEmpty());
    if (TextLength() > 0) {
        FillSuggestionMenu(menu, at, kSpellSuggestionFirstId, kSpellIgnoreAllId,
                           kSpellAddToDictionaryId);
    } else {
        RemoveSuggestionItems(menu, kSpellSuggestionFirstId, kSpellIgnoreAllId,
                              kSpellAddToDictionaryId, kSpellCheckWordId);
    }
    return menu;
}

namespace {

QAction* FindAction(QMenu* menu, int id) {
    for (QAction* action : menu->actions()) {
        // An action without data is passed over, since its toInt() would read as id 0.
        if (!action->isSeparator() && action->data().isValid() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

void RemoveFirstItem(QMenu* menu) {
    if (!menu->actions().isEmpty()) {
        QAction* first = menu->actions().first();
        menu->removeAction(first);
        // Only an action that the menu itself owns is deleted; one added from elsewhere belongs to
        // its own parent.
        if (first->parent() == menu)
            delete first;
    }
}

}  // namespace

int CSpellCheckEdit::FillSuggestionMenu(QMenu* menu, const QPoint& at, int firstId, int ignoreAllId,
                                        int addId) {
    // The id and the position are kept for after the menu has closed: OnMenuCommand maps the
    // chosen id back to a suggestion, and the word commands work on the clicked position, not on
    // the caret.
    m_firstSuggestionId = firstId;
    m_suggestions.clear();
    m_contextPosition = cursorForPosition(at).position();
    QString word;
    int wordStart = -1;
    GetWordAt(m_contextPosition, &word, &wordStart);
    if (!word.isEmpty()) {
        SpellEngine& engine = Engine();
        std::vector<SpellSuggestion> found;
        TypedWord typed = TypedWordToCheck(View(word));
        // Final full stops are not looked up, but one character stays, so a word made only of
        // stops does not become empty.
        while (typed.text.size() > 1 && typed.text.back() == u'.')
            typed.text.pop_back();
        if (engine.SSCE_Suggest(engine.SSCE_GetSid(), Utf16ToUtf8(typed.text),
                                engine.SSCE_GetMinSuggestDepth(), found, 8) > 0) {
            // Only suggestions close to the first are offered: when it scores 95, one with 85 is
            // still taken and one with 84 ends the loop.
            const int first = found.front().score;
            for (const SpellSuggestion& s : found) {
                if (m_suggestions.size() == 8 || s.score < first - 10)
                    break;
                QString text = QString::fromStdString(s.text);
                // At most 63 characters.
                if (text.toStdU32String().size() > static_cast<size_t>(kMaxWordCharacters)) {
                    text = QString::fromStdU32String(
                        text.toStdU32String().substr(0, kMaxWordCharacters));
                }
                m_suggestions.push_back(text);
            }
        }
    }
    for (int i = 0; i < 8; ++i) {
        QAction* action = FindAction(menu, firstId + i);
        if (action == nullptr)
            continue;
        if (static_cast<size_t>(i) < m_suggestions.size()) {
            action->setText(m_suggestions[static_cast<size_t>(i)]);
        } else {
            menu->removeAction(action);
            if (action->parent() == menu)
                delete action;
        }
    }
    // All eight places are gone by now, so the separator that followed them would open the menu.
    if (m_suggestions.empty()) {
        RemoveFirstItem(menu);
    }
    // AddWordToLexicon refuses while checking is off, so both of its commands are greyed out then,
    // as they are for a word without suggestions.
    if (m_suggestions.empty() || !m_checkingOn) {
        if (QAction* a = FindAction(menu, ignoreAllId))
            a->setEnabled(false);
        if (QAction* a = FindAction(menu, addId))
            a->setEnabled(false);
    }
    return static_cast<int>(m_suggestions.size());
}

void CSpellCheckEdit::RemoveSuggestionItems(QMenu* menu, int firstId, int id1, int id2, int id3) {
    for (int i = 0; i < 8; ++i) {
        if (QAction* action = FindAction(menu, firstId + i)) {
            menu->removeAction(action);
            if (action->parent() == menu)
                delete action;
        }
    }
    RemoveFirstItem(menu);
    for (int id : {id1, id2, id3}) {
        if (QAction* a = FindAction(menu, id))
            a->setEnabled(false);
    }
    // With the list empty, a suggestion id from an earlier menu no longer finds a word to put in.
    m_suggestions.clear();
}

void CSpellCheckEdit::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(CreateContextMenu(viewport()->mapFromGlobal(event->globalPos())));
    QPointer<CSpellCheckEdit> self(this);
    QAction* chosen = menu->exec(event->globalPos());
    if (self && chosen != nullptr && chosen->data().isValid()) {
        OnMenuCommand(chosen->data().toInt());
    }
}

bool CSpellCheckEdit::OnMenuCommand(int id) {
    if (id >= m_firstSuggestionId && id < m_firstSuggestionId + 8) {
        ReplaceWithSuggestion(id);
        return true;
    }
    switch (id) {
        case kSpellIgnoreAllId:
            IgnoreAll();
            return true;
        case kSpellAddToDictionaryId:
            AddToDictionary();
            return true;
        case kSpellCheckWordId:
            CheckWord();
            return true;
        case kSpellCheckSelectionId:
            CheckSelection(parentWidget());
            return true;
        case kEditCutId:
            cut();
            return true;
        case kEditCopyId:
            copy();
            return true;
        case kEditPasteId:
            paste();
            return true;
        case kEditSelectAllId:
            selectAll();
            return true;
        default:
            return false;
    }
}

// --- the spelling commands ------------------------------------------------------

void CSpellCheckEdit::ReplaceWithSuggestion(int commandId) {
    // An id below the first would wrap round to a huge index, and the test below refuses that as
    // well.
    const size_t index = static_cast<size_t>(commandId - m_firstSuggestionId);
    if (index >= m_suggestions.size())
        return;
    QString word;
    int start = -1;
    if (GetWordAt(m_contextPosition, &word, &start) == 0)
        return;
    // The part that was checked: a closing apostrophe or a final full stop
    // stays in the text.
    TypedWord typed = TypedWordToCheck(View(word));
    WordSpan checked = WithoutFinalStops(typed.text, {0, static_cast<int>(typed.text.size())});
    // Only the checked part is replaced: for "wrld." at 30 the length is 4, so 30 to 34 is
    // exchanged and the full stop stays.
    ReplaceWordText(start, start + checked.length, m_suggestions[index]);
    // The replacement was handled as the control's own change, which skips the caret tracking, so
    // the word at the caret is noted again here.
    TrackCaretWord();
}

int CSpellCheckEdit::AddWordToLexicon(bool userLexicon) {
    if (!m_checkingOn)
        return -1;
    QString word;
    int start = -1;
    if (GetWordAt(m_contextPosition, &word, &start) == 0)
        return -1;
    SpellEngine& engine = Engine();
    TypedWord typed = TypedWordToCheck(View(word));
    // A full stop that ends the text is not part of the word added.
    typed.text.resize(static_cast<size_t>(
        WithoutFinalStops(typed.text, {0, static_cast<int>(typed.text.size())}).length));
    int16_t lexId =
        engine.SSCE_GetLexId(userLexicon ? engine.SSCE_GetSelUserLexFile() : std::string());
    if (lexId & kSpellIdFailed)
        return -1;
    if (engine.SSCE_AddToLex(engine.SSCE_GetSid(), lexId, Utf16ToUtf8(typed.text), kLexIgnore,
                             "") != 0) {
        return -1;
    }
    // Every occurrence of the word is checked again.
    QTextCursor found(document());
    const QString needle = QString::fromStdU16String(typed.text);
    while (true) {
        // Each search goes on behind the last hit, so the loop moves through the text and ends
        // when find returns a null cursor.
        found = document()->find(
            needle, found, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        QString occurrence;
        int occurrenceStart = -1;
        // The hit is widened to the word as the checker sees it, which can include more than the
        // searched text. CheckTypedWord then removes its mark if the engine now accepts it.
        GetWordAt(found.selectionStart(), &occurrence, &occurrenceStart);
        if (occurrenceStart >= 0)
            CheckTypedWord(occurrence, occurrenceStart);
    }
    return 0;
}

void CSpellCheckEdit::IgnoreAll() {
    AddWordToLexicon(false);
}

void CSpellCheckEdit::AddToDictionary() {
    AddWordToLexicon(true);
}

namespace {

int AskMessage(QWidget* parent, const QString& text, const QString& caption, unsigned buttons) {
    CPlainMessageBox box(parent);
    return box.Show(text, caption, buttons, kNoDefaultButton);
}

}  // namespace

void CSpellCheckEdit::CheckWord() {
    if (TextLength() == 0)
        return;
    QString word;
    int start = -1;
    if (GetWordAt(m_contextPosition, &word, &start) == 0)
        return;
    QTextCursor saved = textCursor();
    QTextCursor select(document());
    // The engine works on the selection here, so the word at the clicked position is selected
    // first.
    select.setPosition(start);
    select.setPosition(start + word.size(), QTextCursor::KeepAnchor);
    setTextCursor(select);
    // The engine's dialog and the message boxes run their own event loops, in which the edit can
    // be destroyed. The pointer is tested after each of them before a member is used.
    QPointer<CSpellCheckEdit> self(this);
    QWidget* parent = parentWidget() != nullptr ? parentWidget() : this;
    SpellEngine& engine = Engine();
    if (engine.SSCE_InitCheckBlock(parent, m_target.get(), true) >= 0 && self) {
        uint32_t checked = 0, changed = 0, errors = 0;
        engine.SSCE_GetStatistics(&checked, &changed, &errors);
        // Without an error the engine had nothing to show, so the user is told that the word is
        // right.
        if (errors == 0) {
            AskMessage(parent, tr("The current word is not misspelled."), tr("Check Spelling"),
                       kMessageButtonOk);
        }
        if (self &&
            AskMessage(parent,
                       tr("Finished spell checking the current word.  Do you want to check the "
                          "entire message."),
                       tr("Check Spelling"), kMessageButtonYes | kMessageButtonNo) ==
                static_cast<int>(kMessageButtonYes) &&
            self) {
            CheckBlock(parent, false);
        }
    }
    if (!self)
        return;
    saved.setPosition(std::min(saved.anchor(), TextLength()));
    setTextCursor(saved);
}

bool CSpellCheckEdit::CheckBlock(QWidget* parent, bool selectionOnly) {
    SpellEngine& engine = Engine();
    QPointer<CSpellCheckEdit> self(this);
    // A negative result means the check did not run to its end, for instance because it was
    // cancelled. No figures are shown then, and the caller learns it from the false.
    if (engine.SSCE_InitCheckBlock(parent, m_target.get(), selectionOnly) < 0 || !self) {
        return false;
    }
    uint32_t checked = 0, changed = 0, errors = 0;
    engine.SSCE_GetStatistics(&checked, &changed, &errors);
    QString text = tr("Finished spelling check of the %1.\n%2 words checked, %3 errors detected, "
                      "%4 words changed.")
                       .arg(selectionOnly ? tr("selection") : tr("message"))
                       .arg(checked)
                       .arg(errors)
                       .arg(changed);
    // No member is used after this box closes, as the edit may be gone by then; CheckWord and
    // CheckSelection test their own pointers afterwards.
    AskMessage(parent, text, tr("Check Spelling Results"), kMessageButtonOk);
    return true;
}

void CSpellCheckEdit::CheckSelection(QWidget* parent) {
    if (parent == nullptr)
        parent = this;
    QTextCursor saved = textCursor();
    // Kept as plain numbers, because the check moves the selection from word to word. They are
    // clamped when restored, since corrections may have made the text shorter.
    const int anchor = saved.anchor();
    const int position = saved.position();
    QPointer<CSpellCheckEdit> self(this);
    const bool selection = saved.hasSelection();
    bool ok = CheckBlock(parent, selection);
    if (!self)
        return;
    // The whole message is offered only after a selection was checked to its end; otherwise the
    // message has been checked already or the user broke off.
    if (ok && selection &&
        AskMessage(parent,
                   tr("Finished spell checking the current selection.  Do you want to check the "
                      "entire message."),
                   tr("Check Spelling"),
                   kMessageButtonYes | kMessageButtonNo) == static_cast<int>(kMessageButtonYes) &&
        self) {
        CheckBlock(parent, false);
    }
    if (!self)
        return;
    QTextCursor restored(document());
    restored.setPosition(std::clamp(anchor, 0, TextLength()));
    restored.setPosition(std::clamp(position, 0, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(restored);
}

void CSpellCheckEdit::ShowOptionsDialog(QWidget* parent) {
    (void)parent;
    QPointer<CSpellCheckEdit> self(this);
    Engine().OptionsDlg(m_target.get());
    if (self && m_checkingOn) {
        // The options decide which words are marked.
        m_checkingOn = false;
        EnableCheckAsYouType(true);
    }
}

void CSpellCheckEdit::ShowDictionariesDialog(QWidget* parent) {
    QPointer<CSpellCheckEdit> self(this);
    Engine().SSCE_DictionariesDlg(parent, m_target.get());
    if (self && m_checkingOn) {
        // Words added or removed in the dialog change what counts as misspelled. The flag goes off
        // first because EnableCheckAsYouType(true) does nothing while it is on.
        m_checkingOn = false;
        EnableCheckAsYouType(true);
    }
}

// --- the engine's messages -----------------------------------------------------

void CSpellCheckEdit::EngineIgnore(int position, int length, bool all) {
    // A single ignore touches the record of this one occurrence; the same word elsewhere keeps its
    // mark.
    if (!all) {
        if (m_marks.Ignore(position, position + length))
            RefreshOverlay(position, position + length);
        return;
    }
    const QString text = DocumentText(document(), position, position + length);
    QTextCursor found(document());
    // The search starts at the occurrence being ignored and runs to the end of the text, so
    // occurrences before it are left as they are.
    found.setPosition(position);
    while (true) {
        found = document()->find(text, found, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        // The search also hits places without a mark; only where Ignore reports a change is the
        // paragraph drawn again.
        if (m_marks.Ignore(found.selectionStart(), found.selectionEnd())) {
            RefreshOverlay(found.selectionStart(), found.selectionEnd());
        }
    }
}

void CSpellCheckEdit::EngineChanged(int position, int length) {
    if (m_marks.Unmark(position, position + length))
        RefreshOverlay(position, position + length);
}

intptr_t CSpellCheckEdit::ShowEngineDialog(int code, LParam data) {
    QWidget* parent = parentWidget() != nullptr ? parentWidget() : this;
    SpellEngine& engine = Engine();
    void* engineData = reinterpret_cast<void*>(data);
    switch (code) {
        case kSpellShowCheckDialog: {
            // The engine only needs to know whether the user cancelled; every other way of closing
            // the dialog gives 0.
            intptr_t result = RunCheckSpellingDialog(parent, engine, engineData);
            return result == IDCANCEL ? kSpellCheckCancelled : 0;
        }
        case kSpellShowDictionaries:
            RunDictionariesDialog(parent, engine, engineData);
            return 0;
        case kSpellShowOptions:
            RunSpellOptionsDialog(parent, engine, engineData);
            return 0;
        default:
            return 0;
    }
}

LResult CSpellCheckEdit::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message != WM_SPELL_ENGINE) {
        return 0;
    }
    const int code = static_cast<int>(wParam);
    // Only the ignore and changed codes carry a range. For the others lParam is a position or the
    // dialog's data, so `range` must not be read there.
    const auto* range = reinterpret_cast<const SpellRange*>(lParam);
    switch (code) {
        case kSpellIgnore:
            if (range != nullptr)
                EngineIgnore(range->position, range->length, false);
            return 0;
        case kSpellChanged:
        case kSpellChangedAll:
            if (range != nullptr)
                EngineChanged(range->position, range->length);
            return 0;
        case kSpellIgnoreAll:
            if (range != nullptr)
                EngineIgnore(range->position, range->length, true);
            return 0;
        case kSpellShowCheckDialog:
        case kSpellShowDictionaries:
        case kSpellShowOptions:
            return ShowEngineDialog(code, lParam);
        case kSpellIsLink:
            return IsLinkAt(static_cast<int>(lParam)) ? 1 : 0;
        case kSpellOwnChange:
            // Announces that the next change comes from the engine. OnContentsChange uses the flag
            // up with the first change it handles, so it has to be sent before each replacement.
            m_engineChange = true;
            return 0;
        default:
            return 0;
    }
}

}  // namespace vantrel
