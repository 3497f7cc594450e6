// The screen's cost at scales 1, 2, 3 and 8: a full repaint of the
// calculator's windows and the screen composed (the picture a host shows), a stylus-down on a key to
// its cell drawn inverted and composed (both in-process), the drawing of
// the keyboard's picture for the scale (what a change of scale costs
// besides the repaint), and the program's start in the headless host to
// its first composed screen. A summary gives each median with its ratio to
// scale 1 beside the ratio of the pixel counts (scale squared), which the
// cost should not outgrow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "platform/host_seam.h"
#include "res/keyboard_picture.h"
#include "tests/support/headless.h"
#include "tests/support/inprocess.h"
#include "ui/ui.h"

namespace {

std::vector<uint32_t> g_screen((size_t)kScreenWidth* kScreenHeight* kMaxScale* kMaxScale);

// The windows at the benchmark's scale, painted and composed.
bool CalculatorAt(benchmark::State& state, int scale) {
    if (!MakeCalculatorOnce()) {
        state.SkipWithError("the calculator's windows could not be made");
        return false;
    }
    ScreenSetScale(scale);
    DrainCalculatorQueue();
    ComposeScreen(g_screen.data());
    return true;
}

void BM_FullRepaint(benchmark::State& state) {
    if (!CalculatorAt(state, (int)state.range(0))) return;
    for (auto _ : state) {
        InvalidateRect(nullptr, nullptr, TRUE);
        DrainCalculatorQueue();
        benchmark::DoNotOptimize(ScreenPixels());
    }
}

// Key 2 (Down): its command returns at once without history, so the figure
// is the press and its cell's redraw. The release is not timed.
void BM_StylusDownToKeyCell(benchmark::State& state) {
    if (!CalculatorAt(state, (int)state.range(0))) return;
    POINT p = {8 + 32 * 2 + 16, 10};
    ClientToScreen(g_keyboard, &p);
    for (auto _ : state) {
        InputStylus(WM_LBUTTONDOWN, p.x, p.y);
        DrainCalculatorQueue();
        ScreenPixels();
        state.PauseTiming();
        InputStylus(WM_LBUTTONUP, p.x, p.y);
        DrainCalculatorQueue();
        ScreenPixels();
        state.ResumeTiming();
    }
}

// The keyboard's picture drawn for the scale, as the .bmp bytes the layer
// decodes.
void BM_KeyboardPicture(benchmark::State& state) {
    const int scale = (int)state.range(0);
    std::vector<uint8_t> bmp(DrawKeyboardPicture(scale, nullptr, 0));
    for (auto _ : state) {
        if (DrawKeyboardPicture(scale, bmp.data(), bmp.size()) != bmp.size()) {
            state.SkipWithError(KeyboardPictureFault());
            break;
        }
        benchmark::DoNotOptimize(bmp.data());
    }
}

// Spawn to the first line of output: the host runs the script's first
// line only once the start-up paints are done and the queue is empty.
void BM_HeadlessStartToFirstScreen(benchmark::State& state) {
    std::string dir = HeadlessMakeDir();
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string scale = std::to_string(state.range(0));
    for (auto _ : state) {
        double seconds =
            HeadlessSecondsToFirstLine(VZ_CALCULATOR_PATH, "print rect 1004\n", dir, {{"VAZUVEVO2_SCALE", scale}});
        if (seconds < 0) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.SetIterationTime(seconds);
    }
    HeadlessRemoveDir(dir);
}

}   // namespace

constexpr int kScales[] = {1, 2, 3, 8};

void Scales(benchmark::internal::Benchmark* b) {
    for (int scale : kScales) b->Arg(scale);
}

BENCHMARK(BM_FullRepaint)->Apply(Scales)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StylusDownToKeyCell)
    ->Apply(Scales)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyboardPicture)->Apply(Scales)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HeadlessStartToFirstScreen)
    ->Apply(Scales)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The scales' repetitions are interleaved, so that a change in the
// machine's load falls on every ratio alike.
int main(int argc, char** argv) {
    UseFreshFolders();
    MedianReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter)) return 1;
    std::printf("\nmedians in microseconds; ratio to scale 1, beside the ratio of the pixel counts:\n");
    std::printf("  %-32s %6s %12s %8s %8s\n", "benchmark", "scale", "median", "ratio", "pixels");
    for (const char* name :
         {"BM_FullRepaint", "BM_StylusDownToKeyCell", "BM_KeyboardPicture", "BM_HeadlessStartToFirstScreen"}) {
        double plain = reporter.Median(std::string(name) + "/1");
        for (int scale : kScales) {
            double median = reporter.Median(std::string(name) + "/" + std::to_string(scale));
            if (median <= 0) continue;
            std::printf("  %-32s %6d %12.1f %7.2fx %7dx\n", name, scale, median * 1e6, plain > 0 ? median / plain : 0.0,
                        scale * scale);
        }
    }
    benchmark::Shutdown();
    return 0;
}
