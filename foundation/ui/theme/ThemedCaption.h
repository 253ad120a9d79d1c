// The themed caption of top-level dialogs.
//
// Our dialogs keep the window manager's own frame and title bar: it moves,
// resizes, snaps and announces windows the way the user's desktop does (on
// Wayland a program cannot even place a frameless window itself), and it is
// where screen readers and keyboard shortcuts expect them. The theme adds a
// band across the top of the client area instead, in the caption colour of
// the window's activation state. The band is thin, so the controls of a
// dialog keep their places: nothing is laid out in its first
// kThemedBandHeight pixels.
#pragma once

class QPainter;
class QWidget;

namespace vantrel {

inline constexpr int kThemedBandHeight = 6;

// Paints the band into `window` with `painter` (opened on the window, in its
// paint event): a light top line (colour 13), the band in colour 11 when
// active or colour 26 when not, and a dark bottom line (colour 14). Nothing
// happens for a null window or one that is not top-level.
void PaintThemedCaption(QPainter& painter, const QWidget* window, bool active);

}  // namespace vantrel
