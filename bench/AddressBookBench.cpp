// The address book with 10,000 contacts and 500 groups (five members each):
// a look-up by e-mail against the store's own index done by hand (a hash of
// the lowered addresses of the loaded rows) and against the bare SQLite
// statement; loading the contacts and writing one contact, each against the
// bare SQLite statements that do the same work, in the same run. Each case
// has its own copy of the store, so the writers never grow the file the
// look-ups read. Memory: the process's resident size after opening the
// store, printed for a small and the large file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

#include "app/model/AddressBookStore.h"
#include "app/model/EntryList.h"
#include "app/model/StatusString.h"
#include "bench/AddressBookFixture.h"
#include "platform/AddressBookFile.h"
#include "platform/AsciiText.h"

namespace {

using namespace vantrel;

constexpr int kContacts = 10000;
constexpr int kGroups = 500;

using bench::Email;
using bench::MakeStore;

// The large store of the read-only cases; nothing writes to it.
std::filesystem::path LargeStore() {
    return MakeStore("large.wab", kContacts, kGroups);
}

// A store opened on a file with its main list loaded.
struct Loaded {
    explicit Loaded(const std::filesystem::path& path) : store(path) {
        store.SetAddressBookPort(&list);
        store.ImportAll(&list, kFilterContacts | kFilterGroups);
    }
    CEntryList list;
    CAddressBookStore store;
};

Loaded& LoadedStore() {
    static Loaded loaded(LargeStore());
    return loaded;
}

void BM_FindEntryByEmail(benchmark::State& state) {
    Loaded& loaded = LoadedStore();
    const std::string wanted = "CONTACT7321@example.org";
    for (auto _ : state) {
        CStatusString item(wanted);
        benchmark::DoNotOptimize(loaded.store.FindEntryByEmail(item));
    }
}
BENCHMARK(BM_FindEntryByEmail);

// The look-up the store does for a loaded list, done by hand: the lowered
// address found in a hash of the loaded rows' lowered addresses.
void BM_FindEntryByEmail_Reference(benchmark::State& state) {
    Loaded& loaded = LoadedStore();
    std::unordered_map<std::string, int> rows;
    for (int row = 0, n = loaded.list.GetItemCount(); row < n; ++row) {
        if (const CAddressEntry* entry = loaded.list.GetEntry(row)) {
            rows.emplace(AsciiLower(entry->GetEmail()), row);
        }
    }
    const std::string wanted = "CONTACT7321@example.org";
    for (auto _ : state) {
        CStatusString item(wanted);
        const auto it = rows.find(AsciiLower(item.text));
        item.entry = it != rows.end() ? loaded.list.GetEntry(it->second) : nullptr;
        benchmark::DoNotOptimize(item.entry);
    }
}
BENCHMARK(BM_FindEntryByEmail_Reference);

// The same look-up as a statement on the file.
void BM_FindEntryByEmail_Reference_Statement(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(LargeStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entry FROM wab_prop WHERE tag = ?1 AND value = ?2 COLLATE NOCASE;",
                       -1, &stmt, nullptr);
    const std::string wanted = "CONTACT7321@example.org";
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, platform::PR_EMAIL_ADDRESS_A);
        sqlite3_bind_text(stmt, 2, wanted.c_str(), -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(stmt));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_FindEntryByEmail_Reference_Statement);

void BM_ImportAllContacts(benchmark::State& state) {
    CAddressBookStore store(LargeStore());
    CEntryList list;
    for (auto _ : state) {
        list.Clear();
        store.ImportAll(&list, kFilterContacts);
        benchmark::DoNotOptimize(list.GetItemCount());
    }
    state.counters["rows"] = list.GetItemCount();
}
BENCHMARK(BM_ImportAllContacts)->Unit(benchmark::kMillisecond);

// Reads every row's loaded columns and keeps the contacts' texts and blobs.
void BM_ImportAllContacts_Reference(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(LargeStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT e.id, e.type, p.tag, p.value FROM wab_entry e"
                       " JOIN wab_prop p ON p.entry = e.id WHERE e.type = 6 ORDER BY e.id;",
                       -1, &stmt, nullptr);
    struct Row {
        int64_t id;
        std::string name, email;
        std::vector<uint8_t> info;
    };
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<Row> out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int64_t id = sqlite3_column_int64(stmt, 0);
            if (out.empty() || out.back().id != id) {
                out.push_back({id, {}, {}, {}});
            }
            const auto tag = static_cast<uint32_t>(sqlite3_column_int64(stmt, 2));
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 3));
            const int size = sqlite3_column_bytes(stmt, 3);
            if (tag == platform::PR_DISPLAY_NAME_A) {
                out.back().name.assign(reinterpret_cast<const char*>(data), size);
            } else if (tag == platform::PR_EMAIL_ADDRESS_A) {
                out.back().email.assign(reinterpret_cast<const char*>(data), size);
            } else if (tag == PR_SIGNATURE_INFO) {
                out.back().info.assign(data, data + size);
            }
        }
        sqlite3_reset(stmt);
        rows = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_ImportAllContacts_Reference)->Unit(benchmark::kMillisecond);

void BM_WriteEntry(benchmark::State& state) {
    static Loaded loaded(MakeStore("write.wab", kContacts, kGroups));
    static int n = 0;  // new names across repetitions: a repeated one is a duplicate
    for (auto _ : state) {
        CAddressEntry entry("New contact " + std::to_string(n),
                            "new" + std::to_string(n) + "@example.org", kEntryTypeContact);
        ++n;
        if (loaded.store.WriteEntry(&entry, nullptr) != S_OK) {
            state.SkipWithError("the entry was not written");
            break;
        }
    }
}
BENCHMARK(BM_WriteEntry);

// The same rows written by hand: one transaction of one entry and four
// properties, on a connection with the store's settings.
void BM_WriteEntry_Reference(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(MakeStore("write-reference.wab", kContacts, kGroups).c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* entry = nullptr;
    sqlite3_stmt* prop = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO wab_entry(type) VALUES(6);", -1, &entry, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO wab_prop(entry, tag, value) VALUES(?1, ?2, ?3);", -1, &prop,
                       nullptr);
    const CSignatureInfo::Image info = CSignatureInfo().ToImage();
    static int n = 0;
    for (auto _ : state) {
        const std::string name = "Ref contact " + std::to_string(n);
        const std::string email = "ref" + std::to_string(n++) + "@example.org";
        sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        sqlite3_step(entry);
        sqlite3_reset(entry);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        const struct {
            uint32_t tag;
            const void* data;
            int size;
            bool text;
        } props[] = {
            {platform::PR_EMAIL_ADDRESS_A, email.data(), static_cast<int>(email.size()), true},
            {platform::PR_DISPLAY_NAME_A, name.data(), static_cast<int>(name.size()), true},
            {platform::PR_ADDRTYPE_A, "SMTP", 4, true},
            {PR_SIGNATURE_INFO, info.data(), static_cast<int>(info.size()), false}};
        for (const auto& p : props) {
            sqlite3_bind_int64(prop, 1, id);
            sqlite3_bind_int64(prop, 2, p.tag);
            if (p.text) {
                sqlite3_bind_text(prop, 3, static_cast<const char*>(p.data), p.size, SQLITE_STATIC);
            } else {
                sqlite3_bind_blob(prop, 3, p.data, p.size, SQLITE_STATIC);
            }
            sqlite3_step(prop);
            sqlite3_reset(prop);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(entry);
    sqlite3_finalize(prop);
    sqlite3_close(db);
}
BENCHMARK(BM_WriteEntry_Reference);

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Opening a store keeps nothing of its entries: the resident size grows the
// same for a file of 10 entries and one of 10,500.
void BM_OpenStoreMemory(benchmark::State& state) {
    const auto small = MakeStore("small.wab", 10, 0);
    const bool large = state.range(0) != 0;
    const auto path = large ? LargeStore() : small;
    long grown = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        CAddressBookStore store(path);
        CStatusString item(Email(5));
        benchmark::DoNotOptimize(store.FindEntryByEmail(item));
        grown = ResidentKiB() - before;
    }
    state.counters["rss_grown_KiB"] = static_cast<double>(grown);
}
BENCHMARK(BM_OpenStoreMemory)->Arg(0)->Arg(1)->Iterations(20);

}  // namespace
