// Settings are read at the moment of use, so a read must stay cheap. The
// reference is the same row read with a bare prepared SQLite statement on an
// open connection: the ratio shows what the registry layer adds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/Registry.h"

namespace {

void UseScratchFolders() {
    static const std::string root = [] {
        std::string pattern = "/tmp/vantrel-bench-XXXXXX";
        mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        return pattern;
    }();
    (void)root;
}

void BM_ReadConfigString(benchmark::State& state) {
    UseScratchFolders();
    vantrel::WriteConfigString(vantrel::kConfigComposeFromAddress, "ann@example.com");
    std::string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            vantrel::ReadConfigString(vantrel::kConfigComposeFromAddress, out));
    }
}
BENCHMARK(BM_ReadConfigString);

void BM_ReadConfigString_Reference(benchmark::State& state) {
    UseScratchFolders();
    vantrel::WriteConfigString(vantrel::kConfigComposeFromAddress, "ann@example.com");
    sqlite3* db = nullptr;
    sqlite3_open_v2(
        vantrel::platform::HivePath(vantrel::platform::RegistryRoot::CurrentUser).c_str(), &db,
        SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT v.data FROM reg_value v JOIN reg_key k ON k.id = v.key_id "
                       "WHERE k.path = ?1 AND v.name = ?2;",
                       -1, &stmt, nullptr);
    const std::string key(vantrel::kProductKey);
    for (auto _ : state) {
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "ComposeFromAddress", -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(stmt));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_ReadConfigString_Reference);

}  // namespace
