// A label that draws a marked-up text (see Markup.h), word-wrapped at its
// wrap width, and sizes itself to what it shows.
#pragma once

#include <QBrush>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "foundation/ui/markup/rules/MarkupParser.h"

class QPainter;

namespace vantrel {

class CMarkupLabel : public QWidget {
    Q_OBJECT

public:
    // Wrap width for a label made without a size: lines break only at
    // newlines.
    static constexpr int kNoWrap = 32000;

    explicit CMarkupLabel(QWidget* parent = nullptr, int wrapWidth = kNoWrap);
    // A label placed at `rect`; it wraps at the rectangle's width.
    CMarkupLabel(QWidget* parent, const QRect& rect, int controlId = 0);

    // Shows `markup` and resizes the label to it (top-left corner kept).
    void SetText(const QString& markup);
    // Shows string `stringId` of the string table.
    void SetTextById(uint32_t stringId);
    const QString& Text() const { return m_text; }

    // Wraps at `width` from now on, re-measures and resizes.
    void SetWrapWidth(int width);
    int WrapWidth() const { return m_wrapWidth; }
    // Breaks a word wider than the wrap width between characters instead of
    // letting it pass the wrap width; re-measures and resizes.
    void SetBreakLongWords(bool on);

    // Fills the label with `brush` before the text is drawn (Qt::NoBrush: the
    // parent shows through).
    void FillBackground(const QBrush& brush);

    // One layout pass of `markup`: drawn with `painter` unless `measureOnly`
    // (the painter may then be null). Returns the size used.
    QSize Layout(QPainter* painter, const QString& markup, bool measureOnly);

    // The colour the text starts in: the one set (the theme's text colour
    // when none), grey while the label is disabled.
    MarkupColour BaseColour() const;
    // Starts the text in `colour` (0x02BBGGRR; 0 for the theme's) and
    // repaints.
    void SetTextColour(MarkupColour colour);

    QSize sizeHint() const override { return m_extent; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Measure();

    QString m_text;
    CMarkupParser m_parser;
    int m_wrapWidth;
    QBrush m_background;
    QSize m_extent;
    MarkupColour m_textColour = 0;
};

}  // namespace vantrel
