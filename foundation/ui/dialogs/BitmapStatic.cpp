/*
 * Holds one pixmap and paints it unscaled at the widget's origin, resizing the widget whenever the
 * pixmap is replaced.
 */
#include "foundation/ui/dialogs/BitmapStatic.h"

#include <QPainter>
#include <utility>

#include "foundation/ui/dialogs/DialogTheme.h"

namespace vantrel {

CBitmapStatic::CBitmapStatic(QWidget* parent) : QWidget(parent) {}

QPixmap CBitmapStatic::SetBitmap(const QPixmap& bitmap) {
    QPixmap previous = std::exchange(m_bitmap, bitmap);
    // The size is in logical units: a pixmap 200 pixels wide with a device pixel ratio of 2 gives
    // a width of 100.
    resize(m_bitmap.isNull() ? QSize(0, 0) : m_bitmap.deviceIndependentSize().toSize());
    updateGeometry();
    update();
    return previous;
}

QPixmap CBitmapStatic::LoadBitmap(uint32_t id) {
    SetBitmap(FindDialogBitmap(id));
    return m_bitmap;
}

QSize CBitmapStatic::sizeHint() const {
    return m_bitmap.isNull() ? QSize(0, 0) : m_bitmap.deviceIndependentSize().toSize();
}

void CBitmapStatic::paintEvent(QPaintEvent*) {
    if (m_bitmap.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.drawPixmap(0, 0, m_bitmap);
}

}  // namespace vantrel
