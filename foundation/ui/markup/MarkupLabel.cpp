/*
 * Shows marked-up text, wrapped to a set width, and sizes the widget to fit it. Measuring and
 * painting take the same path, Layout into m_parser, which calls back into a PainterSurface for
 * word widths and drawing, so both break lines alike. Changes to text, wrapping or word breaking
 * measure again; a change of colour or background just repaints.
 */
#include "foundation/ui/markup/MarkupLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupTheme.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

namespace {

// Measures with the theme fonts and, given a painter, draws with it.
class PainterSurface final : public IMarkupSurface {
public:
    // The painter may be null when measuring. The metrics are built from the fonts, so the font
    // members must stay declared before them.
    explicit PainterSurface(QPainter* painter)
        : m_painter(painter),
          m_normal(MarkupFont(false)),
          m_bold(MarkupFont(true)),
          m_normalMetrics(m_normal),
          m_boldMetrics(m_bold) {}

    int MeasureWord(std::string_view word, bool bold) override {
        return Metrics(bold).horizontalAdvance(Text(word));
    }
    int LineHeight() override { return m_boldMetrics.height(); }
    void DrawWord(int x, int y, std::string_view word, bool bold, MarkupColour colour) override {
        if (m_painter == nullptr) {
            return;
        }
        m_painter->setFont(bold ? m_bold : m_normal);
        m_painter->setPen(ToQColor(colour));
        // y is the top of the line, while drawText wants the baseline: with y 20 and an ascent of
        // 11, the word is drawn at 31.
        m_painter->drawText(QPoint(x, y + Metrics(bold).ascent()), Text(word));
    }
    MarkupColour ColourByName(std::string_view name) override { return MarkupTagColour(name); }

private:
    static QString Text(std::string_view word) {
        return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    }
    const QFontMetrics& Metrics(bool bold) const { return bold ? m_boldMetrics : m_normalMetrics; }

    QPainter* m_painter;
    QFont m_normal;
    QFont m_bold;
    QFontMetrics m_normalMetrics;
    QFontMetrics m_boldMetrics;
};

}  // namespace

CMarkupLabel::CMarkupLabel(QWidget* parent, int wrapWidth)
    : QWidget(parent), m_wrapWidth(wrapWidth), m_background(Qt::NoBrush) {
    Measure();
}

// Keeps the size of rect for now; the first SetText measures and resizes the label to its text.
CMarkupLabel::CMarkupLabel(QWidget* parent, const QRect& rect, int controlId)
    : QWidget(parent), m_wrapWidth(rect.width()), m_background(Qt::NoBrush) {
    setGeometry(rect);
    if (controlId != 0) {
        SetControlId(this, controlId);
    }
    m_extent = rect.size();
}

void CMarkupLabel::SetText(const QString& markup) {
    m_text = markup;
    Measure();
    update();
}

void CMarkupLabel::SetTextById(uint32_t stringId) {
    SetText(LoadQString(stringId));
}

void CMarkupLabel::SetWrapWidth(int width) {
    // Taken before Measure resizes the label, so that the parent can repaint the strip a smaller
    // label no longer covers.
    const QRect old = geometry();
    m_wrapWidth = width;
    Measure();
    if (parentWidget() != nullptr) {
        parentWidget()->update(old);
    }
    update();
}

void CMarkupLabel::SetBreakLongWords(bool on) {
    m_parser.SetBreakLongWords(on);
    Measure();
    update();
}

void CMarkupLabel::FillBackground(const QBrush& brush) {
    m_background = brush;
    update();
}

QSize CMarkupLabel::Layout(QPainter* painter, const QString& markup, bool measureOnly) {
    PainterSurface surface(measureOnly ? nullptr : painter);
    // Must stay alive through the parser call, which gets a view into these bytes and not a copy.
    const QByteArray utf8 = markup.toUtf8();
    const MarkupExtent extent =
        m_parser.Layout(surface, std::string_view(utf8.constData(), utf8.size()), measureOnly,
                        m_wrapWidth, m_wrapWidth, BaseColour());
    return QSize(extent.width, extent.height);
}

// The disabled colour wins over one set by SetTextColour. A set colour of 0 counts as none and
// gives theme colour 5.
MarkupColour CMarkupLabel::BaseColour() const {
    if (!isEnabled()) {
        return MarkupThemeColour(26);
    }
    return m_textColour != 0 ? m_textColour : MarkupThemeColour(5);
}

void CMarkupLabel::SetTextColour(MarkupColour colour) {
    if (colour != m_textColour) {
        m_textColour = colour;
        update();
    }
}

void CMarkupLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_background.style() != Qt::NoBrush) {
        painter.fillRect(rect(), m_background);
    }
    Layout(&painter, m_text, false);
}

void CMarkupLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // BaseColour depends on the enabled state, so the text has to be painted again.
        update();
    }
    QWidget::changeEvent(event);
}

void CMarkupLabel::Measure() {
    m_extent = Layout(nullptr, m_text, true);
    resize(m_extent);
    updateGeometry();
}

}  // namespace vantrel
