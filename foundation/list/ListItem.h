// The row object of every list of the program, and what a row sees of the
// list that shows it.
//
// A list row carries no text of its own: each cell is asked of its
// CListItem when it is drawn or sorted. The list passes itself so that a row
// can depend on the list's column count or name. Colours are COLORREFs in the
// theme's form (0x02BBGGRR, palette-relative); images are theme bitmap ids,
// 0 for none. Nothing here links Qt: the widget list (foundation/ui/list)
// draws what these operations answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel {

using ListColour = uint32_t;

// The base row's colours: theme colours 28 to 31.
inline constexpr ListColour kListSelectedTextColour = 0x02FFFFFF;  // 28 white
inline constexpr ListColour kListSelectedBackColour = 0x02CC6666;  // 29
inline constexpr ListColour kListTextColour = 0x02000000;          // 30 black
inline constexpr ListColour kListBackColour = 0x02FFFFFF;          // 31 white

// Raster operations a row asks its image to be drawn with.
inline constexpr uint32_t kRopSrcCopy = 0x00CC0020;
inline constexpr uint32_t kRopSrcAnd = 0x008800C6;

class CListItem;

// What rows and their owners see of a list: its name, its columns and its
// rows. The list owns every row inserted into it.
class IListRows {
public:
    virtual ~IListRows() = default;
    virtual const char* GetListName() const = 0;
    virtual int GetColumnCount() const = 0;
    virtual int GetItemCount() const = 0;
    // The row's item; null out of range.
    virtual CListItem* GetItem(int row) const = 0;
    // Appends the item as the new last row and takes it; the new row's index.
    virtual int InsertItem(std::unique_ptr<CListItem> item) = 0;
};

class CListItem {
public:
    virtual ~CListItem() = default;

    // Appends `item` to `list` as its last row; the row's index, or -1 (and
    // the item is deleted) when there is no list.
    static int InsertInto(IListRows* list, std::unique_ptr<CListItem> item);

    // "Column 0" to "Column 4" for columns 0 to 4, else "Unknown Col".
    virtual std::string GetColumnText(int column, const IListRows* list) const;
    // The text drawn beside the image of an image cell.
    virtual std::string GetStatusText(int column, const IListRows* list) const;
    // The key compared when the list is sorted by `column`.
    virtual std::string GetSortText(int column, const IListRows* list) const;
    // The theme bitmap of an image cell; 0 for none.
    virtual uint32_t GetImage(int column, const IListRows* list, bool focusedSelected) const;
    virtual uint32_t GetRop() const { return kRopSrcCopy; }
    // True for column 0 only.
    virtual bool HasImage(int column, const IListRows* list) const;
    virtual ListColour GetSelectedTextColour() const { return kListSelectedTextColour; }
    virtual ListColour GetTextColour() const { return kListTextColour; }
    virtual ListColour GetSelectedBackColour() const { return kListSelectedBackColour; }
    virtual ListColour GetBackColour() const { return kListBackColour; }
};

}  // namespace vantrel
