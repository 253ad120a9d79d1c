// A plain main address list without a window: rows of entries and the hidden
// entries, owned. What the tests, the benchmarks and the start-up checks use
// where the address-book view's list is not there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/model/AddressEntry.h"
#include "app/seams/AddressBookPort.h"

namespace vantrel {

class CEntryList final : public IMainAddressList, public AddressBookPort {
public:
    explicit CEntryList(std::string name = kMainAddressListName, int columns = 3)
        : name_(std::move(name)), columns_(columns) {}

    const char* GetListName() const override { return name_.c_str(); }
    int GetColumnCount() const override { return columns_; }
    int GetItemCount() const override { return static_cast<int>(rows_.size()); }
    CListItem* GetItem(int row) const override { return GetEntry(row); }
    int InsertItem(std::unique_ptr<CListItem> item) override;
    CAddressEntry* GetEntry(int row) const override;
    int GetHiddenCount() const override { return static_cast<int>(hidden_.size()); }
    CAddressEntry* GetHiddenEntry(int index) const override;
    void AddHiddenEntry(std::unique_ptr<CAddressEntry> entry) override;
    // Deletes every row and hidden entry.
    void Clear();
    uint64_t GetChangeCount() const override { return changes_; }
    // Tells the list that an entry's address changed in place.
    void Touch() { ++changes_; }

    // AddressBookPort: this list, when it is named as the main list.
    IMainAddressList* GetMainAddressList() override;

private:
    std::string name_;
    int columns_;
    std::vector<std::unique_ptr<CAddressEntry>> rows_;
    std::vector<std::unique_ptr<CAddressEntry>> hidden_;
    uint64_t changes_ = 1;
};

}  // namespace vantrel
