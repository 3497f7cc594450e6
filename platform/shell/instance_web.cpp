// One running copy in a browser: the page itself lets the calculator run in
// one tab at a time (a lock and a channel between its tabs, web/page.js), so
// FindWindowW and SetForegroundWindow here only see this tab's windows.
#include "platform/shell/shellpieces.h"

HWND FindWindowW(LPCWSTR className, LPCWSTR title) { return WindowFindTopLevel(className, title); }

BOOL SetForegroundWindow(HWND hwnd) {
    HWND local = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hwnd) & ~static_cast<uintptr_t>(1));
    if (!local || !IsWindow(local)) return FALSE;
    WindowBringToFront(local);
    return TRUE;
}
