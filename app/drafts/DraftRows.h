// The drafts list as the drafts store sees it: rows of message records that
// hold a draft's public part, and the view hints that carry drafts between
// the document and the views.
#pragma once

#include <memory>
#include <vector>

#include "foundation/list/ListItem.h"

namespace vantrel {

class CMessageRecord;

// View hints of the drafts store.
inline constexpr int kHintLoadIntoCompose = 8;
// A draft was stored new: the hint object is a std::unique_ptr<CMessageRecord>*;
// a view that keeps the record moves it out, what is left is deleted after.
inline constexpr int kHintDraftStored = 4;
// A stored draft was replaced: the hint object is the list's own record.
inline constexpr int kHintDraftReplaced = 0x4000;
// The drafts view hands back its list: the hint object is a DraftListRequest.
inline constexpr int kHintDraftList = 512;
// The views store their fields into the document's current record.
inline constexpr int kHintStoreFields = 8192;

inline constexpr const char* kDraftListName = "DraftList";

class DraftRows : public IListRows {
public:
    // Removes (and deletes) the row; false out of range.
    virtual bool DeleteItem(int row) = 0;
};

struct DraftListRequest {
    DraftRows* list = nullptr;
};

// The rows without a window: what FillDraftList fills for a caller that shows
// no list, and what tests read.
class CDraftRowList final : public DraftRows {
public:
    const char* GetListName() const override { return kDraftListName; }
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(m_rows.size()); }
    CListItem* GetItem(int row) const override {
        return row >= 0 && row < GetItemCount() ? m_rows[static_cast<size_t>(row)].get() : nullptr;
    }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        m_rows.push_back(std::move(item));
        return GetItemCount() - 1;
    }
    bool DeleteItem(int row) override {
        if (row < 0 || row >= GetItemCount())
            return false;
        m_rows.erase(m_rows.begin() + row);
        return true;
    }
    CMessageRecord* Record(int row) const;

private:
    std::vector<std::unique_ptr<CListItem>> m_rows;
};

}  // namespace vantrel
