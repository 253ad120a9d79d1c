/*
 * Holds two caption lines and a look, sizes itself from the captions' font widths and paints
 * itself with theme pens, brushes and bitmaps. Caption changes measure and resize at once; the
 * constructor only loads the texts and leaves the first measuring to GetSize, which sizeHint also
 * goes through. Look and number changes just repaint, since neither enters the width.
 */
#include "foundation/ui/wizard/WizardStepTab.h"

#include <QFontMetrics>
#include <QPainter>

#include "foundation/BitmapIds.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/StepBorder.h"
#include "foundation/ui/wizard/rules/StepGeometry.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

namespace {
constexpr int kCaptionFont = 1;
}  // namespace

CWizardStepTab::CWizardStepTab(int captionId1, int captionId2, int minimumWidth, int minimumHeight,
                               QWidget* parent)
    : QWidget(parent),
      m_captionId1(captionId1),
      m_captionId2(captionId2),
      m_minimumWidth(minimumWidth),
      m_minimumHeight(minimumHeight) {
    // Virtual calls in a constructor stop at this class, so a subclass's LoadCaptions is not
    // reached from here.
    LoadCaptions();
}

void CWizardStepTab::LoadCaptions() {
    if (m_captionId1 != -1) {
        m_caption1 = LoadQString(static_cast<uint32_t>(m_captionId1));
    }
    if (m_captionId2 != -1) {
        m_caption2 = LoadQString(static_cast<uint32_t>(m_captionId2));
    }
}

// The string ids stay as they were, so a later LoadCaptions puts their texts back.
void CWizardStepTab::SetCaptions(const QString& caption1, const QString& caption2) {
    m_caption1 = caption1;
    m_caption2 = caption2;
    Measure();
    update();
}

void CWizardStepTab::SetCaptionIds(int captionId1, int captionId2) {
    m_captionId1 = captionId1;
    m_captionId2 = captionId2;
    LoadCaptions();
    Measure();
    update();
}

void CWizardStepTab::SetLook(int look) {
    m_look = look;
    update();
}

void CWizardStepTab::SetNumber(int index) {
    m_index = index;
    update();
}

void CWizardStepTab::Measure() {
    // Must be the font paintEvent draws with, or the captions would not fit the measured width.
    const QFontMetrics metrics(ThemeFont(kCaptionFont));
    m_measuredWidth = StepTabWidth(metrics.horizontalAdvance(m_caption1),
                                   metrics.horizontalAdvance(m_caption2), m_minimumWidth);
    m_measured = true;
    resize(m_measuredWidth, m_minimumHeight);
}

QSize CWizardStepTab::GetSize() {
    // The first call also resizes the widget, because Measure does.
    if (!m_measured) {
        Measure();
    }
    return QSize(m_measuredWidth, m_minimumHeight);
}

QSize CWizardStepTab::sizeHint() const {
    // QWidget declares sizeHint const, while the first GetSize may still have to measure.
    return const_cast<CWizardStepTab*>(this)->GetSize();
}

void CWizardStepTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QBrush brush = ThemeBrush(m_look == kTabLookCurrent ? 2 : 3);
    // A brush of style NoBrush would fill nothing, so the palette's window brush takes its place.
    painter.fillRect(rect(), brush.style() == Qt::NoBrush ? palette().window() : brush);

    const int w = width();
    const int h = height();
    int textColour = 4;
    bool number = true;
    if (m_look == kTabLookCurrent) {
        // Open at the bottom, where the tab joins its page.
        painter.setPen(ThemePen(0));
        painter.drawLine(0, h + 3, 0, 0);
        painter.drawLine(0, 0, w - 1, 0);
        painter.drawLine(w - 1, 0, w - 1, h);
        painter.drawPixmap(0, 0, ThemeSharedBitmap(kStepCornerTopLeft));
        const QPixmap right = ThemeSharedBitmap(kStepCornerTopRight);
        painter.drawPixmap(w - qRound(right.deviceIndependentSize().width()), 0, right);
        textColour = 2;
    } else if (m_look == kTabLookCompleted) {
        painter.drawPixmap(0, 0, ThemeSharedBitmap(kBitmapStepDone));
        textColour = 3;
        // The done bitmap stands in place of the number.
        number = false;
    } else {
        painter.drawPixmap(4, 6, ThemeSharedBitmap(kBitmapStepPending));
    }

    painter.setFont(ThemeFont(kCaptionFont));
    painter.setPen(ThemeColour(textColour));
    if (number) {
        painter.drawText(11, 14, QString::number(m_index + 1));
    }
    // Captions start at 22, which leaves 22 free on the right as well: a caption 100 wide gives a
    // tab of 144, with text from 22 to 122.
    painter.drawText(22, 14, m_caption1);
    painter.drawText(22, 27, m_caption2);
}

}  // namespace vantrel
