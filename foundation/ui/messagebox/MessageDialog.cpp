/*
 * Runs a message box that ends with the flag of the button pressed. Showing stores the message;
 * initialising the dialog then creates the buttons in the mask, fills the text control, sizes the
 * box, grows it around the control's real size, bounds it to the screen and centres it. A text too
 * tall for the screen moves into a scroll area and is taken out again before a new layout. The
 * button array runs parallel to the button table, with null for buttons not shown.
 */
#include "foundation/ui/messagebox/MessageDialog.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/MarkupTheme.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

CMessageDialog::CMessageDialog(QWidget* parent, int templateId, bool tooltips)
    : CQelDialog(parent, templateId, 0, tooltips) {}

int CMessageDialog::Show(const QString& text, const QString& caption, unsigned buttons,
                         int defaultButton) {
    SetMessage(text, caption, buttons, defaultButton);
    return exec();
}

void CMessageDialog::SetMessage(const QString& text, const QString& caption, unsigned buttons,
                                int defaultButton) {
    m_text = text;
    m_caption = caption;
    m_buttonMask = buttons;
    m_defaultButton = defaultButton;
    m_shownCount = 0;
    if (m_laidOut) {
        // Shown before: the first showing's buttons, text and size would
        // stay, so this message is laid out afresh, as on a first showing.
        OnInitDialog();
    }
}

int CMessageDialog::ShowById(uint32_t textId, uint32_t captionId, unsigned buttons,
                             int defaultButton) {
    // Id 0 means no text and is not looked up in the string table.
    const QString text = textId != 0 ? LoadQString(textId) : QString();
    const QString caption = captionId != 0 ? LoadQString(captionId) : QString();
    return Show(text, caption, buttons, defaultButton);
}

int CMessageDialog::ShowWithCaptionId(const QString& text, uint32_t captionId, unsigned buttons,
                                      int defaultButton) {
    return Show(text, captionId != 0 ? LoadQString(captionId) : QString(), buttons, defaultButton);
}

QWidget* CMessageDialog::TextControl() const {
    // While the text scrolls, the scroll area holds the control, so it is asked directly.
    if (m_scroll != nullptr) {
        return m_scroll->widget();
    }
    return FindControl(this, kMessageTextId);
}

namespace {

// Room the window system takes around a box's client area (caption and
// frame), allowed for when the box is bounded by the screen.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 40;

// `text` with a zero-width space wherever a word would pass `maxWidth`, so
// that word wrapping breaks a word no line can hold.
QString WithBreaksInLongWords(const QString& text, const QFontMetrics& metrics, int maxWidth) {
    QString out;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            out += word;
            out += c;
            word.clear();
            continue;
        }
        // A low surrogate stays with its high half, so a break cannot split the pair. The first
        // character of a word is taken whatever its width. With a limit of 50 and characters 20
        // wide, "abcde" is broken after "ab" and after "cd".
        if (!word.isEmpty() && !c.isLowSurrogate() &&
            metrics.horizontalAdvance(word + c) > maxWidth) {
            out += word;
            out += QChar(0x200B);
            word.clear();
        }
        word += c;
    }
    return out + word;
}

}  // namespace

// Gives null both for a flag the table does not have and for a button this message does not show.
QelBitmapButton* CMessageDialog::Button(unsigned flag) const {
    for (size_t i = 0; i < kMessageButtons.size(); ++i) {
        if (kMessageButtons[i].flag == flag) {
            return m_buttons[i];
        }
    }
    return nullptr;
}

// May run again on the same box for a new message, so it first undoes the earlier layout. Returns
// false when the default button was given the focus here, true otherwise.
bool CMessageDialog::OnInitDialog() {
    CQelDialog::OnInitDialog();
    // Comes before the text is set and moved: inside the scroll area the control's position would
    // be relative to the viewport, not to the box.
    UnwrapText();
    for (QelBitmapButton*& button : m_buttons) {
        delete button;
        button = nullptr;
    }
    m_shownCount = 0;
    bool focused = false;
    for (size_t i = 0; i < kMessageButtons.size(); ++i) {
        const MessageButtonRow& row = kMessageButtons[i];
        if ((m_buttonMask & row.flag) == 0) {
            continue;
        }
        ++m_shownCount;
        auto* button = new QelBitmapButton(this, -1);
        SetControlId(button, static_cast<int>(row.flag));
        // With default handling off, Enter is decided by OnOK from the focused button.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->LoadBitmaps(row.normalBitmap, row.selectedBitmap, row.focusedBitmap,
                            row.disabledBitmap);
        if (row.caption != nullptr) {
            button->setText(QString::fromLatin1(row.caption));
        }
        button->SetFaceCaption(QString::fromLatin1(row.faceCaption));
        // The layout below reads the buttons' widths and heights, so they take their final size
        // here.
        button->SizeToContent();
        button->show();
        const unsigned flag = row.flag;
        // The flag is captured by value, as the click comes long after this loop iteration has
        // ended.
        connect(button, &QAbstractButton::clicked, this, [this, flag] { done(int(flag)); });
        m_buttons[i] = button;
        if (m_defaultButton != kNoDefaultButton && static_cast<unsigned>(m_defaultButton) == flag) {
            button->setFocus(Qt::OtherFocusReason);
            focused = true;
        }
    }
    setWindowTitle(m_caption);
    // The order matters: the text control must exist and hold its text before SizeToText positions
    // it, and FitAroundTextControl then corrects the box to the size the control really took.
    SetTextControlText(m_text);
    SizeToText();
    FitAroundTextControl();
    CenterWindow(CentringParent());
    // From here on SetMessage lays the box out itself.
    m_laidOut = true;
    return !focused;
}

void CMessageDialog::SetTextControlText(const QString& text) {
    QWidget* control = TextControl();
    if (control == nullptr) {
        auto* label = new QLabel(this);
        // Keeps QLabel from detecting rich text, so a message that looks like HTML appears as
        // written.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(MarkupFont(true));
        SetControlId(label, kMessageTextId);
        control = label;
    }
    // The markup label breaks long words itself. A plain QLabel wraps at word boundaries, so it
    // gets zero-width spaces instead, at a limit of 614 less the margin, 588 for a margin of 26.
    if (auto* markup = qobject_cast<CMarkupLabel*>(control)) {
        markup->SetBreakLongWords(true);
        markup->SetText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(WithBreaksInLongWords(text, QFontMetrics(label->font()),
                                             kMessageBoxMaxWidth - m_textLeftMargin));
    }
}

void CMessageDialog::SizeToText() {
    MessageBoxSizing sizing;
    sizing.textLeftMargin = m_textLeftMargin;
    const QString text = m_text;
    sizing.measureText = [&text](int maxWidth, int& width, int& height) {
        const QFontMetrics metrics(MarkupFont(true));
        const int limit = std::max(maxWidth, 1);
        // The height of 100000 just leaves room for wrapping downwards. The limit is kept at 1 or
        // more, so a margin that uses up the whole width still gives a valid rectangle.
        const QRect r = metrics.boundingRect(QRect(0, 0, limit, 100000), Qt::TextWordWrap,
                                             WithBreaksInLongWords(text, metrics, limit));
        width = r.width();
        height = r.height();
    };
    for (size_t i = 0; i < kMessageButtons.size(); ++i) {
        if (m_buttons[i] != nullptr) {
            sizing.buttons.push_back(
                {kMessageButtons[i].flag, m_buttons[i]->width(), m_buttons[i]->height()});
        }
    }
    const MessageBoxGeometry g = ComputeMessageBoxGeometry(sizing);
    if (QWidget* control = TextControl()) {
        // The shift is not part of the computed geometry; FitAroundTextControl widens the box when
        // the shifted text needs it.
        control->move(g.text.left + m_textShift, g.text.top);
        if (auto* markup = qobject_cast<CMarkupLabel*>(control)) {
            // The markup label works out its own height from the wrap width, while a plain label
            // is given the measured size.
            markup->SetWrapWidth(g.text.Width());
        } else {
            control->resize(g.text.Width(), g.text.Height());
        }
    }
    // The sizing leaves the frame at zero, so the client size is what Qt expects for a widget,
    // which excludes the frame.
    setFixedSize(g.clientWidth, g.clientHeight);
    PlaceButtons();
}

// Works from the box's current size, so it has to follow each change of that size. Placements come
// back sorted by descending flag and are matched to their buttons by flag.
void CMessageDialog::PlaceButtons() {
    std::vector<MessageBoxButtonSize> sizes;
    for (size_t i = 0; i < kMessageButtons.size(); ++i) {
        if (m_buttons[i] != nullptr) {
            sizes.push_back(
                {kMessageButtons[i].flag, m_buttons[i]->width(), m_buttons[i]->height()});
        }
    }
    for (const MessageBoxPlacement& p : PlaceMessageBoxButtons(sizes, width(), height())) {
        if (QelBitmapButton* button = Button(p.flag)) {
            button->move(p.rect.left, p.rect.top);
        }
    }
}

void CMessageDialog::FitAroundTextControl() {
    const QWidget* control = TextControl();
    if (control == nullptr) {
        return;
    }
    int buttonHeight = 0;
    for (const QelBitmapButton* button : m_buttons) {
        if (button != nullptr) {
            buttonHeight = button->height();
            break;
        }
    }
    // The control fetched above stays valid, since unwrapping takes it out of the scroll area
    // before deleting that. Its geometry is then in the box's coordinates.
    UnwrapText();
    const QRect text = control->geometry();
    const int neededWidth = text.x() + text.width() + 26;
    // The same 26 above and 28 below as in ComputeMessageBoxGeometry: text 40 high at y = 26 with
    // buttons 20 high needs 26 + 40 + 28 + 20 = 114. The box is only enlarged here.
    const int neededHeight = text.y() + text.height() + 28 + buttonHeight;
    if (neededWidth > width() || neededHeight > height()) {
        setFixedSize(std::max(width(), neededWidth), std::max(height(), neededHeight));
        PlaceButtons();
    }
    BoundToScreen();
}

void CMessageDialog::BoundToScreen() {
    QWidget* control = TextControl();
    if (control == nullptr || m_scroll != nullptr) {
        return;
    }
    // The box will be centred over this window, so its screen counts, not the one the box happens
    // to be on now.
    const QWidget* over = CentringParent() != nullptr ? CentringParent()->window() : this;
    const QScreen* screen =
        over->screen() != nullptr ? over->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const int maxWidth = area.width() - kFrameAllowanceWidth;
    const int maxHeight = area.height() - kFrameAllowanceHeight;
    if (width() <= maxWidth && height() <= maxHeight) {
        return;
    }
    // Taken before rewrapping changes the text's height; it stays constant, so the new box height
    // is this plus the text's.
    const int around = height() - control->height();  // above and below the text
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int room = maxWidth - control->x() - 26;  // the widest the text may be
    const auto rewrap = [control](int width) {
        width = std::max(width, 1);
        if (auto* markup = qobject_cast<CMarkupLabel*>(control)) {
            markup->SetWrapWidth(width);
            if (markup->width() > width) {  // its extent passes the wrap width by a pixel
                // Narrows the wrap width by the excess: for 300 wanted and a label 301 wide, it
                // wraps at 299.
                markup->SetWrapWidth(std::max(2 * width - markup->width(), 1));
            }
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            label->resize(width, label->heightForWidth(width));
        }
    };
    // A narrow screen: the text wraps within it rather than scrolling sideways.
    if (control->width() > room) {
        rewrap(room);
    }
    // Tested after the first rewrap, because narrower text grows taller. If the scroll bar then
    // has no room beside the text, the text is wrapped once more, narrower by the bar.
    const bool scrolls = around + control->height() > maxHeight;
    if (scrolls && control->width() + bar > room) {
        rewrap(room - bar);
    }
    // The button row's width by the same 47 and 5 as in ComputeMessageBoxGeometry, here with each
    // button's own width.
    int buttonsWidth = 47;
    for (const QelBitmapButton* button : m_buttons) {
        buttonsWidth += button != nullptr ? button->width() + 5 : 0;
    }
    const QRect text = control->geometry();
    const int textRight = text.x() + text.width() + (scrolls ? bar : 0) + 26;
    const int boxWidth = std::min(std::max(textRight, buttonsWidth), maxWidth);
    if (!scrolls) {
        setFixedSize(boxWidth, around + text.height());
        PlaceButtons();
        return;
    }
    // What does not fit below the text's top scrolls.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("messageTextScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The control keeps its wrapped size; resizing it to the viewport would leave nothing to
    // scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    const QFontMetrics metrics(MarkupFont(true));
    // At least one line of text stays visible, even if the box then passes the height limit.
    const int visibleHeight = std::max(maxHeight - around, metrics.height());
    m_scroll->setGeometry(text.x(), text.y(), text.width() + bar, visibleHeight);
    // The scroll area now owns the control and would delete it along with itself, hence the take
    // in UnwrapText.
    m_scroll->setWidget(control);
    m_scroll->show();
    setFixedSize(boxWidth, around + visibleHeight);
    PlaceButtons();
}

void CMessageDialog::UnwrapText() {
    if (m_scroll == nullptr) {
        return;
    }
    QWidget* control = m_scroll->takeWidget();
    // The scroll area stands where the text stood, so its position is read before it is deleted
    // and given back to the control.
    const QPoint at = m_scroll->pos();
    delete m_scroll;
    m_scroll = nullptr;
    if (control != nullptr) {
        control->setParent(this);
        control->move(at);
        // Changing a widget's parent hides it, so it has to be shown again.
        control->show();
    }
}

// Answers with the focused button. When no button has the focus, nothing happens and the box stays
// open.
void CMessageDialog::OnOK() {
    const QWidget* focus = focusWidget();
    for (size_t i = 0; i < kMessageButtons.size(); ++i) {
        if (m_buttons[i] != nullptr && m_buttons[i] == focus) {
            done(static_cast<int>(kMessageButtons[i].flag));
            return;
        }
    }
}

// A box with a single button can be dismissed without pressing it. With several, this works only
// if Cancel is in the mask; otherwise the box stays open, as the user has to choose.
void CMessageDialog::OnCancel() {
    if (m_shownCount == 1) {
        done(static_cast<int>(m_buttonMask));
    } else if (m_buttonMask & kMessageButtonCancel) {
        done(static_cast<int>(kMessageButtonCancel));
    }
}

void CMessageDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The Enter key of the keypad carries the keypad modifier, so that one is ignored; with Ctrl,
    // Shift or Alt the key goes to the base class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnOK();
        event->accept();
        return;
    }
    // Caught before the base class sees it, so that Escape follows the rules of OnCancel.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnCancel();
        event->accept();
        return;
    }
    CQelDialog::keyPressEvent(event);
}

}  // namespace vantrel
