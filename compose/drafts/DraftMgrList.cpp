/*
 * Supplies the row pictures, column widths, titles and sort texts that ListBase leaves to this
 * list. The constructor ties eight theme bitmaps to the array that GetImageInfo measures and
 * RowBitmap hands out. For a row's sort text, the date column takes its key from DraftDateSortKey,
 * while the other columns fall back to ListBase.
 */
#include "compose/drafts/DraftMgrList.h"

#include "app/message/MessageRecord.h"
#include "compose/drafts/rules/DraftRules.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

// The order is the index RowBitmap takes, so entries can't be moved freely: an encrypted, selected
// row without an attachment is 0 + 2 + 4 = 6, the encrypted selected picture.
constexpr uint32_t kRowBitmaps[8] = {
    kBitmapDraftRowPlain,
    kBitmapDraftRowPlainAttached,
    kBitmapDraftRowEncrypted,
    kBitmapDraftRowEncryptedAttached,
    kBitmapDraftRowPlainSelected,
    kBitmapDraftRowPlainAttachedSelected,
    kBitmapDraftRowEncryptedSelected,
    kBitmapDraftRowEncryptedAttachedSelected,
};

constexpr int kColumnWidths[3] = {240, 240, 90};

}  // namespace

DraftMgrList::DraftMgrList(QWidget* parent) : ListBase(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        AttachThemeBitmap(kRowBitmaps[i], m_bitmaps[i]);
    }
}

QSize DraftMgrList::GetImageInfo(int) const {
    // While the plain bitmap is null, 16 x 16 stands in, so the caller never gets an empty size.
    return m_bitmaps[0].isNull() ? QSize(16, 16) : m_bitmaps[0].size();
}

int DraftMgrList::GetColumnWidth(int column) const {
    if (column < 0 || column > 2) {
        return column;
    }
    return kColumnWidths[column];
}

QString DraftMgrList::GetColumnTitle(int column) const {
    uint32_t id = 0;
    switch (column) {
        case kDraftColumnTo:
            id = kStrDraftColumnTo;
            break;
        case kDraftColumnSubject:
            id = kStrDraftColumnSubject;
            break;
        case kDraftColumnDate:
            id = kStrDraftColumnDate;
            break;
        default:
            return QStringLiteral("HELP");
    }
    return QString::fromStdString(std::string(LoadStringText(id)));
}

std::string DraftMgrList::GetRowSortText(const CListItem& item, int column) const {
    if (column == kDraftColumnDate) {
        // An item that is no message record has no saved time and falls through to its text.
        if (const auto* record = dynamic_cast<const CMessageRecord*>(&item)) {
            return DraftDateSortKey(static_cast<time_t>(record->m_savedTime));
        }
    }
    return ListBase::GetRowSortText(item, column);
}

CMessageRecord* DraftMgrList::RecordAt(int row) const {
    return dynamic_cast<CMessageRecord*>(GetItem(row));
}

}  // namespace vantrel
