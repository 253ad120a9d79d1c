/*
 * Answers width, title and image questions for a column from the parity of the column count alone,
 * without keeping any state.
 */
#include "addressbook/rules/AddressListLayout.h"

#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

// Widths in pairs per column, two-column list first, three-column list second. Column 1 of a
// three-column list reads index 2 * 1 + 1 = 3, which is 150; in a two-column list it reads index
// 2, which is 250.
constexpr int kDefaultWidths[6] = {150, 120, 250, 150, 250, 250};
constexpr int kStrStatus = 5505;
constexpr int kStrNickname = 5506;
constexpr int kStrEmailAddress = 5507;

bool IsThreeColumn(int columnCount) {
    return (columnCount % 2) != 0;
}

}  // namespace

int AddressListColumnWidth(int columnCount, int column) {
    if (column < 0 || column > 2) {
        return 15;
    }
    return kDefaultWidths[2 * column + (IsThreeColumn(columnCount) ? 1 : 0)];
}

std::string AddressListColumnTitle(int columnCount, int column, const std::string& previous) {
    static constexpr int kThree[] = {kStrStatus, kStrNickname, kStrEmailAddress};
    static constexpr int kTwo[] = {kStrNickname, kStrEmailAddress};
    if (IsThreeColumn(columnCount)) {
        if (column >= 0 && column < 3) {
            return std::string(LoadStringText(kThree[column]));
        }
    } else if (column >= 0 && column < 2) {
        return std::string(LoadStringText(kTwo[column]));
    }
    return previous;
}

bool AddressListIsImageColumn(int columnCount, int column) {
    return column == 0 && IsThreeColumn(columnCount);
}

}  // namespace vantrel
