// The edit control in-process: a typed character to the edit repainted
// (at the calculator's 511-character limit and at an empty edit), and the
// layout of a long text (30000 characters, the default limit).
#include <benchmark/benchmark.h>

#include <string>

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

}   // namespace

BENCHMARK(BM_EditTypeEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditTypeAt510)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditLayoutLongText)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
