#include "foundation/ui/dialogs/QelBitmapButton.h"

#include <QPainter>

#include "foundation/ui/dialogs/DialogTheme.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {

QelBitmapButton::QelBitmapButton(QWidget* parent, int notifyId)
    : QPushButton(parent), m_notifyId(notifyId) {
    setFocusPolicy(Qt::StrongFocus);
}

bool QelBitmapButton::LoadBitmaps(uint32_t normalId, uint32_t selectedId, uint32_t focusedId,
                                  uint32_t disabledId) {
    m_normal = m_selected = m_focused = m_disabled = QPixmap();
    m_normal = FindDialogBitmap(normalId);
    if (m_normal.isNull()) {
        update();
        return false;
    }
    bool all = true;
    const auto load = [&all](uint32_t id, QPixmap& face) {
        if (id != 0) {
            face = FindDialogBitmap(id);
            all = all && !face.isNull();
        }
    };
    load(selectedId, m_selected);
    load(focusedId, m_focused);
    load(disabledId, m_disabled);
    updateGeometry();
    update();
    return all;
}

void QelBitmapButton::SetBitmaps(const QPixmap& normal, const QPixmap& selected,
                                 const QPixmap& focused, const QPixmap& disabled) {
    m_normal = normal;
    m_selected = selected;
    m_focused = focused;
    m_disabled = disabled;
    updateGeometry();
    update();
}

void QelBitmapButton::SizeToContent() {
    if (!m_normal.isNull()) {
        resize(m_normal.deviceIndependentSize().toSize());
    }
}

const QPixmap& QelBitmapButton::CurrentFace() const {
    if (isDown() && !m_selected.isNull()) {
        return m_selected;
    }
    if (hasFocus() && !m_focused.isNull()) {
        return m_focused;
    }
    if (!isEnabled() && !m_disabled.isNull()) {
        return m_disabled;
    }
    return m_normal;
}

QSize QelBitmapButton::sizeHint() const {
    return m_normal.isNull() ? QSize(0, 0) : m_normal.deviceIndependentSize().toSize();
}

void QelBitmapButton::paintEvent(QPaintEvent*) {
    const QPixmap& face = CurrentFace();
    if (&face == &m_focused && m_notifyId != -1 && parentWidget() != nullptr) {
        SendWindowMessage(parentWidget(), WM_BUTTON_FOCUS_DRAWN, static_cast<WParam>(m_notifyId),
                          0);
    }
    if (face.isNull()) {
        return;  // no face: the button stays blank
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, face);
}

}  // namespace vantrel
