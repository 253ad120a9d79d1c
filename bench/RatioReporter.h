// A console reporter that also prints, for each pair of benchmarks named
// "<name>" and "<name>_Reference", how the first compares with its reference
// measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // wallClock: compare real (wall-clock) times instead of CPU times, for
    // work that waits on a peer.
    explicit RatioReporter(bool wallClock = false) : wallClock_(wallClock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The median of repeated runs where there is one, else the run itself;
        // wall-clock time for benchmarks measured in real time (work in
        // another process), else CPU time.
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const double time = wallClock_ || !run.run_name.time_type.empty()
                                    ? run.GetAdjustedRealTime()
                                    : run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = time;
            } else if (run.run_type == Run::RT_Iteration) {
                single_[run.run_name.function_name] = time;
            }
        }
    }

    // Prints each ratio as the reference's time over ours: above 1 means
    // we are faster (a throughput ratio).
    void PrintRatios() {
        std::map<std::string, double> times = single_;
        for (const auto& [name, time] : medians_) {
            times[name] = time;
        }
        const std::string suffix = "_Reference";
        for (const auto& [name, time] : times) {
            const auto pos = name.find(suffix);
            if (pos == std::string::npos) {
                continue;
            }
            const std::string ours = name.substr(0, pos) + name.substr(pos + suffix.size());
            const auto found = times.find(ours);
            if (found == times.end() || found->second <= 0) {
                continue;
            }
            std::printf("%-40s throughput ratio to reference: %.3f\n", ours.c_str(),
                        time / found->second);
        }
    }

private:
    bool wallClock_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> single_;
};

// Repetitions when the command line names none: each ratio then rests on
// the median of three runs. No benchmark fixes its own count, so that
// --benchmark_repetitions given on the command line always takes effect.
constexpr int kDefaultRepetitions = 3;

inline int RunWithRatios(int argc, char** argv, bool wallClock = false) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(kDefaultRepetitions);
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        named = named || std::string_view(argv[i]).starts_with("--benchmark_repetitions");
    }
    if (!named) {
        args.insert(args.begin() + 1, repetitions.data());
    }
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(wallClock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vantrel::bench
