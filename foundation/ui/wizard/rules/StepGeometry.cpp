/*
 * Stateless integer arithmetic on sizes that the caller has already measured.
 */
#include "foundation/ui/wizard/rules/StepGeometry.h"

#include <algorithm>

namespace vantrel {

int StepTabWidth(int caption1Width, int caption2Width, int minimumWidth) {
    return std::max({caption1Width + 44, caption2Width + 44, minimumWidth});
}

int StepTabLeft(bool hasPrevious, int previousTabRight) {
    return hasPrevious ? previousTabRight + 1 : 0;
}

std::vector<ButtonBox> LayoutStepButtons(int clientWidth, int clientHeight,
                                         const std::vector<ButtonBox>& sizes) {
    std::vector<ButtonBox> placed(sizes);
    int right = clientWidth - 22;
    // Runs backwards because a box's place depends on the one after it. For a client width of 400
    // and two buttons 75 wide, the lefts are 303 and then 224.
    for (size_t i = placed.size(); i-- > 0;) {
        ButtonBox& box = placed[i];
        box.left = right - box.width;
        box.top = clientHeight - 5 - box.height;
        right = box.left - 4;
    }
    return placed;
}

}  // namespace vantrel
