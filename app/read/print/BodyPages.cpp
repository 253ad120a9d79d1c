/*
 * Cuts a text body into printed pages between lines. CBodyLayout lays out its own copy of the
 * document for the output device, Lines reports where the lines sit, SplitIntoPages groups them
 * into vertical ranges and DrawPage paints one range. All these positions are in the document's
 * coordinates.
 */
#include "app/read/print/BodyPages.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace vantrel {

bool SplitIntoPages(const std::vector<BodyLine>& lines, double firstHeight, double laterHeight,
                    std::vector<BodyPage>* pages) {
    pages->clear();
    if (lines.empty()) {
        pages->push_back({0, 0});
        return true;
    }
    size_t next = 0;
    while (next < lines.size()) {
        const bool first = pages->empty();
        const double room = first ? firstHeight : laterHeight;
        const double top = first ? 0 : lines[next].top;
        size_t end = next;
        while (end < lines.size() && lines[end].bottom - top <= room) {
            ++end;
        }
        if (end == next) {
            // Nothing fits. Below the header the first page may stay empty
            // when a whole page would take the line; on a whole page the
            // layout can never go on.
            if (!first || lines[next].bottom - lines[next].top > laterHeight) {
                return false;
            }
            // next stays put, but pages is no longer empty, so the following round measures this
            // line against laterHeight, where it is known to fit.
            pages->push_back({0, lines[next].top});
            continue;
        }
        const double bottom = end < lines.size() ? lines[end].top : lines[end - 1].bottom;
        pages->push_back({top, bottom});
        next = end;
    }
    return true;
}

CBodyLayout::CBodyLayout(const QTextDocument* body, QPaintDevice* device, double width)
    : m_document(body != nullptr ? body->clone() : new QTextDocument), m_width(width) {
    m_document->documentLayout()->setPaintDevice(device);
    m_document->setDocumentMargin(0);
    m_document->setTextWidth(width);
}

CBodyLayout::~CBodyLayout() = default;

std::vector<BodyLine> CBodyLayout::Lines() const {
    std::vector<BodyLine> lines;
    // Laid out on first use.
    (void)m_document->documentLayout()->documentSize();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        if (text == nullptr) {
            continue;
        }
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const double top = text->position().y() + line.y();
            lines.push_back({top, top + line.height()});
        }
    }
    // SplitIntoPages relies on ascending tops, which document order need not give, as with table
    // cells side by side.
    std::sort(lines.begin(), lines.end(),
              [](const BodyLine& a, const BodyLine& b) { return a.top < b.top; });
    return lines;
}

void CBodyLayout::DrawPage(QPainter& painter, const BodyPage& page, const QPointF& at) const {
    if (page.bottom <= page.top) {
        return;
    }
    painter.save();
    // Puts page.top at at.y(): for page 10-30 drawn at y 100 the shift is 90. The clip is set
    // after this, so it is in document coordinates; without it, lines of neighbouring pages would
    // be painted too.
    painter.translate(at.x(), at.y() - page.top);
    const QRectF clip(0, page.top, m_width, page.bottom - page.top);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, Qt::black);
    m_document->documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace vantrel
