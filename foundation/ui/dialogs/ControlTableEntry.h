// One row of a window's control table: which tooltip a control shows and,
// for bitmap buttons, its four faces.
#pragma once

#include <cstdint>
#include <span>

namespace vantrel {

struct ControlTableEntry {
    uint32_t controlId;        // the control's id in its window
    uint32_t tooltipStringId;  // string of its tooltip (low 16 bits used)
    uint32_t normalBitmapId;   // 0: the control is no bitmap button
    uint32_t pressedBitmapId;
    uint32_t focusedBitmapId;
    uint32_t disabledBitmapId;
    uint32_t toolbarFlag;  // 1: in the toolbar row a form view lays out
    uint32_t reserved;     // 0
};

// The first row of `table` for `controlId`, or null.
const ControlTableEntry* FindControlEntry(std::span<const ControlTableEntry> table,
                                          uint32_t controlId);

}  // namespace vantrel
