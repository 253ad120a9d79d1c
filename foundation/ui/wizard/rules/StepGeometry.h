// The measures of wizard steps and their tabs, apart from any window.
#pragma once

#include <vector>

namespace vantrel {

// The tab's width: the wider caption plus 44, never below the minimum.
int StepTabWidth(int caption1Width, int caption2Width, int minimumWidth);

// A tab's left edge on its page's top edge: one pixel right of the
// previous tab's right edge (relative to the page), 0 for the first step.
int StepTabLeft(bool hasPrevious, int previousTabRight);

struct ButtonBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ButtonBox&) const = default;
};

// Places a step's buttons, given in table order with their sizes, from the
// right: the last one's right edge 22 pixels inside the client's right edge,
// each earlier one 4 pixels left of the one after it, every bottom edge 5
// pixels above the client's bottom. Returns the boxes in the order given.
std::vector<ButtonBox> LayoutStepButtons(int clientWidth, int clientHeight,
                                         const std::vector<ButtonBox>& sizes);

// A wizard frame's size is its window's, caption and borders included, as
// its steps' templates assume: the client area (where the pages stand) is
// this much smaller.
inline constexpr int kWizardFrameBorderWidth = 6;    // 3 pixels either side
inline constexpr int kWizardFrameBorderHeight = 25;  // 19 caption + 3 + 3

// Header line: a frame with one grows by this much, and so do its pages' y.
inline constexpr int kWizardHeaderHeight = 17;

}  // namespace vantrel
