/*
 * Shows a borderless picture on top of other windows with three text lines over its lower left
 * corner. Create has to succeed before the window is shown, since it supplies the picture, the
 * texts and the size that paintEvent uses.
 */
#include "app/shell/SplashWnd.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "foundation/ui/theme/Theme.h"

namespace vantrel {
namespace {
constexpr int kTextColour = 5;
constexpr int kTextFont = 0;
}  // namespace

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

bool CSplashWnd::Create(uint32_t bitmapId, const QString& version, const QString& company,
                        const QString& copyright) {
    m_version = version;
    m_company = company;
    m_copyright = copyright;
    if (!AttachThemeBitmap(bitmapId, m_bitmap) || m_bitmap.isNull()) {
        return false;
    }
    setFixedSize(m_bitmap.deviceIndependentSize().toSize());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Needs the fixed size set above: in a 1920 by 1040 area at the origin, a 400 by 300
        // window moves to (760, 370).
        move(area.center() - rect().center());
    }
    return true;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
    painter.setFont(ThemeFont(kTextFont));
    painter.setPen(ThemeColour(kTextColour));
    const int h = height();
    const QFontMetrics metrics(painter.font());
    // drawText takes a baseline, so adding the ascent makes h - 30 the top of the line.
    painter.drawText(10, h - 30 + metrics.ascent(), m_copyright);
    painter.drawText(10, h - 45 + metrics.ascent(), m_company);
    painter.drawText(10, h - 60 + metrics.ascent(), m_version);
}

}  // namespace vantrel
