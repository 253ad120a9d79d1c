/*
 * Draws a push button from up to four pixmaps, or as a gradient face when the pixmap picked for
 * its state is null. Loading or setting the faces stores them and asks for a new layout and
 * repaint; each paint then picks one from the button's live state through CurrentFace. The size
 * hint follows the normal face, or the caption when there is none, so SizeToContent belongs after
 * the faces and the caption are set.
 */
#include "foundation/ui/dialogs/QelBitmapButton.h"

#include <QFontMetrics>
#include <QLinearGradient>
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
    // Old faces go first, so a failed load leaves none of them behind: with the normal face
    // missing, CurrentFace returns a null pixmap and the plain face is drawn.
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
            // A missing optional face only turns the result false; the others still load, and
            // CurrentFace falls back to another face for that state.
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
    resize(sizeHint());
}

void QelBitmapButton::SetFaceCaption(const QString& caption) {
    m_faceCaption = caption;
    UpdateAccessibleName();
    updateGeometry();
    update();
}

QString QelBitmapButton::Caption() const {
    return text().isEmpty() ? m_faceCaption : text();
}

void QelBitmapButton::UpdateAccessibleName() {
    // A button with text is named by it (without its mnemonic marks) by Qt
    // itself; one whose caption is only drawn in its bitmaps is named here.
    QString name = m_faceCaption;
    // A doubled mark stands for a literal ampersand, so it is parked as character 1 while single
    // marks are removed: "Save && E&xit" becomes "Save & Exit".
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    setAccessibleName(name);
}

const QPixmap& QelBitmapButton::CurrentFace() const {
    // The order decides between overlapping states: a button that is both pressed and focused
    // shows its pressed face, and only without one its focused face.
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

namespace {

// The plain face: at least the size of the theme's button faces, wider or
// taller when the caption needs it.
constexpr int kPlainFaceWidth = 75;
constexpr int kPlainFaceHeight = 23;
constexpr int kPlainFacePadding = 8;

QFont PlainFaceFont(const QWidget* button) {
    QFont font = button->font();
    font.setBold(true);
    return font;
}

}  // namespace

QSize QelBitmapButton::sizeHint() const {
    if (!m_normal.isNull()) {
        return m_normal.deviceIndependentSize().toSize();
    }
    const QString caption = Caption();
    if (caption.isEmpty()) {
        return QSize(kPlainFaceWidth, kPlainFaceHeight);
    }
    const QFontMetrics metrics(PlainFaceFont(this));
    // A caption measuring 80 by 16 gives 96 by 24; one measuring 30 by 16 gives 46 by 24, widened
    // to 75 by 24.
    const QSize text = metrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, caption) +
                       QSize(2 * kPlainFacePadding, kPlainFacePadding);
    return text.expandedTo(QSize(kPlainFaceWidth, kPlainFaceHeight));
}

void QelBitmapButton::PaintPlainFace(QPainter& painter) {
    // The colours of the theme's own button faces.
    const QColor border = !isEnabled() ? QColor(0x99, 0x99, 0x99)
                          : isDown()   ? QColor(0x33, 0x33, 0x99)
                                       : QColor(0x66, 0x66, 0xCC);
    QLinearGradient face(0, 0, 0, height());
    if (isDown()) {
        face.setColorAt(0, QColor(0xB8, 0xB8, 0xDC));
        face.setColorAt(1, QColor(0xE6, 0xE6, 0xF2));
    } else if (!isEnabled()) {
        face.setColorAt(0, QColor(0xEE, 0xEE, 0xEE));
        face.setColorAt(1, QColor(0xE4, 0xE4, 0xE4));
    } else {
        face.setColorAt(0, Qt::white);
        face.setColorAt(1, QColor(0xD6, 0xD6, 0xEB));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel antialiased pen on whole pixels, so the border is
    // crisp and not cut off at the edge.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(face);
    painter.drawRoundedRect(outer, 3, 3);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0xCC, 0x99, 0x00), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 2, 2);
    }
    painter.setPen(isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    painter.setFont(PlainFaceFont(this));
    const QPoint shift = isDown() ? QPoint(1, 1) : QPoint(0, 0);
    painter.drawText(rect().translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, Caption());
}

void QelBitmapButton::paintEvent(QPaintEvent*) {
    const QPixmap& face = CurrentFace();
    // Comparing addresses, not pictures, tells that the focused face was chosen, so CurrentFace
    // must go on returning a reference to the member. A button without a focused face sends no
    // message.
    if (&face == &m_focused && m_notifyId != -1 && parentWidget() != nullptr) {
        SendWindowMessage(parentWidget(), WM_BUTTON_FOCUS_DRAWN, static_cast<WParam>(m_notifyId),
                          0);
    }
    QPainter painter(this);
    if (face.isNull()) {
        PaintPlainFace(painter);
        return;
    }
    painter.drawPixmap(0, 0, face);
}

}  // namespace vantrel
