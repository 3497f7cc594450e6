// Drawing on its own, on a stand-in window (tests/platform/gdi/lone_layer.cpp): a
// key's redraw (32 x 20 block copied and inverted through GetDC), the whole
// keyboard (240 x 120), the answer strip's repaint (fill, edge, two texts),
// and loading a 240 x 240 1-bit keyboard picture from a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/gdi/bmp_writer.h"
#include "tests/platform/gdi/lone_layer.h"

namespace {

// Times GDI calls against a fake window over an in-memory pixel array. Each drawing benchmark
// builds its own scene, then in every pass gets a DC, draws, releases it and clears the window's
// reports; the picture loader needs no scene. The fake window is registered by address and points
// into the pixel array, so a scene must stay in place, its pixels unresized, until its destructor
// resets the registry.
struct Scene {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kScreenWidth * kScreenHeight, 0x00FFFFFFu);
    FakeWindow window;
    HDC memory;
    HBITMAP bitmap;
    HGDIOBJ previous;
    Scene() {
        window.surface = {pixels.data(), kScreenWidth, kScreenHeight, kScreenWidth};
        window.origin = {0, 138};
        window.clip = {0, 138, 240, 260};
        FakeWindowAdd(&window);
        memory = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(memory, 240, 240);
        previous = SelectObject(memory, bitmap);
    }
    ~Scene() {
        // GDI does not delete a bitmap that is still selected into a DC, so the earlier one goes
        // back first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        FakeWindowsReset();
    }
    HWND hwnd() { return FakeHandle(&window); }
};

void KeyRedraw(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        HDC dc = GetDC(s.hwnd());
        BitBlt(dc, 104, 20, 32, 20, s.memory, 104, 20, SRCCOPY);
        // DSTINVERT reads only the destination, hence the null source. The cell is column 3, row
        // 1: 8 + 32 * 3 = 104, 20 * 1 = 20.
        BitBlt(dc, 104, 20, 32, 20, nullptr, 0, 0, DSTINVERT);
        ReleaseDC(s.hwnd(), dc);
        s.window.reports.clear();
    }
}
BENCHMARK(KeyRedraw);

void WholeKeyboard(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        HDC dc = GetDC(s.hwnd());
        BitBlt(dc, 0, 0, 240, 120, s.memory, 0, 120, SRCCOPY);
        ReleaseDC(s.hwnd(), dc);
        s.window.reports.clear();
    }
}
BENCHMARK(WholeKeyboard);

void AnswerStrip(benchmark::State& state) {
    Scene s;
    s.window.origin = {4, 29};
    // Leaves 238 - 4 = 234 by 51 - 29 = 22 pixels, the size of the rectangle drawn below.
    s.window.clip = {4, 29, 238, 51};
    for (auto _ : state) {
        HDC dc = GetDC(s.hwnd());
        RECT r = {0, 0, 234, 22};
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
        // Negative amounts shrink the rectangle, here to {4, 1, 230, 21}, keeping both texts off
        // the edge.
        InflateRect(&r, -4, -1);
        DrawTextW(dc, u"0.142857142857143", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        DrawTextW(dc, u"D D", -1, &r, DT_SINGLELINE | DT_VCENTER);
        ReleaseDC(s.hwnd(), dc);
        s.window.reports.clear();
    }
}
BENCHMARK(AnswerStrip);

void LoadKeyboardPicture(benchmark::State& state) {
    char path[] = "/tmp/bench_gdi.XXXXXX";
    int fd = mkstemp(path);
    std::vector<BYTE> bytes = WriteTestBmp(1, 240, 240);
    // A short write counts as failure too, so a truncated picture is never timed.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    close(fd);
    // Widens the ASCII path one char at a time, without its terminating zero.
    std::u16string wide(path, path + sizeof path - 1);
    for (auto _ : state) {
        HBITMAP b = SHLoadDIBitmap(wide.c_str());
        benchmark::DoNotOptimize(b);
        DeleteObject(b);
    }
    unlink(path);
}
BENCHMARK(LoadKeyboardPicture);

}   // namespace

BENCHMARK_MAIN();
