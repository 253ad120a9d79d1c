/*
 * Turns a control table row into tooltip text and shows it for the control under the pointer,
 * climbing from the deepest child towards the window until a control with a row is found.
 */
#include "foundation/ui/dialogs/ControlTableToolTip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include "foundation/ui/layout/ControlId.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

QString ControlTableToolTip(std::span<const ControlTableEntry> table, uint32_t controlId) {
    const ControlTableEntry* entry = FindControlEntry(table, controlId);
    return entry != nullptr ? LoadQString(entry->tooltipStringId & 0xFFFF) : QString();
}

void ShowControlTableToolTip(QWidget* window, QHelpEvent* event,
                             std::span<const ControlTableEntry> table) {
    for (QWidget* w = window->childAt(event->pos()); w != nullptr && w != window;
         w = w->parentWidget()) {
        const int id = GetControlId(w);
        if (id != 0 && FindControlEntry(table, static_cast<uint32_t>(id)) != nullptr) {
            const QString text = ControlTableToolTip(table, static_cast<uint32_t>(id));
            if (!text.isEmpty()) {
                QToolTip::showText(event->globalPos(), text, w);
                return;
            }
            // The nearest control with a row settles it: when its text is empty, no parent's row
            // is tried.
            break;
        }
    }
    QToolTip::hideText();
    event->ignore();
}

}  // namespace vantrel
