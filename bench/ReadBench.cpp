// The Read view's Save All (the program's main is the printing benchmark's): of 64 MiB in 20 files
// against the package service's own ExtractFile of the same entries into an empty folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/read/rules/ReadCommands.h"
#include "bench/PeakMemory.h"
#include "security/package/PackageService.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 20;
constexpr size_t kTotal = 64u << 20;

struct Fixture {
    fs::path root;
    std::string package;
    std::vector<std::string> entries;
};

// A package of 20 files, 64 MiB together, of bytes that deflate little.
const Fixture& Package() {
    static Fixture fixture = [] {
        Fixture f;
        f.root = fs::path(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") / "read-bench";
        fs::create_directories(f.root / "in");
        uint32_t x = 12345;
        // Integer division gives 3,355,443 bytes a file, so the 20 files hold 67,108,860 bytes,
        // four short of kTotal.
        std::vector<char> block(kTotal / kFiles);
        CPackageService service;
        f.package = (f.root / "package.zip").string();
        service.CreatePackage(f.package);
        for (int i = 0; i < kFiles; ++i) {
            for (char& c : block) {
                // The product wraps modulo 2^32, and the byte comes from bits 16 to 23 because the
                // low bits of such a generator repeat quickly. x runs on from file to file, and
                // its fixed seed gives the same bytes on every run.
                x = x * 1103515245u + 12345u;
                c = static_cast<char>(x >> 16);
            }
            const std::string name = "file" + std::to_string(i) + ".bin";
            std::ofstream((f.root / "in" / name).string(), std::ios::binary)
                .write(block.data(), static_cast<std::streamsize>(block.size()));
            service.AddFile((f.root / "in" / name).string());
            // The package is all that later steps read, so deleting each input at once keeps no
            // more than one of them on disk.
            fs::remove(f.root / "in" / name);
            f.entries.push_back(name);
        }
        return f;
    }();
    // 64 MiB of package and as much again of saved files: gone at exit.
    static const struct Cleanup {
        // cleanup is built after fixture and so destroyed before it, which keeps Package() usable
        // here. The error_code form keeps a failed removal from throwing out of a destructor,
        // which would end the program.
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(Package().root, ec);
        }
    } cleanup;
    return fixture;
}

fs::path FreshOut(const char* name) {
    const fs::path out = Package().root / name;
    // Emptying the folder first makes each pass create its files instead of overwriting those of
    // the pass before.
    fs::remove_all(out);
    fs::create_directories(out);
    return out;
}

void BM_SaveAll(benchmark::State& state) {
    // The first call builds the package, so it has to come before the timed loop.
    const Fixture& f = Package();
    long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = FreshOut("save-all");
        before = bench::ResetPeak();
        state.ResumeTiming();
        int written = 0;
        // A pass that saved fewer than 20 files would look fast, so it is reported as an error;
        // RatioReporter leaves such runs out.
        SaveAllAttachments(f.package, f.entries, out.string(), {}, &written);
        if (written != kFiles)
            state.SkipWithError("not every file was written");
    }
    bench::ReportPeak(state, before, kTotal);
}

void BM_SaveAll_Reference(benchmark::State& state) {
    const Fixture& f = Package();
    long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = FreshOut("extract");
        before = bench::ResetPeak();
        state.ResumeTiming();
        // SaveAllAttachments gets just the path of the package, so opening it is timed on this
        // side as well.
        CPackageService service;
        service.OpenPackage(f.package);
        for (const std::string& entry : f.entries) {
            service.ExtractFile(entry, out.string());
        }
    }
    bench::ReportPeak(state, before, kTotal);
}

BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SaveAll_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace vantrel
