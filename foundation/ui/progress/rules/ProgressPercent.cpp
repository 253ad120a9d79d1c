/*
 * Turns a position and an upper limit into a percent, and a percent into the bar's right edge,
 * without keeping state.
 */
#include "foundation/ui/progress/rules/ProgressPercent.h"

#include <algorithm>

namespace vantrel {

int ProgressRawPercent(int position, int upper) {
    if (upper <= 0 || position <= 0) {
        return 0;
    }
    // Dividing as double avoids the overflow of position x 100 in int; 1 of 3 gives 33, shown as
    // 34.
    const double percent = static_cast<double>(position) / upper * 100.0;
    // Far past the upper limit the value would not fit an int.
    return percent >= 1e9 ? 1000000000 : static_cast<int>(percent);
}

int ProgressShownPercent(int position, int upper) {
    return std::min(ProgressRawPercent(position, upper) + 1, 100);
}

int ProgressBarRight(int left, int right, int percent) {
    const int bar = left + (right - left) * percent / 100;
    return bar == right ? right - 1 : bar;
}

void ProgressSplitRange(intptr_t lParam, int& lower, int& upper) {
    // Only the low 32 bits count: 0x00640000 gives 0 and 100.
    const auto bits = static_cast<uint32_t>(lParam);
    lower = static_cast<int>(bits & 0xFFFF);
    upper = static_cast<int>((bits >> 16) & 0xFFFF);
}

}  // namespace vantrel
