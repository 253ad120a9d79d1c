/*
 * Keeps visible rows and hidden entries in two separate owning vectors. Lookups hand out plain
 * pointers that stay owned here, so Clear leaves earlier ones dangling.
 */
#include "app/model/EntryList.h"

namespace vantrel {

int CEntryList::InsertItem(std::unique_ptr<CListItem> item) {
    // A null item also fails the cast and gives -1. Ownership moves to rows_ only after the cast
    // succeeds, and the first accepted entry returns row 0.
    auto* entry = dynamic_cast<CAddressEntry*>(item.get());
    if (entry == nullptr) {
        return -1;  // this list shows entries only; the item is deleted
    }
    item.release();
    rows_.emplace_back(entry);
    ++changes_;
    return GetItemCount() - 1;
}

CAddressEntry* CEntryList::GetEntry(int row) const {
    return row >= 0 && row < GetItemCount() ? rows_[static_cast<size_t>(row)].get() : nullptr;
}

CAddressEntry* CEntryList::GetHiddenEntry(int index) const {
    return index >= 0 && index < GetHiddenCount() ? hidden_[static_cast<size_t>(index)].get()
                                                  : nullptr;
}

void CEntryList::AddHiddenEntry(std::unique_ptr<CAddressEntry> entry) {
    if (entry) {
        hidden_.push_back(std::move(entry));
    }
}

void CEntryList::Clear() {
    ++changes_;
    rows_.clear();
    hidden_.clear();
}

IMainAddressList* CEntryList::GetMainAddressList() {
    return name_ == kMainAddressListName ? this : nullptr;
}

}  // namespace vantrel
