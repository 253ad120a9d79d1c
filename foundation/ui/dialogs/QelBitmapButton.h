// A push button drawn entirely by up to four theme bitmaps: normal, pressed,
// focused and disabled. The bitmaps carry the caption; the button's text is
// kept only for its mnemonic and for accessibility.
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <cstdint>

#include "platform/qt/WindowMessageEvent.h"

namespace vantrel {

// Sent to the parent each time a button with a notify id is drawn focused:
// wParam = the notify id, lParam = 0.
inline constexpr uint32_t WM_BUTTON_FOCUS_DRAWN = WM_USER + 1;

class QelBitmapButton : public QPushButton {
    Q_OBJECT

public:
    explicit QelBitmapButton(QWidget* parent = nullptr, int notifyId = -1);

    // Loads the faces by theme bitmap id (0: none). False at once when the
    // normal face is missing, else false when any requested face is.
    bool LoadBitmaps(uint32_t normalId, uint32_t selectedId = 0, uint32_t focusedId = 0,
                     uint32_t disabledId = 0);
    // The same with faces at hand.
    void SetBitmaps(const QPixmap& normal, const QPixmap& selected = QPixmap(),
                    const QPixmap& focused = QPixmap(), const QPixmap& disabled = QPixmap());
    // Resizes the button to its normal face.
    void SizeToContent();

    int NotifyId() const { return m_notifyId; }
    // The face the button draws in its present state.
    const QPixmap& CurrentFace() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_selected;
    QPixmap m_focused;
    QPixmap m_disabled;
    int m_notifyId;
};

}  // namespace vantrel
