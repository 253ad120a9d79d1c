// The receipt databases at 1,000 / 100,000 / 1,000,000 records: a search on
// the open file against std::lower_bound over the same sorted keys in memory
// (the reference), one read of 500 records for scale, and inserts of the
// newest key (an empty tail) and of a key in the middle (half the file is
// the tail).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/receipts/ReceiptDatabase.h"
#include "platform/FileIo.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

CBigNumber128 Number() {
    CBigNumber128 n;
    n.SetUint32(7);
    return n;
}

// The number and both addresses are the same for every key, so two keys differ by their time
// alone.
ReceiptKey KeyAt(uint32_t time) {
    return MakeReceiptKey(time, Number(), "ann@example.org", "bob@example.org");
}

struct Database {
    fs::path folder;
    std::vector<ReceiptKey> keys;  // sorted; record i has time 2 (i + 1)
};

fs::path BenchFolder() {
    static const fs::path folder = [] {
        // mkdtemp writes the final name over the X characters, so it needs a writable string. The
        // static keeps one folder for the whole run.
        std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// A fresh database of `count` records in its own folder.
Database MakeDatabase(size_t count, const std::string& name) {
    Database db;
    db.folder = BenchFolder() / name;
    // The library may call a benchmark function several times, so a folder of this name can be
    // left from an earlier call.
    fs::remove_all(db.folder);
    fs::create_directories(db.folder);
    db.keys.reserve(count);
    std::vector<uint8_t> bytes;
    bytes.reserve(count * kReturnRecordSize);
    for (size_t i = 0; i < count; ++i) {
        // Times run 2, 4, 6 and so on, which leaves every odd time free for Insert. Nothing sorts
        // the keys afterwards: the order holds only as long as a later time makes a greater key.
        db.keys.push_back(KeyAt(static_cast<uint32_t>(2 * (i + 1))));
        // A record in the file is the bytes of its key and nothing more. The searches step by
        // kReturnRecordSize, so the two sizes have to agree.
        bytes.insert(bytes.end(), db.keys.back().begin(), db.keys.back().end());
    }
    const std::string path = (db.folder / kReturnReceiptFile).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)platform::WriteExact(fd, bytes.data(), bytes.size());
    ::close(fd);
    return db;
}

// Keeps one database per size for the benchmarks that only read, so that repeated calls don't
// write a million records again.
const Database& Shared(size_t count) {
    static std::vector<std::pair<size_t, Database>> made;
    for (const auto& [n, db] : made) {
        if (n == count)
            return db;
    }
    // Growing the vector may move its elements, which ends references handed out earlier. Each
    // benchmark therefore asks for its database anew and holds the reference just for its own
    // call.
    made.emplace_back(count, MakeDatabase(count, "search-" + std::to_string(count)));
    return made.back().second;
}

void Search(benchmark::State& state) {
    const Database& db = Shared(static_cast<size_t>(state.range(0)));
    const std::string path = (db.folder / kReturnReceiptFile).string();
    // The file is opened once, before the loop, so the time covers the search without the opening.
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::mt19937 random(1);
    std::uniform_int_distribution<size_t> pick(0, db.keys.size() - 1);
    for (auto _ : state) {
        const ReceiptKey& key = db.keys[pick(random)];
        benchmark::DoNotOptimize(FindReceiptRecord(fd, kReturnRecordSize, key, nullptr));
    }
    ::close(fd);
}

void SearchReference(benchmark::State& state) {
    const Database& db = Shared(static_cast<size_t>(state.range(0)));
    // The seed and the range are those of Search, so both sides look up the same sequence of keys,
    // all of them present.
    std::mt19937 random(1);
    std::uniform_int_distribution<size_t> pick(0, db.keys.size() - 1);
    for (auto _ : state) {
        const ReceiptKey& key = db.keys[pick(random)];
        benchmark::DoNotOptimize(std::lower_bound(db.keys.begin(), db.keys.end(), key));
    }
}

// A key among the newest 500 (the usual case: a message just received).
void SearchNewest(benchmark::State& state) {
    const Database& db = Shared(static_cast<size_t>(state.range(0)));
    const std::string path = (db.folder / kReturnReceiptFile).string();
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::mt19937 random(2);
    // With 1,000 records the picks fall on 500 to 999. The test keeps the unsigned subtraction
    // from wrapping when the file holds fewer records than a chunk.
    const size_t from =
        db.keys.size() > kReceiptChunkRecords ? db.keys.size() - kReceiptChunkRecords : 0;
    std::uniform_int_distribution<size_t> pick(from, db.keys.size() - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FindReceiptRecord(fd, kReturnRecordSize, db.keys[pick(random)], nullptr));
    }
    ::close(fd);
}

void ChunkRead(benchmark::State& state) {
    const Database& db = Shared(static_cast<size_t>(state.range(0)));
    const std::string path = (db.folder / kReturnReceiptFile).string();
    const int fd = ::open(path.c_str(), O_RDONLY);
    const size_t count = std::min(kReceiptChunkRecords, db.keys.size());
    std::vector<uint8_t> chunk(count * kReturnRecordSize);
    std::mt19937 random(3);
    // The upper bound is inclusive: for 1,000 records the last start is 500, and that read ends
    // exactly at the end of the file.
    std::uniform_int_distribution<size_t> pick(0, db.keys.size() - count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::ReadExactAt(fd, chunk.data(), chunk.size(),
                                                       pick(random) * kReturnRecordSize));
    }
    ::close(fd);
}

// Stores through the accessor (open, lock, search, journal, write, sync).
void Insert(benchmark::State& state, bool middle) {
    const size_t count = static_cast<size_t>(state.range(0));
    // Inserting changes the file, so each call builds its own database instead of taking one from
    // Shared, whose keys must keep matching their file.
    Database db = MakeDatabase(count, (middle ? "middle-" : "newest-") + std::to_string(count));
    CReceiptDatabase access(db.folder.string());
    // For 1,000 records the file holds times 2 to 2000. The middle case starts at 1000 | 1 = 1001,
    // with 500 records on each side; the newest case starts at 2001, past the last one.
    uint32_t time =
        middle ? static_cast<uint32_t>(count | 1) : static_cast<uint32_t>(2 * count + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            access.StoreReturnReceipt(time, Number(), "ann@example.org", "bob@example.org"));
        // A step of 2 keeps the time odd, so it never equals a stored one. In the middle case 1003
        // comes next, between 1002 and 1004; in the newest case each key again goes to the end.
        time += 2;
    }
    state.SetLabel(middle ? "tail: half the file" : "tail: empty");
    fs::remove_all(db.folder);
}

void InsertNewest(benchmark::State& state) {
    Insert(state, false);
}
void InsertMiddle(benchmark::State& state) {
    Insert(state, true);
}

// Named per size ("Search_1000", "Search_1000_Reference", ...), so that each
// size is paired with its own reference.
const bool kRegistered = [] {
    // Runs while statics are initialized, before main, so the benchmarks are registered by the
    // time the library looks for them. RatioReporter files times by function name, which leaves
    // out the argument; without the size in the name, the three sizes would overwrite one another.
    for (int64_t size : {1000, 100000, 1000000}) {
        const std::string n = std::to_string(size);
        benchmark::RegisterBenchmark(("Search_" + n).c_str(), Search)->Arg(size);
        benchmark::RegisterBenchmark(("Search_" + n + "_Reference").c_str(), SearchReference)
            ->Arg(size);
        benchmark::RegisterBenchmark(("SearchNewest_" + n).c_str(), SearchNewest)->Arg(size);
        benchmark::RegisterBenchmark(("ChunkRead_" + n).c_str(), ChunkRead)->Arg(size);
        // Each insert adds a record, so the fixed count limits how far the file grows while it is
        // measured: 200 records here, 20 in the middle case. Wall-clock time is used because CPU
        // time would miss the waits for the disk.
        benchmark::RegisterBenchmark(("InsertNewest_" + n).c_str(), InsertNewest)
            ->Arg(size)
            ->Iterations(200)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("InsertMiddle_" + n).c_str(), InsertMiddle)
            ->Arg(size)
            ->Iterations(20)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace vantrel
