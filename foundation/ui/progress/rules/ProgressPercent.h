// The arithmetic of the progress control, apart from any window.
#pragma once

#include <cstdint>

namespace vantrel {

// The progress messages, as the program's dialogs send them.
inline constexpr uint32_t PBM_SETRANGE = 0x401;
inline constexpr uint32_t PBM_SETPOS = 0x402;
inline constexpr uint32_t PBM_SETSTEP = 0x404;
inline constexpr uint32_t PBM_STEPIT = 0x405;
inline constexpr uint32_t PBM_SETRANGE32 = 0x406;
inline constexpr uint32_t PBM_GETRANGE = 0x407;
inline constexpr uint32_t PBM_GETPOS = 0x408;

// position / upper x 100, truncated toward zero; 0 for an upper limit of 0
// or below, and for a negative position.
int ProgressRawPercent(int position, int upper);
// The percent shown: the raw percent plus 1, capped at 100, so the bar is
// never empty (position 0 shows 1%, 99 of 100 shows 100%).
int ProgressShownPercent(int position, int upper);
// Right edge of the bar in a client area from `left` to `right`: left +
// width x percent / 100, one pixel short of `right` when it would reach it.
int ProgressBarRight(int left, int right, int percent);
// PBM_SETRANGE's LPARAM: the lower limit in the low word, the upper in the
// high word, each 16 bits, zero-extended.
void ProgressSplitRange(intptr_t lParam, int& lower, int& upper);

}  // namespace vantrel
