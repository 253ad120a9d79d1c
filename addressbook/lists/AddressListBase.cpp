/*
 * Gives the address lists their shared columns, loading and row access. Column questions go to the
 * AddressListLayout functions, with the current column count deciding between the two layouts;
 * Fill loads the entries through the store and then sets up the columns.
 */
#include "addressbook/lists/AddressListBase.h"

#include <QItemSelectionModel>
#include <algorithm>

#include "addressbook/rules/AddressListLayout.h"
#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {

AddressListBase::AddressListBase(QWidget* parent) : ListBase(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    groupImageSize_ = ThemeSharedBitmap(kBitmapGroup).size();
    // Without a theme bitmap the image still needs a size, so 16 by 16 stands in.
    if (groupImageSize_.isEmpty()) {
        groupImageSize_ = QSize(16, 16);
    }
}

QSize AddressListBase::GetImageInfo(int) const {
    return groupImageSize_;
}

int AddressListBase::GetColumnWidth(int column) const {
    return AddressListColumnWidth(GetColumnCount(), column);
}

QString AddressListBase::GetColumnTitle(int column) const {
    // The last title goes in as the fallback, so a column past the titles repeats it.
    title_ = AddressListColumnTitle(GetColumnCount(), column, title_);
    return QString::fromStdString(title_);
}

bool AddressListBase::IsImageColumn(int column) const {
    return AddressListIsImageColumn(GetColumnCount(), column);
}

void AddressListBase::Fill(int columnCount, int filter, int stretchColumn) {
    if (filter != 0) {
        if (CAddressBookStore* store = GetAddressBookStore()) {
            store->ImportAll(RowsForImport(), filter);
        }
    }
    InitColumns(columnCount, stretchColumn);
}

CAddressEntry* AddressListBase::GetEntryAt(int row) const {
    // A row holding some other kind of item also gives null.
    return dynamic_cast<CAddressEntry*>(GetItem(row));
}

std::vector<int> AddressListBase::GetSelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model promises no row order, so the rows are sorted here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace vantrel
