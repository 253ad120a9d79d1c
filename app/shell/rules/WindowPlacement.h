// The main window's stored placement (settings item 16, the 44-byte window
// placement record) and the rules for using it: where the window opens,
// whether it opens maximised, and its smallest size.
#pragma once

#include <cstdint>

#include "foundation/Rect.h"
#include "foundation/settings/SettingsStore.h"

namespace vantrel {

inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

// The fields of the record, little-endian 32-bit words in this order.
struct WindowPlacement {
    uint32_t length = kWindowPlacementSize;
    uint32_t flags = 0;
    int32_t showCmd = kShowNormal;
    int32_t minX = -1, minY = -1;
    int32_t maxX = -1, maxY = -1;
    Rect normal{};  // left, top, right, bottom
};

WindowPlacementBytes EncodePlacement(const WindowPlacement& placement);
WindowPlacement DecodePlacement(const WindowPlacementBytes& bytes);

// The smallest size of the main window: 640 x 480, or the screen's maximised
// width and its height less a border where the screen is smaller.
struct MinimumSize {
    int width;
    int height;
};
MinimumSize MainFrameMinimumSize(int maximizedWidth, int maximizedHeight, int borderHeight);

// Whether a stored placement may be used: a record of the right length
// whose normal rectangle lies at least partly on the available screen area
// (the part on screen at least 10 pixels each way, so that its title bar can
// be grabbed). When usable, `normal` is made at least `minimum` in size.
bool IsPlacementUsable(WindowPlacement& placement, const Rect& availableArea,
                       const MinimumSize& minimum);

// The stored placement from settings item 16, when it reads.
bool ReadStoredPlacement(WindowPlacement& out);
void WriteStoredPlacement(const WindowPlacement& placement);

}  // namespace vantrel
