// What the in-process window manager tests share: a window class whose
// procedure logs what it receives ("name:message"), with hooks a test can
// set for one message, and a fixture that starts and ends with no window.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/wm/wm.h"
#include "tests/support/drain.h"

namespace wmtest {

// Creates real windows and records the messages they get in one shared log, so a test can compare
// the exact order of arrival. Make registers the class, creates a window and enters its name in
// g_names; LogProc looks the handle up there, appends to g_log, then lets g_hook answer ahead of
// DefWindowProcW. WindowTest resets log and hook before a test and destroys the top-level windows
// left after it. The state is global to the process, so tests cannot overlap.
inline std::vector<std::string> g_log;
inline std::map<HWND, std::string> g_names;
// Called for (window name, message) before the default handling; its result
// is returned when it sets *handled.
inline std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool*)> g_hook;

inline const char* MessageName(UINT m) {
    switch (m) {
    case WM_NCCREATE: return "nccreate";
    case WM_CREATE: return "create";
    case WM_DESTROY: return "destroy";
    case WM_NCDESTROY: return "ncdestroy";
    case WM_SIZE: return "size";
    case WM_MOVE: return "move";
    case WM_ACTIVATE: return "activate";
    case WM_SETFOCUS: return "setfocus";
    case WM_KILLFOCUS: return "killfocus";
    case WM_PAINT: return "paint";
    case WM_ERASEBKGND: return "erase";
    case WM_CLOSE: return "close";
    case WM_KEYDOWN: return "keydown";
    case WM_KEYUP: return "keyup";
    case WM_CHAR: return "char";
    case WM_COMMAND: return "command";
    case WM_TIMER: return "timer";
    case WM_LBUTTONDOWN: return "down";
    case WM_LBUTTONUP: return "up";
    case WM_MOUSEMOVE: return "mousemove";
    case WM_ENABLE: return "enable";
    case WM_CAPTURECHANGED: return "capturechanged";
    }
    return nullptr;
}

inline LRESULT LogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const char* name = MessageName(message);
    // Make enters the name only after CreateWindowExW has returned, so messages sent during
    // creation are not logged unless a hook names the handle sooner.
    if (name && g_names.count(hwnd)) g_log.push_back(g_names[hwnd] + ":" + name);
    if (g_hook) {
        bool handled = false;
        LRESULT r = g_hook(hwnd, message, wParam, lParam, &handled);
        if (handled) return r;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline void RegisterLogClass(LPCWSTR name, int extraBytes = 0, int brush = WHITE_BRUSH) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = LogProc;
    wc.cbWndExtra = extraBytes;
    wc.hbrBackground = brush < 0 ? nullptr : (HBRUSH)GetStockObject(brush);
    wc.lpszClassName = name;
    // The result is not looked at, which lets Make call this before each window although the class
    // is there from the second call on.
    RegisterClassW(&wc);
}

inline HWND Make(const char* name, DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0,
                 DWORD exStyle = 0, LPCWSTR cls = u"WmLog") {
    RegisterLogClass(u"WmLog");
    HWND hwnd = CreateWindowExW(exStyle, cls, u"", style, x, y, w, h, parent, (HMENU)(UINT_PTR)id, nullptr, nullptr);
    if (hwnd) g_names[hwnd] = name;
    return hwnd;
}

inline std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        g_log.clear();
        g_hook = nullptr;
    }
    void TearDown() override {
        // The hook goes first: it may refer to locals of the test body, which are gone by now, and
        // the destruction below still sends messages.
        g_hook = nullptr;
        // Searches afresh each round, since destroying one window can take others with it.
        for (;;) {
            HWND any = WindowFindTopLevel(nullptr, nullptr);
            if (!any) break;
            DestroyWindow(any);
        }
        DrainMessages();
        MSG msg;
        // Throws away undispatched whatever the drain left when it stopped at its limit.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_names.clear();
        g_log.clear();
    }
    std::string Log() { return Joined(g_log); }
};

}   // namespace wmtest
