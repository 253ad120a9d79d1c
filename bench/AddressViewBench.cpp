// The Address Book view with 10,000 contacts and 500 groups: its first
// update and first paint against ImportAll of the same book into a plain
// row vector in the same run (wall clock); one entry handed over to the
// view's 10,000-row list against the same hand-over to a 100-row list; and
// the import of a 10,000-row CSV file into a new other book against the
// same entries written into a new book in one transaction.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/lists/MainAddressList.h"
#include "addressbook/rules/import/ImportReaders.h"
#include "addressbook/rules/import/WabDllImporter.h"
#include "addressbook/view/QelAddressBookView.h"
#include "app/model/AddressBookStore.h"
#include "bench/AddressBookFixture.h"
#include "bench/BenchFolders.h"
#include "bench/RatioReporter.h"
#include "foundation/ui/theme/Theme.h"

namespace {

using namespace vantrel;

constexpr int kContacts = 10000;
constexpr int kGroups = 500;

class RowVector final : public IListRows {
public:
    const char* GetListName() const override { return "RowVector"; }
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(rows.size()); }
    CListItem* GetItem(int row) const override { return rows[static_cast<size_t>(row)].get(); }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        rows.push_back(std::move(item));
        return static_cast<int>(rows.size()) - 1;
    }
    std::vector<std::unique_ptr<CListItem>> rows;
};

// The application store on a book of `contacts` contacts and `groups` groups.
void UseBook(const char* name, int contacts, int groups) {
    SetAddressBookStore(
        std::make_unique<CAddressBookStore>(bench::MakeStore(name, contacts, groups)));
}

void BM_ViewFirstShow(benchmark::State& state) {
    UseBook("view.wab", kContacts, kGroups);
    int rows = 0;
    for (auto _ : state) {
        auto view = std::make_unique<QelAddressBookView>();
        view->resize(820, 600);
        const QPixmap painted = view->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        rows = view->List()->GetItemCount();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ViewFirstShow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewFirstShow_Reference(benchmark::State& state) {
    UseBook("view.wab", kContacts, kGroups);
    size_t rows = 0;
    for (auto _ : state) {
        RowVector list;
        GetAddressBookStore()->ImportAll(&list, kFilterContacts | kFilterGroups);
        rows = list.rows.size();
        benchmark::DoNotOptimize(list.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ViewFirstShow_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// One contact handed over to the view's list and taken out again, so the
// list keeps its size.
void HandOver(benchmark::State& state, const char* book, int contacts) {
    UseBook(book, contacts, 0);
    auto view = std::make_unique<QelAddressBookView>();
    view->resize(820, 600);
    (void)view->grab();
    MainAddressList* list = view->List();
    int n = 0;
    for (auto _ : state) {
        auto entry = std::make_unique<CAddressEntry>("Handed " + std::to_string(n),
                                                     "handed" + std::to_string(n) + "@example.org",
                                                     kEntryTypeContact);
        ++n;
        view->AdoptEntry(std::move(entry));
        QApplication::processEvents();
        state.PauseTiming();
        list->DeleteItem(list->GetItemCount() - 1);
        state.ResumeTiming();
    }
    state.counters["rows"] = list->GetItemCount();
    view.reset();
}
void BM_HandOver(benchmark::State& state) {
    HandOver(state, "handover-large.wab", kContacts);
}
BENCHMARK(BM_HandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_HandOver_Reference(benchmark::State& state) {
    HandOver(state, "handover-small.wab", 100);
}
BENCHMARK(BM_HandOver_Reference)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 10,000 rows as a mail program exports them.
const std::vector<uint8_t>& CsvFile() {
    static const std::vector<uint8_t> bytes = [] {
        std::string text = "Nickname,E-mail Address\r\n";
        for (int i = 0; i < kContacts; ++i) {
            text += "Contact " + std::to_string(i) + "," + bench::Email(i) + "\r\n";
        }
        return std::vector<uint8_t>(text.begin(), text.end());
    }();
    return bytes;
}

std::string FreshName(const char* stem) {
    static int n = 0;
    return std::string(stem) + std::to_string(++n) + ".wab";
}

void BM_CsvImport(benchmark::State& state) {
    size_t contacts = 0;
    for (auto _ : state) {
        ImportedBook book;
        ImportFailure failure;
        if (!ReadCsvBook(CsvFile(), book, failure)) {
            state.SkipWithError(failure.reason.c_str());
            break;
        }
        const std::string name = FreshName("import-");
        CAddressBookStore other(bench::MakeStore(name.c_str(), 0, 0));
        if (WriteImportedBook(book, other) != S_OK) {
            state.SkipWithError("the import's write failed");
            break;
        }
        contacts = book.contacts.size();
    }
    state.counters["rows"] = static_cast<double>(contacts);
}
BENCHMARK(BM_CsvImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CsvImport_Reference(benchmark::State& state) {
    for (auto _ : state) {
        const std::string name = FreshName("written-");
        benchmark::DoNotOptimize(bench::MakeStore(name.c_str(), kContacts, 0));
    }
}
BENCHMARK(BM_CsvImport_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bench::UseFreshFolders();
    QApplication app(argc, argv);
    LoadTheme();
    return bench::RunWithRatios(argc, argv, true);
}
