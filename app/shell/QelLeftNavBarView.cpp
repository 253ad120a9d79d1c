/*
 * Shows a column of view buttons with two pictures below it and turns clicks and keys into view
 * switches. The constructor loads the bitmaps and lays out m_rects once; painting, hit testing and
 * the focus frame then use those rectangles. Mouse and keyboard both end in Select, which records
 * the view and tells the main view, while SetCurrentView only shows a change made elsewhere. The
 * selected button follows m_currentView and the keyboard's button is m_focused, so the two can
 * differ while the user moves with the arrow keys.
 */
#include "app/shell/QelLeftNavBarView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "app/shell/QelMainView.h"
#include "foundation/BitmapIds.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {

namespace {
constexpr int kBarBrush = 2;
constexpr int kButtonCount = 4;

// Per button: its view, its normal and its selected bitmap.
struct NavButton {
    int viewId;
    uint32_t normal;
    uint32_t selected;
};
// The order here is the order from top to bottom and the index used for m_rects, m_bitmaps and
// m_focused. Another button would also need larger arrays in the header and a new place for the
// decorations, whose bitmap indexes 8 and 9 are fixed.
constexpr std::array<NavButton, kButtonCount> kButtons = {{
    {kViewCompose, kBitmapNavComposeButton, kBitmapNavComposeButtonSelected},
    {kViewRead, kBitmapNavReadButton, kBitmapNavReadButtonSelected},
    {kViewAddressBook, kBitmapNavAddressBookButton, kBitmapNavAddressBookButtonSelected},
    {kViewDrafts, kBitmapNavDraftsButton, kBitmapNavDraftsButtonSelected},
}};
constexpr std::array<uint32_t, 2> kDecorations = {kBitmapProgramNameLabel, kBitmapSecureLabel};

// The size in logical pixels: a bitmap 80 pixels wide with a device pixel ratio of 2 counts as 40.
// A null bitmap gives a size that isEmpty() reports as empty.
QSize DipSize(const QPixmap& pixmap) {
    return pixmap.isNull() ? QSize() : pixmap.deviceIndependentSize().toSize();
}
}  // namespace

QelLeftNavBarView::QelLeftNavBarView(QelMainView* mainView, QWidget* parent)
    : QWidget(parent), m_mainView(mainView) {
    // Button k keeps its normal bitmap at 2k and its selected one at 2k + 1, so Read (k = 1) has 2
    // and 3.
    for (int k = 0; k < kButtonCount; ++k) {
        m_bitmaps[2 * k] = LoadThemeBitmap(kButtons[k].normal);
        m_bitmaps[2 * k + 1] = LoadThemeBitmap(kButtons[k].selected);
    }
    m_bitmaps[8] = LoadThemeBitmap(kDecorations[0]);
    m_bitmaps[9] = LoadThemeBitmap(kDecorations[1]);

    // The Compose button's normal bitmap sets the size of every button; the others are expected to
    // match it.
    QSize button = DipSize(m_bitmaps[0]);
    if (button.isEmpty()) {
        button = QSize(kDefaultNavWidth, kDefaultNavWidth);
    }
    int y = kNavButtonsTop;
    // With the default size of 40 the buttons start at 46, 86, 126 and 166, and the first
    // decoration at 206.
    for (int k = 0; k < kButtonCount; ++k, y += button.height()) {
        m_rects[k] = QRect(QPoint(0, y), button);
    }
    for (int d = 0; d < 2; ++d) {
        const QSize size = DipSize(m_bitmaps[8 + d]);
        m_rects[kButtonCount + d] = QRect(QPoint(0, y), size);
        y += size.height();
    }
    // Qt no longer clears the background before a paint, so paintEvent has to fill it itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab brings the focus here; a click switches the view but leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Views"));
}

// Loads the bitmap itself, as it is static and may be asked before a bar exists. It is the bitmap
// that sizes the buttons in the constructor, so both widths agree.
int QelLeftNavBarView::NavigationWidth() {
    const QPixmap button = LoadThemeBitmap(kBitmapNavComposeButton);
    return button.isNull() ? kDefaultNavWidth : DipSize(button).width();
}

// Does not call the main view, so the main view can use it without starting another switch. An id
// without a button leaves no button selected and m_focused unchanged. The bar is painted at once,
// not at the next event round as after Select.
void QelLeftNavBarView::SetCurrentView(int viewId) {
    m_currentView = viewId;
    FocusCurrentButton();
    repaint();
}

int QelLeftNavBarView::HitTest(const QPoint& point) const {
    for (int k = 0; k < kButtonCount; ++k) {
        if (m_rects[k].contains(point)) {
            return kButtons[k].viewId;
        }
    }
    return 0;
}

void QelLeftNavBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SelectThemePalette(false, &painter);
    QRect area = rect();
    if (m_eraseTop != -1) {
        // Moves only the top edge; the bottom stays at the widget's end.
        area.setTop(m_eraseTop);
    }
    painter.fillRect(area, HasThemeBrush(kBarBrush) ? ThemeBrush(kBarBrush) : palette().window());
    for (int k = 0; k < kButtonCount; ++k) {
        const bool selected = kButtons[k].viewId == m_currentView;
        const QPixmap& face = m_bitmaps[2 * k + (selected ? 1 : 0)];
        if (!face.isNull()) {
            painter.drawPixmap(m_rects[k].topLeft(), face);
        } else {
            // Without the theme: a plain face with the view's name.
            painter.setPen(palette().color(QPalette::Mid));
            painter.setBrush(selected ? palette().highlight() : palette().button());
            // One pixel less each way, because the pen's outline adds one: a 40 by 40 button is
            // drawn with 39 by 39 and stays inside its rectangle.
            painter.drawRect(m_rects[k].adjusted(0, 0, -1, -1));
            painter.setPen(
                palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
            painter.drawText(m_rects[k], Qt::AlignCenter | Qt::TextWordWrap,
                             QelMainView::ViewTitle(kButtons[k].viewId));
        }
    }
    // Drawn after the buttons, so the frame lies on top of the bitmap.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = m_rects[m_focused].adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    for (int d = 0; d < 2; ++d) {
        if (!m_bitmaps[8 + d].isNull()) {
            painter.drawPixmap(m_rects[kButtonCount + d].topLeft(), m_bitmaps[8 + d]);
        }
    }
}

void QelLeftNavBarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click on a decoration or the empty bar gives 0, which Select ignores.
    Select(HitTest(event->position().toPoint()));
}

void QelLeftNavBarView::Select(int viewId) {
    if (viewId == 0 || viewId == m_currentView) {
        return;
    }
    // Recorded before the switch, so a call that comes back here with the same id ends at the
    // check above. Without a main view only the highlight moves.
    m_currentView = viewId;
    if (m_mainView != nullptr) {
        m_mainView->SwitchView(viewId);
    }
    update();
}

void QelLeftNavBarView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            // Adding kButtonCount keeps the value from going negative: from button 0, (0 + 4 - 1)
            // % 4 is 3, the last button.
            m_focused = (m_focused + kButtonCount - 1) % kButtonCount;
            break;
        case Qt::Key_Down:
            m_focused = (m_focused + 1) % kButtonCount;
            break;
        case Qt::Key_Home:
            m_focused = 0;
            break;
        case Qt::Key_End:
            m_focused = kButtonCount - 1;
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Select(kButtons[m_focused].viewId);
            break;
        default:
            // The base class ignores keys it does not handle, which passes them on to the parent;
            // returning here skips the accept() below that would stop them.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
    update();
}

// Without a match, as before the first SetCurrentView, m_focused keeps its value.
void QelLeftNavBarView::FocusCurrentButton() {
    for (int k = 0; k < kButtonCount; ++k) {
        if (kButtons[k].viewId == m_currentView) {
            m_focused = k;
        }
    }
}

void QelLeftNavBarView::focusInEvent(QFocusEvent* event) {
    // The keyboard starts on the current view's button.
    FocusCurrentButton();
    QWidget::focusInEvent(event);
    update();
}

void QelLeftNavBarView::focusOutEvent(QFocusEvent* event) {
    // The repaint takes the focus frame away. m_focused stays, but focusInEvent moves it back to
    // the current view's button when that button exists.
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace vantrel
