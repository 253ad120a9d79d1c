/*
 * Holds a position, a step and two limits, changed by window messages or by direct calls, several
 * of which simply send the matching message to OnWindowMessage. Changes of position or limits go
 * through Repaint, which works out the shown percent and schedules a paint. The lower limit is
 * stored and reported but takes no part in the percentage. Painting draws the text twice at one
 * place under different clips, so its colour changes exactly at the bar's edge.
 */
#include "foundation/ui/progress/QelProgressCtrl.h"

#include <QFontMetrics>
#include <QPainter>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {

namespace {
constexpr int kFrameBrush = 5;
constexpr int kTextFont = 0;
constexpr int kBarColour = 21;
}  // namespace

CQelProgressCtrl::CQelProgressCtrl(QWidget* parent, int controlId)
    : WindowMessageTarget<QWidget>(parent) {
    if (controlId != 0) {
        SetControlId(this, controlId);
    }
    // paintEvent fills the whole client area itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LResult CQelProgressCtrl::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case PBM_SETRANGE: {
            int lower = 0;
            int upper = 0;
            // The split zero-extends: a low word of 0xFFFF becomes 65535 here, while SetRange,
            // taking int16_t, stores -1 for the same bits.
            ProgressSplitRange(lParam, lower, upper);
            m_lower = lower;
            m_upper = upper;
            return Repaint();
        }
        case PBM_SETPOS:
            m_position = static_cast<int>(wParam);
            return Repaint();
        case PBM_SETSTEP:
            m_step = static_cast<int>(wParam);
            return 0;
        case PBM_STEPIT:
            // The position is not held to the upper limit: 95 with a step of 10 becomes 105, and
            // only the shown percent is capped, at 100.
            m_position += m_step;
            return Repaint();
        case PBM_SETRANGE32:
            return OnSetRange32(static_cast<int>(wParam), static_cast<int>(lParam));
        case PBM_GETRANGE: {
            // lParam carries the address of the int to fill; null skips the write.
            auto* out = reinterpret_cast<int*>(lParam);
            if (out != nullptr) {
                *out = wParam != 0 ? m_lower : m_upper;
            }
            return Repaint();
        }
        case PBM_GETPOS:
            return m_position;
        default:
            return 0;
    }
}

void CQelProgressCtrl::SetRange(int16_t lower, int16_t upper) {
    m_lower = lower;
    m_upper = upper;
    Repaint();
}

int CQelProgressCtrl::OnSetRange32(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    return Repaint();
}

void CQelProgressCtrl::GetRange(int* lower, int* upper) {
    // A wParam of 1 asks for the lower limit and 0 for the upper; either pointer may be null.
    OnWindowMessage(PBM_GETRANGE, 1, reinterpret_cast<LParam>(lower));
    OnWindowMessage(PBM_GETRANGE, 0, reinterpret_cast<LParam>(upper));
}

int CQelProgressCtrl::SetPos(int position) {
    return static_cast<int>(OnWindowMessage(PBM_SETPOS, static_cast<WParam>(position), 0));
}

int CQelProgressCtrl::SetStep(int step) {
    return static_cast<int>(OnWindowMessage(PBM_SETSTEP, static_cast<WParam>(step), 0));
}

int CQelProgressCtrl::StepIt() {
    return static_cast<int>(OnWindowMessage(PBM_STEPIT, 0, 0));
}

void CQelProgressCtrl::SetMonochrome(bool monochrome) {
    m_monochrome = monochrome;
    update();
}

int CQelProgressCtrl::Repaint() {
    // Worked out at once, because update() only queues the paint and callers get the new percent
    // back straight away.
    m_shownPercent = ProgressShownPercent(m_position, m_upper);
    update();
    return m_shownPercent;
}

void CQelProgressCtrl::paintEvent(QPaintEvent*) {
    m_shownPercent = ProgressShownPercent(m_position, m_upper);
    QPainter painter(this);
    const QRect client = rect();
    const bool mono = m_monochrome || painter.device()->depth() == 1;
    const QColor textColour = mono ? QColor(Qt::black) : ThemeColour(kBarColour);

    // The frame, then white inside it with the text in the bar colour.
    QBrush frame = ThemeBrush(kFrameBrush);
    // Filling with NoBrush paints nothing, which would leave the frame's pixels undrawn, so the
    // text colour stands in.
    if (frame.style() == Qt::NoBrush) {
        frame = QBrush(textColour);
    }
    painter.fillRect(client, frame);
    const QRect inner = client.adjusted(1, 1, -1, -1);
    painter.fillRect(inner, Qt::white);

    const QString text = QString::number(m_shownPercent) + QLatin1Char('%');
    painter.setFont(ThemeFont(kTextFont));
    const QFontMetrics metrics(painter.font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    // Centred in the inner area, each half truncated toward zero.
    const int x = inner.left() + (inner.width() - textWidth) / 2;
    const int y = inner.top() + (inner.height() - textHeight) / 2;
    const QRect textBox(x, y, textWidth, textHeight);

    painter.setClipRect(inner);
    painter.setPen(textColour);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, text);

    // The bar: the same text again in white, over the bar colour.
    const int barRight =
        ProgressBarRight(client.left(), client.left() + client.width(), m_shownPercent);
    // Both corners lie inside this rectangle. In a client area 200 wide starting at 0, 50% gives a
    // right edge of 100 and a bar over columns 1 to 99; 100% gives 199 and columns 1 to 198,
    // keeping the frame at column 199.
    const QRect bar(QPoint(client.left() + 1, client.top() + 1),
                    QPoint(barRight - 1, client.bottom() - 1));
    // Replaces the inner clip, so the white text below covers the first text only where the bar
    // is.
    painter.setClipRect(bar);
    painter.fillRect(bar, textColour);
    painter.setPen(Qt::white);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace vantrel
