/*
 * Imports the picked rows of the source list into the address book, one row per tick. Begin takes
 * the row numbers and each OnTick hands the next one to ImportRow, which looks up the signature,
 * decides whether the contact may be stored and stores it. Stored contacts go to the main list,
 * and those without an active signature are also entered in the not-found list. The progress
 * object serves as the bar's value and as a guard against ticks that arrive during a look-up.
 */
#include "addressbook/wizards/rules/ImportRun.h"

#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "app/seams/ViewHub.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

CImportRun::CImportRun(CLookupProgress& progress, IListRows* source, IMainAddressList* main,
                       IListRows* notFound)
    : progress_(progress), source_(source), main_(main), notFound_(notFound) {}

void CImportRun::Begin(std::vector<int> rows) {
    rows_ = std::move(rows);
    done_ = 0;
    finished_ = false;
    progress_.Reset(1);
}

void CImportRun::End() {
    progress_.Reset(0);
}

CImportRun::TickResult CImportRun::OnTick() {
    // kNext or kCancel is answered once per Begin; ticks that still arrive afterwards end here.
    if (finished_) {
        return TickResult::kWorking;
    }
    // done_ moves on only after ImportRow returns, so without this guard a nested tick would
    // import the same row again.
    if (!progress_.Enter()) {
        return TickResult::kWorking;  // a look-up is pumping messages
    }
    if (done_ >= Count()) {
        // The tick after the last row (at once with none picked).
        progress_.Set(100);
        progress_.Leave();
        finished_ = true;
        return TickResult::kNext;
    }
    const int result = ImportRow(rows_[static_cast<size_t>(done_)]);
    ++done_;
    // Three rows give 33, 66 and 100, and kNext follows on the fourth tick. Count() is not 0 here,
    // because an empty run has returned above.
    progress_.Set(done_ * 100 / Count());
    progress_.Leave();
    // The stopped row still counts as done, but the rows after it are not tried.
    if (result == kLookupStopped) {
        progress_.Set(100);
        finished_ = true;
        return TickResult::kCancel;
    }
    return TickResult::kWorking;
}

int CImportRun::ImportRow(int row) {
    // Rows that cannot be imported are passed over: any result but kLookupStopped lets the run go
    // on.
    if (source_ == nullptr || row < 0 || row >= source_->GetItemCount()) {
        return kLookupNoSignature;
    }
    auto* imported = dynamic_cast<CAddressEntry*>(source_->GetItem(row));
    if (imported == nullptr || imported->IsGroup()) {
        return kLookupNoSignature;  // groups are listed, never imported
    }
    if (showName_) {
        showName_(imported->GetDisplayNickname());
    }
    // Every path below returns this result, so a stop reaches OnTick whether the contact was
    // stored, refused or skipped.
    const int found = imported->LookUpSignature(owner_);
    std::unique_ptr<CAddressEntry> candidate = MakeImportCandidate(*imported);
    if (candidate == nullptr) {
        return found;
    }
    const ImportDecision decision = DecideImport(*candidate, main_);
    decisions_.push_back(decision);
    switch (decision) {
        case ImportDecision::kSkipDuplicate:
            return found;
        case ImportDecision::kNameTaken:
            ShowIconBoxText(nullptr, kStrDuplicateNicknameCaption,
                            DuplicateNicknameText(candidate->GetDisplayNickname()),
                            kMessageButtonOk, kMessageIcon);
            return found;
        case ImportDecision::kBadEmail:
            ShowIconBoxText(nullptr, kStrImportBadEmailCaption,
                            InvalidEmailText(candidate->GetDisplayNickname()), kMessageButtonOk,
                            kMessageIcon);
            return found;
        case ImportDecision::kStore:
            break;
    }
    if (candidate->Store(owner_) != S_OK) {
        return found;
    }
    ++stored_;
    // Read before std::move, which may leave candidate empty, as they are needed for the not-found
    // list below.
    const bool active = candidate->IsActive();
    const std::string nickname = candidate->GetDisplayNickname();
    const std::string email = candidate->GetEmail();
    // The main list takes the new contact; the views only repaint.
    CAddressBookStore* store = GetAddressBookStore();
    // Without a main list or a store nothing is handed over; kept is null and the views are not
    // told.
    CAddressEntry* kept =
        main_ != nullptr && store != nullptr ? store->HandOverEntry(std::move(candidate)) : nullptr;
    if (kept != nullptr) {
        if (ViewHub* hub = GetViewHub()) {
            hub->UpdateAllViews(kHintAddressEntryChanged, kept);
        }
    }
    // The list gets an entry of its own, built from the copied texts, because the stored one may
    // already have been handed over.
    if (!active && notFound_ != nullptr) {
        notFound_->InsertItem(std::make_unique<CAddressEntry>(nickname, email, kEntryTypeContact));
    }
    return found;
}

// Zero and one have fixed texts of their own; only from two on is the number put into the text.
std::string ImportSummaryText(int count) {
    if (count == 0) {
        return std::string(LoadStringText(kStrImportAllHaveCodes));
    }
    if (count == 1) {
        return std::string(LoadStringText(kStrImportNoCodeOne));
    }
    return FormatText(LoadStringText(kStrImportNoCodesMany), {std::to_string(count)});
}

}  // namespace vantrel
