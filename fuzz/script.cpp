// Arbitrary bytes as lines of a headless host script, each run at once with
// HeadlessRunCommand (files are never written) and the queue run empty
// after it, over a main window holding a stylus pad that captures, a window
// that takes the focus on a tap and an edit control. Whatever the lines,
// nothing may crash, and the windows must still be there.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_seam.h"
#include "tests/support/drain.h"

namespace {

HWND g_main;
HWND g_edit;

LRESULT PadProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        SetCapture(hwnd);
        HDC dc = GetDC(hwnd);
        BitBlt(dc, GET_X_LPARAM(lParam) - 16, GET_Y_LPARAM(lParam) - 10, 32, 20, nullptr, 0, 0, DSTINVERT);
        ReleaseDC(hwnd, dc);
        return 1;
    }
    case WM_LBUTTONUP: ReleaseCapture(); return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT FocusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) SetFocus(hwnd);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Setup() {
    PlatformInit();
    WNDCLASSW wc{};
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"FuzzMain";
    RegisterClassW(&wc);
    wc.lpfnWndProc = PadProc;
    wc.lpszClassName = u"FuzzPad";
    RegisterClassW(&wc);
    wc.lpfnWndProc = FocusProc;
    wc.lpszClassName = u"FuzzFocus";
    RegisterClassW(&wc);
    g_main = CreateWindowExW(0, u"FuzzMain", u"Fuzz", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"FuzzPad", u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 100, g_main, (HMENU)100, nullptr, nullptr);
    CreateWindowExW(0, u"FuzzFocus", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 120, 0, 120, 100, g_main, (HMENU)101,
                    nullptr, nullptr);
    g_edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE, 0, 100,
                             240, 80, g_main, (HMENU)1003, nullptr, nullptr);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size > 4096) return 0;
    SetWindowTextW(g_edit, u"");
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        std::string printed;
        if (!line.empty()) HeadlessRunCommand(line, false, &printed);
        DrainMessages();
    }
    ScreenPixels();
    if (!IsWindow(g_main) || !IsWindow(g_edit)) {
        std::fprintf(stderr, "a script destroyed the windows\n");
        std::abort();
    }
    return 0;
}
