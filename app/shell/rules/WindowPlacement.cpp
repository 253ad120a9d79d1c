/*
 * Converts a window placement to its stored byte record and back, and judges whether a placement
 * still fits the screen. ReadStoredPlacement only fetches and decodes, so its caller must still
 * pass the result to IsPlacementUsable, which may also enlarge the rectangle it is given.
 */
#include "app/shell/rules/WindowPlacement.h"

#include <algorithm>

namespace vantrel {
namespace {

// The part of the window that must be on the screen each way.
constexpr int kVisiblePart = 10;

// Stores the low byte first whatever the machine's own byte order: 0x0000002C becomes 2C 00 00 00.
void Put(WindowPlacementBytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t Get(const WindowPlacementBytes& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast comes before the shift because a byte promotes to signed int, where 0x80
        // shifted by 24 would reach the sign bit.
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

}  // namespace

WindowPlacementBytes EncodePlacement(const WindowPlacement& p) {
    WindowPlacementBytes bytes{};
    // The order here is the record's layout, word i at byte 4 * i, and must match the offsets in
    // DecodePlacement. Negative coordinates survive the round trip: -1 is stored as four FF bytes.
    const uint32_t words[] = {p.length,
                              p.flags,
                              static_cast<uint32_t>(p.showCmd),
                              static_cast<uint32_t>(p.minX),
                              static_cast<uint32_t>(p.minY),
                              static_cast<uint32_t>(p.maxX),
                              static_cast<uint32_t>(p.maxY),
                              static_cast<uint32_t>(p.normal.left),
                              static_cast<uint32_t>(p.normal.top),
                              static_cast<uint32_t>(p.normal.right),
                              static_cast<uint32_t>(p.normal.bottom)};
    for (size_t i = 0; i < std::size(words); ++i) {
        Put(bytes, 4 * i, words[i]);
    }
    return bytes;
}

WindowPlacement DecodePlacement(const WindowPlacementBytes& bytes) {
    WindowPlacement p;
    p.length = Get(bytes, 0);
    p.flags = Get(bytes, 4);
    p.showCmd = static_cast<int32_t>(Get(bytes, 8));
    p.minX = static_cast<int32_t>(Get(bytes, 12));
    p.minY = static_cast<int32_t>(Get(bytes, 16));
    p.maxX = static_cast<int32_t>(Get(bytes, 20));
    p.maxY = static_cast<int32_t>(Get(bytes, 24));
    p.normal.left = static_cast<int32_t>(Get(bytes, 28));
    p.normal.top = static_cast<int32_t>(Get(bytes, 32));
    p.normal.right = static_cast<int32_t>(Get(bytes, 36));
    p.normal.bottom = static_cast<int32_t>(Get(bytes, 40));
    return p;
}

MinimumSize MainFrameMinimumSize(int maximizedWidth, int maximizedHeight, int borderHeight) {
    // A maximised size of 800 x 460 with a border of 20 gives 640 x 440.
    return {std::min(640, maximizedWidth), std::min(480, maximizedHeight - borderHeight)};
}

bool IsPlacementUsable(WindowPlacement& placement, const Rect& area, const MinimumSize& minimum) {
    if (placement.length != kWindowPlacementSize) {
        return false;
    }
    Rect& r = placement.normal;
    // Growing keeps the top left corner and comes before the visibility test, so the test judges
    // the enlarged rectangle.
    if (r.Width() < minimum.width) {
        r.right = r.left + minimum.width;
    }
    if (r.Height() < minimum.height) {
        r.bottom = r.top + minimum.height;
    }
    // The overlap is the nearer right edge less the farther left edge, negative when the two are
    // apart; 64 bits keep extreme stored values from overflowing the subtraction. On an area from
    // 0 to 1920, a window from 1915 to 2555 shows 5 pixels and is refused, while one starting at
    // 1910 shows 10 and passes.
    const int64_t visibleWidth =
        static_cast<int64_t>(std::min(r.right, area.right)) - std::max(r.left, area.left);
    const int64_t visibleHeight =
        static_cast<int64_t>(std::min(r.bottom, area.bottom)) - std::max(r.top, area.top);
    return visibleWidth >= kVisiblePart && visibleHeight >= kVisiblePart;
}

bool ReadStoredPlacement(WindowPlacement& out) {
    WindowPlacementBytes bytes{};
    // On a failed read, out keeps what the caller put there.
    if (ReadWindowPlacement(bytes) != 0) {
        return false;
    }
    out = DecodePlacement(bytes);
    return true;
}

void WriteStoredPlacement(const WindowPlacement& placement) {
    WriteWindowPlacement(EncodePlacement(placement));
}

}  // namespace vantrel
