// Fifty clients at once against one `vantrel-services serve`, as the send
// wizard's batches of 50 are: each of 50 threads runs 100 key look-ups
// (signed, for one recipient) one after another, 5,000 exchanges in all.
// Reported with each run: exchanges per second, the median (p50) and the
// 99th percentile (p99) of one exchange's wall-clock time, p99 / p50, and the
// failed exchanges. The goal: no failure in 5,000, p99 under 3x p50. Beside
// it, in the same run, for comparison: the same look-ups from one thread,
// whose time per exchange the loaded one is compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFolders.h"
#include "bench/RatioReporter.h"
#include "security/crypto/Md5.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/keystore/KeyStore.h"
#include "services/ServiceState.h"
#include "tests/support/ServicesFixture.h"
#include "tools/qelsignature/SignatureManager.h"

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

constexpr char kSender[] = "load.sender@example.org";
constexpr char kRecipient[] = "load.recipient@example.org";
constexpr char kPassPhrase[] = "bench pass phrase";
constexpr int kClients = 50;
constexpr int kExchangesEach = 100;

uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

void Prepare() {
    static const bool ready = [] {
        bench::UseFreshFolders();
        auto& services = test::Services();
        services.InstallClientSettings();
        CNoKeyPublisher publisher;
        for (const char* address : {kSender, kRecipient}) {
            std::string path;
            CPrivateKeyInfo key;
            CBigNumber128 keyId;
            (void)CreateIdentity(address, kPassPhrase, Now() - 60, 86400 * 365, publisher, path);
            (void)LoadOwnPrivateKeyWithPassPhrase(path, kPassPhrase, key, keyId);
            (void)services.Register(address, path);
        }
        return true;
    }();
    (void)ready;
}

struct Exchange {
    double ms = 0;
    Result result = S_OK;  // E_FAIL: answered, but not approved
};

// One signed look-up and its wall-clock time.
Exchange LookUpOnce() {
    const auto start = Clock::now();
    CKeyLookupTransaction lookup;
    lookup.SetAddresses({kRecipient});
    CBigNumber128 hash;
    (void)DigestString("package", hash);
    lookup.SetMessageInfo(kSender, hash, hash, "", 80, 0);
    Exchange exchange;
    exchange.result = lookup.Execute();
    if (exchange.result == S_OK &&
        (!lookup.IsSenderApproved() || lookup.FindRecipientKey(kRecipient)->key == nullptr)) {
        exchange.result = E_FAIL;
    }
    exchange.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return exchange;
}

void RunClients(benchmark::State& state, int clients, int each) {
    Prepare();
    std::vector<double> times;
    std::map<Result, int> failures;
    double wall = 0;
    for (auto _ : state) {
        std::vector<std::vector<Exchange>> perClient(static_cast<size_t>(clients));
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&perClient, c, each] {
                for (int i = 0; i < each; ++i) {
                    perClient[static_cast<size_t>(c)].push_back(LookUpOnce());
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        for (const auto& list : perClient) {
            for (const Exchange& exchange : list) {
                if (exchange.result != S_OK) {
                    ++failures[exchange.result];
                } else {
                    times.push_back(exchange.ms);
                }
            }
        }
    }
    int failed = 0;
    std::string label;
    for (const auto& [result, count] : failures) {
        char text[48];
        std::snprintf(text, sizeof text, "%s0x%08X x%d", label.empty() ? "failed: " : ", ",
                      static_cast<unsigned>(result), count);
        label += text;
        failed += count;
    }
    state.SetLabel(label);
    if (times.empty()) {
        state.SkipWithError("every exchange failed");
        return;
    }
    std::sort(times.begin(), times.end());
    auto percentile = [&times](double p) {
        return times[std::min(times.size() - 1,
                              static_cast<size_t>(p * static_cast<double>(times.size())))];
    };
    const double p50 = percentile(0.50);
    const double p99 = percentile(0.99);
    state.counters["exchanges_per_s"] =
        static_cast<double>(times.size() + static_cast<size_t>(failed)) / wall;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["p99_over_p50"] = p99 / p50;
    state.counters["failures"] = failed;
    state.SetItemsProcessed(static_cast<int64_t>(times.size()) + failed);
}

void BM_ServicesLoad50(benchmark::State& state) {
    RunClients(state, kClients, kExchangesEach);
}
BENCHMARK(BM_ServicesLoad50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same exchanges one at a time, a tenth as many.
void BM_ServicesLoadOneClient(benchmark::State& state) {
    RunClients(state, 1, kClients * kExchangesEach / 10);
}
BENCHMARK(BM_ServicesLoadOneClient)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return vantrel::bench::RunWithRatios(argc, argv);
}
