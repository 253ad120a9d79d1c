/*
 * Lets the user resize a dialog through a grip widget whose mouse events arrive in eventFilter.
 * InitSizing builds the grip, settles the minimum, restores a stored size and sets
 * m_sizingInitialised last; resize handling, dragging and saving do nothing of their own until
 * that flag is set. A drag calls resize(), whose resize event leads to the virtual Resize, where
 * the grip is moved and subclasses can place their controls. The size is stored when the program
 * hides the dialog.
 */
#include "foundation/ui/resize/QelResizeDialog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/layout/ControlId.h"

namespace vantrel {

namespace {

// The grip's face when the theme has none: the usual diagonal ridges.
QPixmap DrawnGrip() {
    QPixmap pixmap(13, 13);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int i = 0; i < 3; ++i) {
        // Three ridges 4 pixels apart, each a white line with a grey one a pixel below: the second
        // runs from (12, 5) to (5, 12) in white and from (12, 6) to (6, 12) in grey.
        const int d = 4 * i;
        painter.setPen(QColor(255, 255, 255));
        painter.drawLine(12, 1 + d, 1 + d, 12);
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(12, 2 + d, 2 + d, 12);
    }
    return pixmap;
}

QRect AvailableArea(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    // Without any screen the result is an empty rectangle.
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

QelResizeDialog::QelResizeDialog(QWidget* parent, int templateId, int brushIndex)
    : CQelDialog(parent, templateId, brushIndex, true) {}

QelResizeDialog::QelResizeDialog(QWidget* parent, int brushIndex)
    : CQelDialog(parent, brushIndex, true) {}

QelResizeDialog::~QelResizeDialog() {
    if (isVisible()) {
        SaveSize();
    }
}

void QelResizeDialog::SetMinimumTrackSize(int width, int height) {
    m_minimumSet = {width, height};
    // Before InitSizing the request is only remembered; InitSizing applies it later.
    if (m_sizingInitialised) {
        m_minimum = EffectiveMinimum(m_minimumSet, m_minimum);
        setMinimumSize(m_minimum.width, m_minimum.height);
    }
}

DialogSize QelResizeDialog::MinimumTrackSize() const {
    return m_sizingInitialised ? m_minimum : EffectiveMinimum(m_minimumSet, {width(), height()});
}

bool QelResizeDialog::InitSizing() {
    auto* grip = new CBitmapStatic(this);
    if (grip->LoadBitmap(kSizeGripBitmap).isNull()) {
        grip->SetBitmap(DrawnGrip());
    }
    SetControlId(grip, kSizeGripId);
    grip->hide();
    grip->setCursor(Qt::SizeFDiagCursor);
    grip->installEventFilter(this);
    m_grip = grip;
    m_gripWidth = grip->width();
    m_gripHeight = grip->height();
    m_dragOffset = QPoint();

    // Settled before the stored size is applied, so that a larger restored size does not become
    // the minimum. A dialog laid out at 400 x 300 and restored to 600 x 500 can still shrink to
    // 400 x 300 when no minimum was set.
    m_minimum = EffectiveMinimum(m_minimumSet, {width(), height()});
    setMinimumSize(m_minimum.width, m_minimum.height);
    // Lifts any earlier upper bound on the size.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    const QRect area = AvailableArea(this);
    // If nothing is stored, or the clamping gives no size, the dialog keeps its present one.
    if (const auto stored = ReadStoredDialogSize(GetResizeName())) {
        if (const auto size = ClampDialogSize(*stored, m_minimum, {area.width(), area.height()})) {
            resize(size->width, size->height);
        }
    }
    // The qualified call places the grip without running a subclass's Resize; the resize() above
    // does not reach it either, as the flag is still false.
    QelResizeDialog::Resize(width(), height());
    grip->show();
    grip->raise();
    m_sizingInitialised = true;
    return true;
}

void QelResizeDialog::Resize(int cx, int cy) {
    if (m_grip != nullptr) {
        m_grip->move(cx - m_gripWidth, cy - m_gripHeight);
    }
    update();
}

std::string QelResizeDialog::GetResizeName() const {
    return "ResizeBase";
}

void QelResizeDialog::setVisible(bool visible) {
    CQelDialog::setVisible(visible);
    if (visible && !m_shownOnce) {
        m_shownOnce = true;
        // Tested on the first showing only: a dialog that has not started sizing by then is pinned
        // to its current size.
        if (!m_sizingInitialised) {
            setFixedSize(size());
        }
    }
}

void QelResizeDialog::resizeEvent(QResizeEvent* event) {
    CQelDialog::resizeEvent(event);
    if (m_sizingInitialised && m_grip != nullptr) {
        Resize(width(), height());
    }
}

void QelResizeDialog::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, as when minimising, and does not end the
    // dialog's use.
    if (!event->spontaneous()) {
        SaveSize();
    }
    CQelDialog::hideEvent(event);
}

void QelResizeDialog::SaveSize() {
    if (m_sizingInitialised) {
        WriteStoredDialogSize(GetResizeName(), {width(), height()});
    }
}

bool QelResizeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_grip || !m_sizingInitialised) {
        return CQelDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                break;
            }
            const QPoint at = mapFromGlobal(mouse->globalPosition().toPoint());
            // bottomRight() is the last pixel inside the grip, so one more each way gives the
            // dialog's width and height. With a dialog of 400 x 300 pressed at (395, 296) the
            // offset is (5, 4); moving to (420, 310) then asks for 425 x 314, and the corner does
            // not jump to the pointer.
            const QPoint corner = m_grip->geometry().bottomRight() + QPoint(1, 1);
            m_dragOffset = corner - at;
            m_dragging = true;
            return true;
        }
        case QEvent::MouseMove: {
            if (!m_dragging) {
                break;
            }
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mapFromGlobal(mouse->globalPosition().toPoint()) + m_dragOffset;
            // The top-left corner stays put, so the corrected pointer position is itself the new
            // size, held at the minimum in each direction separately.
            resize(std::max(at.x(), m_minimum.width), std::max(at.y(), m_minimum.height));
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                m_dragOffset = QPoint();
                return true;
            }
            break;
        default:
            break;
    }
    return CQelDialog::eventFilter(watched, event);
}

}  // namespace vantrel
