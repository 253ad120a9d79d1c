// Layout helpers: move and size a dialog's controls relative to each other.
//
// Every function works on a parent widget and the control ids of its
// descendants (see ControlId.h), in the parent's coordinates. Edges follow
// the rectangle convention of foundation/Rect.h: right and bottom are
// exclusive (right = x + width), so "1 pixel beyond the reference's right
// edge" is reference.right + 1. A missing control or reference changes
// nothing; the functions that answer a value then answer 0 (or leave the out
// value untouched). A control keeps its size unless the name says otherwise.
#pragma once

#include <QPoint>
#include <QSize>
#include <initializer_list>

#include "foundation/Rect.h"

class QFont;
class QWidget;

namespace vantrel {

// The control's rectangle in `parent`'s coordinates; false when missing.
bool GetControlRect(const QWidget* parent, int id, Rect& out);

void AlignControlLeft(QWidget* parent, int id, int referenceId);
void AlignControlRight(QWidget* parent, int id, int referenceId);
void AlignControlTop(QWidget* parent, int id, int referenceId);
void AlignControlBottom(QWidget* parent, int id, int referenceId);
void CenterControlVertically(QWidget* parent, int id, int referenceId);
void CenterControlHorizontally(QWidget* parent, int id, int referenceId);

void PlaceControlRightOf(QWidget* parent, int id, int referenceId, int gap);
void PlaceControlBelow(QWidget* parent, int id, int referenceId, int gap);
void PlaceControlAbove(QWidget* parent, int id, int referenceId, int gap);
void PlaceControlBelowAligned(QWidget* parent, int id, int referenceId, int gap);
void PlaceControlAboveAligned(QWidget* parent, int id, int referenceId, int gap);

void MoveControlTo(QWidget* parent, int id, int x, int y);
void MoveControlTopRightTo(QWidget* parent, int id, int right, int top);
void MoveControlTopTo(QWidget* parent, int id, int top);
void MoveControlBottomTo(QWidget* parent, int id, int bottom);
void MoveControlLeftTo(QWidget* parent, int id, int left);
// A row of buttons along a bottom edge, laid from the right: the first id's
// right edge at `right`, every bottom at `bottom`, `gap` pixels between
// neighbours (a missing button takes no room). Answers the top of the
// tallest, or `bottom` when none is there.
int PlaceButtonRowBottomRight(QWidget* parent, std::initializer_list<int> ids, int right,
                              int bottom, int gap);
void OffsetControl(QWidget* parent, int id, int dx, int dy);
void OffsetControlHorizontally(QWidget* parent, int id, int dx);

void SetControlWidth(QWidget* parent, int id, int width);
void SetControlHeight(QWidget* parent, int id, int height);
// Right or bottom edge (exclusive) to the given coordinate; the opposite
// edge stays.
void SetControlRight(QWidget* parent, int id, int right);
void SetControlBottom(QWidget* parent, int id, int bottom);

void GetControlTopLeft(const QWidget* parent, int id, QPoint& out);
void GetControlTopRight(const QWidget* parent, int id, QPoint& out);
bool GetControlBottomRight(const QWidget* parent, int id, QPoint& out);
bool GetControlBottomLeft(const QWidget* parent, int id, QPoint& out);

// Sizes the control to its own text measured word-wrapped in theme font
// `fontIndex` within `maxWidth` (0: no limit); the measured size goes to
// `sizeOut` as well. The position stays.
void FitControlToText(QWidget* parent, int id, int fontIndex, QSize& sizeOut, int maxWidth);

// With `indentOther` the other control's left edge goes 18 pixels right of
// `control`'s; else `control`'s left edge goes 18 pixels left of the other's.
void IndentControl(QWidget* parent, QWidget* control, int otherId, bool indentOther);

// Lines up the text baseline of a label with an edit's, wherever the label
// places its text within its box (mode 1 moves the label, any other mode the
// edit). The moved control keeps x and size.
void AlignBaselineWithEdit(QWidget* parent, QWidget* edit, int editFontIndex, int labelId,
                           int labelFontIndex, int mode);
// The same for a control that is not an edit (no formatting rectangle).
void AlignBaselineWithControl(QWidget* parent, QWidget* control, int controlFontIndex, int labelId,
                              int labelFontIndex, int mode);

// Height = the font's line height + 2 x the border of the control's style +
// extra; width and position stay.
void FitControlHeightToFont(QWidget* control, const QFont& font, int extra);
// With lines != 0: height = (lines + 1) x line height + 2 x border + extra.
void FitControlHeightToLines(QWidget* control, const QFont& font, int lines, int extra);

// The line height of theme font 4 + 2 x the thin border + 5, measured once
// and kept for the rest of the run.
int GetStandardControlHeight();

// --- Borders -------------------------------------------------------------
// The height fitters add a border that depends on how the control is framed.
// A control states its frame in the "borderStyle" property (the values below;
// they combine as flags). With no property the frame counts as kBorderNone.
enum ControlBorderStyle : int {
    kBorderNone = 0,
    kBorderWindowEdge = 1,  // a raised outer edge
    kBorderClientEdge = 2,  // a sunken client edge
    kBorderFrame = 4,       // a plain or sizing frame
};
void SetControlBorderStyle(QWidget* control, int style);

// System metrics used for the borders, in pixels.
inline constexpr int kCyBorder = 1;
inline constexpr int kCyEdge = 2;
inline constexpr int kCyFrame = 4;

// The border the height fitters use for `control`: window edge, else client
// edge, else a frame, and a frame's width when none of them is set.
int ControlBorderWidth(const QWidget* control);

// The top of an edit's formatting rectangle: where its first line of text
// starts, relative to the edit's own top edge (0 for other widgets).
int EditFormattingTop(const QWidget* edit);

}  // namespace vantrel
