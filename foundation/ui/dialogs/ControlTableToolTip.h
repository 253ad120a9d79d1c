// Tooltips from a window's control table, for the windows that take them
// from one (the dialog base and the form-view base).
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "foundation/ui/dialogs/ControlTableEntry.h"

class QHelpEvent;
class QWidget;

namespace vantrel {

// The tooltip string of `controlId`'s first row; empty without a row.
QString ControlTableToolTip(std::span<const ControlTableEntry> table, uint32_t controlId);

// Answers a tooltip request that reached `window` (its children without a
// tooltip of their own pass it up): the nearest control under the pointer
// that has a row shows its row's text; anything else hides the tooltip.
void ShowControlTableToolTip(QWidget* window, QHelpEvent* event,
                             std::span<const ControlTableEntry> table);

}  // namespace vantrel
