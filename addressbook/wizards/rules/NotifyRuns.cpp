/*
 * Drives the notify wizard's two ticked steps and supplies their texts. Begin resets a run's
 * counters and its progress object; each OnTick then handles at most one row, and kNext comes
 * once, when the run is over. The busy flag is taken before the work and released after it,
 * because a look-up or a notice exchange pumps messages and a nested tick can arrive meanwhile.
 * Sending goes through SendOne, which also updates the main list and the summary.
 */
#include "addressbook/wizards/rules/NotifyRuns.h"

#include "app/model/AddressEntry.h"
#include "app/seams/AddressBookPort.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/strings/StringTable.h"
#include "security/codec/SignatureStatus.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {

bool IsInvitationCandidate(const CAddressEntry& entry) {
    return !entry.IsGroup() && !entry.IsActive() && !entry.IsNotified() && !entry.IsHidden();
}

std::string InvitationText(std::string_view downloadSite) {
    return std::string(LoadStringText(kStrInvitationText)) + std::string(downloadSite);
}

std::vector<std::string> ActiveIdentities() {
    std::vector<std::string> addresses;
    std::vector<uint32_t> statuses;
    ListKeyFiles(addresses, &statuses, nullptr, nullptr);
    std::vector<std::string> active;
    // A file without a status record gives none; then the pairs are unknown.
    if (statuses.size() != addresses.size()) {
        return active;
    }
    // The two lists run in parallel: statuses[i] belongs to addresses[i], which is why unequal
    // sizes were turned away above.
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (CSignatureStatus(static_cast<int>(statuses[i])).IsActive()) {
            active.push_back(addresses[i]);
        }
    }
    return active;
}

std::string RefreshCounterText(int current, int total) {
    return FormatText(LoadStringText(kStrSignatureCounter),
                      {std::to_string(current), std::to_string(total)});
}

std::string SendingCounterText(int current, int total) {
    return FormatText(LoadStringText(kStrSendingCounter),
                      {std::to_string(current), std::to_string(total)});
}

std::string SentSummaryText(int sent) {
    return " " + std::to_string(sent) + " message(s) sent sucessfully";
}

void CNotifyUpdateRun::Begin() {
    // The row count is taken once here; OnTick measures its percentage and its end against this
    // number, not against the list's current length.
    total_ = main_ != nullptr ? main_->GetItemCount() : 0;
    current_ = 1;
    lookedUp_ = 0;
    finished_ = false;
    progress_.Reset(0);
}

CNotifyUpdateRun::TickResult CNotifyUpdateRun::OnTick() {
    if (finished_) {
        // After the end has been reported, further ticks do nothing until Begin, so the wizard
        // moves on once.
        return TickResult::kWorking;
    }
    if (!progress_.Enter()) {
        return TickResult::kWorking;  // a look-up is pumping messages
    }
    if (current_ > total_) {
        progress_.Set(100);
        progress_.Leave();
        finished_ = true;
        return TickResult::kNext;
    }
    // total_ cannot be 0 here, since current_ starts at 1 and the test above has already returned.
    // With 3 rows the value goes 33, 66, 100.
    progress_.Set(current_ * 100 / total_);
    // Groups and missing rows keep this default, so they fall through to the ordinary advance
    // below.
    int result = kLookupNoSignature;
    CAddressEntry* entry = main_ != nullptr ? main_->GetEntry(current_ - 1) : nullptr;
    if (entry != nullptr && !entry->IsGroup()) {
        result = entry->LookUpSignature(owner_);
        entry->StampAndSave(kEntryPropSignatureInfo);
        ++lookedUp_;
    }
    if (result == kLookupStopped) {
        // Stop moves current_ past the end, so the next tick takes the finishing branch and
        // returns kNext from there.
        current_ = total_ + 1;
        progress_.Set(100);
    } else {
        ++current_;
    }
    progress_.Leave();
    return TickResult::kWorking;
}

void CNotifySendRun::Begin(std::vector<int> rows, std::string sender) {
    rows_ = std::move(rows);
    sender_ = std::move(sender);
    current_ = 0;
    sent_ = 0;
    finished_ = false;
    progress_.Reset(0);
}

CNotifySendRun::TickResult CNotifySendRun::OnTick() {
    if (finished_) {
        return TickResult::kWorking;
    }
    if (!progress_.Enter()) {
        return TickResult::kWorking;  // a notice exchange is pumping messages
    }
    if (current_ >= Count()) {
        progress_.Set(100);
        progress_.Leave();
        finished_ = true;
        return TickResult::kNext;
    }
    // Advanced before sending, so a row whose notice fails is not tried again. current_ is
    // therefore 1-based, and the row is read at current_ - 1.
    ++current_;
    progress_.Set(current_ * 100 / Count());
    const int result = SendOne(rows_[static_cast<size_t>(current_ - 1)]);
    progress_.Leave();
    // Unlike the other results, this one ends the run on the same tick; the rows left over are not
    // sent.
    if (result == 2) {
        // The sender's signature is not active: nothing more goes out.
        progress_.Set(100);
        finished_ = true;
        return TickResult::kNext;
    }
    return TickResult::kWorking;
}

// The selection holds copies, so the original is found by entry id with a scan of the main list.
// Null when there is no main list, the copy has no id or no row matches.
CAddressEntry* CNotifySendRun::MainEntryFor(const CAddressEntry& copy) const {
    if (main_ == nullptr || !copy.HasEntryId()) {
        return nullptr;
    }
    for (int row = 0; row < main_->GetItemCount(); ++row) {
        CAddressEntry* entry = main_->GetEntry(row);
        if (entry != nullptr && entry->GetEntryId() == copy.GetEntryId()) {
            return entry;
        }
    }
    return nullptr;
}

int CNotifySendRun::SendOne(int row) {
    if (selection_ == nullptr || row < 0 || row >= selection_->GetItemCount()) {
        return E_FAIL;
    }
    auto* copy = dynamic_cast<CAddressEntry*>(selection_->GetItem(row));
    if (copy == nullptr) {
        return E_FAIL;
    }
    // Result 0 updates the counter, the main list and the summary; 2 shows the box here and makes
    // OnTick stop; other results are just returned.
    const int result = static_cast<int>(copy->SendServiceNotice(sender_));
    if (result == 0) {
        ++sent_;
        if (CAddressEntry* entry = MainEntryFor(*copy)) {
            entry->MarkNotifiedAndSave();
        }
        if (status_ != nullptr) {
            status_->InsertItem(std::make_unique<CAddressEntry>(*copy, false));
        }
    } else if (result == 2) {
        // The box text is markup, so the sender's address is escaped before it is put in.
        ShowIconBoxText(
            nullptr, kStrSignatureInactiveCaption,
            FormatText(LoadStringText(kStrSignatureInactiveText), {EscapeMarkup(sender_)}),
            kMessageButtonOk, kMessageIcon);
    }
    return result;
}

}  // namespace vantrel
