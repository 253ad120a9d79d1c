/*
 * Gives a list row its stock answers for text, sort key and image, and hands a new row over to a
 * list.
 */
#include "foundation/list/ListItem.h"

namespace vantrel {

int CListItem::InsertInto(IListRows* list, std::unique_ptr<CListItem> item) {
    if (list == nullptr || !item) {
        return -1;
    }
    return list->InsertItem(std::move(item));
}

std::string CListItem::GetColumnText(int column, const IListRows*) const {
    if (column >= 0 && column <= 4) {
        return "Column " + std::to_string(column);
    }
    return "Unknown Col";
}

std::string CListItem::GetStatusText(int, const IListRows*) const {
    return "Column Status Text";
}

// The key is the same for each row and column, so base rows compare equal in a sort.
std::string CListItem::GetSortText(int, const IListRows*) const {
    return "Sort Text";
}

uint32_t CListItem::GetImage(int, const IListRows*, bool) const {
    return 0;
}

bool CListItem::HasImage(int column, const IListRows*) const {
    return column == 0;
}

}  // namespace vantrel
