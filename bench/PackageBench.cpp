// Adding a 64 MiB file to a package and extracting it again, in MB/s and
// with the process's peak memory growth, against zlib's own deflate at level
// 9 and inflate streaming the same bytes in the same 64 KiB blocks (read,
// compress or expand, write) in the same run. The file is half text, half
// random bytes, in alternating 64 KiB blocks.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/PeakMemory.h"
#include "security/package/PackageService.h"

namespace {

// Creates one input file in a temporary folder on first use and runs four benchmarks over it: the
// package service adding and extracting it, and plain zlib doing the matching work. Folder makes
// the input and registers its removal at exit, and In turns a name into a path there, creating the
// folder if need be. The extraction benchmarks prepare their own compressed input first, so they
// do not depend on the adding ones having run.
constexpr size_t kFileSize = 64u << 20;
constexpr size_t kBlock = 64 * 1024;

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/vantrel-package-bench-XXXXXX";
        // mkdtemp replaces the six X in place, so from here on pattern holds the real folder name.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        static const char kWords[] =
            "Dear team, please find the quarterly figures attached. The signed package holds "
            "the report, its appendix and the minutes of the meeting of the board. ";
        std::vector<uint8_t> chunk(kBlock);
        uint32_t x = 0x12345678;
        FILE* out = std::fopen((pattern + "/letter.bin").c_str(), "wb");
        // Gives 1024 blocks, 512 of text at even n and 512 of random bytes at odd n.
        for (size_t written = 0, n = 0; written < kFileSize; written += kBlock, ++n) {
            for (size_t i = 0; i < chunk.size(); ++i) {
                x = x * 1103515245 + 12345;
                // The top four bits of x shift the position by 0 to 15, so the text is not a plain
                // repetition that would compress to almost nothing. With 150 characters in kWords,
                // i = 145 and a shift of 15 give 160 % 150 = 10.
                chunk[i] = n % 2 == 0
                               ? static_cast<uint8_t>(kWords[(i + (x >> 28)) % (sizeof kWords - 1)])
                               : static_cast<uint8_t>(x >> 24);
            }
            std::fwrite(chunk.data(), 1, chunk.size(), out);
        }
        std::fclose(out);
        // The exit handler captures nothing, so it needs a static copy of the path. It must not
        // call Folder: that string finishes construction after the handler is registered and is
        // therefore destroyed before the handler runs.
        static char removeAtExit[64];
        std::snprintf(removeAtExit, sizeof removeAtExit, "%s", pattern.c_str());
        std::atexit([] {
            for (const char* name :
                 {"/letter.bin", "/package.zip", "/out/letter.bin", "/deflated", "/inflated"}) {
                std::remove((std::string(removeAtExit) + name).c_str());
            }
            // rmdir removes only empty folders, hence files first, then the inner folder, then the
            // outer one.
            rmdir((std::string(removeAtExit) + "/out").c_str());
            rmdir(removeAtExit);
        });
        mkdir((pattern + "/out").c_str(), 0700);
        return pattern;
    }();
    return folder;
}

std::string In(const char* name) {
    return Folder() + "/" + name;
}

void ReportPeak(benchmark::State& state, long before) {
    vantrel::bench::ReportPeak(state, before, kFileSize);
}

void BuildPackage() {
    std::remove(In("package.zip").c_str());
    vantrel::CPackageService service;
    if (service.CreatePackage(In("package.zip")) != 0 || service.AddFile(In("letter.bin")) != 0) {
        std::abort();
    }
}

void BM_AddFile_64MiB(benchmark::State& state) {
    // In creates the 64 MiB input if it does not exist yet, so this comes before the peak is
    // reset.
    const std::string source = In("letter.bin");
    const long before = vantrel::bench::ResetPeak();
    for (auto _ : state) {
        // Removing the previous package is kept out of the measured time.
        state.PauseTiming();
        std::remove(In("package.zip").c_str());
        state.ResumeTiming();
        vantrel::CPackageService service;
        if (service.CreatePackage(In("package.zip")) != 0 || service.AddFile(source) != 0) {
            state.SkipWithError("AddFile failed");
        }
    }
    ReportPeak(state, before);
}

void BM_ExtractFile_64MiB(benchmark::State& state) {
    BuildPackage();
    const long before = vantrel::bench::ResetPeak();
    for (auto _ : state) {
        vantrel::CPackageService service;
        if (service.OpenPackage(In("package.zip")) != 0 ||
            service.ExtractFile("letter.bin", In("out")) != 0) {
            state.SkipWithError("ExtractFile failed");
        }
    }
    ReportPeak(state, before);
}

// zlib alone: raw deflate at level 9 (as in a zip entry), file to file.
void Deflate(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    z_stream z{};
    // Negative window bits select a raw stream without zlib's header and checksum; Inflate has to
    // pass the same value to read it.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> inBuf(kBlock), outBuf(kBlock);
    int flush = Z_NO_FLUSH;
    do {
        z.avail_in = static_cast<uInt>(std::fread(inBuf.data(), 1, inBuf.size(), in));
        z.next_in = inBuf.data();
        // The file is an exact multiple of the block, so the 1024th read is full and does not yet
        // report the end. The 1025th returns 0 bytes and sets it, and deflate is then called with
        // no input just to finish the stream.
        flush = std::feof(in) ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.avail_out = static_cast<uInt>(outBuf.size());
            z.next_out = outBuf.data();
            deflate(&z, flush);
            // Only the filled part is written. A completely full buffer may mean that more output
            // is waiting, so the loop calls deflate again until some room is left.
            std::fwrite(outBuf.data(), 1, outBuf.size() - z.avail_out, out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    std::fclose(in);
    std::fclose(out);
}

void Inflate(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    std::vector<uint8_t> inBuf(kBlock), outBuf(kBlock);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        z.avail_in = static_cast<uInt>(std::fread(inBuf.data(), 1, inBuf.size(), in));
        // Ends the loop on a stream that stops before its end marker, where no further input would
        // ever come.
        if (z.avail_in == 0)
            break;
        z.next_in = inBuf.data();
        do {
            z.avail_out = static_cast<uInt>(outBuf.size());
            z.next_out = outBuf.data();
            // If the last call exactly filled the buffer and nothing is left to do, this returns
            // Z_BUF_ERROR. That ends the inner loop but is not fatal: the outer loop reads the
            // next block and goes on.
            result = inflate(&z, Z_NO_FLUSH);
            std::fwrite(outBuf.data(), 1, outBuf.size() - z.avail_out, out);
        } while (z.avail_out == 0 && result == Z_OK);
    }
    inflateEnd(&z);
    std::fclose(in);
    std::fclose(out);
}

void BM_AddFile_64MiB_Reference(benchmark::State& state) {
    const long before = vantrel::bench::ResetPeak();
    for (auto _ : state) {
        Deflate(In("letter.bin"), In("deflated"));
    }
    ReportPeak(state, before);
}

void BM_ExtractFile_64MiB_Reference(benchmark::State& state) {
    // Compressed before the peak is reset and the loop starts, so neither the time nor the memory
    // growth of deflating is charged to inflating.
    Deflate(In("letter.bin"), In("deflated"));
    const long before = vantrel::bench::ResetPeak();
    for (auto _ : state) {
        Inflate(In("deflated"), In("inflated"));
    }
    ReportPeak(state, before);
}

// Iteration counts are fixed, and equal within each pair, so both sides process the same number of
// bytes: 3 × 64 MiB when adding, 5 × 64 MiB when extracting.
BENCHMARK(BM_AddFile_64MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AddFile_64MiB_Reference)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExtractFile_64MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExtractFile_64MiB_Reference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
