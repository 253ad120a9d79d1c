// The process's peak resident memory, reset before a measurement and read
// after it, for the "peak_growth_MiB" counter of the file benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace vantrel::bench {

// A field of /proc/self/status in KiB, or -1.
inline long ReadStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// Resets the peak to the current resident size and returns that size.
inline long ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return ReadStatusKiB("VmRSS:");
}

// The peak's growth since `before`, and `bytesPerIteration` per iteration.
inline void ReportPeak(benchmark::State& state, long before, int64_t bytesPerIteration) {
    state.counters["peak_growth_MiB"] =
        static_cast<double>(ReadStatusKiB("VmHWM:") - before) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerIteration);
}

}  // namespace vantrel::bench
