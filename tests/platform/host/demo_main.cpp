// A small program over the layer, for the layer's own tests: a main window
// with a stylus pad (id 100) and a key log (id 101), a popup, a modal loop
// and an accelerator table. What the windows receive is written into their
// texts, which the headless host's "print text" reads back.
//
//   pad 100:   "d X Y;" "m X Y;" "u X Y;" for stylus messages (client coordinates);
//              a button-down inverts a 32 x 20 block at (0, 0) through GetDC;
//              its paint draws "pad" and "ok" with DrawTextW.
//   keys 101:  "dVK;" "uVK;" (hex) for key-downs and key-ups, "cN;" (decimal) for
//              WM_CHAR; a tap gives it the focus; "f+;" / "f-;" for focus changes.
//   Ctrl+A:    main window title becomes "Accel"; Ctrl+P: a popup "Popup" with
//              a child 110 that closes it on a tap; Ctrl+M: the same popup run
//              modally (main window disabled); Ctrl+Q: the main window is destroyed.
//   WM_CLOSE:  prints "close" before the default handling destroys the window
//              (with $VAZUVEVO2_DEMO_REPORT set, first "keys: " and the key log);
//              the first WM_TIMER prints "timer".
//   $VAZUVEVO2_DEMO_OPEN: that address (ASCII) is opened with ShellExecuteEx
//              once the window shows, and "open: 1" (or 0, refused) printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/winapi.h"

namespace {

constexpr int kCmdAccel = 500;
constexpr int kCmdPopup = 501;
constexpr int kCmdModal = 502;
constexpr int kCmdQuit = 503;

const STRINGRESOURCE kStrings[] = {{1, u"Demo Window"}, {2, u"DemoMain"}, {0, nullptr}};
const ACCEL kAccels[] = {
    {FVIRTKEY | FCONTROL, 'A', kCmdAccel},
    {FVIRTKEY | FCONTROL, 'P', kCmdPopup},
    {FVIRTKEY | FCONTROL, 'M', kCmdModal},
    {FVIRTKEY | FCONTROL, 'Q', kCmdQuit},
};

HWND g_main;
HWND g_popup;
HDC g_blockDC;
HBITMAP g_block;
bool g_timerSeen;

void Append(HWND hwnd, const std::u16string& more) {
    WCHAR buffer[2048];
    int n = GetWindowTextW(hwnd, buffer, 2048);
    std::u16string text(buffer, (size_t)n);
    text += more;
    if (text.size() > 2000) text.erase(0, text.size() - 2000);
    SetWindowTextW(hwnd, text.c_str());
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

LRESULT PadProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    char line[64];
    switch (message) {
    case WM_LBUTTONDOWN: {
        std::snprintf(line, sizeof line, "d %d %d;", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        Append(hwnd, Ascii(line));
        HDC dc = GetDC(hwnd);
        BitBlt(dc, 0, 0, 32, 20, g_blockDC, 0, 0, SRCCOPY);
        BitBlt(dc, 0, 0, 32, 20, nullptr, 0, 0, DSTINVERT);
        ReleaseDC(hwnd, dc);
        SetCapture(hwnd);
        return 1;
    }
    case WM_MOUSEMOVE:
        std::snprintf(line, sizeof line, "m %d %d;", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        Append(hwnd, Ascii(line));
        return 1;
    case WM_LBUTTONUP:
        std::snprintf(line, sizeof line, "u %d %d;", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        Append(hwnd, Ascii(line));
        ReleaseCapture();
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        DrawTextW(dc, u"pad", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        DrawTextW(dc, u"ok", -1, &r, DT_SINGLELINE | DT_BOTTOM);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT KeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    char line[32];
    switch (message) {
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        std::snprintf(line, sizeof line, "%c%X;", message == WM_KEYDOWN ? 'd' : 'u', (unsigned)wParam);
        Append(hwnd, Ascii(line));
        return 0;
    case WM_CHAR:
        std::snprintf(line, sizeof line, "c%u;", (unsigned)wParam);
        Append(hwnd, Ascii(line));
        return 0;
    case WM_SETFOCUS: Append(hwnd, u"f+;"); return 0;
    case WM_KILLFOCUS: Append(hwnd, u"f-;"); return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CloserProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONUP) {
        DestroyWindow(GetParent(hwnd));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakePopup() {
    HWND popup = CreateWindowExW(0, u"DemoPopup", u"Popup", WS_POPUP | WS_VISIBLE | WS_BORDER, 20, 100, 120, 80, g_main,
                                 nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"DemoCloser", u"", WS_CHILD | WS_VISIBLE, 10, 10, 60, 30, popup, (HMENU)110, nullptr, nullptr);
    return popup;
}

void RunModal() {
    HWND popup = MakePopup();
    EnableWindow(g_main, FALSE);
    MSG msg;
    while (IsWindow(popup) && GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EnableWindow(g_main, TRUE);
    if (msg.message == WM_QUIT) PostQuitMessage((int)msg.wParam);
}

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kCmdAccel: SetWindowTextW(hwnd, u"Accel"); return 0;
        case kCmdPopup: g_popup = MakePopup(); return 0;
        case kCmdModal: RunModal(); return 0;
        case kCmdQuit: DestroyWindow(hwnd); return 0;
        }
        return 0;
    case WM_TIMER:
        if (!g_timerSeen) {
            g_timerSeen = true;
            std::printf("timer\n");
            std::fflush(stdout);
        }
        return 0;
    case WM_CLOSE:
        if (std::getenv("VAZUVEVO2_DEMO_REPORT")) {
            WCHAR log[2048];
            int n = GetWindowTextW(GetDlgItem(hwnd, 101), log, 2048);
            std::printf("keys: %s\n", std::string(log, log + n).c_str());
        }
        std::printf("close\n");
        std::fflush(stdout);
        break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Register(LPCWSTR name, WNDPROC proc, int brush) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hbrBackground = (HBRUSH)GetStockObject(brush);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

}   // namespace

extern const RESOURCEENTRY g_resourceTable[] = {
    {RT_STRING, 1, kStrings, sizeof kStrings},
    {RT_ACCELERATOR, 3, kAccels, sizeof kAccels},
    {nullptr, 0, nullptr, 0},
};

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    WCHAR title[100], cls[100];
    LoadStringW(instance, 1, title, 100);
    LoadStringW(instance, 2, cls, 100);
    Register(cls, MainProc, WHITE_BRUSH);
    Register(u"DemoPad", PadProc, LTGRAY_BRUSH);
    Register(u"DemoKeys", KeysProc, WHITE_BRUSH);
    Register(u"DemoPopup", DefWindowProcW, GRAY_BRUSH);
    Register(u"DemoCloser", CloserProc, BLACK_BRUSH);

    g_main = CreateWindowExW(0, cls, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             nullptr, nullptr, instance, nullptr);
    if (!g_main) return 1;
    CreateWindowExW(0, u"DemoPad", u"", WS_CHILD | WS_VISIBLE, 10, 10, 64, 40, g_main, (HMENU)100, instance, nullptr);
    CreateWindowExW(0, u"DemoKeys", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 60, 200, 30, g_main, (HMENU)101,
                    instance, nullptr);

    // The block the pad shows on a press: black on its left half, white on its right.
    g_blockDC = CreateCompatibleDC(nullptr);
    g_block = CreateCompatibleBitmap(g_blockDC, 32, 20);
    HGDIOBJ previous = SelectObject(g_blockDC, g_block);
    RECT white{16, 0, 32, 20};
    FillRect(g_blockDC, &white, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetTimer(g_main, 1, 50, nullptr);

    ShowWindow(g_main, show);
    UpdateWindow(g_main);
    if (const char* address = std::getenv("VAZUVEVO2_DEMO_OPEN")) {
        std::u16string file(address, address + std::strlen(address));
        SHELLEXECUTEINFO info = {};
        info.cbSize = sizeof info;
        info.lpVerb = u"open";
        info.lpFile = file.c_str();
        info.lpParameters = u"";
        std::printf("open: %d\n", ShellExecuteEx(&info) ? 1 : 0);
        std::fflush(stdout);
    }
    HACCEL accel = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(3));
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        if (TranslateAcceleratorW(msg.hwnd, accel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    SelectObject(g_blockDC, previous);
    DeleteObject(g_block);
    DeleteDC(g_blockDC);
    return (int)msg.wParam;
}
