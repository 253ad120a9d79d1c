// The address-book view's list: the rows of the address book's visible
// entries, and the hidden entries (made for recipients not in the book) that
// take part in look-ups without being shown. It counts its changes, so that
// the store may keep an index of its rows.
#pragma once

#include <memory>
#include <vector>

#include "addressbook/lists/AddressListBase.h"
#include "app/seams/AddressBookPort.h"

namespace vantrel {

class MainAddressList final : public AddressListBase, public IMainAddressList {
public:
    explicit MainAddressList(QWidget* parent = nullptr);
    // Deletes the hidden entries, last first; the rows' entries go with
    // their rows.
    ~MainAddressList() override;

    // IListRows, for both bases.
    const char* GetListName() const override { return kMainAddressListName; }
    int GetColumnCount() const override { return ListBase::GetColumnCount(); }
    int GetItemCount() const override { return ListBase::GetItemCount(); }
    CListItem* GetItem(int row) const override { return ListBase::GetItem(row); }
    int InsertItem(std::unique_ptr<CListItem> item) override;

    // IMainAddressList.
    CAddressEntry* GetEntry(int row) const override { return GetEntryAt(row); }
    int GetHiddenCount() const override { return static_cast<int>(hidden_.size()); }
    CAddressEntry* GetHiddenEntry(int index) const override;
    void AddHiddenEntry(std::unique_ptr<CAddressEntry> entry) override;
    uint64_t GetChangeCount() const override { return changes_; }

    // Takes a new entry of the address book: a hidden one into the hidden
    // entries, any other as a new row. The row, or -1 for a hidden entry.
    int AdoptEntry(std::unique_ptr<CAddressEntry> entry);
    // Tells the list that a row's entry changed its address in place.
    void Touch() { ++changes_; }

    // What the store and the record see of this list.
    IMainAddressList* Rows() { return this; }

protected:
    IListRows* RowsForImport() override { return static_cast<IMainAddressList*>(this); }

private:
    std::vector<std::unique_ptr<CAddressEntry>> hidden_;
    uint64_t changes_ = 1;
};

}  // namespace vantrel
