// The rich-text control that shows and edits a message body: the Read
// view's body (display only) and, through the undo edit, the compose view's.
//
// On top of the spell-checking edit it finds web addresses, network paths
// and e-mail addresses and shows them as links: underlined, in the link
// colour, drawn over the text like the spelling marks, so a link look never
// becomes a format of the document and never reaches saved, copied, printed
// or sent rich text. The link records follow every edit and the changed
// lines are scanned again. A click on a web link hands it to the opener
// (http and https, and "www." as http; every other kind is shown and not
// opened); a click on an e-mail link hands the address to the parent with
// WM_BODY_NOTIFY. The control also owns the body's default format, the
// cursor shapes, the font dialog's bridge and the context menu.
#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ui/richedit/SpellCheckEdit.h"
#include "foundation/ui/richedit/rules/LinkScan.h"

class QMenu;
class QTextBlock;

namespace vantrel {

// Posted to the parent: wParam the control's id, lParam the serial of a
// BodyNotification, which the parent takes once with TakeBodyNotification
// (an e-mail link was clicked: code 1176; the text changed: code 768).
inline constexpr uint32_t WM_BODY_NOTIFY = WM_USER + 251;  // 0x4FB
// Sent to the parent after a deletion, and after an insertion that brought
// an embedded picture back: lParam a BodyDeletion*.
inline constexpr uint32_t WM_BODY_NOTIFY2 = WM_USER + 252;  // 0x4FC
inline constexpr int kBodyAddressCode = 1176;
inline constexpr int kBodyChangeCode = 768;  // EN_CHANGE

// A notification as the parent takes it: the values the control posted,
// whatever became of the control since (`from` is for comparing only).
struct BodyNotification {
    QObject* from = nullptr;
    int controlId = 0;
    int code = 0;
    QString address;  // code 1176: the address, without a "mailto:" or other scheme
};

// Posts `note` to `target` as WM_BODY_NOTIFY. Each posted notification is
// kept until taken; false, with nothing kept, when the target is gone.
bool PostBodyNotification(QObject* target, const BodyNotification& note);
// The notification of a WM_BODY_NOTIFY's lParam, once: none for a serial
// already taken, unknown, or dropped (only the newest 256 are kept).
std::optional<BodyNotification> TakeBodyNotification(LParam serial);

struct BodyDeletion {
    int position = 0;    // first changed position
    int difference = 0;  // new length - old length
};

// The link colour: palette blue.
inline const QColor kLinkColour = QColor(0, 0, 255);
// The background of a display-only body.
inline const QColor kDisplayBackground = QColor(255, 255, 235);

class CMessageTextCtrl : public CSpellCheckEdit {
    Q_OBJECT

public:
    explicit CMessageTextCtrl(QWidget* parent = nullptr, bool displayOnly = false);
    ~CMessageTextCtrl() override;

    // A display-only body: read-only, on the display background, without
    // spell checking or caret.
    void SetDisplayOnly(bool displayOnly);
    bool DisplayOnly() const { return m_displayOnly; }

    // The whole text replaced by plain text in the body format, links and
    // spelling processed, caret at 0.
    void SetText(const QString& text);
    // RTF in: over the selection, or the whole text. Out: the selection, or
    // the whole text (links and marks never in it).
    void StreamIn(std::string_view rtf, bool selectionOnly = false);
    std::string StreamOut(bool selectionOnly = false) const;
    bool TextSet() const { return m_textSet; }

    // Every paragraph starts this many pixels in from the edit's own margin.
    // The indent is the layout's, not the paragraphs': the text and RTF that
    // come out of the body do not carry it.
    static constexpr int kParagraphIndent = 3;
    // Puts the indent back after the document was emptied from outside.
    void ApplyParagraphIndent();

    // Record the links found in [start, start + length).
    void ScanLinks(int start, int length);
    void ScanEmailAddresses(int start, int length);
    bool IsLinkValid(const CLinkRange& link) const;
    const LinkList& Links() const { return m_links; }
    bool IsLinkAt(int position) const override;

    // Switch the drawing of the link looks and spelling marks on or off: all,
    // or those overlapping the selection when asked and there is one.
    void ShowLinks(bool selectionOnly);
    void HideLinks(bool selectionOnly);
    void ShowSpellingMarks(bool selectionOnly);
    void HideSpellingMarks(bool selectionOnly);

    // Fills the spelling part of `popup` for the word at (x, y) (viewport
    // coordinates); the caller then shows it. `unused` is not used.
    void TrackContextMenu(QMenu* popup, int x, int y, int firstSuggestionId, int unused,
                          int ignoreAllId, int addId, int checkWordId);

    // The font dialog's bridge: the selection's format for the dialog, and
    // the dialog's choice applied to the selection (or, without one, as the
    // default format at the caret).
    void PrepareFontDialog(ChosenFont* font) const;
    void ApplyChosenFont(const ChosenFont& font) override;
    void EnableCheckAsYouType(bool on) override;

    // The default body format: theme font 4, no effects, the window text
    // colour.
    const QTextCharFormat& BodyFormat() const { return m_bodyFormat; }
    // The text of the last web link clicked.
    const QString& WebAddress() const { return m_webAddress; }

    // The link at viewport point `at` when the point lies on one of its
    // characters; null otherwise.
    const CLinkRange* LinkAtPoint(const QPoint& at) const;

protected:
    void OnTextChange(const TextChange& change) override;
    void DecorateBlock(const QTextBlock& block, std::vector<OverlayFormat>& formats) const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

    // Link processing pauses while the control changes its own drawing.
    bool LinkReady() const { return m_linkReady; }

private:
    void HandleLinkChange(const TextChange& change);
    void NotifyDeletion(const TextChange& change);
    void ActivateLink(const CLinkRange& link);
    void UpdateCursor(const QPoint& at);
    int ControlIdForNotifications() const;
    std::u16string Text() const;
    // The text of [from, to), paragraph ends as U+2029; `first` is the
    // paragraph holding `from`.
    std::u16string TextRange(const QTextBlock& first, int from, int to) const;

    LinkList m_links;
    QString m_webAddress;
    QTextCharFormat m_bodyFormat;
    bool m_displayOnly = false;
    bool m_linkReady = true;
    bool m_textSet = false;
    bool m_buttonDown = false;
    bool m_linksShown = true;
    // Ranges whose links are not drawn (HideLinks on a selection).
    std::vector<std::pair<int, int>> m_hiddenLinks;
};

}  // namespace vantrel
