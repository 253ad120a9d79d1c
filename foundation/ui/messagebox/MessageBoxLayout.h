// How a message box is sized to its text and where its buttons go.
//
// The text starts 26 pixels from the top at the text margin and is measured
// word-wrapped within 614 pixels less the margin and the frame; a box is
// never wider than that because of its text alone (a long row of buttons can
// make it wider). The buttons stand right to left, the highest flag
// rightmost, 26 pixels from the right edge, 5 apart, 14 above the bottom.
#pragma once

#include <functional>
#include <vector>

#include "foundation/Rect.h"

namespace vantrel {

struct MessageBoxButtonSize {
    unsigned flag;
    int width;
    int height;
};

struct MessageBoxSizing {
    int nonClientWidth = 0;   // frame and borders, left plus right
    int nonClientHeight = 0;  // caption and borders, top plus bottom
    int textLeftMargin = 26;
    // Measures the text word-wrapped within the given width: its width and
    // height (the width may pass the limit when a word does).
    std::function<void(int maxWidth, int& width, int& height)> measureText;
    // The buttons shown, in table order (ascending flags).
    std::vector<MessageBoxButtonSize> buttons;
};

struct MessageBoxPlacement {
    unsigned flag;
    Rect rect;  // client coordinates
};

struct MessageBoxGeometry {
    Rect text;  // client coordinates
    int windowWidth = 0;
    int windowHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<MessageBoxPlacement> buttons;  // right to left
};

inline constexpr int kMessageBoxMaxWidth = 614;

MessageBoxGeometry ComputeMessageBoxGeometry(const MessageBoxSizing& sizing);

// The buttons placed right to left in a client area of the given size.
std::vector<MessageBoxPlacement> PlaceMessageBoxButtons(
    const std::vector<MessageBoxButtonSize>& buttons, int clientWidth, int clientHeight);

}  // namespace vantrel
