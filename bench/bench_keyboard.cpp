// The on-screen keyboard's speed: from a stylus-down on a key to its cell
// drawn inverted and the screen composed (an ordinary key redraws its own
// 32 x 20 cell, 2ndF the whole keyboard), in-process with the windows that
// InitInstance makes. The program's start to its first frame is measured
// by bench_scale, at each scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host_seam.h"
#include "tests/support/drain.h"
#include "tests/support/inprocess.h"
#include "ui/ui.h"

namespace {

uint32_t g_screen[kScreenWidth * kScreenHeight];

// Screen point of the centre of a key.
POINT KeyPoint(int index) {
    POINT p = {8 + 32 * (index % 7) + 16, 20 * (index / 7) + 10};
    ClientToScreen(g_keyboard, &p);
    return p;
}

// Down timed (delivered, drawn, composed); the release and its work not.
void PressTimed(benchmark::State& state, int index) {
    if (!MakeCalculatorOnce()) {
        state.SkipWithError("the calculator's windows could not be made");
        return;
    }
    POINT p = KeyPoint(index);
    DrainCalculatorQueue();
    for (auto _ : state) {
        InputStylus(WM_LBUTTONDOWN, p.x, p.y);
        DrainCalculatorQueue();
        ComposeScreen(g_screen);
        state.PauseTiming();
        InputStylus(WM_LBUTTONUP, p.x, p.y);
        DrainCalculatorQueue();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g_screen[0]);
}

// Key 2 (Down): with no history browsing its command returns at once, so
// the figure is the press and its cell's redraw.
void BM_StylusDownToCellDrawn_OrdinaryKey(benchmark::State& state) { PressTimed(state, 2); }

// Key 10 ("7"): the cell's redraw and the character typed into the editor.
void BM_StylusDownToCellDrawn_DigitTyped(benchmark::State& state) {
    PressTimed(state, 10);
    SendMessageW(g_editor, WM_SETTEXT, 0, (LPARAM)u"");
}

// 2ndF: every press switches the layer and redraws the whole keyboard.
void BM_StylusDownToKeyboardDrawn_SecondFunction(benchmark::State& state) { PressTimed(state, 0); }

}   // namespace

BENCHMARK(BM_StylusDownToCellDrawn_OrdinaryKey)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StylusDownToCellDrawn_DigitTyped)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StylusDownToKeyboardDrawn_SecondFunction)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
