// Windows in-process: creation and its messages, geometry and borders,
// destruction order (also re-entered, as the calculator's panel does),
// window longs and texts, focus, enabling, the foreground window and
// z-order, painting order, and the composed screen.
#include "tests/platform/wm/wm_fixture.h"

using namespace wmtest;

namespace {

// Reads one pixel as 0xRRGGBB from rows of kScreenWidth pixels, so it holds at scale 1 alone; the
// test that changes the scale works out its own stride.
uint32_t ScreenAt(int x, int y) { return ScreenPixels()[y * kScreenWidth + x]; }

// Paints straight into the client area, with no WM_PAINT, so a test can give a window a known
// colour. COLORREF keeps red in the low byte while the screen keeps it high: RGB(255, 0, 0) reads
// back as 0xFF0000.
void Fill(HWND hwnd, COLORREF colour) {
    HDC dc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
}

TEST_F(WindowTest, CreationSendsNcCreateCreateSizeWithTheCreateRecord) {
    CREATESTRUCTW seen{};
    int param = 7;
    g_hook = [&](HWND, UINT m, WPARAM, LPARAM l, bool*) -> LRESULT {
        if (m == WM_CREATE) seen = *(CREATESTRUCTW*)l;
        return 0;
    };
    RegisterLogClass(u"WmLog");
    // Defaults for place and size give the area below the top bar down to the screen's end, which
    // the last checks read back.
    HWND parent = Make("P", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    g_log.clear();
    // The class was registered as WmLog, so finding it as wmlog shows that case is ignored. For a
    // child the menu argument is its id, here 42.
    HWND child = CreateWindowExW(WS_EX_CLIENTEDGE, u"wmlog", u"hello", WS_CHILD | WS_VISIBLE, 3, 4, 50, 20, parent,
                                 (HMENU)42, nullptr, &param);
    ASSERT_TRUE(child);
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.hwndParent, parent);
    EXPECT_EQ(seen.x, 3);
    EXPECT_EQ(seen.y, 4);
    EXPECT_EQ(seen.cx, 50);
    EXPECT_EQ(seen.cy, 20);
    EXPECT_EQ(seen.dwExStyle, (DWORD)WS_EX_CLIENTEDGE);
    EXPECT_EQ(std::u16string(seen.lpszName), u"hello");
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    EXPECT_EQ(GetDlgItem(parent, 42), child);
    EXPECT_EQ(GetParent(child), parent);
    WCHAR text[16];
    EXPECT_EQ(GetWindowTextW(child, text, 16), 5);
    RECT r;
    GetWindowRect(parent, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, kTopBarHeight);
    EXPECT_EQ(r.right, kScreenWidth);
    EXPECT_EQ(r.bottom, kScreenHeight);
}

TEST_F(WindowTest, CreateRefusedByTheProcedureGivesNoWindow) {
    g_hook = [&](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_CREATE) return 0;
        *handled = true;
        // A result of -1 from WM_CREATE calls the window off: creation returns null, and the
        // search by class shows that no half-made window is left behind.
        return -1;
    };
    HWND h = Make("X", WS_VISIBLE, 0, 30, 10, 10);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(WindowFindTopLevel(u"WmLog", nullptr), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Make("Y", WS_CHILD, 0, 0, 1, 1, nullptr), nullptr);   // a child needs a parent
}

TEST_F(WindowTest, BorderInsetsTheClientAreaAndScrollBarDoesNot) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND bordered = Make("B", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 5, 6, 50, 30, top, 1);
    HWND plain = Make("C", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 60, 6, 50, 30, top, 2);
    RECT r;
    // A border takes one pixel on each side, 50 - 2 = 48 and 30 - 2 = 28, while the scroll bar
    // style takes none.
    GetClientRect(bordered, &r);
    EXPECT_EQ(r.right, 48);
    EXPECT_EQ(r.bottom, 28);
    GetClientRect(plain, &r);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 30);
    GetWindowRect(bordered, &r);
    // Window rectangles are outer and in screen points: top is 26 + 6 = 32, right 5 + 50 = 55,
    // bottom 32 + 30 = 62. The client origin lies one pixel inside, at (6, 33).
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 32);
    EXPECT_EQ(r.right, 55);
    EXPECT_EQ(r.bottom, 62);
    POINT p{0, 0};
    ClientToScreen(bordered, &p);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 33);
    ScreenToClient(bordered, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    DrainMessages();
    EXPECT_EQ(ScreenAt(5, 32), 0x000000u);   // the border
    EXPECT_EQ(ScreenAt(54, 61), 0x000000u);
    EXPECT_EQ(ScreenAt(6, 33), 0xFFFFFFu);   // the client area
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
    HWND p = Make("P", WS_VISIBLE, 0, 26, 100, 100);
    HWND c = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, p, 1);
    Make("G", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, c, 2);
    Make("D", WS_CHILD, 0, 0, 10, 10, p, 3);
    g_log.clear();
    g_hook = [](HWND h, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        // While being destroyed, the window and its children are still there.
        if (m == WM_DESTROY && g_names[h] == "P") {
            EXPECT_TRUE(GetDlgItem(h, 1));
        }
        return 0;
    };
    ASSERT_TRUE(DestroyWindow(p));
    std::string log;
    for (auto& s : g_log)
        if (s.find("destroy") != std::string::npos) log += s + " ";
    // WM_DESTROY runs down the tree, each window before its children and siblings in order of
    // creation; WM_NCDESTROY runs back up, so G goes before C and P goes last. The search for
    // destroy matches both kinds.
    EXPECT_EQ(log, "P:destroy C:destroy G:destroy D:destroy G:ncdestroy C:ncdestroy D:ncdestroy P:ncdestroy ");
    EXPECT_FALSE(IsWindow(p));
    EXPECT_FALSE(IsWindow(c));
    EXPECT_FALSE(DestroyWindow(p));
}

struct Reentry {
    const char* name;
    const char* first;   // which window DestroyWindow is called on
};

class ReentrantDestroyTest : public WindowTest, public testing::WithParamInterface<Reentry> {};

// The calculator's shape: the main window's WM_DESTROY destroys the panel,
// and the panel's WM_DESTROY destroys the main window and reads its editor.
TEST_P(ReentrantDestroyTest, EveryWindowIsDestroyedOnce) {
    HWND main = Make("M", WS_VISIBLE, 0, 26, 240, 294);
    HWND panel = Make("P", WS_CHILD | WS_VISIBLE, 0, 0, 240, 200, main, 106);
    HWND edit = Make("E", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, panel, 1003);
    SetWindowTextW(edit, u"7*7");
    std::u16string readAtDestroy;
    // The two handlers call each other. Started on main, the order is main's WM_DESTROY, then the
    // panel's, then DestroyWindow(main) again while main is still going down. Nothing in the hook
    // stops the round, so the nested call must see a destruction under way and send no second
    // WM_DESTROY.
    g_hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        if (m != WM_DESTROY) return 0;
        if (h == main) DestroyWindow(panel);
        if (h == panel) {
            WCHAR buffer[32];
            // The edit window has to be alive with its text here, since a parent gets WM_DESTROY
            // before its children go.
            GetWindowTextW(edit, buffer, 32);
            readAtDestroy = buffer;
            DestroyWindow(main);
        }
        return 0;
    };
    g_log.clear();
    DestroyWindow(std::string(GetParam().first) == "main" ? main : panel);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(readAtDestroy, u"7*7");
    for (const char* name : {"M", "P", "E"}) {
        int destroys = 0, ncdestroys = 0;
        for (auto& s : g_log) {
            destroys += s == std::string(name) + ":destroy";
            ncdestroys += s == std::string(name) + ":ncdestroy";
        }
        EXPECT_EQ(destroys, 1) << name << " in " << Log();
        EXPECT_EQ(ncdestroys, 1) << name << " in " << Log();
    }
}

INSTANTIATE_TEST_SUITE_P(Both, ReentrantDestroyTest,
                         testing::Values(Reentry{"main", "main"}, Reentry{"panel", "panel"}),
                         [](const testing::TestParamInfo<Reentry>& i) { return std::string(i.param.name); });

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwner) {
    HWND owner = Make("O", WS_VISIBLE, 0, 26, 240, 294);
    // For a popup the parent argument names an owner: the popup is no child, yet it goes down
    // first when the owner is destroyed, and GetParent gives the owner.
    HWND popup = Make("Q", WS_POPUP | WS_VISIBLE, 20, 60, 100, 100, owner);
    EXPECT_EQ(GetParent(popup), owner);
    g_log.clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
    std::string log = Log();
    EXPECT_LT(log.find("Q:destroy"), log.find("O:destroy")) << log;
}

// A destroyed window's handle stays refused after its record is freed and
// its slot is taken by new windows: no call resolves it to another window.
// Handles are opaque: bit 0 clear, below the range of another copy's window.
TEST_F(WindowTest, AStaleHandleIsRefusedNeverResolvedToANewWindow) {
    HWND gone = Make("G", WS_VISIBLE, 0, 26, 100, 100);
    ASSERT_NE(gone, nullptr);
    SetWindowTextW(gone, u"old");
    DestroyWindow(gone);
    std::vector<HWND> fresh;
    for (int i = 0; i < 50; i++) {
        DrainMessages();   // the message loop waits: dead records are freed
        HWND h = Make("N", WS_VISIBLE, 0, 26, 100, 100);
        SetWindowTextW(h, u"new");
        fresh.push_back(h);
        // Half of the new windows die at once, so records are freed and slots can be taken over
        // many times. The last round, i = 49, is odd, which leaves fresh.back() alive for the
        // checks at the end.
        if (i % 2 == 0) DestroyWindow(h);
    }
    for (HWND h : fresh) {
        EXPECT_NE(h, gone);
        uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
        EXPECT_EQ(value & 1, 0u);
        EXPECT_LT(value, 0x8000000000000000ull);
    }
    // From here to the child without a parent, each call gets the dead handle and must report
    // failure in its own way: FALSE, 0 or null.
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(SetWindowTextW(gone, u"x"));
    WCHAR text[8] = {u'?'};
    EXPECT_EQ(GetWindowTextW(gone, text, 8), 0);
    EXPECT_EQ(GetWindowLongPtrW(gone, GWL_STYLE), 0);
    EXPECT_FALSE(ShowWindow(gone, SW_HIDE));
    EXPECT_FALSE(MoveWindow(gone, 0, 0, 5, 5, TRUE));
    EXPECT_EQ(SendMessageW(gone, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(gone, WM_CLOSE, 0, 0));
    EXPECT_EQ(SetFocus(gone), nullptr);
    EXPECT_FALSE(DestroyWindow(gone));
    EXPECT_EQ(Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, gone), nullptr);   // no parent
    // The live ones are untouched, and the shell's handle | 1 still reaches one.
    HWND live = fresh.back();
    ASSERT_TRUE(IsWindow(live));
    EXPECT_EQ(GetWindowTextW(live, text, 8), 3);
    EXPECT_EQ(std::u16string(text), u"new");
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(live) | 1)));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(live) | 1)));
}

TEST_F(WindowTest, DefaultCloseDestroys) {
    HWND h = Make("W", WS_VISIBLE, 0, 26, 10, 10);
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, WindowLongsAndExtraBytes) {
    RegisterLogClass(u"WmExtra", 24);
    HWND h = Make("X", WS_VISIBLE, 0, 26, 10, 10, nullptr, 0, 0, u"WmExtra");
    ASSERT_TRUE(h);
    // 24 extra bytes make three 8-byte slots, at 0, 8 and 16, all zero at first. A write returns
    // the value it replaces, so the writes at 16 give 0, then 33.
    for (int index : {0, 8, 16}) EXPECT_EQ(GetWindowLongPtrW(h, index), 0);
    SetWindowLongPtrW(h, 0, 11);
    SetWindowLongPtrW(h, 8, (LONG_PTR)&h);
    EXPECT_EQ(SetWindowLongPtrW(h, 16, 33), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, 0), 11);
    EXPECT_EQ(GetWindowLongPtrW(h, 8), (LONG_PTR)&h);
    EXPECT_EQ(SetWindowLongPtrW(h, 16, 34), 33);
    EXPECT_EQ(GetWindowLongPtrW(h, 24), 0);   // past the extra bytes
    // Eight bytes from 20 would end at 28, past the 24 there are, so the write is refused whole. A
    // partial write would have changed the upper half of the slot at 16.
    EXPECT_EQ(SetWindowLongPtrW(h, 20, 5), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, 16), 34);   // untouched by the refused write
    SetWindowLongPtrW(h, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 99);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_WNDPROC), (LONG_PTR)LogProc);
    EXPECT_EQ((DWORD)GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE, (DWORD)WS_VISIBLE);
}

TEST_F(WindowTest, TextsAndDialogItemCalls) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 100, 100);
    HWND item = Make("I", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 5);
    EXPECT_TRUE(SetDlgItemTextW(top, 5, u"abcdef"));
    WCHAR small[4];
    // A buffer of 4 takes three characters and the terminator; the result counts the characters
    // copied, while the length calls still report 6.
    EXPECT_EQ(GetDlgItemTextW(top, 5, small, 4), 3u);
    EXPECT_EQ(std::u16string(small), u"abc");
    EXPECT_EQ(GetWindowTextLengthW(item), 6);
    EXPECT_EQ(SendDlgItemMessageW(top, 5, WM_GETTEXTLENGTH, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageW(top, 6, WM_GETTEXTLENGTH, 0, 0), 0);
    WCHAR none[4] = u"xyz";
    EXPECT_EQ(GetDlgItemTextW(top, 6, none, 4), 0u);
    // With no such item the buffer is emptied, so a caller that ignores the 0 does not go on with
    // the old xyz.
    EXPECT_EQ(none[0], 0);
    SetWindowTextW(top, u"Title");
    DrainMessages();
    EXPECT_EQ(GetForegroundWindow(), top);
}

TEST_F(WindowTest, FocusMessagesNameTheOtherWindow) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 100, 100);
    HWND a = Make("A", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
    HWND b = Make("B", WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, top, 2);
    HWND seenKill = nullptr, seenSet = nullptr;
    g_hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        // wParam is the other side of the change: for the loser the window that gets the focus,
        // for the winner the one that had it.
        if (m == WM_KILLFOCUS && h == a) seenKill = (HWND)w;
        if (m == WM_SETFOCUS && h == b) seenSet = (HWND)w;
        return 0;
    };
    SetFocus(a);
    g_log.clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(Log(), "A:killfocus B:setfocus");
    EXPECT_EQ(seenKill, b);
    EXPECT_EQ(seenSet, a);
    EXPECT_EQ(GetFocus(), b);
    // Disabling the parent of the focus takes the focus away.
    EnableWindow(top, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_EQ(SetFocus(a), nullptr);   // refused while its window is disabled
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(top, TRUE));   // it was disabled
    SetFocus(a);
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, ForegroundIsTheTopmostNormalWindowAndComesBack) {
    HWND first = Make("F", WS_VISIBLE, 0, 26, 240, 294);
    SetWindowTextW(first, u"First");
    HWND bar = Make("M", WS_VISIBLE, 0, 294, 240, 26, nullptr, 0, WS_EX_TOPMOST);
    EXPECT_EQ(GetForegroundWindow(), first);   // a topmost window never takes it
    g_log.clear();
    HWND second = Make("S", WS_VISIBLE | WS_POPUP, 0, 26, 100, 100, first);
    EXPECT_EQ(GetForegroundWindow(), second);
    EXPECT_EQ(Log(), "F:activate F:killfocus");   // the new window's own messages come before it is named
    EXPECT_EQ(GetFocus(), second);
    // The bar spans y 294 to 320 and the first window ends at 320 too, so (5, 300) lies in both
    // and shows which is on top.
    EXPECT_EQ(WindowFromPoint(POINT{5, 300}), bar);   // topmost stays above
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(GetForegroundWindow(), first);
    ShowWindow(second, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), second);
    WindowBringToFront(first);
    // The owned popup stays in front of its owner.
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), second);
    DestroyWindow(second);
    EXPECT_EQ(GetForegroundWindow(), first);
}

TEST_F(WindowTest, FocusIsGivenBackWhenTheWindowIsActiveAgain) {
    HWND main = Make("M", WS_VISIBLE, 0, 26, 240, 294);
    HWND edit = Make("E", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, main, 1003);
    g_hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        // Default handling of WM_ACTIVATE could set the focus itself. With the message swallowed,
        // the way back to edit depends on the layer remembering which window had the focus.
        if (m == WM_ACTIVATE && h == main) *handled = true;   // as the calculator's main window does
        return 0;
    };
    SetFocus(edit);
    HWND dialog = Make("D", WS_VISIBLE | WS_POPUP, 0, 26, 240, 294, main);
    EXPECT_EQ(GetFocus(), dialog);
    DestroyWindow(dialog);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(WindowTest, WindowFromPointFindsTheDeepestVisibleEnabledChild) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND child = Make("C", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top, 1);
    HWND inner = Make("I", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, child, 2);
    HWND hidden = Make("H", WS_CHILD, 50, 50, 20, 20, child, 3);
    HWND disabled = Make("D", WS_CHILD | WS_VISIBLE | WS_DISABLED, 80, 80, 10, 10, child, 4);
    // On the screen child starts at (10, 36) and inner at (15, 41), so (14, 41) misses inner by
    // one pixel. The hidden window covers x 60 to 80 and y 86 to 106, the disabled one x 90 to 100
    // and y 116 to 126; a hit there falls through to child.
    EXPECT_EQ(WindowFromPoint(POINT{16, 42}), inner);
    EXPECT_EQ(WindowFromPoint(POINT{15, 41}), inner);
    EXPECT_EQ(WindowFromPoint(POINT{14, 41}), child);
    EXPECT_EQ(WindowFromPoint(POINT{65, 90}), child);    // over the hidden one
    EXPECT_EQ(WindowFromPoint(POINT{95, 120}), child);   // over the disabled one
    EXPECT_EQ(WindowFromPoint(POINT{200, 300}), top);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);   // the top bar
    (void)hidden;
    (void)disabled;
}

TEST_F(WindowTest, FindTopLevelByClassAndTitle) {
    RegisterLogClass(u"WmOther");
    HWND a = Make("A", WS_VISIBLE, 0, 26, 10, 10);
    HWND b = Make("B", WS_VISIBLE, 0, 26, 10, 10, nullptr, 0, 0, u"WmOther");
    SetWindowTextW(b, u"Bee");
    EXPECT_EQ(WindowFindTopLevel(u"WMOTHER", nullptr), b);
    EXPECT_EQ(WindowFindTopLevel(nullptr, u"Bee"), b);
    // Both conditions must hold for the same window: a has the class and b the title, so nothing
    // is found. With neither given, the first window made comes back.
    EXPECT_EQ(WindowFindTopLevel(u"WmLog", u"Bee"), nullptr);
    EXPECT_EQ(WindowFindTopLevel(nullptr, nullptr), a);
}

TEST_F(WindowTest, ParentsPaintBeforeChildrenWithTheUnitedRectangle) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND child = Make("C", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 1);
    DrainMessages();
    RECT seen{};
    g_hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_PAINT && h == child) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            seen = ps.rcPaint;
            EndPaint(h, &ps);
            *handled = true;
        }
        return 0;
    };
    g_log.clear();
    RECT a{1, 2, 5, 6}, b{20, 3, 30, 8};
    // The two rectangles join into the smallest one around both, (1, 2) to (30, 8), and give a
    // single WM_PAINT. FALSE asks for no erasing, so no erase is logged.
    InvalidateRect(child, &a, FALSE);
    InvalidateRect(child, &b, FALSE);
    DrainMessages();
    EXPECT_EQ(Log(), "C:paint");
    EXPECT_EQ(seen.left, 1);
    EXPECT_EQ(seen.top, 2);
    EXPECT_EQ(seen.right, 30);
    EXPECT_EQ(seen.bottom, 8);
    g_log.clear();
    // Invalidating the parent brings its child along, and the parent paints first so that it does
    // not cover the child's pixels. Erasing starts inside the paint, so erase is logged after
    // paint.
    InvalidateRect(top, nullptr, TRUE);
    DrainMessages();
    EXPECT_EQ(Log(), "T:paint T:erase C:paint C:erase");
    EXPECT_EQ(seen.right, 50);
    g_log.clear();
    InvalidateRect(child, nullptr, TRUE);
    ValidateRect(child, nullptr);
    DrainMessages();
    EXPECT_EQ(Log(), "");
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    EXPECT_EQ(Log(), "C:paint C:erase");
}

TEST_F(WindowTest, ScreenComposesWindowsInZOrderAndClipsChildren) {
    HWND lower = Make("L", WS_VISIBLE, 0, 26, 240, 294);
    HWND upper = Make("U", WS_VISIBLE | WS_POPUP, 50, 100, 100, 100, nullptr);
    HWND child = Make("C", WS_CHILD | WS_VISIBLE, 90, 10, 40, 40, upper, 1);   // sticks out to the right
    DrainMessages();
    Fill(lower, RGB(255, 0, 0));
    Fill(upper, RGB(0, 0, 255));
    Fill(child, RGB(0, 255, 0));
    EXPECT_EQ(ScreenAt(10, 50), 0xFF0000u);
    EXPECT_EQ(ScreenAt(60, 150), 0x0000FFu);
    // child starts at 50 + 90 = 140 and would reach 180, but upper ends at 150. So x = 145 shows
    // green, and x = 155 shows the window below.
    EXPECT_EQ(ScreenAt(145, 115), 0x00FF00u);
    EXPECT_EQ(ScreenAt(155, 115), 0xFF0000u);   // the child is clipped to its parent
    WindowBringToFront(lower);
    EXPECT_EQ(ScreenAt(60, 150), 0xFF0000u);
    ShowWindow(lower, SW_HIDE);
    EXPECT_EQ(ScreenAt(60, 150), 0x0000FFu);
    EXPECT_EQ(ScreenAt(10, 50), 0x303030u);   // the desktop
    uint32_t whole[kScreenWidth * kScreenHeight];
    // ComposeScreen fills a buffer of the caller's, one value for each pixel, and has to agree
    // with the picture ScreenPixels gives.
    ComposeScreen(whole);
    EXPECT_EQ(whole[150 * kScreenWidth + 60], 0x0000FFu);
}

// The desktop under a window that spans the screen is shown in its colour,
// every physical pixel of it, once the window moves off it.
TEST_F(WindowTest, DesktopShowsItsColourWhereAWindowUncoversIt) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        ScreenSetScale(scale);
        HWND w = Make("W", WS_VISIBLE, 0, 26, 240, 294);
        DrainMessages();
        Fill(w, RGB(255, 0, 0));
        const int stride = kScreenWidth * scale;
        EXPECT_EQ(ScreenPixels()[100 * scale * stride], 0xFF0000u);
        MoveWindow(w, 0, 200, 240, 120, TRUE);
        DrainMessages();
        const uint32_t* pixels = ScreenPixels();
        // The window now starts at 200, so rows 26 to 199 are uncovered. Wrong pixels are summed
        // into one count, so a fault gives one failure with its size, not one for each pixel.
        int others = 0;
        for (int y = 26 * scale; y < 200 * scale; y++)
            for (int x = 0; x < stride; x++) others += pixels[y * stride + x] != 0x303030u;
        EXPECT_EQ(others, 0);
        DestroyWindow(w);
    }
    // ScreenAt and the tests that use it count on scale 1.
    ScreenSetScale(1);
}

TEST_F(WindowTest, DrawAreaOfHiddenChildIsNone) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND child = Make("C", WS_CHILD, 10, 10, 40, 40, top, 1);
    Surface s;
    POINT o;
    RECT clip;
    EXPECT_FALSE(WindowDrawArea(child, &s, &o, &clip));
    ShowWindow(child, SW_SHOW);
    ASSERT_TRUE(WindowDrawArea(child, &s, &o, &clip));
    // The origin is measured on the top-level window's own surface, not on the screen: (10, 10),
    // where the screen would give (10, 36). The clip ends at 10 + 40 = 50.
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.y, 10);
    EXPECT_EQ(clip.left, 10);
    EXPECT_EQ(clip.bottom, 50);
    EXPECT_EQ(s.width, 240);
    ASSERT_TRUE(WindowDrawArea(nullptr, &s, &o, &clip));
    EXPECT_EQ(s.height, kScreenHeight);
    DestroyWindow(top);
    EXPECT_FALSE(WindowDrawArea(child, &s, &o, &clip));
}

TEST_F(WindowTest, MoveWindowReportsTheNewClientSize) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND child = Make("C", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 10, top, 1);
    LPARAM size = 0;
    g_hook = [&](HWND h, UINT m, WPARAM, LPARAM l, bool*) -> LRESULT {
        if (m == WM_SIZE && h == child) size = l;
        return 0;
    };
    MoveWindow(child, 5, 5, 30, 20, TRUE);
    // WM_SIZE carries the client size, width in the low word: the border leaves 30 - 2 = 28 and 20
    // - 2 = 18.
    EXPECT_EQ(LOWORD(size), 28);
    EXPECT_EQ(HIWORD(size), 18);
    MoveWindow(top, 0, 26, 240, 268, FALSE);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.bottom, 294);
}

}   // namespace

namespace {

TEST_F(WindowTest, HugeOrNegativeSizesAreClampedNotOverflowed) {
    HWND top = Make("T", WS_VISIBLE | WS_POPUP, 0x7FFFFFF0, -0x7FFFFFF0, 0x7FFFFFFF, -5);
    ASSERT_TRUE(top);
    RECT r;
    GetWindowRect(top, &r);
    // Adding such a place and size as they come would overflow an int. Places are held to 32767
    // either way and sizes to between 0 and 2048, so the height of -5 becomes 0 and bottom equals
    // top.
    EXPECT_EQ(r.left, 32767);
    EXPECT_EQ(r.top, -32767);
    EXPECT_EQ(r.right - r.left, 2048);
    EXPECT_EQ(r.bottom, r.top);
    EXPECT_TRUE(MoveWindow(top, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, TRUE));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, -32767);
    EXPECT_EQ(r.bottom - r.top, 2048);
    DrainMessages();
    // Nothing is checked here: composing with a window so far off the screen just has to finish.
    ScreenPixels();
}

}   // namespace

namespace {

TEST_F(WindowTest, PaintIgnoredEndsButInvalidationDuringPaintIsKept) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND lazy = Make("L", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top, 1);
    HWND again = Make("A", WS_CHILD | WS_VISIBLE, 30, 0, 20, 20, top, 2);
    DrainMessages();
    int againPaints = 0;
    g_hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_PAINT) return 0;
        *handled = true;
        if (h == again) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            // This comes after EndPaint, so it asks for a second paint; the counter stops it at
            // one more. The layer has to keep the request although the first WM_PAINT is still
            // being handled.
            if (++againPaints == 1) InvalidateRect(h, nullptr, FALSE);
        }
        // Without BeginPaint nothing in the handler clears the update area. The layer has to drop
        // it after the message, or WM_PAINT would keep coming back and DrainMessages would not
        // end.
        return 0;   // the lazy one never calls BeginPaint
    };
    g_log.clear();
    InvalidateRect(lazy, nullptr, FALSE);
    InvalidateRect(again, nullptr, FALSE);
    DrainMessages();
    EXPECT_EQ(Log(), "L:paint A:paint A:paint");
}

}   // namespace

TEST_F(WindowTest, APaintTouchesOnlyTheInvalidatedPart) {
    // The window paints its whole client area black on every WM_PAINT, the
    // class brush erases white: only the invalidated part may change.
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    Fill(top, RGB(255, 0, 0));
    g_hook = [](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_PAINT) return 0;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT all;
        GetClientRect(h, &all);
        FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        EndPaint(h, &ps);
        *handled = true;
        return 0;
    };
    RECT part = {10, 10, 50, 30};
    InvalidateRect(top, &part, TRUE);
    DrainMessages();
    // The part covers x 10 to 50 and, 26 lower on the screen, y 36 to 56. So (20, 46) is inside,
    // (60, 46) right of it and (20, 66) below.
    EXPECT_EQ(ScreenAt(20, 26 + 20), 0x000000u);   // inside: repainted
    EXPECT_EQ(ScreenAt(60, 26 + 20), 0xFF0000u);   // outside: kept
    EXPECT_EQ(ScreenAt(20, 26 + 40), 0xFF0000u);
}

namespace {

// Hands over the changed areas and clears them, so a second call gives none. capacity must not be
// above kScreenChangedAreas, the size of the array that gets filled.
std::vector<RECT> TakeChanged(int capacity = kScreenChangedAreas) {
    RECT areas[kScreenChangedAreas];
    int count = ScreenTakeChanged(areas, capacity);
    return std::vector<RECT>(areas, areas + count);
}

// Goes pixel by pixel because several areas may cover r between them, none of them alone. Right
// and bottom are exclusive in the loops, as in PtInRect.
bool Covers(const std::vector<RECT>& areas, const RECT& r) {
    for (LONG y = r.top; y < r.bottom; y++)
        for (LONG x = r.left; x < r.right; x++) {
            bool in = false;
            for (const RECT& a : areas) in = in || PtInRect(&a, POINT{x, y});
            if (!in) return false;
        }
    return true;
}

// The areas the screen composed anew once these windows were invalidated,
// from a screen with nothing pending.
std::vector<RECT> ChangedAfterInvalidating(const std::vector<HWND>& windows, int capacity = kScreenChangedAreas) {
    // The order matters: waiting paints are drained, then composed, then taken and thrown away,
    // which leaves nothing from before.
    DrainMessages();
    ScreenPixels();
    TakeChanged();
    for (HWND w : windows) InvalidateRect(w, nullptr, TRUE);
    DrainMessages();
    // Areas are noted when the screen is composed, so this has to come before the take.
    ScreenPixels();
    return TakeChanged(capacity);
}

// Areas that overlap count twice, so when Covers holds, a sum equal to the exact size of the
// changes also rules out overlap and excess.
LONG Area(const std::vector<RECT>& areas) {
    LONG sum = 0;
    for (const RECT& a : areas) sum += (a.right - a.left) * (a.bottom - a.top);
    return sum;
}

// Two small changes far apart come back as two small areas, not the one
// rectangle around both; areas that meet come back merged; however many
// there are, what comes back covers every change.
TEST_F(WindowTest, ChangedAreasStaySeparateMergeWhenTheyMeetAndCoverEveryChange) {
    // A window's own invalidations join in one update rectangle; two
    // windows, like a key and the editor it types into, change two areas.
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND keyWindow = Make("K", WS_CHILD | WS_VISIBLE, 100, 200, 30, 20, top, 1);
    HWND lineWindow = Make("L", WS_CHILD | WS_VISIBLE, 10, 10, 190, 15, top, 2);
    std::vector<RECT> areas = ChangedAfterInvalidating({keyWindow, lineWindow});
    EXPECT_EQ(areas.size(), 2u);
    EXPECT_TRUE(Covers(areas, RECT{100, 226, 130, 246}) && Covers(areas, RECT{10, 36, 200, 51}));
    // 600 + 2850 = 3450 pixels. One rectangle around both would run from (10, 36) to (200, 246),
    // which is 190 * 210 = 39900.
    EXPECT_EQ(Area(areas), 30 * 20 + 190 * 15);
    EXPECT_TRUE(TakeChanged().empty());   // taken once

    HWND left = Make("A", WS_CHILD | WS_VISIBLE, 0, 100, 20, 20, top, 3);
    HWND right = Make("B", WS_CHILD | WS_VISIBLE, 20, 100, 20, 20, top, 4);   // sharing an edge
    areas = ChangedAfterInvalidating({left, right});
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].right - areas[0].left, 40);

    // More windows than areas, none meeting another, all changed at once.
    std::vector<HWND> spots;
    // Six to a row, 40 apart across and 30 down, each 5 by 5, so gaps of 35 and 25 keep them from
    // meeting. Three times as many spots as areas forces merging.
    for (int i = 0; i < 3 * kScreenChangedAreas; i++)
        spots.push_back(Make("S", WS_CHILD | WS_VISIBLE, (i % 6) * 40, 130 + (i / 6) * 30, 5, 5, top, 10 + i));
    for (int capacity : {kScreenChangedAreas, 1}) {
        areas = ChangedAfterInvalidating(spots, capacity);
        EXPECT_LE(areas.size(), static_cast<size_t>(capacity));
        for (int i = 0; i < 3 * kScreenChangedAreas; i++) {
            // The same grid in screen points: 130 + 26 = 156. Spot 7 is column 1, row 1, at (40,
            // 186).
            RECT spot = {(i % 6) * 40, 156 + (i / 6) * 30, (i % 6) * 40 + 5, 156 + (i / 6) * 30 + 5};
            EXPECT_TRUE(Covers(areas, spot)) << "capacity " << capacity << ", spot " << i;
        }
    }
}

}   // namespace
