/*
 * Runs a rich text control that finds links in its text, draws and opens them, moves RTF in and
 * out, and tells its parent about changes. A text change reaches OnTextChange, which brings the
 * link records up to date first, then lets the base class act, then posts a note. Drawing and the
 * mouse handlers read those same records, and links are shown through overlay formats, not written
 * into the document. Posted notes wait in a process-wide queue until the receiver takes them by
 * serial number, while length changes are sent directly.
 */
#include "foundation/ui/richedit/MessageTextCtrl.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/richedit/BodyPicture.h"
#include "foundation/ui/richedit/RtfTextDocument.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/Opener.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

// The CHOOSEFONT flag that makes colour, underline and strike-out count.
constexpr uint32_t kFontEffects = 0x100;
// A change above this many characters shows the wait cursor.
constexpr int kWaitCursorChars = 10000;
// The text read around a change for its links: enough for a link reaching
// into the change and for every record it touches.
constexpr int kScanWindow = 2 * (kMaxLinkLength + 1);

// Shows the wait cursor for the life of the object. Override cursors form a stack, so the flag is
// kept to make sure that only a cursor pushed here is popped here.
class WaitCursor {
public:
    explicit WaitCursor(bool on) : m_on(on) {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

}  // namespace

CMessageTextCtrl::CMessageTextCtrl(QWidget* parent, bool displayOnly) : CSpellCheckEdit(parent) {
    // This copies just the properties set explicitly on the theme font. The family and the
    // switched-off styles are written out below so that the format holds them in any case and they
    // take effect when it is merged or inserted.
    m_bodyFormat.setFont(ThemeFont(4), QTextCharFormat::FontPropertiesSpecifiedOnly);
    m_bodyFormat.setFontFamilies(QStringList{ThemeFont(4).family()});
    m_bodyFormat.setFontWeight(QFont::Normal);
    m_bodyFormat.setFontItalic(false);
    m_bodyFormat.setFontUnderline(false);
    m_bodyFormat.setFontStrikeOut(false);
    document()->setDefaultFont(ThemeFont(4));
    setCurrentCharFormat(m_bodyFormat);
    ApplyParagraphIndent();
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    SetDisplayOnly(displayOnly);
}

CMessageTextCtrl::~CMessageTextCtrl() = default;

void CMessageTextCtrl::SetDisplayOnly(bool displayOnly) {
    m_displayOnly = displayOnly;
    // setReadOnly picks interaction flags of its own, so the flags wanted here must be set after
    // it.
    setReadOnly(displayOnly);
    if (displayOnly) {
        // Text can still be selected with the mouse and copied, and links
        // clicked; no caret is shown.
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, kDisplayBackground);
        setPalette(palette);
        // A later return to editing does not switch checking on again; a caller that wants it must
        // enable it.
        if (CheckAsYouType())
            EnableCheckAsYouType(false);
    } else {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        // An empty palette drops the display background, and the control inherits its colours
        // again.
        setPalette(QPalette());
    }
    viewport()->setCursor(displayOnly ? Qt::ArrowCursor : Qt::IBeamCursor);
}

int CMessageTextCtrl::ControlIdForNotifications() const {
    return GetControlId(this);
}

std::u16string CMessageTextCtrl::Text() const {
    // toPlainText swaps separators and hard spaces one for one, so an index into this text is also
    // a document position. The link code relies on that.
    return document()->toPlainText().toStdU16String();
}

// Gives one character for each position in [from, to), so index i stands for document position
// from + i. Example: "abc" at 10 and "de" at 14, asked for 11 to 16, give "bc", a separator and
// "de", five characters. Paragraph ends appear as U+2029 here, while Text gives line feeds.
std::u16string CMessageTextCtrl::TextRange(const QTextBlock& first, int from, int to) const {
    // Paragraph by paragraph, from the one holding `from`: a cursor's
    // selected text reads the whole document's buffer.
    std::u16string text;
    text.reserve(static_cast<size_t>(std::max(0, to - from)));
    int position = first.position();
    for (QTextBlock block = first; block.isValid() && position < to; block = block.next()) {
        const QString blockText = block.text();
        const int start = std::max(0, from - position);
        const int end = std::min(static_cast<int>(blockText.size()), to - position);
        if (end > start) {
            text.append(reinterpret_cast<const char16_t*>(blockText.constData()) + start,
                        static_cast<size_t>(end - start));
        }
        position += block.length();
        // The position has already moved to the next paragraph, so position - 1 is the separator
        // just passed. The last paragraph adds none.
        if (position - 1 < to && position - 1 >= from && block.next().isValid()) {
            text += char16_t(0x2029);
        }
    }
    return text;
}

// --- notifications to the parent -----------------------------------------------

namespace {

// Limits the notes nobody has taken: adding one more drops the oldest, and its serial then finds
// nothing.
constexpr size_t kKeptNotifications = 256;

// The mutex guards both the counter and the queue. Messages carry the serial instead of a pointer,
// so a message that is never delivered leaves behind no more than a queued note, which the limit
// above eventually drops.
struct PostedNotifications {
    std::mutex mutex;
    LParam next = 1;
    std::deque<std::pair<LParam, BodyNotification>> notes;
};

// Created on first use and shared by all controls of the process.
PostedNotifications& Posted() {
    static PostedNotifications posted;
    return posted;
}

}  // namespace

bool PostBodyNotification(QObject* target, const BodyNotification& note) {
    PostedNotifications& posted = Posted();
    LParam serial = 0;
    {
        // The note is queued before its message is posted, so a receiver on another thread cannot
        // look for it too early. The lock ends with this block because TakeBodyNotification locks
        // the same mutex, which is not recursive.
        std::lock_guard<std::mutex> lock(posted.mutex);
        serial = posted.next++;
        posted.notes.emplace_back(serial, note);
        if (posted.notes.size() > kKeptNotifications)
            posted.notes.pop_front();
    }
    // When posting fails no receiver will ask for the serial, so the note is taken back out.
    if (PostWindowMessage(target, WM_BODY_NOTIFY, static_cast<WParam>(note.controlId), serial)) {
        return true;
    }
    (void)TakeBodyNotification(serial);
    return false;
}

// Hands out a note once. A second call with the same serial gives none, as does a serial whose
// note was dropped.
std::optional<BodyNotification> TakeBodyNotification(LParam serial) {
    PostedNotifications& posted = Posted();
    std::lock_guard<std::mutex> lock(posted.mutex);
    for (auto it = posted.notes.begin(); it != posted.notes.end(); ++it) {
        if (it->first == serial) {
            BodyNotification note = std::move(it->second);
            posted.notes.erase(it);
            return note;
        }
    }
    return std::nullopt;
}

// --- text in and out ---------------------------------------------------------

void CMessageTextCtrl::SetText(const QString& text) {
    // OnTextChange posts change notes only while this is set, so the parent hears nothing of
    // changes made before the first text arrives.
    m_textSet = true;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    // The first paragraph survives the replacement of its text, so its old format has to be
    // cleared separately.
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.insertText(text, m_bodyFormat);
    setCurrentCharFormat(m_bodyFormat);
    ApplyParagraphIndent();
    QTextCursor start(document());
    setTextCursor(start);
}

void CMessageTextCtrl::StreamIn(std::string_view rtf, bool selectionOnly) {
    m_textSet = true;
    QTextCursor cursor = textCursor();
    // Without selectionOnly the whole document is replaced and the caret goes to the start. With
    // it only the selection is replaced, and the caret goes where InsertRtf leaves the cursor.
    if (!selectionOnly)
        cursor.select(QTextCursor::Document);
    InsertRtf(cursor, rtf);
    if (!selectionOnly) {
        ApplyParagraphIndent();
        setTextCursor(QTextCursor(document()));
    } else {
        setTextCursor(cursor);
    }
}

void CMessageTextCtrl::ApplyParagraphIndent() {
    // On the root frame: the RTF writer reads only the paragraphs' own
    // formats, so what is stored or sent stays as the writer typed it.
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const qreal left = document()->documentMargin() + kParagraphIndent;
    // Several callers come here after each new text; with the margin already in place nothing is
    // touched or laid out again.
    if (format.leftMargin() == left)
        return;
    // Setting the frame format marks the document as modified and reports a change, though no text
    // differs. Signals are held back until the function returns and the flag is put back, so the
    // indent does not pass for an edit by the user.
    const bool modified = document()->isModified();
    const QSignalBlocker quiet(document());
    format.setLeftMargin(left);
    root->setFrameFormat(format);
    // The paragraphs already laid out move in too.
    document()->markContentsDirty(0, document()->characterCount());
    document()->setModified(modified);
    viewport()->update();
}

std::string CMessageTextCtrl::StreamOut(bool selectionOnly) const {
    return selectionOnly ? SelectionToRtf(textCursor()) : DocumentToRtf(*document());
}

QMimeData* CMessageTextCtrl::createMimeDataFromSelection() const {
    // The document's own mime data lists a fixed set of formats; ours offers
    // its text and HTML beside the RTF.
    std::unique_ptr<QMimeData> base(CSpellCheckEdit::createMimeDataFromSelection());
    // The base object is freed on return; the new one passes to the caller. Without a selection it
    // carries no RTF.
    auto* mime = new QMimeData;
    if (base) {
        mime->setText(base->text());
        if (base->hasHtml())
            mime->setHtml(base->html());
    }
    if (textCursor().hasSelection()) {
        AddRtfToMimeData(*mime, SelectionToRtf(textCursor()));
    }
    return mime;
}

void CMessageTextCtrl::insertFromMimeData(const QMimeData* source) {
    // Rich text from a program that offers RTF and no HTML comes in as RTF.
    if (source != nullptr && !source->hasHtml() && !isReadOnly()) {
        const std::string rtf = RtfFromMimeData(*source);
        if (!rtf.empty()) {
            QTextCursor cursor = textCursor();
            InsertRtf(cursor, rtf);
            setTextCursor(cursor);
            return;
        }
    }
    CSpellCheckEdit::insertFromMimeData(source);
}

// --- links ---------------------------------------------------------------------

void CMessageTextCtrl::ScanLinks(int start, int length) {
    const std::u16string text = Text();
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function. The text begins at position 0, so the ranges found are document positions and
    // can go straight to the records.
    for (const CLinkRange& link : vantrel::ScanLinks(text, start, length)) {
        m_links.Rescan(text, link.start, link.end);
    }
    RefreshOverlay(start, start + length);
}

void CMessageTextCtrl::ScanEmailAddresses(int start, int length) {
    const std::u16string text = Text();
    for (const CLinkRange& link : vantrel::ScanEmailAddresses(text, start, length)) {
        m_links.Rescan(text, link.start, link.end);
    }
    RefreshOverlay(start, start + length);
}

bool CMessageTextCtrl::IsLinkValid(const CLinkRange& link) const {
    return vantrel::IsLinkValid(Text(), link);
}

bool CMessageTextCtrl::IsLinkAt(int position) const {
    return m_links.At(position) != nullptr;
}

void CMessageTextCtrl::OnTextChange(const TextChange& change) {
    // The flag is off while TrackContextMenu or EnableCheckAsYouType runs, and changes reported in
    // that time do not reach the link records.
    if (m_linkReady)
        HandleLinkChange(change);
    CSpellCheckEdit::OnTextChange(change);
    if (!m_displayOnly && m_textSet) {
        (void)PostBodyNotification(parentWidget(),
                                   {this, ControlIdForNotifications(), kBodyChangeCode, QString()});
    }
}

void CMessageTextCtrl::HandleLinkChange(const TextChange& change) {
    // An empty document has no links and no text to take a format from, so typing starts again in
    // the body format.
    if (change.newLength == 0) {
        m_links.Clear();
        setCurrentCharFormat(m_bodyFormat);
        NotifyDeletion(change);
        return;
    }
    // The records still hold positions from before the change. They have to take in the edit
    // before Rescan works with positions in the new text.
    m_links.ApplyEdit(change.position, change.removed, change.added);
    const int from = change.position;
    const int to = change.position + change.added;
    WaitCursor wait(change.added > kWaitCursorChars);
    // The text of the change's paragraphs (a link never crosses one), at
    // most two links' length beyond the change on each side: enough for a
    // link reaching into it and for every record it touches.
    const QTextBlock first = document()->findBlock(from);
    const QTextBlock last = document()->findBlock(to);
    const int firstStart = first.position();
    // The paragraph's length counts its separator, which is left out: a paragraph at 100 with
    // length 21 ends at 120. Past the last paragraph the document's length serves instead.
    const int lastEnd = last.isValid() ? last.position() + last.length() - 1 : change.newLength;
    const int windowStart = std::max(firstStart, from - kScanWindow);
    const int windowEnd = std::min(lastEnd, to + kScanWindow);
    // The window keeps the cost of a keystroke from growing with the document. Its text starts at
    // windowStart, not 0, so Rescan is given that offset to relate text indexes to document
    // positions.
    const std::u16string text = TextRange(first, windowStart, windowEnd);
    const auto [scannedFrom, scannedTo] = m_links.Rescan(text, from, to, windowStart);
    // The paragraphs of the change are drawn again after this (the overlay
    // hears of the change after us).
    (void)scannedFrom;
    (void)scannedTo;
    // Called last, so the link records already match the new text when the parent handles the
    // message.
    NotifyDeletion(change);
}

void CMessageTextCtrl::NotifyDeletion(const TextChange& change) {
    // Text went (a format change reports as many removed as added), or an
    // embedded picture came in again (an undo of its deletion): the parent
    // keeps count of the pictures.
    const bool shorter = change.removed > 0 && change.removed != change.added;
    const bool pictureIn =
        change.added > 0 && change.removed != change.added &&
        BodyRangeHasObject(*document(), change.position, change.position + change.added);
    // Replacing three characters with five counts too and reports a length change of +2. Four
    // replaced by four sends nothing, since the counts look like those of a format change.
    if (shorter || pictureIn) {
        // This lives on the stack, so the message is sent and not posted: the pointer holds only
        // during the call, and the parent must copy what it wants to keep.
        BodyDeletion deletion{change.position, change.newLength - change.oldLength};
        SendWindowMessage(parentWidget(), WM_BODY_NOTIFY2,
                          static_cast<WParam>(ControlIdForNotifications()),
                          reinterpret_cast<LParam>(&deletion));
    }
}

void CMessageTextCtrl::DecorateBlock(const QTextBlock& block,
                                     std::vector<OverlayFormat>& formats) const {
    CSpellCheckEdit::DecorateBlock(block, formats);
    if (!m_linksShown)
        return;
    const int start = block.position();
    const int end = start + block.length();
    QTextCharFormat look;
    look.setFontUnderline(true);
    look.setForeground(kLinkColour);
    const auto& links = m_links.All();
    // Stopping at the first link that starts at or after the block's end relies on the records
    // being in order of position.
    for (size_t i = m_links.FirstEndingAfter(start); i < links.size() && links[i].start < end;
         ++i) {
        const CLinkRange& link = links[i];
        // Both ranges are half open, and one shared character is enough to hide the whole link.
        const bool hidden =
            std::any_of(m_hiddenLinks.begin(), m_hiddenLinks.end(),
                        [&](const auto& r) { return link.start < r.second && r.first < link.end; });
        if (hidden)
            continue;
        const int from = std::max(static_cast<int>(link.start), start);
        const int to = std::min(static_cast<int>(link.end), end);
        // Overlay ranges count from the block's start: a link from 110 to 130 in a block at 100
        // becomes offset 10, length 20.
        formats.push_back({from - start, to - from, look});
    }
}

void CMessageTextCtrl::ShowLinks(bool selectionOnly) {
    const QTextCursor cursor = textCursor();
    if (selectionOnly && cursor.hasSelection()) {
        // A hidden range goes as a whole once the selection touches it: selecting 20 to 30 also
        // brings back the rest of a range from 10 to 50. The overall switch m_linksShown is left
        // alone here.
        std::erase_if(m_hiddenLinks, [&](const auto& r) {
            return r.first < cursor.selectionEnd() && cursor.selectionStart() < r.second;
        });
    } else {
        m_hiddenLinks.clear();
        m_linksShown = true;
    }
    RefreshOverlay(0, TextLength());
}

void CMessageTextCtrl::HideLinks(bool selectionOnly) {
    const QTextCursor cursor = textCursor();
    if (selectionOnly && cursor.hasSelection()) {
        // Stored as a range of positions, not as a list of links, so DecorateBlock tests each link
        // against it when drawing.
        m_hiddenLinks.emplace_back(cursor.selectionStart(), cursor.selectionEnd());
    } else {
        m_linksShown = false;
    }
    RefreshOverlay(0, TextLength());
}

void CMessageTextCtrl::ShowSpellingMarks(bool selectionOnly) {
    const QTextCursor cursor = textCursor();
    if (selectionOnly && cursor.hasSelection()) {
        ShowMarksInRange(cursor.selectionStart(), cursor.selectionEnd());
    } else {
        ShowAllMarks();
    }
}

void CMessageTextCtrl::HideSpellingMarks(bool selectionOnly) {
    const QTextCursor cursor = textCursor();
    if (selectionOnly && cursor.hasSelection()) {
        HideMarksInRange(cursor.selectionStart(), cursor.selectionEnd());
    } else {
        HideAllMarks();
    }
}

const CLinkRange* CMessageTextCtrl::LinkAtPoint(const QPoint& at) const {
    // The point must lie on the character itself: not right of a link that
    // ends its line, nor below it.
    const QPointF documentPoint(at.x() + horizontalScrollBar()->value(),
                                at.y() + verticalScrollBar()->value());
    // The point is in viewport coordinates and the layout wants document ones, hence the scroll
    // offsets above: y 20 scrolled down by 300 is 320. ExactHit gives -1 where there is no
    // character.
    const int position = document()->documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    if (position < 0)
        return nullptr;
    const CLinkRange* link = m_links.At(position);
    if (link == nullptr)
        return nullptr;
    // hitTest answers with the nearer edge of a character: check both sides.
    const QRect before = cursorRect([&] {
        QTextCursor c(document());
        c.setPosition(position);
        return c;
    }());
    // Allows two pixels below the line before the point counts as off the link.
    if (at.y() < before.top() || at.y() > before.bottom() + 2)
        return nullptr;
    return link;
}

void CMessageTextCtrl::ActivateLink(const CLinkRange& link) {
    const std::u16string text = Text();
    // Checks the record against the text as it stands now, before its offsets are used to cut out
    // the link.
    if (!vantrel::IsLinkValid(text, link))
        return;
    const std::u16string_view linkText =
        std::u16string_view(text).substr(link.start, link.end - link.start);
    if (link.kind == kWebLink) {
        // Kept even when WebLinkTarget finds nothing to open. Links of other kinds are not opened
        // here; their address goes to the parent.
        m_webAddress = QString::fromStdU16String(std::u16string(linkText));
        if (const auto target = WebLinkTarget(linkText)) {
            OpenLink(QString::fromStdString(*target));  // a failure is not reported
        }
        return;
    }
    (void)PostBodyNotification(parentWidget(),
                               {this, ControlIdForNotifications(), kBodyAddressCode,
                                QString::fromStdString(EmailLinkAddress(linkText))});
}

// --- mouse, keys, cursors ------------------------------------------------------

void CMessageTextCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_buttonDown = true;
    CSpellCheckEdit::mousePressEvent(event);
}

void CMessageTextCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // Only a plain left click opens a link; with Shift or Ctrl held it does not.
    const bool click = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    // The base class goes first so that the selection is final when it is tested below.
    CSpellCheckEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_buttonDown = false;
    // A click, not the end of a drag selection.
    if (click && !textCursor().hasSelection()) {
        if (const CLinkRange* link = LinkAtPoint(event->position().toPoint())) {
            // The pointer leads into the link records, which may change while the link is being
            // opened, so a copy is used.
            const CLinkRange copy = *link;
            ActivateLink(copy);
        }
    }
    UpdateCursor(event->position().toPoint());
}

void CMessageTextCtrl::mouseMoveEvent(QMouseEvent* event) {
    CSpellCheckEdit::mouseMoveEvent(event);
    // Comes after the base class so that the shape chosen here is the last one set.
    UpdateCursor(event->position().toPoint());
}

void CMessageTextCtrl::UpdateCursor(const QPoint& at) {
    Qt::CursorShape shape;
    const QTextCursor cursor = textCursor();
    const int position = cursorForPosition(at).position();
    // The order of these tests decides: not ready wins over the selection, and the selection over
    // a link beneath it. The selection's edges do not count, so for 5 to 10 only positions 6 to 9
    // are inside.
    if (!m_linkReady || !Ready()) {
        shape = Qt::WaitCursor;
    } else if (cursor.hasSelection() && position > cursor.selectionStart() &&
               position < cursor.selectionEnd()) {
        shape = m_buttonDown ? Qt::IBeamCursor : Qt::ArrowCursor;
    } else if (LinkAtPoint(at) != nullptr) {
        shape = m_buttonDown ? Qt::IBeamCursor : Qt::PointingHandCursor;
    } else {
        shape = m_displayOnly ? Qt::ArrowCursor : Qt::IBeamCursor;
    }
    viewport()->setCursor(shape);
}

void CMessageTextCtrl::keyReleaseEvent(QKeyEvent* event) {
    CSpellCheckEdit::keyReleaseEvent(event);
}

// --- menus and fonts ------------------------------------------------------------

void CMessageTextCtrl::TrackContextMenu(QMenu* popup, int x, int y, int firstSuggestionId,
                                        int /*unused*/, int ignoreAllId, int addId,
                                        int checkWordId) {
    // Until it is set again, UpdateCursor shows the wait cursor and text changes bypass the link
    // records.
    m_linkReady = false;
    if (TextLength() > 0) {
        FillSuggestionMenu(popup, QPoint(x, y), firstSuggestionId, ignoreAllId, addId);
    } else {
        // Empty text has no word to suggest for, so the items are taken out of the menu instead of
        // being filled.
        RemoveSuggestionItems(popup, firstSuggestionId, ignoreAllId, addId, checkWordId);
    }
    m_linkReady = true;
}

void CMessageTextCtrl::PrepareFontDialog(ChosenFont* font) const {
    const QTextCharFormat format = textCursor().charFormat();
    font->font = format.font();
    // Text without a size of its own shows at the document's default size, so the dialog is given
    // that one.
    if (!format.hasProperty(QTextFormat::FontPointSize)) {
        font->font.setPointSizeF(document()->defaultFont().pointSizeF());
    }
    font->colour = format.foreground().style() != Qt::NoBrush ? format.foreground().color()
                                                              : palette().color(QPalette::Text);
    // Tells ApplyChosenFont to take over the colour as well.
    font->flags = kFontEffects;
}

void CMessageTextCtrl::ApplyChosenFont(const ChosenFont& chosen) {
    QTextCharFormat format;
    format.setFontFamilies(QStringList{chosen.font.family()});
    // A font sized in pixels reports -1 points; the text then keeps its present size.
    if (chosen.font.pointSizeF() > 0)
        format.setFontPointSize(chosen.font.pointSizeF());
    // Weights are reduced to two: Medium turns into Bold, Light into Normal.
    format.setFontWeight(chosen.font.weight() > QFont::Normal ? QFont::Bold : QFont::Normal);
    format.setFontItalic(chosen.font.italic());
    format.setFontUnderline(chosen.font.underline());
    format.setFontStrikeOut(chosen.font.strikeOut());
    if (chosen.flags & kFontEffects)
        format.setForeground(chosen.colour);
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        // Merging changes only the properties set above and leaves the others in the selected
        // text.
        cursor.mergeCharFormat(format);
    } else {
        // Without a selection the choice is the default format from here on.
        m_bodyFormat.merge(format);
        mergeCurrentCharFormat(format);
    }
    CSpellCheckEdit::ApplyChosenFont(chosen);
}

void CMessageTextCtrl::EnableCheckAsYouType(bool on) {
    // Changes reported while the base class switches skip the link records. The wait cursor stays
    // until the function returns, after the flag is set again.
    m_linkReady = false;
    WaitCursor wait(true);
    CSpellCheckEdit::EnableCheckAsYouType(on);
    m_linkReady = true;
}

}  // namespace vantrel
