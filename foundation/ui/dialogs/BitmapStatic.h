// A static control that shows one bitmap at its top-left corner, sized to it.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdint>

namespace vantrel {

class CBitmapStatic : public QWidget {
    Q_OBJECT

public:
    explicit CBitmapStatic(QWidget* parent = nullptr);

    // Shows `bitmap` (replacing the one held) and resizes to it, position
    // kept. Returns the bitmap shown before.
    QPixmap SetBitmap(const QPixmap& bitmap);
    // Shows theme bitmap `id`; returns it (null when the theme has none).
    QPixmap LoadBitmap(uint32_t id);
    const QPixmap& Bitmap() const { return m_bitmap; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
};

}  // namespace vantrel
