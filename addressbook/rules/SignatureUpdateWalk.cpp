/*
 * Refreshes the signature information of contacts or draft recipients, one entry or draft per
 * Step. In address-book mode, CheckContact asks the server for a whole batch of rows when it
 * reaches the batch's first row, then answers each contact from it; the results collect in
 * stamped_ until CommitStamps writes them together. In drafts mode each recipient is looked up and
 * saved singly. Finish, reached from the last Step or from Stop, writes whatever is still waiting.
 */
#include "addressbook/rules/SignatureUpdateWalk.h"

#include <algorithm>

#include "app/model/AddressBookStore.h"
#include "app/model/SignatureLookupRequest.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "security/exchange/KeyLookupTransaction.h"

namespace vantrel {
namespace {

// An executed batch that the answer owns.
class OwnedBatchAnswer final : public KeyLookupAnswer {
public:
    explicit OwnedBatchAnswer(std::unique_ptr<CKeyLookupTransaction> lookup)
        : lookup_(std::move(lookup)), batch_(*lookup_) {}
    bool IsResponseValid() const override { return batch_.IsResponseValid(); }
    std::optional<int> FindRecipientKeyStatus(std::string_view address) const override {
        return batch_.FindRecipientKeyStatus(address);
    }

private:
    std::unique_ptr<CKeyLookupTransaction> lookup_;
    // Built from *lookup_, so it must stay declared after it: members are initialised in order of
    // declaration and destroyed in reverse.
    CKeyLookupBatch batch_;
};

constexpr const char* kBatchFailedText =
    "The signature server could not be asked about the contacts. Their signature "
    "information was left as it was.";
constexpr const char* kWriteFailedText =
    "The address book could not be written. The signature information of the "
    "contacts was left as it was.";
constexpr const char* kWalkCaption = "Updating Orvek Signatures";

}  // namespace

Result CExchangeBatchLookup::LookUpBatch(const std::string& identity,
                                         const std::vector<std::string>& addresses,
                                         std::unique_ptr<KeyLookupAnswer>& answer) {
    auto lookup = std::make_unique<CKeyLookupTransaction>();
    CBigNumber128 random;
    random.Randomize();
    lookup->SetMessageInfo(identity, random, random, "", 0, 0);
    lookup->AddOptions(kLookupOptionLookupOnly);
    lookup->SetAddresses(addresses);
    const Result rc = lookup->Execute();
    // On failure the answer is left untouched, so callers must test the result first.
    if (rc != S_OK) {
        return rc;
    }
    answer = std::make_unique<OwnedBatchAnswer>(std::move(lookup));
    return S_OK;
}

SignatureUpdateWalk::SignatureUpdateWalk(int total, int mode, std::string identity)
    : total_(total), mode_(mode), identity_(std::move(identity)) {}

std::chrono::steady_clock::time_point SignatureUpdateWalk::Now() const {
    return now_ ? now_() : std::chrono::steady_clock::now();
}

// Handles the entry numbered current_, counting from 1, and returns whether another step is
// needed.
bool SignatureUpdateWalk::Step() {
    if (finished_) {
        return false;
    }
    if (total_ <= 0) {
        finished_ = true;
        progress_ = 100;
        return false;
    }
    if (!started_) {
        started_ = true;
        // The commit interval runs from the first step, not from construction, so time spent
        // before the walk starts does not count.
        lastCommit_ = Now();
    }
    shown_ = current_;
    // Entry 3 of 40 gives 7. The product is formed in 64 bits so that a large list cannot overflow
    // it.
    progress_ = static_cast<int>(static_cast<int64_t>(current_) * 100 / total_);
    const int result = mode_ == kUpdateModeAddressBook ? CheckContact() : CheckDraft();
    if (result == kLookupStopped) {
        // A stopped look-up ends the whole walk: with progress at 100 the test below calls Finish,
        // while shown_ keeps the entry it stopped at.
        current_ = total_;
        progress_ = 100;
    } else {
        ++current_;
    }
    // The last entry already brings the progress to 100, so the walk finishes in the same step
    // that handles it.
    if (progress_ >= 100 || current_ > total_) {
        Finish();
    } else if (!stamped_.empty() && Now() - lastCommit_ >= kStampCommitInterval) {
        // Writing at intervals limits how many results wait in memory, without a store write for
        // each contact.
        CommitStamps();
    }
    return !finished_;
}

void SignatureUpdateWalk::Stop() {
    if (!finished_) {
        Finish();
    }
}

void SignatureUpdateWalk::Finish() {
    finished_ = true;
    progress_ = 100;
    // The answer is no longer needed once the walk is over; the stamps do not depend on it.
    batch_.reset();
    CommitStamps();
}

void SignatureUpdateWalk::StartBatch(int firstRow) {
    batch_.reset();
    batchStart_ = firstRow;
    const int rows = mainList_ != nullptr ? mainList_->GetItemCount() : 0;
    // The last batch may be short: if the capacity were 50, a list of 120 rows would leave 20 for
    // the batch starting at row 100. A first row past the end gives 0.
    batchSize_ = std::clamp(rows - firstRow, 0, kUpdateBatchCapacity);
    std::vector<std::string> addresses;
    for (int row = firstRow; row < firstRow + batchSize_; ++row) {
        const auto* entry = dynamic_cast<const CAddressEntry*>(mainList_->GetItem(row));
        // Groups have no signature to ask about, but their rows still count towards the batch
        // size, which measures rows and not addresses.
        if (entry != nullptr && !entry->IsGroup()) {
            addresses.push_back(entry->GetEmail());
        }
    }
    if (addresses.empty() || batchPort_ == nullptr) {
        return;
    }
    ++batchesRun_;
    std::unique_ptr<KeyLookupAnswer> answer;
    const Result rc = batchPort_->LookUpBatch(identity_, addresses, answer);
    if (rc == S_OK && answer && answer->IsResponseValid()) {
        batch_ = std::move(answer);
        return;
    }
    ++batchesFailed_;
    // Later batches are still tried after a failure, but the user is told only once per walk.
    if (!failureReported_) {
        failureReported_ = true;
        CommitStamps();  // nothing refreshed waits on the user's answer
        Notice notice;
        notice.owner = owner_;
        notice.iconBitmap = kMessageIcon;
        notice.caption = kWalkCaption;
        notice.text = kBatchFailedText;
        notice.buttons = kMessageButtonOk;
        notice.fallback = kMessageButtonOk;
        GetNotifier().Show(notice);
    }
}

int SignatureUpdateWalk::CheckContact() {
    const int row = current_ - 1;
    // True at row 0 and at each multiple of the capacity, where the previous answer stops
    // applying.
    if (row % kUpdateBatchCapacity == 0) {
        StartBatch(row);
    }
    // The list may change between steps, so the row is checked against both the range asked about
    // and the present row count.
    if (mainList_ == nullptr || row >= batchStart_ + batchSize_ ||
        row >= mainList_->GetItemCount()) {
        return kLookupNoSignature;
    }
    auto* entry = dynamic_cast<CAddressEntry*>(mainList_->GetItem(row));
    if (entry == nullptr || entry->IsGroup() || !batch_) {
        return kLookupNoSignature;  // a failed batch leaves its contacts as they were
    }
    // The old information is saved before the look-up changes it, so that a failed write can put
    // it back. The entry is held by plain pointer and must stay alive until the next commit.
    stamped_.push_back({entry, entry->SignatureInfo()});
    const int result = entry->LookUpSignature(owner_, batch_.get());
    entry->SignatureInfo().StampUpdated();
    return result;
}

// Writes the waiting entries in one store call. If that fails, or there is no store, memory goes
// back to the saved information, so that it does not show results that were not written.
void SignatureUpdateWalk::CommitStamps() {
    lastCommit_ = Now();
    if (stamped_.empty()) {
        return;
    }
    ++commits_;
    std::vector<CAddressEntry*> entries;
    entries.reserve(stamped_.size());
    for (const Stamped& s : stamped_)
        entries.push_back(s.entry);
    CAddressBookStore* store = GetAddressBookStore();
    const Result rc =
        store != nullptr ? store->SetPropertiesBatch(entries, kEntryPropSignatureInfo) : E_FAIL;
    if (rc != S_OK) {
        ++writesFailed_;
        for (const Stamped& s : stamped_)
            s.entry->SignatureInfo() = s.before;
    }
    // The list is emptied after a failure too, so these contacts are not tried again in this walk.
    stamped_.clear();
    if (rc == S_OK || writeFailureReported_) {
        return;
    }
    writeFailureReported_ = true;
    Notice notice;
    notice.owner = owner_;
    notice.iconBitmap = kMessageIcon;
    notice.caption = kWalkCaption;
    notice.text = kWriteFailedText;
    notice.buttons = kMessageButtonOk;
    notice.fallback = kMessageButtonOk;
    GetNotifier().Show(notice);
}

int SignatureUpdateWalk::CheckDraft() {
    // Drafts count from 0 and current_ from 1, so draft current_ - 1 exists only while the count
    // is at least current_.
    if (drafts_ == nullptr || drafts_->GetDraftCount() < current_) {
        return kLookupNoSignature;
    }
    int result = kLookupNoSignature;
    for (CAddressEntry* entry : drafts_->GetRecipientEntries(current_ - 1)) {
        if (entry == nullptr || entry->IsGroup()) {
            continue;
        }
        // With no batch to answer from, null is passed, and the entry is saved at once instead of
        // joining stamped_.
        result = entry->LookUpSignature(owner_, nullptr);
        entry->StampAndSave(kEntryPropSignatureInfo);
        if (result == kLookupStopped) {
            break;
        }
    }
    // The result is that of the last recipient looked up; since a stop leaves the loop, it is what
    // Step sees.
    return result;
}

}  // namespace vantrel
