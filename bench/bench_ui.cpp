// From the Enter key-down in the editor to the answer display repainted and
// the screen composed, for typical expressions, with the calculator's windows
// made by InitInstance inside this process (no host: nothing pumps input).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

#include "platform/host_seam.h"
#include "tests/support/drain.h"
#include "tests/support/inprocess.h"
#include "ui/ui.h"

namespace {

uint32_t g_screen[kScreenWidth * kScreenHeight];

void DrainQueue() {
    DrainMessages();
    ComposeScreen(g_screen);
}

// What was timed must have been the real paint of the new answer.
void CheckShown(benchmark::State& state) {
    benchmark::DoNotOptimize(g_screen[0]);
    LPCWSTR shown = ErrorText(g_calc);
    std::u16string expected = std::u16string(shown ? shown : g_calc->answerText) + u" | D D";
    if (GdiDrawnTexts(g_display, u" | ") != expected || (g_calc->flags & kFlagAnswerShown) == 0)
        state.SkipWithError("the display did not show the answer");
}

void EnterToDisplay(benchmark::State& state, LPCWSTR expression) {
    if (!MakeCalculatorOnce()) {
        state.SkipWithError("the calculator's windows could not be made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SetWindowTextW(g_editor, expression);
        DrainQueue();
        state.ResumeTiming();
        SendToEdit(WM_KEYDOWN, VK_RETURN, 0);
        ComposeScreen(g_screen);
    }
    CheckShown(state);
}

// The same Enter as input from the host: through the queue and the message
// loop's order (the editor's pre-handler first).
bool LoopOrder(MSG* msg) {
    if (msg->hwnd == g_editor && EditPreHandler(msg->hwnd, msg->message, msg->wParam, msg->lParam)) return true;
    return IsDialogMessageW(msg->hwnd, msg) != FALSE;
}

void RunLoopUntilIdle() { DrainMessages(LoopOrder); }

void BM_EnterThroughTheQueue(benchmark::State& state) {
    if (!MakeCalculatorOnce()) {
        state.SkipWithError("the calculator's windows could not be made");
        return;
    }
    if (GetFocus() != g_editor) {
        state.SkipWithError("the editor does not have the focus");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SetWindowTextW(g_editor, u"(12.5+7)*3-4/8");
        DrainQueue();
        state.ResumeTiming();
        InputKey(WM_KEYDOWN, VK_RETURN, 13);
        RunLoopUntilIdle();
        ComposeScreen(g_screen);
        state.PauseTiming();
        InputKey(WM_KEYUP, VK_RETURN, 0);
        RunLoopUntilIdle();
        state.ResumeTiming();
    }
    CheckShown(state);
}

void BM_EnterToDisplayRepainted_Arithmetic(benchmark::State& state) { EnterToDisplay(state, u"(12.5+7)*3-4/8"); }
void BM_EnterToDisplayRepainted_Functions(benchmark::State& state) { EnterToDisplay(state, u"sin(30)*2+sqrt(16)/4"); }
void BM_EnterToDisplayRepainted_Error(benchmark::State& state) { EnterToDisplay(state, u"1/0"); }

}   // namespace

BENCHMARK(BM_EnterToDisplayRepainted_Arithmetic)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnterToDisplayRepainted_Functions)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnterThroughTheQueue)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_EnterToDisplayRepainted_Error)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
