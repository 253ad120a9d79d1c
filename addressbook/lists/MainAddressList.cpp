/*
 * Keeps visible entries as rows and hidden ones in hidden_, with AdoptEntry choosing between them.
 * The change count follows the signals of the row model, so adding a hidden entry does not move
 * it.
 */
#include "addressbook/lists/MainAddressList.h"

#include "app/model/AddressEntry.h"

namespace vantrel {

MainAddressList::MainAddressList(QWidget* parent) : AddressListBase(parent) {
    // Every change of the rows, however it is made (insert, delete, sort,
    // clear), moves the count on.
    QAbstractItemModel* rows = model();
    const auto bump = [this] { ++changes_; };
    connect(rows, &QAbstractItemModel::rowsInserted, this, bump);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, bump);
    connect(rows, &QAbstractItemModel::layoutChanged, this, bump);
    connect(rows, &QAbstractItemModel::modelReset, this, bump);
}

MainAddressList::~MainAddressList() {
    // A vector's own destructor promises no order of destruction; popping from the back does.
    while (!hidden_.empty()) {
        hidden_.pop_back();
    }
}

int MainAddressList::InsertItem(std::unique_ptr<CListItem> item) {
    return ListBase::InsertItem(std::move(item));
}

CAddressEntry* MainAddressList::GetHiddenEntry(int index) const {
    if (index < 0 || index >= static_cast<int>(hidden_.size())) {
        return nullptr;
    }
    return hidden_[static_cast<size_t>(index)].get();
}

void MainAddressList::AddHiddenEntry(std::unique_ptr<CAddressEntry> entry) {
    // Null is dropped here, so that hidden_ holds no empty entries.
    if (entry) {
        hidden_.push_back(std::move(entry));
    }
}

int MainAddressList::AdoptEntry(std::unique_ptr<CAddressEntry> entry) {
    if (!entry) {
        // -1 therefore means "no new row", for a null entry as well as a hidden one.
        return -1;
    }
    if (entry->IsHidden()) {
        AddHiddenEntry(std::move(entry));
        return -1;
    }
    return InsertItem(std::move(entry));
}

}  // namespace vantrel
