// The body of a printed message laid out page by page: a copy of the body
// control's document set to the width of the printed body, cut between its
// lines into pages. The first page holds what fits below the header block,
// every later page what fits below its page-number line.
#pragma once

#include <QRectF>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace vantrel {

// One line of the laid-out body, in device units from the top of the body.
struct BodyLine {
    double top = 0;
    double bottom = 0;
};

// The part of the body one page shows: [top, bottom) of the laid-out body.
struct BodyPage {
    double top = 0;
    double bottom = 0;
};

// Cuts `lines` (in order, not overlapping) into pages of `firstHeight` and
// then `laterHeight`. A line taller than the first page's room may move to
// the second page; a line that fits no page at all ends the layout: false,
// and `pages` holds what was cut so far. A body without lines takes one
// empty page.
bool SplitIntoPages(const std::vector<BodyLine>& lines, double firstHeight, double laterHeight,
                    std::vector<BodyPage>* pages);

class CBodyLayout {
public:
    // Lays out a copy of `body` (none: an empty body) for `device`, `width`
    // device units wide. The body control's own document is not touched.
    CBodyLayout(const QTextDocument* body, QPaintDevice* device, double width);
    ~CBodyLayout();
    CBodyLayout(const CBodyLayout&) = delete;
    CBodyLayout& operator=(const CBodyLayout&) = delete;

    // Every line of the laid-out copy, top to bottom.
    std::vector<BodyLine> Lines() const;
    // Draws `page` with its top at `at` (device units).
    void DrawPage(QPainter& painter, const BodyPage& page, const QPointF& at) const;

private:
    std::unique_ptr<QTextDocument> m_document;
    double m_width;
};

}  // namespace vantrel
