/*
 * Moves, sizes and measures the controls of a dialog, mostly found by numeric id under a parent
 * widget. The id-based movers take the present rectangles in the parent's coordinates, compute new
 * edges from them and write the result back through one placing helper that converts to the
 * control's own parent. Each call works on the geometry of that moment, so a reference must have
 * its final place and size before others are aligned to it. A second group works from font
 * metrics: it fits controls to their text or to line heights and brings the baselines of labels
 * and edits together. The height fitters also read a border style kept as a property on the
 * control.
 */
#include "foundation/ui/layout/DialogLayout.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/LayoutFont.h"

namespace vantrel {

namespace {

// The rectangle of `control` in `parent`'s coordinates.
Rect RectIn(const QWidget* parent, const QWidget* control) {
    // Controls found by id are direct children, so pos() is enough for them. Widgets passed in as
    // pointers may sit deeper; mapTo then needs `parent` to be one of their ancestors.
    const QPoint topLeft = control->parentWidget() == parent
                               ? control->pos()
                               : control->parentWidget()->mapTo(parent, control->pos());
    // Right and bottom are x + width and y + height, one more than QRect::right() and bottom()
    // give: a control at x 10, 50 wide, has right 60.
    return Rect{topLeft.x(), topLeft.y(), topLeft.x() + control->width(),
                topLeft.y() + control->height()};
}

// Places `control` with its top-left corner at (x, y) of `parent` and the
// given size.
void PlaceIn(QWidget* parent, QWidget* control, int x, int y, int width, int height) {
    // The inverse of RectIn: writing back an unchanged rectangle leaves the control where it was,
    // at whatever depth it sits.
    QPoint pos(x, y);
    if (control->parentWidget() != parent) {
        pos = control->parentWidget()->mapFrom(parent, pos);
    }
    // setGeometry expects coordinates of the control's own parent, and Qt bounds the size by the
    // widget's minimum and maximum, so the result can differ from the size asked for.
    control->setGeometry(pos.x(), pos.y(), width, height);
}

// Looks up the control and, when given, the reference; false when either is
// missing.
bool Lookup(QWidget* parent, int id, QWidget*& control, Rect& rect) {
    control = FindControl(parent, id);
    if (control == nullptr) {
        return false;
    }
    rect = RectIn(parent, control);
    return true;
}

// Both rectangles are read before anything moves. The callers leave their variables unset, so the
// outputs may be used only after a true result.
bool Lookup(QWidget* parent, int id, int referenceId, QWidget*& control, Rect& rect,
            Rect& reference) {
    QWidget* ref = FindControl(parent, referenceId);
    if (ref == nullptr || !Lookup(parent, id, control, rect)) {
        return false;
    }
    reference = RectIn(parent, ref);
    return true;
}

// `rect` must be the control's present rectangle; only its width and height are used here.
void MoveKeepingSize(QWidget* parent, QWidget* control, const Rect& rect, int x, int y) {
    PlaceIn(parent, control, x, y, rect.Width(), rect.Height());
}

// The text a control shows, at most 512 characters.
QString ControlText(const QWidget* control) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        text = button->text();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        text = edit->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        text = group->title();
    } else {
        // A widget without a "text" property gives an invalid variant, which becomes an empty
        // string.
        text = control->property("text").toString();
    }
    return text.left(512);
}

// Where a label draws its first line of text, relative to its own top edge.
// A label of ours draws from its top; a QLabel places its text block by its
// vertical alignment within its contents (centred unless told otherwise).
int LabelTextTop(const QWidget* control) {
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label == nullptr || label->text().isEmpty()) {
        // Other widgets and empty labels count as drawing from their top edge.
        return 0;
    }
    QRect contents = label->contentsRect();
    const int margin = label->margin();
    // The contents rectangle already excludes the frame; the label's margin comes off on top of
    // that, on each side.
    contents.adjust(margin, margin, -margin, -margin);
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    if (vertical != Qt::AlignVCenter && vertical != Qt::AlignBottom) {
        return contents.top();
    }
    // A wrapping label is measured at its contents width, so the height of all its lines decides
    // where the first one starts.
    const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const int textHeight =
        QFontMetrics(label->font()).boundingRect(contents, flags, label->text()).height();
    if (vertical == Qt::AlignBottom) {
        return contents.top() + contents.height() - textHeight;
    }
    // With contents 30 high from 0 and text 13 high, the text starts at (30 - 13 + 1) / 2 = 9.
    return contents.top() + (contents.height() - textHeight + 1) / 2;  // rounded as drawn
}

}  // namespace

bool GetControlRect(const QWidget* parent, int id, Rect& out) {
    const QWidget* control = FindControl(parent, id);
    if (control == nullptr) {
        return false;
    }
    out = RectIn(parent, control);
    return true;
}

// The pattern of the reference-based movers: one coordinate comes from the reference, the other
// stays the control's own, and a failed lookup changes nothing.
void AlignControlLeft(QWidget* parent, int id, int referenceId) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        MoveKeepingSize(parent, c, r, ref.left, r.top);
    }
}

void AlignControlRight(QWidget* parent, int id, int referenceId) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        // The left edge is derived from the right one: reference right 200 and width 75 give left
        // 125.
        MoveKeepingSize(parent, c, r, ref.right - r.Width(), r.top);
    }
}

void AlignControlTop(QWidget* parent, int id, int referenceId) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        MoveKeepingSize(parent, c, r, r.left, ref.top);
    }
}

void AlignControlBottom(QWidget* parent, int id, int referenceId) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        MoveKeepingSize(parent, c, r, r.left, ref.bottom - r.Height());
    }
}

void CenterControlVertically(QWidget* parent, int id, int referenceId) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        // Each half is truncated on its own, so heights 24 and 13 give an offset of 12 - 6 = 6,
        // where halving the difference would give 5.
        MoveKeepingSize(parent, c, r, r.left, ref.top + ref.Height() / 2 - r.Height() / 2);
    }
}

void CenterControlHorizontally(QWidget* parent, int id, int referenceId) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        // A control wider than the reference sticks out on both sides: width 50 over a reference
        // 20 wide starts 15 pixels left of it.
        MoveKeepingSize(parent, c, r, ref.left + ref.Width() / 2 - r.Width() / 2, r.top);
    }
}

void PlaceControlRightOf(QWidget* parent, int id, int referenceId, int gap) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        // As right is exclusive, the extra 1 leaves a free pixel even with gap 0. Reference right
        // 100 and gap 4 put the control at 105, with pixels 100 to 104 free.
        MoveKeepingSize(parent, c, r, ref.right + 1 + gap, r.top);
    }
}

void PlaceControlBelow(QWidget* parent, int id, int referenceId, int gap) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        MoveKeepingSize(parent, c, r, r.left, ref.bottom + 1 + gap);
    }
}

void PlaceControlAbove(QWidget* parent, int id, int referenceId, int gap) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        // Mirrors PlaceControlBelow, with the same gap + 1 free rows: reference top 100, gap 4 and
        // height 20 give top 75, so the control ends at 95 and rows 95 to 99 stay free.
        MoveKeepingSize(parent, c, r, r.left, ref.top - gap - 1 - r.Height());
    }
}

void PlaceControlBelowAligned(QWidget* parent, int id, int referenceId, int gap) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        // Unlike PlaceControlBelow, this also takes over the reference's left edge.
        MoveKeepingSize(parent, c, r, ref.left, ref.bottom + 1 + gap);
    }
}

void PlaceControlAboveAligned(QWidget* parent, int id, int referenceId, int gap) {
    QWidget* c;
    Rect r, ref;
    if (Lookup(parent, id, referenceId, c, r, ref)) {
        MoveKeepingSize(parent, c, r, ref.left, ref.top - gap - 1 - r.Height());
    }
}

void MoveControlTo(QWidget* parent, int id, int x, int y) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        MoveKeepingSize(parent, c, r, x, y);
    }
}

void MoveControlTopRightTo(QWidget* parent, int id, int right, int top) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        MoveKeepingSize(parent, c, r, right - r.Width(), top);
    }
}

// `right` moves left as buttons are placed. With right 300, gap 6 and two buttons 75 wide, the
// first starts at 225, the next right edge is 219 and the second starts at 144.
int PlaceButtonRowBottomRight(QWidget* parent, std::initializer_list<int> ids, int right,
                              int bottom, int gap) {
    int top = bottom;
    for (int id : ids) {
        QWidget* c;
        Rect r;
        if (!Lookup(parent, id, c, r)) {
            // Skipped before `right` changes, so the next button closes up the space.
            continue;
        }
        MoveKeepingSize(parent, c, r, right - r.Width(), bottom - r.Height());
        right -= r.Width() + gap;
        // The smallest top belongs to the tallest button: bottom 200 with heights 23 and 25
        // answers 175. Callers can end the content above the row there.
        top = std::min(top, bottom - r.Height());
    }
    return top;
}

void MoveControlTopTo(QWidget* parent, int id, int top) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        MoveKeepingSize(parent, c, r, r.left, top);
    }
}

void MoveControlBottomTo(QWidget* parent, int id, int bottom) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        // `bottom` is exclusive: bottom 200 and height 20 give top 180, and the last row covered
        // is 199.
        MoveKeepingSize(parent, c, r, r.left, bottom - r.Height());
    }
}

void MoveControlLeftTo(QWidget* parent, int id, int left) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        MoveKeepingSize(parent, c, r, left, r.top);
    }
}

// Relative to the present position, so repeated calls add up; a layout that runs again on each
// resize should start from an absolute placement.
void OffsetControl(QWidget* parent, int id, int dx, int dy) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        MoveKeepingSize(parent, c, r, r.left + dx, r.top + dy);
    }
}

void OffsetControlHorizontally(QWidget* parent, int id, int dx) {
    OffsetControl(parent, id, dx, 0);
}

void SetControlWidth(QWidget* parent, int id, int width) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        // Goes to PlaceIn directly because the size changes; the left edge is held and the right
        // edge moves.
        PlaceIn(parent, c, r.left, r.top, width, r.Height());
    }
}

void SetControlHeight(QWidget* parent, int id, int height) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        PlaceIn(parent, c, r.left, r.top, r.Width(), height);
    }
}

void SetControlRight(QWidget* parent, int id, int right) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        // The width follows from the held left edge: left 40 and right 200 give 160. `right`
        // should lie beyond the left edge for a usable width.
        PlaceIn(parent, c, r.left, r.top, right - r.left, r.Height());
    }
}

void SetControlBottom(QWidget* parent, int id, int bottom) {
    QWidget* c;
    Rect r;
    if (Lookup(parent, id, c, r)) {
        PlaceIn(parent, c, r.left, r.top, r.Width(), bottom - r.top);
    }
}

// There is no result to test, so a caller that must notice a missing control should set `out`
// beforehand.
void GetControlTopLeft(const QWidget* parent, int id, QPoint& out) {
    Rect r;
    if (GetControlRect(parent, id, r)) {
        out = QPoint(r.left, r.top);
    }
}

void GetControlTopRight(const QWidget* parent, int id, QPoint& out) {
    Rect r;
    if (GetControlRect(parent, id, r)) {
        out = QPoint(r.right, r.top);
    }
}

bool GetControlBottomRight(const QWidget* parent, int id, QPoint& out) {
    Rect r;
    if (!GetControlRect(parent, id, r)) {
        return false;
    }
    // Both edges are exclusive, so this point lies one pixel outside the control in each
    // direction.
    out = QPoint(r.right, r.bottom);
    return true;
}

bool GetControlBottomLeft(const QWidget* parent, int id, QPoint& out) {
    Rect r;
    if (!GetControlRect(parent, id, r)) {
        return false;
    }
    out = QPoint(r.left, r.bottom);
    return true;
}

void FitControlToText(QWidget* parent, int id, int fontIndex, QSize& sizeOut, int maxWidth) {
    QWidget* c;
    Rect r;
    if (!Lookup(parent, id, c, r)) {
        return;
    }
    // Measured in the theme font, not in the control's own, so the control should be showing its
    // text in that same font.
    const QFontMetrics metrics(LayoutFont(fontIndex));
    // 32000 serves as "no limit" for the width here and for the height in the measurement below.
    const int width = maxWidth == 0 ? 32000 : maxWidth;
    // Lines break only between words, so one word wider than `maxWidth` gives a result wider than
    // it. ControlText caps the measured text at 512 characters.
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, width, 32000), Qt::TextWordWrap, ControlText(c));
    sizeOut = QSize(measured.width(), measured.height());
    // The control gets exactly the text's size; no border or padding is added.
    PlaceIn(parent, c, r.left, r.top, sizeOut.width(), sizeOut.height());
}

void IndentControl(QWidget* parent, QWidget* control, int otherId, bool indentOther) {
    QWidget* other = FindControl(parent, otherId);
    if (parent == nullptr || control == nullptr || other == nullptr) {
        return;
    }
    const Rect own = RectIn(parent, control);
    const Rect otherRect = RectIn(parent, other);
    // Both branches end in the same relation and differ in which control moves: with `control` at
    // 20 the other goes to 38, or with the other at 38 `control` goes to 20.
    if (indentOther) {
        MoveKeepingSize(parent, other, otherRect, own.left + 18, otherRect.top);
    } else {
        MoveKeepingSize(parent, control, own, otherRect.left - 18, own.top);
    }
}

void AlignBaselineWithEdit(QWidget* parent, QWidget* edit, int editFontIndex, int labelId,
                           int labelFontIndex, int mode) {
    QWidget* label = FindControl(parent, labelId);
    if (parent == nullptr || edit == nullptr || label == nullptr) {
        return;
    }
    // The ascents come from the theme fonts, while the text tops come from the widgets' own fonts
    // and sizes. Both widgets should therefore have their fonts and final heights before this
    // call.
    const int editAscent = QFontMetrics(LayoutFont(editFontIndex)).ascent();
    const int labelAscent = QFontMetrics(LayoutFont(labelFontIndex)).ascent();
    const int formattingTop = EditFormattingTop(edit);
    // The formatting top already counts the edit's frame, so no allowance
    // for a client edge is added; the label's text may sit below its top.
    const int labelTextTop = LabelTextTop(label);
    const Rect editRect = RectIn(parent, edit);
    const Rect labelRect = RectIn(parent, label);
    // Both branches solve edit top + formatting top + edit ascent = label top + label text top +
    // label ascent. With edit top 50, formatting top 4 and ascent 12 the baseline is at 66; a
    // label with text top 3 and ascent 11 goes to 52.
    if (mode == 1) {
        MoveKeepingSize(parent, label, labelRect, labelRect.left,
                        editRect.top + formattingTop + editAscent - labelAscent - labelTextTop);
    } else {
        MoveKeepingSize(parent, edit, editRect, editRect.left,
                        labelRect.top + labelTextTop + labelAscent - editAscent - formattingTop);
    }
}

void AlignBaselineWithControl(QWidget* parent, QWidget* control, int controlFontIndex, int labelId,
                              int labelFontIndex, int mode) {
    QWidget* label = FindControl(parent, labelId);
    if (parent == nullptr || control == nullptr || label == nullptr) {
        return;
    }
    const int controlAscent = QFontMetrics(LayoutFont(controlFontIndex)).ascent();
    const int labelAscent = QFontMetrics(LayoutFont(labelFontIndex)).ascent();
    const Rect controlRect = RectIn(parent, control);
    const Rect labelRect = RectIn(parent, label);
    // A fixed 4 pixels stands in for the measured text tops used with edits. With equal ascents, a
    // control at 40 puts the label at 44, and a label at 44 puts the control back at 40.
    if (mode == 1) {
        MoveKeepingSize(parent, label, labelRect, labelRect.left,
                        controlRect.top + controlAscent - labelAscent + 4);
    } else {
        MoveKeepingSize(parent, control, controlRect, controlRect.left,
                        labelRect.top + labelAscent - controlAscent - 4);
    }
}

// Only records the style for ControlBorderWidth; it neither draws a frame nor resizes the control,
// so set it before calling a height fitter.
void SetControlBorderStyle(QWidget* control, int style) {
    if (control != nullptr) {
        control->setProperty("borderStyle", style);
    }
}

int ControlBorderWidth(const QWidget* control) {
    // A null control or a missing property reads as 0. The order of the tests matters for combined
    // flags: style 3 gives 2, style 2 gives 1, and styles 0 and 4 give 4.
    const int style = control != nullptr ? control->property("borderStyle").toInt() : 0;
    if (style & kBorderWindowEdge) {
        return kCyEdge;
    }
    if (style & kBorderClientEdge) {
        return kCyBorder;
    }
    return kCyFrame;
}

int EditFormattingTop(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        // A line edit centres its one line in its contents rectangle.
        QStyleOptionFrame option;
        // The option is filled by hand because QLineEdit's own initStyleOption is protected. The
        // frame width has to be in it, since the style works out the contents rectangle from it.
        option.initFrom(line);
        option.rect = line->rect();
        option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(
                                                  QStyle::PM_DefaultFrameWidth, &option, line)
                                            : 0;
        QRect contents = line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line);
        contents = contents.marginsRemoved(line->textMargins());
        const int lineHeight = QFontMetrics(line->font()).height();
        // With contents at y 2, 20 high, and a line height of 15, the text starts at 2 + (20 - 15
        // + 1) / 2 = 5.
        return contents.y() + (contents.height() - lineHeight + 1) / 2;
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(edit)) {
        // The viewport's top already includes the frame; the document margin is the blank space
        // above the first line. The scroll position is not counted.
        return text->viewport()->geometry().top() +
               static_cast<int>(text->document()->documentMargin());
    }
    // QPlainTextEdit does not derive from QTextEdit, so the cast above misses it.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(edit)) {
        return plain->viewport()->geometry().top() +
               static_cast<int>(plain->document()->documentMargin());
    }
    return 0;
}

void FitControlHeightToFont(QWidget* control, const QFont& font, int extra) {
    if (control == nullptr) {
        return;
    }
    const int height = QFontMetrics(font).height() + 2 * ControlBorderWidth(control) + extra;
    // With a line height of 16, a border of 1 and extra 5, the height is 16 + 2 + 5 = 23. resize
    // leaves the position alone, so no parent is needed.
    control->resize(control->width(), height);
}

void FitControlHeightToLines(QWidget* control, const QFont& font, int lines, int extra) {
    if (control == nullptr || lines == 0) {
        return;
    }
    // One line height more than asked for is added: 3 lines of 16 with border 1 and no extra give
    // 4 * 16 + 2 = 66.
    const int height =
        (lines + 1) * QFontMetrics(font).height() + 2 * ControlBorderWidth(control) + extra;
    control->resize(control->width(), height);
}

int GetStandardControlHeight() {
    // Measured on the first call, so the theme fonts must be ready by then; a later font change
    // does not alter the answer.
    static const int height = QFontMetrics(LayoutFont(4)).height() + 2 * kCyBorder + 5;
    return height;
}

}  // namespace vantrel
