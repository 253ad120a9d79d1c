/*
 * Builds the read-only status list shown at the end of a send. Widths and titles are asked for per
 * column: the first width is measured from the loaded status texts, and the titles are read from
 * consecutive string ids.
 */
#include "compose/send/SendCompletionStatusList.h"

#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

SendCompletionStatusList::SendCompletionStatusList(QWidget* parent) : ListBase(parent) {
    SetControlId(this, kCompletionListId);
    // Rows can never be selected or changed.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int SendCompletionStatusList::GetColumnWidth(int column) const {
    switch (column) {
        case 0: {
            // Wide enough for the longest status, so that no row is cut short.
            int width = 100;
            for (uint32_t id : {kStrSignatureNotFoundRow, kStrSmtpHostFailed, kStrRelayFailed,
                                kStrSignatureFoundRow, kStrSendCanceled, kStrSentEncrypted}) {
                const QString text = QString::fromStdString(std::string(LoadStringText(id)));
                // The 16 pixels are room beside the text: a status 130 pixels long gives a column
                // of 146, one of 80 leaves it at 100.
                width = std::max(width, fontMetrics().horizontalAdvance(text) + 16);
            }
            return width;
        }
        case 1:
            return 100;
        case 2:
            return 175;
        default:
            return 0;
    }
}

QString SendCompletionStatusList::GetColumnTitle(int column) const {
    if (column < 0 || column > 2) {
        return ListBase::GetColumnTitle(column);
    }
    // The three title ids must stay consecutive: column 2 loads kStrSentStatusColumn + 2.
    return QString::fromStdString(
        std::string(LoadStringText(kStrSentStatusColumn + static_cast<uint32_t>(column))));
}

}  // namespace vantrel
