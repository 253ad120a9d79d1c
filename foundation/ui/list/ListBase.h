// The program's list control: a report view whose rows are CListItem
// objects it owns. Every cell is drawn from its row's operations; the list
// draws its own header with the sort mark, sorts on a header click by the
// rows' sort texts, lets one column take the width left over, and keeps its
// sort column, sort direction and column widths under its list name in the
// settings store ("QelListCtrls\<name>": SortCol, SortDir, Col0, Col1, ...).
//
// Derived lists override GetListName (the key of their saved layout), the
// column widths and titles, and the image column. The layout is saved when
// the list is destroyed, under the name it had when InitColumns ran.
#pragma once

#include <QPixmap>
#include <QTreeView>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/BitmapIds.h"
#include "foundation/list/ListItem.h"
#include "platform/qt/WindowMessageHandler.h"

class QPainter;

namespace vantrel {

class ListBase;
class ListModel;

// Posted by the list to itself after InitColumns: fit the stretch column.
inline constexpr uint32_t WM_LIST_DEFERRED = 0x52C;

// Stored widths are kept within these bounds.
inline constexpr int kMinStoredColumnWidth = 8;
inline constexpr int kMaxStoredColumnWidth = 4000;

struct CColumnRecord {
    int column = 0;
    int direction = 0;  // 0 descending, 1 ascending
    ListBase* list = nullptr;
};

// The longest prefix of `text` that fits `width` less 4 pixels with "..."
// after it (trailing blanks dropped, at most maxChars with the dots); the text
// itself when it fits or when not even one character does.
QString FitTextToWidth(const QFontMetrics& metrics, const QString& text, int maxChars, int width);

// How two sort texts order, as a user expects of a word list: letters
// without regard to case first, then, for texts that differ only in case,
// lower case before upper case; only equal texts give 0.
int CompareSortTexts(std::string_view a, std::string_view b);

class ListBase : public WindowMessageTarget<QTreeView>, public IListRows {
public:
    explicit ListBase(QWidget* parent = nullptr);
    ~ListBase() override;

    // IListRows.
    const char* GetListName() const override;
    int GetColumnCount() const override { return columnCount_; }
    int GetItemCount() const override;
    CListItem* GetItem(int row) const override;
    int InsertItem(std::unique_ptr<CListItem> item) override;
    // Deletes the row and its item; false out of range.
    bool DeleteItem(int row);
    void DeleteAllItems();
    // Takes the row's item out of the list without deleting it.
    std::unique_ptr<CListItem> TakeItem(int row);

    // Builds the columns, loads the saved layout and posts WM_LIST_DEFERRED.
    virtual void InitColumns(int columnCount, int stretchColumn);

    int GetSortColumn() const { return sortColumn_; }
    void ToggleSortDirection(int column);
    int GetSortDirection(int column) const;
    void SetSortColumn(int column);
    CColumnRecord* GetColumnRecord(int column);

    // The header image of an image column (GetImageInfo's size), else empty.
    QSize GetHeaderImageSize(int column) const;
    virtual QSize GetImageInfo(int column) const;
    virtual void DrawHeaderItem(QPainter& painter, const QString& title, const QRect& rect,
                                int column) const;
    virtual void DrawSortMark(QPainter& painter, const QRect& rect, int column) const;
    // Default width: 120.
    virtual int GetColumnWidth(int column) const;
    // Default title: "HelpMe".
    virtual QString GetColumnTitle(int column) const;
    // Sorts the rows by `column` with its record (stable: rows whose sort
    // texts are equal keep their order).
    void SortItems(int column);
    void SetColumnWidth(int column, int width);
    // 65 out of range.
    int GetCurrentColumnWidth(int column) const;
    void SaveLayout();
    void LoadLayout();
    void SetStretchColumn(int column) { stretchColumn_ = column; }
    int GetStretchColumn() const { return stretchColumn_; }
    virtual bool IsImageColumn(int column) const;
    virtual int GetMinStretchWidth() const { return 65; }
    // The key a row is sorted by in `column`: the row's own sort text,
    // unless the list knows a better order for that column.
    virtual std::string GetRowSortText(const CListItem& item, int column) const;

    // With direction 1 CompareSortTexts of the two rows' sort keys for the
    // record's column (GetRowSortText of the record's list); with direction
    // 0 the reverse.
    static int CompareItems(const CListItem* item1, const CListItem* item2,
                            const CColumnRecord& record);

    // A header click on column `column`.
    void OnColumnClick(int column);

    // The selected row, or -1.
    int GetSelectedRow() const;
    void SelectRow(int row);

    // Draws one row (every cell) into `row`.
    virtual void DrawListItem(QPainter& painter, const CListItem& item, const QRect& row,
                              bool selected) const;
    // Draws one cell of a row.
    void DrawCell(QPainter& painter, const CListItem& item, const QRect& cell, int column,
                  bool selected) const;

protected:
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;
    void FitStretchColumn();
    // A list laid out while its page was hidden gets its real width later:
    // the stretch column takes what the other columns leave at every width.
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyWidths();

    int sortColumn_ = 0;
    int columnCount_ = 0;
    std::vector<CColumnRecord> records_;
    std::vector<uint32_t> widths_;
    int stretchColumn_ = 0;
    QPixmap sortMarks_[2];
    std::string layoutName_;  // the name the layout is saved under
    ListModel* model_;
};

}  // namespace vantrel
