// The drafts list of the Drafts view: one row per stored draft, each row a
// header-only message record the list owns. Three columns (To, Public
// Subject, Date), the row image in column 0 chosen from the list's eight
// bitmaps, and the date column ordered by the day the draft was saved.
#pragma once

#include <QPixmap>
#include <array>
#include <memory>
#include <string>

#include "app/drafts/DraftRows.h"
#include "foundation/ui/list/ListBase.h"

namespace vantrel {

class CMessageRecord;

inline constexpr const char* kDraftMgrListName = "DraftMgrList";
inline constexpr int kDraftColumnTo = 0;
inline constexpr int kDraftColumnSubject = 1;
inline constexpr int kDraftColumnDate = 2;

class DraftMgrList final : public ListBase, public DraftRows {
public:
    explicit DraftMgrList(QWidget* parent = nullptr);

    // The rows as the list and the drafts store both see them.
    const char* GetListName() const override { return kDraftMgrListName; }
    int GetColumnCount() const override { return ListBase::GetColumnCount(); }
    int GetItemCount() const override { return ListBase::GetItemCount(); }
    CListItem* GetItem(int row) const override { return ListBase::GetItem(row); }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        return ListBase::InsertItem(std::move(item));
    }
    bool DeleteItem(int row) override { return ListBase::DeleteItem(row); }

    // The size of the plain row image.
    QSize GetImageInfo(int column) const override;
    // 240, 240 and 90; a negative column is returned as it is, a column
    // above 2 gets its own index.
    int GetColumnWidth(int column) const override;
    // "To  ", "Public Subject", "Date"; any other column "HELP".
    QString GetColumnTitle(int column) const override;
    bool IsImageColumn(int column) const override { return column == kDraftColumnTo; }
    // The date column sorts by the saved day (year, month, day), not by its
    // text; the other columns by their text.
    std::string GetRowSortText(const CListItem& item, int column) const override;

    // The record of a row; null out of range.
    CMessageRecord* RecordAt(int row) const;
    // The row image of index 0..7 (has-attachments + 2 x encrypted + 4 x
    // selected).
    const QPixmap& RowBitmap(int index) const { return m_bitmaps.at(static_cast<size_t>(index)); }
    // 1 with a selection, else 0 (the list selects one row at a time).
    int SelectedCount() const { return GetSelectedRow() >= 0 ? 1 : 0; }

private:
    std::array<QPixmap, 8> m_bitmaps;
};

}  // namespace vantrel
