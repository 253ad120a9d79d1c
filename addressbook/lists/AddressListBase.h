// The lists of contacts and groups: every address list shows its rows'
// entries in two columns (nickname, e-mail) or three (status, nickname,
// e-mail), and keeps its column layout under its own name.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/list/ListBase.h"

namespace vantrel {

class CAddressEntry;

class AddressListBase : public ListBase {
public:
    explicit AddressListBase(QWidget* parent = nullptr);

    const char* GetListName() const override { return "AddressListBase"; }
    // The size of the group image, which lines the status title up with the
    // texts beside the row images.
    QSize GetImageInfo(int column) const override;
    int GetColumnWidth(int column) const override;
    QString GetColumnTitle(int column) const override;
    bool IsImageColumn(int column) const override;

    // Loads the entries of `filter` (contacts 1, groups 2) from the address
    // book when it is non-zero and the store exists, then sets up
    // `columnCount` columns with `stretchColumn` taking the width left.
    virtual void Fill(int columnCount, int filter, int stretchColumn);

    // The entry of a row; null out of range.
    CAddressEntry* GetEntryAt(int row) const;
    // Rows selected, ascending.
    std::vector<int> GetSelectedRows() const;

protected:
    // What ImportAll fills: this list as its rows see it.
    virtual IListRows* RowsForImport() { return this; }

private:
    QSize groupImageSize_;
    mutable std::string title_;  // the last title returned
};

}  // namespace vantrel
