/*
 * Gives the window tests their common ground: two window classes that record what reaches them, a
 * small resource table, and helpers to make windows and pump messages. Input handled during Pump
 * ends in ProbeProc or OwnerProc, which append to the global logs that the tests read.
 * LayerTest::SetUp must run before any window is made, because it starts the platform and
 * registers the classes.
 */
#include "tests/platform/shell/test_layer.h"

#include "tests/support/drain.h"

const WCHAR kProbeClass[] = u"VzTestProbe";
std::vector<ProbeEvent> g_probeLog;
std::vector<WPARAM> g_commands;
std::vector<LPARAM> g_commandParams;

namespace {

const WCHAR kOwnerClass[] = u"VzTestOwner";

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: g_probeLog.push_back(ProbeEvent{hwnd, message}); return 0;
    // A test chooses the dialog code a probe answers with by storing it in the window's user data.
    case WM_GETDLGCODE: return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        // Both lists grow together, so the same index in each belongs to one command.
        g_commands.push_back(wParam);
        g_commandParams.push_back(lParam);
        return 0;
    }
    // Only the press is logged for an owner, and it still goes on to the default handling. A probe
    // logs press and release and keeps both.
    if (message == WM_LBUTTONDOWN) g_probeLog.push_back(ProbeEvent{hwnd, message});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- resources

const STRINGRESOURCE kStrings[] = {
    {104, u"File"},
    {40006, u"Edit"},
    {40015, u"Help"},
    {0, nullptr},
};
const MENUITEMRESOURCE kFileItems[] = {{u"Exit", 1001}};
const MENUITEMRESOURCE kEditItems[] = {
    {u"Clear", 40012}, {u"Cut", 40010}, {u"Copy", 40009}, {u"Paste", 40008}, {u"AnsCopy", 40011},
};
const MENUITEMRESOURCE kHelpItems[] = {{u"Web", 40017}, {u"About", 40003}, {u"Manual", 40016}};
const MENUPOPUPRESOURCE kPopups[] = {
    {u"File", 1, kFileItems},
    {u"Edit", 5, kEditItems},
    {u"Help", 3, kHelpItems},
};
// Counts here and in the popups are written by hand and must match the arrays.
const MENURESOURCE kMenu = {3, kPopups};
constexpr BYTE kStyle = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
// The last two fields are the caption's string id and the popup's index in the menu: the second
// button shows string 40006, Edit, and opens popup 1.
const MENUBARBUTTONRESOURCE kButtons[] = {
    {I_IMAGENONE, 40001, TBSTATE_ENABLED, kStyle, 104, 0},
    {I_IMAGENONE, 40007, TBSTATE_ENABLED, kStyle, 40006, 1},
    {I_IMAGENONE, 40013, TBSTATE_ENABLED, kStyle, 40015, 2},
};
const MENUBARRESOURCE kMenuBar = {102, 3, kButtons};
// Menu bar 7 names a popup its menu (none) does not have.
const MENUBARBUTTONRESOURCE kLoneButton[] = {{I_IMAGENONE, 40099, TBSTATE_ENABLED, kStyle, 104, 5}};
const MENUBARRESOURCE kLoneBar = {7, 1, kLoneButton};

}   // namespace

// A const object at namespace scope is private to its source file unless declared extern. The null
// row ends the table.
extern const RESOURCEENTRY g_resourceTable[] = {
    {RT_STRING, 0, kStrings, sizeof kStrings},
    {RT_MENU, 102, &kMenu, sizeof kMenu},
    {RT_MENUBAR, 102, &kMenuBar, sizeof kMenuBar},
    {RT_MENUBAR, 7, &kLoneBar, sizeof kLoneBar},
    {nullptr, 0, nullptr, 0},
};

void LayerTest::SetUp() {
    static bool started;
    // Registering a class name twice fails, so this part runs once per process, while the logs are
    // emptied for every test.
    if (!started) {
        started = true;
        PlatformInit();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ProbeProc;
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = kProbeClass;
        ASSERT_NE(RegisterClassW(&wc), 0u);
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = kOwnerClass;
        ASSERT_NE(RegisterClassW(&wc), 0u);
    }
    g_probeLog.clear();
    g_commands.clear();
    g_commandParams.clear();
}

HWND MakeTopLevel(LPCWSTR title) {
    HWND hwnd = CreateWindowExW(0, kOwnerClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    // ASSERT_NE works only in functions returning void, so a failure is noted here and the null
    // handle still goes back to the caller.
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
}

std::u16string TextOf(HWND hwnd) {
    // Text beyond 255 characters is cut, as the last place holds the terminator.
    WCHAR buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

MSG KeyMessage(HWND target, UINT key) {
    MSG msg = {};
    msg.hwnd = target;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    // The low word of a key message's lParam is the repeat count, here one press.
    msg.lParam = 1;
    return msg;
}

void Pump() { DrainMessages(nullptr, QuitMessage::Stop); }
