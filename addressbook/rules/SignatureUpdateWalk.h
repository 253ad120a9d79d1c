// The walk of Updating Signatures: one entry per step, so that the dialog
// stays responsive between entries.
//
// Mode 1 walks the rows of the main address list, looking the contacts up in
// exchanges of up to 50 addresses (a new exchange at rows 1, 51, 101, ...);
// groups are counted but never looked up. Mode 0 walks the drafts list and
// looks up each draft's recipients one exchange each. Every contact looked up
// is stamped. In mode 1 the stamps are held in memory and written together
// in one commit: at most once per second of walking (checked after each
// contact), at the end, on Stop and before a failure box is shown, so a
// crash loses at most the last second of refreshed stamps and never
// anything else. In mode 0 each contact is saved at once (each has its own
// exchange, which may ask the user). A batch exchange that fails, and a
// write that fails, are each reported once per run and leave the contacts
// of that exchange or that write as they were; a look-up answered with stop
// ends the walk after that entry.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/AddressEntry.h"
#include "app/seams/Notifier.h"
#include "app/seams/SignatureService.h"

namespace vantrel {

inline constexpr int kUpdateBatchCapacity = 50;
inline constexpr int kUpdateModeDrafts = 0;
inline constexpr int kUpdateModeAddressBook = 1;
// The longest time refreshed stamps are held before they are committed.
inline constexpr std::chrono::milliseconds kStampCommitInterval{1000};

// One key look-up exchange for up to 50 addresses.
class BatchLookupPort {
public:
    virtual ~BatchLookupPort() = default;
    // 0 with the executed answer, or the exchange's failure.
    virtual Result LookUpBatch(const std::string& identity,
                               const std::vector<std::string>& addresses,
                               std::unique_ptr<KeyLookupAnswer>& answer) = 0;
};

// The program's batch: an unsigned key look-up (option bit 8) from the
// user's identity with one random 128-bit value for both message values.
class CExchangeBatchLookup final : public BatchLookupPort {
public:
    Result LookUpBatch(const std::string& identity, const std::vector<std::string>& addresses,
                       std::unique_ptr<KeyLookupAnswer>& answer) override;
};

// What mode 0 needs of the drafts list: its rows, and the address-book
// entries of one draft's recipients (not owned).
class DraftRecipientSource {
public:
    virtual ~DraftRecipientSource() = default;
    virtual int GetDraftCount() const = 0;
    virtual std::vector<CAddressEntry*> GetRecipientEntries(int row) = 0;
};

class SignatureUpdateWalk {
public:
    SignatureUpdateWalk(int total, int mode, std::string identity);

    void SetMainList(IListRows* list) { mainList_ = list; }
    void SetBatchLookup(BatchLookupPort* port) { batchPort_ = port; }
    void SetDrafts(DraftRecipientSource* drafts) { drafts_ = drafts; }
    // Where failure boxes are shown.
    void SetOwner(NoticeOwner owner) { owner_ = owner; }
    // The monotonic time the commit interval is measured on (steady_clock
    // unless set).
    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;
    void SetSteadyClock(SteadyNow now) { now_ = std::move(now); }

    // Processes the next entry; false once the walk is over (at once for a
    // total of 0).
    bool Step();
    // Ends the walk where it is (the user stopped it): the stamps held are
    // committed first.
    void Stop();

    bool Finished() const { return finished_; }
    // The number (from 1) of the entry the last step processed.
    int Shown() const { return shown_; }
    int Total() const { return total_; }
    int Mode() const { return mode_; }
    // 0..100, truncated.
    int Progress() const { return progress_; }
    // Batch exchanges run, and how many of them failed.
    int BatchesRun() const { return batchesRun_; }
    int BatchesFailed() const { return batchesFailed_; }
    // Commits of held stamps, and those that failed (their contacts were
    // put back as they were).
    int Commits() const { return commits_; }
    int WritesFailed() const { return writesFailed_; }

private:
    int CheckContact();
    int CheckDraft();
    void StartBatch(int firstRow);
    void Finish();
    // Commits the held stamps in one write; when it fails their contacts get
    // their signature information back.
    void CommitStamps();
    std::chrono::steady_clock::time_point Now() const;

    int total_;
    int mode_;
    std::string identity_;
    IListRows* mainList_ = nullptr;
    BatchLookupPort* batchPort_ = nullptr;
    DraftRecipientSource* drafts_ = nullptr;
    NoticeOwner owner_ = nullptr;

    int current_ = 1;
    int shown_ = 0;
    int progress_ = 0;
    bool finished_ = false;
    int batchStart_ = 0;
    int batchSize_ = 0;
    std::unique_ptr<KeyLookupAnswer> batch_;
    int batchesRun_ = 0;
    int batchesFailed_ = 0;
    bool failureReported_ = false;
    struct Stamped {
        CAddressEntry* entry;
        CSignatureInfo before;
    };
    std::vector<Stamped> stamped_;
    SteadyNow now_;
    bool started_ = false;
    std::chrono::steady_clock::time_point lastCommit_{};
    int commits_ = 0;
    int writesFailed_ = 0;
    bool writeFailureReported_ = false;
};

}  // namespace vantrel
