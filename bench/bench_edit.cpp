// The edit control in-process: a typed character to the edit repainted
// (at the calculator's 511-character limit and at an empty edit), the
// layout of a long text (30000 characters, the default limit), and how
// the cost of typing grows with the text: one keystroke inside a line of
// 1000 and of 30000 characters, and a run of 1000 and of 10000 characters
// typed one by one into an empty edit. The summary prints the medians and
// the ratios of the long to the short.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "platform/host_seam.h"
#include "tests/support/drain.h"
#include "tests/support/edit_panel.h"

namespace {

// The shared edit panel with ES_AUTOVSCROLL added, focused.
struct Panel {
    EditPanel panel;
    HWND edit;
    Panel() : panel(EditPanelOpen(ES_AUTOVSCROLL)), edit(panel.edit) {
        SetFocus(edit);
        DrainMessages();
    }
    ~Panel() { EditPanelClose(&panel); }
};

std::u16string Expression(size_t length) {
    std::u16string text;
    while (text.size() < length) text += u"sin(30)*2+1.5e3/7 ";
    text.resize(length);
    return text;
}

// Expressions of many lengths, one after another with a space between:
// lines then end with different room left, as in text a user writes (the
// same expression over and over fills every line alike, and a word pushed
// to the next line pushes one from every line after it).
std::u16string Expressions(size_t length) {
    static const char16_t* const kTerms[] = {u"sin(30)", u"2", u"1.5e3", u"cos(0.25)",  u"sqrt(2)", u"pi",
                                             u"ln(10)",  u"7", u"0x1F",  u"abs(-3.75)", u"42",      u"e"};
    static const char16_t* const kOperators[] = {u"+", u"-", u"*", u"/"};
    std::u16string text;
    uint32_t seed = 20261220;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        int terms = 1 + static_cast<int>((seed >> 16) % 4);
        for (int i = 0; i < terms; i++) {
            seed = seed * 1103515245u + 12345u;
            if (i > 0) text += kOperators[(seed >> 8) % 4];
            text += kTerms[(seed >> 16) % 12];
        }
        text += u' ';
    }
    text.resize(length);
    return text;
}

// Type a character and take it out again, each followed by the repaint.
void TypeAndRepaint(benchmark::State& state, size_t length) {
    Panel panel;
    SendMessageW(panel.edit, EM_LIMITTEXT, 511, 0);
    std::u16string text = Expression(length);
    SetWindowTextW(panel.edit, text.c_str());
    SendMessageW(panel.edit, EM_SETSEL, length, length);
    DrainMessages();
    for (auto _ : state) {
        SendMessageW(panel.edit, WM_CHAR, u'7', 0);
        DrainMessages();
        SendMessageW(panel.edit, WM_CHAR, 8, 0);
        DrainMessages();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_EditTypeEmpty(benchmark::State& state) { TypeAndRepaint(state, 0); }
void BM_EditTypeAt510(benchmark::State& state) { TypeAndRepaint(state, 510); }

void BM_EditLayoutLongText(benchmark::State& state) {
    Panel panel;
    SendMessageW(panel.edit, EM_LIMITTEXT, 0, 0);
    std::u16string text = Expression(30000);
    for (auto _ : state) {
        SetWindowTextW(panel.edit, text.c_str());
        benchmark::DoNotOptimize(SendMessageW(panel.edit, EM_GETLINECOUNT, 0, 0));
    }
}

// One keystroke typed in the middle of a single line of state.range(0)
// characters, with its repaint. The keystrokes are a run of typing, as a
// user makes them ("2*x+1 " over and over); the text is set back every 100
// of them (untimed), so it stays within 100 characters of its length.
void BM_EditKeystroke(benchmark::State& state) {
    Panel panel;
    SendMessageW(panel.edit, EM_LIMITTEXT, 0, 0);
    size_t length = static_cast<size_t>(state.range(0));
    std::u16string text = Expressions(length);
    const std::u16string typing = u"2*x+1 ";
    size_t typed = 100;
    for (auto _ : state) {
        if (typed == 100) {
            state.PauseTiming();
            SetWindowTextW(panel.edit, text.c_str());
            SendMessageW(panel.edit, EM_SETSEL, length / 2, length / 2);
            DrainMessages();
            typed = 0;
            state.ResumeTiming();
        }
        SendMessageW(panel.edit, WM_CHAR, typing[typed % typing.size()], 0);
        DrainMessages();
        typed++;
    }
    state.SetItemsProcessed(state.iterations());
}

// state.range(0) characters typed one by one into an empty edit, each
// followed by its repaint.
void BM_EditTypeRun(benchmark::State& state) {
    Panel panel;
    SendMessageW(panel.edit, EM_LIMITTEXT, 0, 0);
    std::u16string text = Expressions(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SetWindowTextW(panel.edit, u"");
        DrainMessages();
        state.ResumeTiming();
        for (char16_t c : text) {
            SendMessageW(panel.edit, WM_CHAR, c, 0);
            DrainMessages();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The medians of the long and the short run, in microseconds divided by
// scale, and their ratio.
void PrintRatio(const MedianReporter& reporter, const char* what, const char* shortRun, const char* longRun,
                double scale, const char* unit, double target) {
    double a = reporter.Median(shortRun) * 1e6, b = reporter.Median(longRun) * 1e6;
    if (a <= 0 || b <= 0) return;
    std::printf("%s: %.1f %s against %.1f %s, %.2fx (target at most %.0fx)\n", what, b / scale, unit, a / scale, unit,
                b / a, target);
}

}   // namespace

BENCHMARK(BM_EditTypeEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditTypeAt510)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditLayoutLongText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditKeystroke)
    ->Arg(1000)
    ->Arg(30000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EditTypeRun)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EditTypeRun)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The repetitions of the short and the long runs are interleaved, so that
// a change in the machine's load falls on both sides of each ratio.
int main(int argc, char** argv) {
    MedianReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter)) return 1;
    std::printf("\n");
    PrintRatio(reporter, "keystroke in a 30000-character line, against a 1000-character one", "BM_EditKeystroke/1000",
               "BM_EditKeystroke/30000", 1, "us", 2);
    PrintRatio(reporter, "typing 10000 characters, against typing 1000", "BM_EditTypeRun/1000", "BM_EditTypeRun/10000",
               1000, "ms", 12);
    benchmark::Shutdown();
    return 0;
}
