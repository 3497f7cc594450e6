// What the accessibility tree costs: one walk over the calculator's windows
// as InitInstance makes them (the frame, the panel, the display, the editor,
// the 42 keys, the menu bar and its items), beside the floor of composing
// the whole screen once, which every frame costs anyway; and the memory one
// tree takes while it is held, beside the peak RSS of the process. A run
// that nobody reads builds no tree: the windows answer only when asked.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

#include "bench/median_reporter.h"
#include "platform/host_seam.h"
#include "tests/support/inprocess.h"

namespace {

uint32_t g_screen[kScreenWidth * kScreenHeight];

size_t TreeBytes(const std::vector<A11yNode>& tree) {
    size_t bytes = tree.capacity() * sizeof(A11yNode);
    for (const A11yNode& n : tree)
        bytes += (n.name.capacity() + n.description.capacity() + n.text.capacity()) * sizeof(char16_t);
    return bytes;
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Ready(benchmark::State& state) {
    if (MakeCalculatorOnce()) {
        DrainCalculatorQueue();
        return true;
    }
    state.SkipWithError("the calculator's windows could not be made");
    return false;
}

void BM_BuildTree(benchmark::State& state) {
    if (!Ready(state)) return;
    size_t nodes = 0, bytes = 0;
    for (auto _ : state) {
        std::vector<A11yNode> tree = A11yBuildTree();
        nodes = tree.size();
        bytes = TreeBytes(tree);
        benchmark::DoNotOptimize(tree.data());
    }
    state.counters["nodes"] = (double)nodes;
    state.counters["tree_KiB"] = (double)bytes / 1024.0;
}

void BM_Floor_ComposeScreen(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        ComposeScreen(g_screen);
        benchmark::DoNotOptimize(g_screen[0]);
    }
}

}   // namespace

BENCHMARK(BM_BuildTree)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_ComposeScreen)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    long before = PeakRssKiB();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double tree = reporter.Median("BM_BuildTree"), floor = reporter.Median("BM_Floor_ComposeScreen");
    if (tree > 0 && floor > 0)
        std::printf("tree build / screen compose: %.2f (%.1f us / %.1f us)\n", tree / floor, tree * 1e6, floor * 1e6);
    std::printf("peak RSS: %ld KiB at start, %ld KiB after the runs\n", before, PeakRssKiB());
    benchmark::Shutdown();
    return 0;
}
