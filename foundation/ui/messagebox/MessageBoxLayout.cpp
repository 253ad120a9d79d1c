/*
 * Computes a message box's size and the rectangles of its text and buttons by arithmetic alone,
 * without touching a window. The text is measured first, the window takes the wider of text and
 * button row, and the buttons are then placed in the client area that results.
 */
#include "foundation/ui/messagebox/MessageBoxLayout.h"

#include <algorithm>

namespace vantrel {

std::vector<MessageBoxPlacement> PlaceMessageBoxButtons(
    const std::vector<MessageBoxButtonSize>& buttons, int clientWidth, int clientHeight) {
    std::vector<MessageBoxButtonSize> order = buttons;
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.flag > b.flag; });
    std::vector<MessageBoxPlacement> placed;
    int right = clientWidth - 26;
    for (const MessageBoxButtonSize& b : order) {
        const int bottom = clientHeight - 14;
        placed.push_back({b.flag, Rect{right - b.width, bottom - b.height, right, bottom}});
        // With a client width of 300 and two buttons 80 wide, the first spans 194 to 274 and the
        // second 109 to 189.
        right = right - b.width - 5;
    }
    return placed;
}

MessageBoxGeometry ComputeMessageBoxGeometry(const MessageBoxSizing& sizing) {
    MessageBoxGeometry g;
    const int margin = sizing.textLeftMargin;
    const int maxWidth = kMessageBoxMaxWidth - margin - sizing.nonClientWidth;
    int textWidth = 0;
    int textHeight = 0;
    if (sizing.measureText) {
        sizing.measureText(maxWidth, textWidth, textHeight);
    }
    if (textWidth < maxWidth) {
        textWidth += 26;
    }
    g.text = Rect{margin, 26, margin + textWidth, 26 + textHeight};

    const int count = static_cast<int>(sizing.buttons.size());
    const int buttonWidth = count > 0 ? sizing.buttons.front().width : 0;
    const int buttonHeight = count > 0 ? sizing.buttons.front().height : 0;
    // The row is reckoned from the first button's width: two of 80 need 85 * 2 + 47 = 217 plus the
    // frame.
    g.windowWidth = std::max(g.text.right + 26 + sizing.nonClientWidth,
                             (buttonWidth + 5) * count + 47 + sizing.nonClientWidth);
    g.windowHeight = textHeight + buttonHeight + sizing.nonClientHeight + 54;
    g.clientWidth = g.windowWidth - sizing.nonClientWidth;
    g.clientHeight = g.windowHeight - sizing.nonClientHeight;
    g.buttons = PlaceMessageBoxButtons(sizing.buttons, g.clientWidth, g.clientHeight);
    return g;
}

}  // namespace vantrel
