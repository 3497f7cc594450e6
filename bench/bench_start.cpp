// The whole headless process: exec, the calculator's first screen composed
// and written ("shot"), the close at the end of the script, and the exit,
// against /bin/true started and waited for the same way beside it (the
// floor a process start costs on this machine). The same process with an
// empty script (start, paint, close; nothing composed or written) shows
// what the shot itself costs. The summary prints the medians and the
// ratios to /bin/true.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/headless.h"

namespace {

std::string g_dir;   // the runs' registry, runtime and configuration folder

std::string Folder() {
    if (g_dir.empty()) g_dir = HeadlessMakeDir();
    return g_dir;
}

void BM_HeadlessStartToFirstScreen(benchmark::State& state) {
    std::string dir = Folder();
    std::string shot = dir + "/first.png";
    std::string script = "shot " + shot + "\n";
    for (auto _ : state) {
        // The last run's shot goes outside the timing: only the program counts.
        state.PauseTiming();
        std::filesystem::remove(shot);
        state.ResumeTiming();
        HeadlessResult r = HeadlessWait(HeadlessStart(VZ_CALCULATOR_PATH, script, dir));
        if (r.status != 0 || !std::filesystem::exists(shot)) {
            state.SkipWithError(("the headless run failed: " + r.err).c_str());
            break;
        }
    }
}

void BM_HeadlessStartAndClose(benchmark::State& state) {
    std::string dir = Folder();
    for (auto _ : state) {
        HeadlessResult r = HeadlessWait(HeadlessStart(VZ_CALCULATOR_PATH, "", dir));
        if (r.status != 0) {
            state.SkipWithError(("the headless run failed: " + r.err).c_str());
            break;
        }
    }
}

void BM_BinTrue(benchmark::State& state) {
    std::string dir = Folder();
    for (auto _ : state) {
        HeadlessResult r = HeadlessWait(HeadlessStart("/bin/true", "", dir));
        if (r.status != 0) {
            state.SkipWithError("/bin/true failed");
            break;
        }
    }
}

// Keeps the median of each benchmark, in milliseconds, for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}   // namespace

// The children's time is what counts: real time, not this process's CPU.
BENCHMARK(BM_HeadlessStartToFirstScreen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HeadlessStartAndClose)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BinTrue)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

// The repetitions of the two are interleaved, so that a change in the
// machine's load falls on both sides of the ratio.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double shot = reporter.medians["BM_HeadlessStartToFirstScreen"];
    double bare = reporter.medians["BM_HeadlessStartAndClose"];
    double floor = reporter.medians["BM_BinTrue"];
    if (shot > 0 && bare > 0 && floor > 0) {
        std::printf("\nmedians: /bin/true %.2f ms\n", floor);
        std::printf("headless start to first screen to close: %.2f ms, %.1fx /bin/true (target at most 5x)\n", shot,
                    shot / floor);
        std::printf("headless start and close, no screen: %.2f ms, %.1fx /bin/true\n", bare, bare / floor);
    }
    if (!g_dir.empty()) HeadlessRemoveDir(g_dir);
    benchmark::Shutdown();
    return 0;
}
