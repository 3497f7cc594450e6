// What a press costs in the layer: from a stylus-down on a child window that
// answers by drawing a 32 x 20 block with BitBlt and inverting it (as a key
// of the on-screen keyboard does), through the queue and the window
// procedure, to the device screen picture brought up to date; and a full
// repaint of a 240 x 120 block (the keyboard's whole redraw through WM_PAINT).
// The figures to read are the medians of the repeated runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/median_reporter.h"
#include "platform/host_seam.h"
#include "tests/support/drain.h"

namespace {

HDC g_memory;
HWND g_main;
HWND g_pad;

LRESULT PadProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        int x = GET_X_LPARAM(lParam) / 32 * 32, y = GET_Y_LPARAM(lParam) / 20 * 20;
        HDC dc = GetDC(hwnd);
        BitBlt(dc, x, y, 32, 20, g_memory, x, y, SRCCOPY);
        BitBlt(dc, x, y, 32, 20, nullptr, 0, 0, DSTINVERT);
        ReleaseDC(hwnd, dc);
        SetCapture(hwnd);
        return 1;
    }
    case WM_LBUTTONUP: ReleaseCapture(); return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, g_memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(hwnd, &ps);
        break;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Setup() {
    if (g_main) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = u"BenchMain";
    RegisterClassW(&wc);
    wc.lpfnWndProc = PadProc;
    wc.lpszClassName = u"BenchPad";
    RegisterClassW(&wc);
    g_main = CreateWindowExW(0, u"BenchMain", u"Bench", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    g_pad = CreateWindowExW(0, u"BenchPad", u"", WS_CHILD | WS_VISIBLE, 0, 120, 240, 120, g_main, (HMENU)1004, nullptr,
                            nullptr);
    g_memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(g_memory, 240, 240);
    SelectObject(g_memory, bitmap);
    RECT half{0, 0, 120, 240};
    FillRect(g_memory, &half, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DrainMessages();
    ScreenPixels();
}

void BM_PressToScreen(benchmark::State& state) {
    Setup();
    int key = 0;
    for (auto _ : state) {
        int x = 8 + (key % 7) * 32, y = 146 + (key / 7 % 6) * 20;   // screen point of a key cell
        InputStylus(WM_LBUTTONDOWN, x, y);
        DrainMessages();
        benchmark::DoNotOptimize(ScreenPixels());
        state.PauseTiming();
        InputStylus(WM_LBUTTONUP, x, y);
        DrainMessages();
        ScreenPixels();
        key++;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PressToScreen)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_FullRepaint240x120(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        InvalidateRect(g_pad, nullptr, FALSE);
        DrainMessages();
        benchmark::DoNotOptimize(ScreenPixels());
    }
}
BENCHMARK(BM_FullRepaint240x120)->Repetitions(9)->ReportAggregatesOnly(true);

}   // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double press = reporter.medians["BM_PressToScreen"] * 1e6,
           repaint = reporter.medians["BM_FullRepaint240x120"] * 1e6;
    if (press > 0 && repaint > 0)
        std::printf(
            "press to screen %.2f us, full 240x120 repaint %.2f us (medians); a press costs %.2f of a repaint\n", press,
            repaint, press / repaint);
    benchmark::Shutdown();
    return 0;
}
