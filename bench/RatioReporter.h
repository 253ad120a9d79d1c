// A console reporter that also prints, for each pair of benchmarks named
// "<name>" and "<name>_Reference", how the first compares with its reference
// measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::bench {

// A reference may carry a name of its own after the suffix
// ("<name>_Reference_Statement"), so one benchmark can have several; the
// arguments of a benchmark ("/64") follow either name alike.
//
// Each ratio says which time it compares: CPU time, or wall clock for the
// benchmarks measured in real time (work that waits on a peer or the disk).
// The ratios come in the order the benchmarks ran, except that those a goal
// names (`goals`, benchmark names without "_Reference") come first.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // wallClock: compare real (wall-clock) times of every benchmark instead
    // of CPU times.
    explicit RatioReporter(bool wallClock = false, std::vector<std::string> goals = {})
        : wallClockAll_(wallClock), goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The median of repeated runs where there is one, else the run itself;
        // wall-clock time for benchmarks measured in real time (work in
        // another process), else CPU time.
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            const bool wall = wallClockAll_ || !run.run_name.time_type.empty();
            const double time = wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = time;
            } else if (run.run_type == Run::RT_Iteration) {
                single_[name] = time;
            } else {
                continue;
            }
            if (wallByName_.count(name) == 0) {
                order_.push_back(name);
            }
            wallByName_[name] = wall;
        }
    }

    // Prints each ratio as the reference's time over ours: above 1 means
    // we are faster (a throughput ratio).
    void PrintRatios() {
        std::map<std::string, double> times = single_;
        for (const auto& [name, time] : medians_) {
            times[name] = time;
        }
        struct Ratio {
            std::string ours, reference, line;
            bool goal;
        };
        std::vector<Ratio> ratios;
        const std::string suffix = "_Reference";
        for (const std::string& name : order_) {
            const auto pos = name.find(suffix);
            if (pos == std::string::npos) {
                continue;
            }
            // "_Reference", then "_<its own name>" or nothing, then the
            // arguments.
            std::string rest = name.substr(pos + suffix.size());
            std::string label;
            if (rest.starts_with("_")) {
                const size_t args = rest.find('/');
                label = rest.substr(1, args == std::string::npos ? std::string::npos : args - 1);
                rest = args == std::string::npos ? std::string() : rest.substr(args);
            }
            const std::string ours = name.substr(0, pos) + rest;
            const auto found = times.find(ours);
            if (found == times.end() || found->second <= 0) {
                continue;
            }
            const bool wall = wallByName_[name] || wallByName_[ours];
            const std::string base = name.substr(0, pos);
            const bool goal = std::find(goals_.begin(), goals_.end(), base) != goals_.end() ||
                              std::find(goals_.begin(), goals_.end(), ours) != goals_.end();
            char line[256];
            std::snprintf(line, sizeof line, "%-40s throughput ratio to %s: %.3f (%s%s)\n",
                          ours.c_str(), label.empty() ? "reference" : label.c_str(),
                          times[name] / found->second, wall ? "wall clock" : "CPU time",
                          goal ? ", the goal's figure" : "");
            ratios.push_back({ours, name, line, goal});
        }
        std::stable_partition(ratios.begin(), ratios.end(), [](const Ratio& r) { return r.goal; });
        for (const Ratio& ratio : ratios) {
            std::fputs(ratio.line.c_str(), stdout);
        }
    }

private:
    bool wallClockAll_ = false;
    std::vector<std::string> goals_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> single_;
    std::map<std::string, bool> wallByName_;
    std::vector<std::string> order_;
};

// Repetitions when the command line names none: each ratio then rests on
// the median of three runs. No benchmark fixes its own count, so that
// --benchmark_repetitions given on the command line always takes effect.
constexpr int kDefaultRepetitions = 3;

inline int RunWithRatios(int argc, char** argv, bool wallClock = false,
                         std::vector<std::string> goals = {}) {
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
    RatioReporter reporter(wallClock, std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vantrel::bench
