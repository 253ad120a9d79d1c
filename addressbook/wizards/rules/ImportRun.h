// The import wizard's look-up step apart from its window: the contacts the
// user picked from the other address book, one per tick. Each is looked up on
// the signature server and, unless its name is taken or its address is
// invalid, stored in the user's address book and handed to the main list;
// those stored without a signature are listed for the last step.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/rules/import/ImportDecision.h"
#include "addressbook/wizards/rules/LookupProgress.h"
#include "app/seams/Notifier.h"

namespace vantrel {

class CAddressEntry;
class IListRows;
class IMainAddressList;

class CImportRun {
public:
    enum class TickResult {
        kWorking,  // a row was processed (or a look-up is under way)
        kNext,     // every row is done: the step moves on
        kCancel,   // the user chose stop in a look-up failure box
    };

    // `source`: the rows of the other address book; `main`: the user's main
    // list (null: nothing to compare with and no hand-over); `notFound`: the
    // last step's list. None is owned.
    CImportRun(CLookupProgress& progress, IListRows* source, IMainAddressList* main,
               IListRows* notFound);

    void SetOwner(NoticeOwner owner) { owner_ = owner; }
    // Told the displayed nickname of each row as it is processed.
    void SetShowName(std::function<void(const std::string&)> show) { showName_ = std::move(show); }

    // The step becomes current with these rows of `source` picked.
    void Begin(std::vector<int> rows);
    // The step is left.
    void End();
    TickResult OnTick();

    // Processes row `row` of the source: the look-up's result
    // (kLookupHasSignature, kLookupNoSignature or kLookupStopped); a group or
    // a missing row gives kLookupNoSignature and changes nothing.
    int ImportRow(int row);

    int Progress() const { return progress_.Value(); }
    int Count() const { return static_cast<int>(rows_.size()); }
    // How many rows were processed.
    int Done() const { return done_; }
    int Stored() const { return stored_; }
    // What was decided for each contact processed, in order.
    const std::vector<ImportDecision>& Decisions() const { return decisions_; }

private:
    CLookupProgress& progress_;
    IListRows* source_;
    IMainAddressList* main_;
    IListRows* notFound_;
    NoticeOwner owner_ = nullptr;
    std::function<void(const std::string&)> showName_;
    std::vector<int> rows_;
    int done_ = 0;
    int stored_ = 0;
    bool finished_ = false;
    std::vector<ImportDecision> decisions_;
};

// The last step's line for `count` contacts stored without a signature.
std::string ImportSummaryText(int count);

}  // namespace vantrel
