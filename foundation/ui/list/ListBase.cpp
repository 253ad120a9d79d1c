/*
 * Shows a flat table in a tree view, with header and cells painted by the list itself. ListModel
 * holds the rows and reports changes to the view; ListDelegate and ListHeader hand the drawing
 * back to DrawCell and DrawHeaderItem. InitColumns comes before other column work: it fills the
 * records and widths that the column methods index, then restores the saved layout. Widths live in
 * the header and in widths_, and a resize signal carries header changes back. A header click runs
 * through OnColumnClick to SortItems, which reorders the model's rows.
 */
#include "foundation/ui/list/ListBase.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>

#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {

// The rows, owned, and the texts a screen reader or a test may ask for.
class ListModel final : public QAbstractTableModel {
public:
    explicit ListModel(ListBase* list) : QAbstractTableModel(list), list_(list) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : list_->GetColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) {
            return {};
        }
        const CListItem& item = *rows[static_cast<size_t>(index.row())];
        // An image cell answers with its status text, the same choice DrawCell makes, so the text
        // asked for matches the text painted.
        const std::string text = item.HasImage(index.column(), list_)
                                     ? item.GetStatusText(index.column(), list_)
                                     : item.GetColumnText(index.column(), list_);
        return QString::fromStdString(text);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            return list_->GetColumnTitle(section);
        }
        return {};
    }

    void ResetColumns() {
        beginResetModel();
        endResetModel();
    }
    // Adds at the end whatever the sort order; the row moves to its sorted place at the next
    // SortItems. The change to rows must lie between the begin and end calls, or the view's row
    // count goes out of step.
    int Append(std::unique_ptr<CListItem> item) {
        const int row = static_cast<int>(rows.size());
        beginInsertRows({}, row, row);
        rows.push_back(std::move(item));
        endInsertRows();
        return row;
    }
    std::unique_ptr<CListItem> Take(int row) {
        beginRemoveRows({}, row, row);
        auto item = std::move(rows[static_cast<size_t>(row)]);
        rows.erase(rows.begin() + row);
        endRemoveRows();
        return item;
    }
    void Clear() {
        beginResetModel();
        rows.clear();
        endResetModel();
    }
    // Does not move the view's persistent indexes, so a selection on row 2 stays on row 2
    // whichever item lands there. SortItems then moves it to the right item.
    void Sort(const CColumnRecord& record) {
        emit layoutAboutToBeChanged();
        std::stable_sort(rows.begin(), rows.end(), [&record](const auto& a, const auto& b) {
            return ListBase::CompareItems(a.get(), b.get(), record) < 0;
        });
        emit layoutChanged();
    }

    // No entry is null, since InsertItem turns null away before Append. Sorting and data()
    // dereference the entries without a test.
    std::vector<std::unique_ptr<CListItem>> rows;

private:
    ListBase* list_;
};

namespace {

constexpr int kTextInset = 5;
constexpr int kNoImageWidth = 18;

QColor Colour(ListColour colour) {
    return ThemeColourOf(colour);
}

// The cells: each drawn by the list from its row's operations.
class ListDelegate final : public QStyledItemDelegate {
public:
    explicit ListDelegate(ListBase* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const CListItem* item = list_->GetItem(index.row());
        if (item == nullptr) {
            return;
        }
        painter->save();
        list_->DrawCell(*painter, *item, option.rect, index.column(),
                        (option.state & QStyle::State_Selected) != 0);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // At least 18 high: a font height of 13 gives 18, one of 16 gives 20. Row heights are
        // uniform, so one row's answer serves the whole list.
        return QSize(10, std::max(18, option.fontMetrics.height() + 4));
    }

private:
    ListBase* list_;
};

// The header: every section drawn by the list, with its sort mark.
class ListHeader final : public QHeaderView {
public:
    explicit ListHeader(ListBase* list) : QHeaderView(Qt::Horizontal, list), list_(list) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override {
        if (!rect.isValid()) {
            return;
        }
        painter->save();
        painter->fillRect(rect, palette().button());
        painter->setPen(palette().mid().color());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        QRect text = rect;
        if (list_->IsImageColumn(section)) {
            text.setLeft(text.left() + list_->GetHeaderImageSize(section).width() + 10);
        }
        painter->setPen(Qt::black);
        list_->DrawHeaderItem(*painter, list_->GetColumnTitle(section), text, section);
        painter->restore();
    }

private:
    ListBase* list_;
};

}  // namespace

// Tries prefixes from the longest down, so the first that fits is the answer. With maxChars 256
// the longest one tried has 253 characters, leaving three for the dots. The limit does not touch
// text that fits, which comes back whole.
QString FitTextToWidth(const QFontMetrics& metrics, const QString& text, int maxChars, int width) {
    const int available = width - 4;
    if (metrics.horizontalAdvance(text) <= available) {
        return text;
    }
    const QString dots = QStringLiteral("...");
    const int dotsWidth = metrics.horizontalAdvance(dots);
    for (int n = std::min<int>(static_cast<int>(text.size()) - 1, maxChars - 3); n >= 1; --n) {
        QString prefix = text.left(n);
        while (prefix.endsWith(QLatin1Char(' '))) {
            prefix.chop(1);
        }
        if (!prefix.isEmpty() && metrics.horizontalAdvance(prefix) + dotsWidth <= available) {
            return prefix + dots;
        }
    }
    return text;
}

ListBase::ListBase(QWidget* parent)
    : WindowMessageTarget<QTreeView>(parent), model_(new ListModel(this)) {
    // The new header goes in before anything is set through header(), because settings made on the
    // view's first header would be lost with it.
    setHeader(new ListHeader(this));
    setModel(model_);
    setItemDelegate(new ListDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    // Columns stay in place, so a column's number is also its position on screen. DrawListItem
    // adds up widths in that order, and DrawCell takes column 0 as the left end of the row's
    // frame.
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setHighlightSections(false);
    header()->setFont(ThemeFont(1));
    connect(header(), &QHeaderView::sectionClicked, this, [this](int c) { OnColumnClick(c); });
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column >= 0 && static_cast<size_t>(column) < widths_.size()) {
            widths_[static_cast<size_t>(column)] = static_cast<uint32_t>(width);
        }
    });
    AttachThemeBitmap(kSortMarkDescending, sortMarks_[0]);
    AttachThemeBitmap(kSortMarkAscending, sortMarks_[1]);
}

// A derived class's part is already gone here, so a virtual call to GetListName would give this
// class's name. The name that InitColumns kept in layoutName_ is used instead; when it is empty,
// as when InitColumns never ran, nothing is saved.
ListBase::~ListBase() {
    if (!layoutName_.empty()) {
        SaveLayout();
    }
    // Deletes the items while the list still exists. The model is a child object and goes later,
    // in the QObject destructor.
    model_->Clear();
}

const char* ListBase::GetListName() const {
    return "ListBase";
}

int ListBase::GetItemCount() const {
    return static_cast<int>(model_->rows.size());
}

CListItem* ListBase::GetItem(int row) const {
    if (row < 0 || row >= GetItemCount()) {
        return nullptr;
    }
    return model_->rows[static_cast<size_t>(row)].get();
}

int ListBase::InsertItem(std::unique_ptr<CListItem> item) {
    if (!item) {
        return -1;
    }
    return model_->Append(std::move(item));
}

bool ListBase::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) {
        return false;
    }
    model_->Take(row);
    return true;
}

std::unique_ptr<CListItem> ListBase::TakeItem(int row) {
    if (row < 0 || row >= GetItemCount()) {
        return nullptr;
    }
    return model_->Take(row);
}

void ListBase::DeleteAllItems() {
    model_->Clear();
}

// Must not be called from a base constructor: it asks GetColumnWidth and GetListName, and
// overrides are not reached until the derived class is being constructed. It sets each direction
// back to 0 and makes earlier pointers from GetColumnRecord invalid.
void ListBase::InitColumns(int columnCount, int stretchColumn) {
    columnCount_ = std::max(0, columnCount);
    SetStretchColumn(stretchColumn);
    // widths_ and columnCount_ must be ready before the model resets: the header then builds its
    // sections from GetColumnCount, and the resize signals that follow write into widths_.
    widths_.assign(static_cast<size_t>(columnCount_), 0);
    records_.clear();
    for (int i = 0; i < columnCount_; ++i) {
        records_.push_back({i, 0, this});
    }
    model_->ResetColumns();
    for (int i = 0; i < columnCount_; ++i) {
        header()->resizeSection(i, GetColumnWidth(i));
    }
    layoutName_ = GetListName();
    // Brings back the sort column and direction but sorts no rows; that takes a SortItems call
    // once there are items.
    LoadLayout();
    PostWindowMessage(this, WM_LIST_DEFERRED, 0, 0);
}

LResult ListBase::OnWindowMessage(uint32_t message, WParam, LParam) {
    if (message == WM_LIST_DEFERRED) {
        FitStretchColumn();
    }
    return 0;
}

void ListBase::resizeEvent(QResizeEvent* event) {
    WindowMessageTarget<QTreeView>::resizeEvent(event);
    if (columnCount_ > 0) {
        FitStretchColumn();
    }
}

// The stretch column gets the viewport width less the other columns: 500 pixels with others of 120
// and 150 leave 230. With others of 300 and 180 just 20 would be left, so the default minimum of
// 65 applies and the columns run wider than the view. A stretch column of -1 turns fitting off.
void ListBase::FitStretchColumn() {
    if (stretchColumn_ < 0 || stretchColumn_ >= columnCount_) {
        return;
    }
    int width = viewport()->width();
    for (int i = 0; i < columnCount_; ++i) {
        if (i != stretchColumn_ && static_cast<size_t>(i) < widths_.size()) {
            width -= static_cast<int>(widths_[static_cast<size_t>(i)]);
        }
    }
    width = std::max(width, GetMinStretchWidth());
    if (widths_.size() <= static_cast<size_t>(stretchColumn_)) {
        widths_.resize(static_cast<size_t>(stretchColumn_) + 1, 0);
    }
    widths_[static_cast<size_t>(stretchColumn_)] = static_cast<uint32_t>(width);
    ApplyWidths();
}

void ListBase::ApplyWidths() {
    const std::vector<uint32_t> widths = widths_;  // resizing reports back into widths_
    for (int i = 0; i < columnCount_ && static_cast<size_t>(i) < widths.size(); ++i) {
        header()->resizeSection(i, static_cast<int>(widths[static_cast<size_t>(i)] & 0xFFFF));
    }
    // The header may settle on another size than the one asked for, for instance its minimum
    // section size, and report that. Restoring the copy keeps the requested widths.
    widths_ = widths;
}

void ListBase::ToggleSortDirection(int column) {
    if (CColumnRecord* record = GetColumnRecord(column)) {
        record->direction = record->direction == 0 ? 1 : 0;
    }
}

int ListBase::GetSortDirection(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= records_.size()) {
        return 0;
    }
    return records_[static_cast<size_t>(column)].direction;
}

void ListBase::SetSortColumn(int column) {
    if (column >= 0 && column < columnCount_) {
        sortColumn_ = column;
    }
}

CColumnRecord* ListBase::GetColumnRecord(int column) {
    if (column < 0 || static_cast<size_t>(column) >= records_.size()) {
        return nullptr;
    }
    return &records_[static_cast<size_t>(column)];
}

QSize ListBase::GetHeaderImageSize(int column) const {
    return IsImageColumn(column) ? GetImageInfo(column) : QSize(0, 0);
}

QSize ListBase::GetImageInfo(int) const {
    return QSize(0, 0);
}

// The mark stands 10 pixels after the text as shown, not after the full title: in a rect starting
// at 0, 40 pixels of text begin at 5 and the mark at 55.
void ListBase::DrawHeaderItem(QPainter& painter, const QString& title, const QRect& rect,
                              int column) const {
    const QRect text = rect.adjusted(kTextInset, 0, 0, 0);
    painter.setFont(header()->font());
    const QFontMetrics metrics(painter.font());
    const QString shown = FitTextToWidth(metrics, title, 256, text.width());
    painter.drawText(text.adjusted(0, 1, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    const int extent = metrics.horizontalAdvance(shown);
    QRect mark = rect;
    mark.setLeft(text.left() + extent + 10);
    DrawSortMark(painter, mark, column);
}

void ListBase::DrawSortMark(QPainter& painter, const QRect& rect, int column) const {
    if (column != sortColumn_) {
        return;
    }
    const QPixmap& mark = sortMarks_[GetSortDirection(column) == 0 ? 0 : 1];
    if (mark.isNull()) {
        return;
    }
    const int y = rect.top() + (rect.height() - mark.height()) / 2;
    painter.drawPixmap(rect.left(), y, mark);
}

int ListBase::GetColumnWidth(int) const {
    return 120;
}

QString ListBase::GetColumnTitle(int) const {
    return QStringLiteral("HelpMe");
}

void ListBase::SortItems(int column) {
    if (const CColumnRecord* record = GetColumnRecord(column)) {
        // Sorting moves the pointers, not the items, so the item's address still identifies it
        // afterwards and the loop can find its new row. With no selection, GetSelectedRow gives
        // -1, GetItem gives null and the search is skipped.
        CListItem* selected = GetItem(GetSelectedRow());
        model_->Sort(*record);
        if (selected != nullptr) {
            for (int row = 0; row < GetItemCount(); ++row) {
                if (GetItem(row) == selected) {
                    SelectRow(row);
                    break;
                }
            }
        }
    }
}

void ListBase::SetColumnWidth(int column, int width) {
    if (column >= 0 && static_cast<size_t>(column) < widths_.size()) {
        widths_[static_cast<size_t>(column)] = static_cast<uint32_t>(width);
    }
    if (column >= 0 && column < columnCount_) {
        header()->resizeSection(column, width & 0xFFFF);
    }
}

int ListBase::GetCurrentColumnWidth(int column) const {
    if (column < 0 || column >= columnCount_ || static_cast<size_t>(column) >= widths_.size()) {
        return 65;
    }
    return static_cast<int>(widths_[static_cast<size_t>(column)]);
}

// The state is a flat array: sort column, its direction, then the widths, with column i at index i
// + 2. A result of 0 from the store is taken as success. widths_ must already have an entry for
// each column, as InitColumns arranges.
void ListBase::LoadLayout() {
    std::vector<int32_t> state(static_cast<size_t>(columnCount_) + 2, 0);
    if (ReadListControlState(GetListName(), state, columnCount_) == 0) {
        const int column = state[0];
        if (column >= 0 && column < columnCount_) {
            SetSortColumn(column);
            if (state[1] != GetSortDirection(column)) {
                ToggleSortDirection(column);
            }
        }
        for (int i = 0; i < columnCount_; ++i) {
            const int stored = state[static_cast<size_t>(i) + 2];
            // Zero or less counts as no stored width and takes the default. Other values are
            // clamped: 3 becomes 8, 5000 becomes 4000.
            widths_[static_cast<size_t>(i)] = static_cast<uint32_t>(
                stored <= 0 ? GetColumnWidth(i)
                            : std::clamp(stored, kMinStoredColumnWidth, kMaxStoredColumnWidth));
        }
    } else {
        for (int i = 0; i < columnCount_; ++i) {
            widths_[static_cast<size_t>(i)] = static_cast<uint32_t>(GetColumnWidth(i));
        }
    }
    ApplyWidths();
    viewport()->update();
    header()->viewport()->update();
}

void ListBase::SaveLayout() {
    if (widths_.size() != static_cast<size_t>(columnCount_)) {
        for (int i = 0; i < columnCount_; ++i) {
            widths_.push_back(static_cast<uint32_t>(GetColumnWidth(i)));
        }
    }
    std::vector<int32_t> state;
    state.push_back(sortColumn_);
    state.push_back(GetSortDirection(sortColumn_));
    for (int i = 0; i < columnCount_; ++i) {
        // Saves the header's present size, not the entry in widths_, in the order LoadLayout reads
        // back.
        state.push_back(header()->sectionSize(i));
    }
    const std::string& name = layoutName_.empty() ? std::string(GetListName()) : layoutName_;
    WriteListControlState(name, state, columnCount_);
}

bool ListBase::IsImageColumn(int) const {
    return false;
}

// Case is folded for A to Z alone; other bytes compare as unsigned values, so a UTF-8 accented
// letter comes after z. For "apple" and "Apple" the tie noted at the first byte puts "apple"
// first. For "Apple" and "apples" the length decides before the tie is looked at, so "Apple" comes
// first.
int CompareSortTexts(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    const size_t n = std::min(a.size(), b.size());
    int tie = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        const int la = lower(ca);
        const int lb = lower(cb);
        if (la != lb) {
            return la < lb ? -1 : 1;
        }
        if (tie == 0 && ca != cb) {
            tie = ca > cb ? -1 : 1;  // the same letter: lower case first
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return tie;
}

// Both items must be non-null. Negating keeps equal keys at 0, so they hold their order in both
// directions, but it also turns the case rule round: descending puts "Apple" before "apple".
int ListBase::CompareItems(const CListItem* item1, const CListItem* item2,
                           const CColumnRecord& record) {
    const std::string a = record.list != nullptr
                              ? record.list->GetRowSortText(*item1, record.column)
                              : item1->GetSortText(record.column, nullptr);
    const std::string b = record.list != nullptr
                              ? record.list->GetRowSortText(*item2, record.column)
                              : item2->GetSortText(record.column, nullptr);
    const int order = CompareSortTexts(a, b);
    return record.direction == 1 ? order : -order;
}

std::string ListBase::GetRowSortText(const CListItem& item, int column) const {
    return item.GetSortText(column, this);
}

// Clicking the current sort column flips its direction; clicking another one uses the direction
// its record already holds. Both must be settled before SortItems, which reads the record. The
// header is repainted because the mark moves or changes.
void ListBase::OnColumnClick(int column) {
    if (column < 0 || column >= columnCount_) {
        return;
    }
    if (column == sortColumn_) {
        ToggleSortDirection(column);
    }
    SetSortColumn(column);
    header()->viewport()->update();
    SortItems(column);
}

int ListBase::GetSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// A row of -1 clears the selection, so a result of GetSelectedRow can be passed straight back.
void ListBase::SelectRow(int row) {
    if (row < 0 || row >= GetItemCount()) {
        clearSelection();
        return;
    }
    setCurrentIndex(model_->index(row, 0));
}

void ListBase::DrawListItem(QPainter& painter, const CListItem& item, const QRect& row,
                            bool selected) const {
    int left = row.left();
    for (int i = 0; i < columnCount_; ++i) {
        const int width = header()->sectionSize(i);
        DrawCell(painter, item, QRect(left, row.top(), width, row.height()), i, selected);
        left += width;
    }
}

// With focus, a selected row takes the selected colours; without it, the row keeps its ordinary
// colours and gets a frame. The background is filled first because frame, image and text are
// painted over it.
void ListBase::DrawCell(QPainter& painter, const CListItem& item, const QRect& cell, int column,
                        bool selected) const {
    const bool focused = hasFocus();
    const bool strong = selected && focused;
    painter.fillRect(cell, Colour(strong ? item.GetSelectedBackColour() : item.GetBackColour()));
    if (selected && !focused) {
        // A one-pixel frame round the row, in theme colour 29.
        painter.setPen(Colour(kListSelectedBackColour));
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        // The side edges belong to the first and last columns alone, so the cells together frame
        // the whole row with no lines between columns.
        if (column == 0) {
            painter.drawLine(cell.topLeft(), cell.bottomLeft());
        }
        if (column == columnCount_ - 1) {
            painter.drawLine(cell.topRight(), cell.bottomRight());
        }
    }
    painter.setPen(Colour(strong ? item.GetSelectedTextColour() : item.GetTextColour()));
    painter.setFont(font());
    int x = cell.left() + kTextInset;
    std::string text;
    if (item.HasImage(column, this)) {
        text = item.GetStatusText(column, this);
        const QPixmap image = LoadThemeBitmap(item.GetImage(column, this, strong));
        if (!image.isNull()) {
            // Source and target are the same size, so a tall image is cut off, not squeezed: in a
            // row 18 high, an image 20 high shows its top 16 pixel rows.
            const QRect target(x, cell.top() + 1, image.width(),
                               std::min(image.height(), cell.height() - 2));
            painter.save();
            // This mode combines the image with the background already painted. The restore below
            // keeps it from affecting the text.
            if (item.GetRop() == kRopSrcAnd) {
                painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            }
            painter.drawPixmap(target, image, QRect(0, 0, target.width(), target.height()));
            painter.restore();
            x += image.width();
        } else {
            x += kNoImageWidth;
        }
        // With the cell at 0 and an image 16 wide, the text starts at 5 + 16 + 10 = 31. When the
        // bitmap does not load, 18 replaces its width and the text starts at 33.
        x += 2 * kTextInset;  // the gap after the image, then the cell text's own inset
    } else {
        text = item.GetColumnText(column, this);
    }
    const QRect textRect(x, cell.top(), std::max(0, cell.right() - x), cell.height());
    const QString shown = painter.fontMetrics().elidedText(QString::fromStdString(text),
                                                           Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace vantrel
