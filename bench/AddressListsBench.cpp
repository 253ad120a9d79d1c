// The address lists with 10,000 contacts and 500 groups: the main list's
// Fill and a header-click sort of its rows, each against ImportAll into a
// plain row vector in the same run; and Updating Signatures of 1,000
// contacts (20 batches, each contact stamped and saved) against the same 20
// batch exchanges run bare, both against the services stand-in over
// loopback (wall clock).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/lists/MainAddressList.h"
#include "addressbook/rules/SignatureUpdateWalk.h"
#include "app/model/AddressBookStore.h"
#include "app/model/EntryList.h"
#include "bench/AddressBookFixture.h"
#include "bench/BenchFolders.h"
#include "bench/RatioReporter.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"

namespace {

using namespace vantrel;

// Times the address-list operations in pairs, where each _Reference benchmark does the barer work
// its partner is compared with. The list benchmarks share one large store that is installed as the
// application store on first use and stays there. The signature benchmarks share a smaller setup
// with its own store, which is swapped in as the application store only while the walk runs. Both
// setups are built outside the timed loops, and main prepares the environment before any of them
// is touched.
constexpr int kContacts = 10000;
constexpr int kGroups = 500;
constexpr int kWalkContacts = 1000;
constexpr char kIdentity[] = "bench.owner@example.org";

// Rows as a plain vector: what ImportAll does without any list widget.
class RowVector final : public IListRows {
public:
    const char* GetListName() const override { return "RowVector"; }
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(rows.size()); }
    // There is no bounds check, so the row must be in 0 to GetItemCount() - 1; the vector keeps
    // ownership of the item.
    CListItem* GetItem(int row) const override { return rows[static_cast<size_t>(row)].get(); }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        rows.push_back(std::move(item));
        // The new row's index, so the first insert returns 0.
        return static_cast<int>(rows.size()) - 1;
    }
    std::vector<std::unique_ptr<CListItem>> rows;
};

// Builds the store once and passes ownership to SetAddressBookStore, keeping only a raw pointer.
// That pointer stays valid only while the installed store is kept alive, so code that swaps the
// application store must hold on to the old one and put it back.
CAddressBookStore& LargeStore() {
    static CAddressBookStore* store = [] {
        auto made =
            std::make_unique<CAddressBookStore>(bench::MakeStore("lists.wab", kContacts, kGroups));
        CAddressBookStore* raw = made.get();
        SetAddressBookStore(std::move(made));
        return raw;
    }();
    return *store;
}

void ImportIntoVector(benchmark::State& state) {
    CAddressBookStore& store = LargeStore();
    size_t rows = 0;
    for (auto _ : state) {
        // Created inside the loop, so freeing the rows is timed too, as it is for the list in
        // BM_MainListFill.
        RowVector list;
        store.ImportAll(&list, kFilterContacts | kFilterGroups);
        rows = list.rows.size();
        benchmark::DoNotOptimize(list.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_MainListFill(benchmark::State& state) {
    // Called for its effect of installing the application store; the result is not needed.
    LargeStore();
    size_t rows = 0;
    for (auto _ : state) {
        MainAddressList list;
        list.Fill(3, kFilterContacts | kFilterGroups, 2);
        rows = static_cast<size_t>(list.GetItemCount());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_MainListFill)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_MainListFill_Reference(benchmark::State& state) {
    ImportIntoVector(state);
}
BENCHMARK(BM_MainListFill_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeaderSort(benchmark::State& state) {
    LargeStore();
    MainAddressList list;
    // Filled once, outside the timed loop, so that only the sorting is measured.
    list.Fill(3, kFilterContacts | kFilterGroups, 2);
    int column = 1;
    for (auto _ : state) {
        list.OnColumnClick(column);  // each click sorts the whole list again
        // Alternates between columns 1 and 2, so no two clicks in a row hit the same column.
        column = column == 1 ? 2 : 1;
    }
    state.counters["rows"] = list.GetItemCount();
}
BENCHMARK(BM_HeaderSort)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_HeaderSort_Reference(benchmark::State& state) {
    ImportIntoVector(state);
}
BENCHMARK(BM_HeaderSort_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The services stand-in and a store of 1,000 contacts for the walk.
struct WalkSetup {
    // Client settings are installed before the store is opened. The addresses are copied in row
    // order, so the reference can send the same contacts in the same sequence as the list holds
    // them.
    WalkSetup() {
        test::Services().InstallClientSettings();
        store = std::make_unique<CAddressBookStore>(bench::MakeStore("walk.wab", kWalkContacts, 0));
        store->ImportAll(&list, kFilterContacts);
        for (int row = 0; row < list.GetItemCount(); ++row) {
            addresses.push_back(list.GetEntry(row)->GetEmail());
        }
    }
    // Declared before the list, so it is destroyed after it.
    std::unique_ptr<CAddressBookStore> store;
    CEntryList list;
    std::vector<std::string> addresses;
};

WalkSetup& Walk() {
    static WalkSetup setup;
    return setup;
}

// Lends the setup's store to the application for the run, leaving setup.store null until the swap
// back at the end. Each iteration builds a new walk over the same list and steps it until Step
// returns false, while one batch lookup serves all iterations.
void BM_UpdateSignatures(benchmark::State& state) {
    WalkSetup& setup = Walk();
    test::UseLoopbackPoster poster;
    // The walk saves through the application store: the walk's own for now.
    std::unique_ptr<CAddressBookStore> previous = SetAddressBookStore(std::move(setup.store));
    CExchangeBatchLookup batches;
    int failed = 0;
    for (auto _ : state) {
        SignatureUpdateWalk walk(setup.list.GetItemCount(), kUpdateModeAddressBook, kIdentity);
        walk.SetMainList(&setup.list);
        walk.SetBatchLookup(&batches);
        while (walk.Step()) {
        }
        // Summed over all iterations, so the counter is a total for the run and not a figure per
        // walk.
        failed += walk.BatchesFailed();
    }
    state.counters["failed_batches"] = failed;
    // Undoes the swap: the earlier store becomes the application's again, which keeps LargeStore's
    // pointer valid, and the walk's store returns to the setup for a later run.
    setup.store = SetAddressBookStore(std::move(previous));
}
BENCHMARK(BM_UpdateSignatures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_UpdateSignatures_Reference(benchmark::State& state) {
    WalkSetup& setup = Walk();
    test::UseLoopbackPoster poster;
    int failed = 0;
    for (auto _ : state) {
        // Cuts the addresses into slices of at most kUpdateBatchCapacity; std::min ends the last
        // slice at the vector's end when fewer remain. At a capacity of 50, 1,000 addresses give
        // 20 slices, the last from 950 to 1,000.
        for (size_t first = 0; first < setup.addresses.size(); first += kUpdateBatchCapacity) {
            const std::vector<std::string> batch(
                setup.addresses.begin() + static_cast<long>(first),
                setup.addresses.begin() + static_cast<long>(std::min(first + kUpdateBatchCapacity,
                                                                     setup.addresses.size())));
            std::unique_ptr<KeyLookupAnswer> answer;
            // A new lookup object for each batch, unlike the walk, which reuses one.
            CExchangeBatchLookup bare;
            failed += bare.LookUpBatch(kIdentity, batch, answer) == S_OK ? 0 : 1;
            benchmark::DoNotOptimize(answer.get());
        }
    }
    state.counters["failed_batches"] = failed;
}
// The same fixed iteration count as the walk, so the failed_batches totals of the two can be
// compared directly.
BENCHMARK(BM_UpdateSignatures_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin while it is constructed;
    // offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Redirects the configuration, data and temporary folders before Qt or a store can look them
    // up.
    bench::UseFreshFolders();
    QApplication app(argc, argv);
    return bench::RunWithRatios(argc, argv, true);
}
