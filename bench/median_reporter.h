// The console report of Google Benchmark, keeping the median of each
// repeated benchmark (in seconds) for a summary after the run: by its name
// alone ("BM_Repaint") and, for one with arguments, by its name and
// arguments too ("BM_Repaint/2").
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                medians[run.run_name.function_name] = seconds;
                if (!run.run_name.args.empty()) medians[run.run_name.function_name + "/" + run.run_name.args] = seconds;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median in seconds, 0 for a benchmark that did not run.
    double Median(const std::string& name) const {
        auto it = medians.find(name);
        return it != medians.end() ? it->second : 0.0;
    }
    std::map<std::string, double> medians;   // seconds
};

// Runs the benchmarks the command line names with their repetitions
// interleaved, so that a change in the machine's load falls on both sides
// of every ratio the summary gives. False on an unknown argument.
inline bool RunInterleaved(int argc, char** argv, MedianReporter* reporter) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(reporter);
    return true;
}
