/*
 * Makes a recipient's outcome into a list row whose shown text, status text and sort key all come
 * from GetColumnText, so sorting follows what is displayed.
 */
#include "compose/send/rules/SendStatusItem.h"

#include "platform/strings/StringTable.h"

namespace vantrel {

CSendStatusItem::CSendStatusItem(std::string address, uint32_t statusId, uint32_t methodId,
                                 int failed)
    : m_address(std::move(address)),
      m_status(LoadStringText(statusId)),
      m_method(LoadStringText(methodId)),
      m_failed(failed) {}

std::string CSendStatusItem::GetColumnText(int column, const IListRows*) const {
    switch (column) {
        case 0:
            return m_status;
        case 1:
            return m_method;
        case 2:
            return m_address;
        default:
            // No column number is out of range here: column 3 gives "3".
            return std::to_string(column);
    }
}

std::string CSendStatusItem::GetStatusText(int column, const IListRows* list) const {
    return GetColumnText(column, list);
}

std::string CSendStatusItem::GetSortText(int column, const IListRows* list) const {
    return GetColumnText(column, list);
}

bool CSendStatusItem::HasImage(int, const IListRows*) const {
    return false;
}

ListColour CSendStatusItem::GetTextColour() const {
    // Any non-zero value counts as failed, negative ones too, in agreement with Failed().
    return m_failed != 0 ? kFailedRowColour : kListTextColour;
}

}  // namespace vantrel
