// The menu bar: made from menu bar 102 and menu 102, popups opening upwards
// on a tap, items chosen by stylus or keys, taps elsewhere closing them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/shell/test_layer.h"

namespace {

class MenuBarTest : public LayerTest {
  protected:
    HWND owner = nullptr;
    HWND bar = nullptr;

    void SetUp() override {
        LayerTest::SetUp();
        owner = MakeTopLevel(u"Owner");
        SHMENUBARINFO info = {};
        info.cbSize = sizeof info;
        info.hwndParent = owner;
        info.nToolBarId = 102;
        ASSERT_TRUE(SHCreateMenuBar(&info));
        bar = info.hwndMB;
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override {
        DestroyWindow(bar);
        DestroyWindow(owner);
        Pump();
    }

    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static void Tap(POINT p) {
        InputStylus(WM_LBUTTONDOWN, p.x, p.y);
        Pump();
        InputStylus(WM_LBUTTONUP, p.x, p.y);
        Pump();
    }
    static bool TapButton(const char16_t* caption) {
        RECT r;
        if (!MenuBarButtonRect(caption, &r)) return false;
        Tap(Centre(r));
        return true;
    }
    static uint32_t ScreenPixel(int x, int y) {
        static uint32_t screen[kScreenWidth * kScreenHeight];
        ComposeScreen(screen);
        return screen[y * kScreenWidth + x];
    }
    static uint32_t AsPixel(COLORREF c) {
        return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
    }
};

TEST_F(MenuBarTest, BarLiesAlongTheBottomWithItsButtons) {
    RECT r;
    GetWindowRect(bar, &r);
    RECT bottom = {0, kScreenHeight - kMenuBarHeight, kScreenWidth, kScreenHeight};
    EXPECT_TRUE(EqualRect(&r, &bottom));
    EXPECT_TRUE(GetWindowLongPtrW(bar, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT file, edit, help;
    ASSERT_TRUE(MenuBarButtonRect(u"File", &file));
    ASSERT_TRUE(MenuBarButtonRect(u"Edit", &edit));
    ASSERT_TRUE(MenuBarButtonRect(u"Help", &help));
    EXPECT_FALSE(MenuBarButtonRect(u"Nothing", &r));
    EXPECT_LE(file.right, edit.left);
    EXPECT_LE(edit.right, help.left);
    EXPECT_LE(help.right, kScreenWidth);
    EXPECT_EQ(file.top, kScreenHeight - kMenuBarHeight);
    // The bar is the window under its own pixels, above the owner.
    EXPECT_EQ(WindowFromPoint(Centre(edit)), bar);
    // No popup until a tap.
    EXPECT_FALSE(MenuPopupItemRect(u"Copy", &r));
}

TEST_F(MenuBarTest, RecordIsChecked) {
    SHMENUBARINFO info = {};
    info.cbSize = 36;
    info.hwndParent = owner;
    info.nToolBarId = 102;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    info.cbSize = sizeof info;
    info.nToolBarId = 555;   // no such resource
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(info.hwndMB, nullptr);
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
}

TEST_F(MenuBarTest, ItemTapSendsItsCommandToTheOwner) {
    HWND focus =
        CreateWindowExW(0, kProbeClass, u"f", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, owner, nullptr, nullptr, nullptr);
    SetFocus(focus);
    ASSERT_TRUE(TapButton(u"Edit"));
    RECT copy, edit;
    ASSERT_TRUE(MenuPopupItemRect(u"Copy", &copy));
    ASSERT_TRUE(MenuBarButtonRect(u"Edit", &edit));
    // Upwards, above the bar, over the Edit button's column.
    EXPECT_LE(copy.bottom, kScreenHeight - kMenuBarHeight);
    EXPECT_GE(copy.top, 0);
    EXPECT_LT(copy.left, edit.right);
    EXPECT_FALSE(MenuPopupItemRect(u"Exit", nullptr));   // another popup's item
    EXPECT_TRUE(g_commands.empty());

    // Down on the item highlights it.
    POINT at = Centre(copy);
    InputStylus(WM_LBUTTONDOWN, at.x, at.y);
    Pump();
    EXPECT_EQ(ScreenPixel(copy.left + 2, copy.top + 2), AsPixel(GetSysColor(COLOR_HIGHLIGHT)));
    RECT paste;
    ASSERT_TRUE(MenuPopupItemRect(u"Paste", &paste));
    EXPECT_NE(ScreenPixel(paste.left + 2, paste.top + 2), AsPixel(GetSysColor(COLOR_HIGHLIGHT)));
    InputStylus(WM_LBUTTONUP, at.x, at.y);
    Pump();
    EXPECT_FALSE(MenuPopupItemRect(u"Copy", nullptr));
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], MAKEWPARAM(40009, 0));
    EXPECT_EQ(g_commandParams[0], 0);
    // The focus came back to where it was.
    EXPECT_EQ(GetFocus(), focus);
}

TEST_F(MenuBarTest, DraggingOverItemsHighlightsTheOneUnderTheStylus) {
    ASSERT_TRUE(TapButton(u"Help"));
    RECT web, about;
    ASSERT_TRUE(MenuPopupItemRect(u"Web", &web));
    ASSERT_TRUE(MenuPopupItemRect(u"About", &about));
    uint32_t highlight = AsPixel(GetSysColor(COLOR_HIGHLIGHT));
    InputStylus(WM_LBUTTONDOWN, Centre(web).x, Centre(web).y);
    InputStylus(WM_MOUSEMOVE, Centre(about).x, Centre(about).y);
    Pump();
    EXPECT_NE(ScreenPixel(web.left + 2, web.top + 2), highlight);
    EXPECT_EQ(ScreenPixel(about.left + 2, about.top + 2), highlight);
    InputStylus(WM_LBUTTONUP, Centre(about).x, Centre(about).y);
    Pump();
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{40003}));
}

TEST_F(MenuBarTest, TapElsewhereClosesThePopupAndGoesNoFurther) {
    HWND probe =
        CreateWindowExW(0, kProbeClass, u"p", WS_CHILD | WS_VISIBLE, 0, 0, 240, 100, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(TapButton(u"File"));
    ASSERT_TRUE(MenuPopupItemRect(u"Exit", nullptr));
    g_probeLog.clear();
    Tap(POINT{120, 40});
    EXPECT_FALSE(MenuPopupItemRect(u"Exit", nullptr));
    EXPECT_TRUE(g_commands.empty());
    EXPECT_TRUE(g_probeLog.empty());
    // The next tap reaches the window again.
    Tap(POINT{120, 40});
    EXPECT_EQ(g_probeLog.size(), 2u);
}

TEST_F(MenuBarTest, ButtonTapsToggleAndSwitchPopups) {
    ASSERT_TRUE(TapButton(u"File"));
    EXPECT_TRUE(MenuPopupItemRect(u"Exit", nullptr));
    ASSERT_TRUE(TapButton(u"Edit"));
    EXPECT_FALSE(MenuPopupItemRect(u"Exit", nullptr));
    EXPECT_TRUE(MenuPopupItemRect(u"Cut", nullptr));
    ASSERT_TRUE(TapButton(u"Edit"));
    EXPECT_FALSE(MenuPopupItemRect(u"Cut", nullptr));
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(MenuBarTest, KeysWorkTheOpenPopup) {
    HWND focus =
        CreateWindowExW(0, kProbeClass, u"f", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, owner, nullptr, nullptr, nullptr);
    SetFocus(focus);
    struct Case {
        std::vector<UINT> keys;
        std::vector<WPARAM> commands;
    } cases[] = {
        {{VK_DOWN, VK_DOWN, VK_RETURN}, {40010}},   // Clear, Cut
        {{VK_UP, VK_RETURN}, {40011}},              // wraps to the last
        {{VK_DOWN, VK_ESCAPE}, {}},
        {{VK_RETURN}, {}},                           // nothing highlighted yet after a tap
        {{VK_RIGHT, VK_DOWN, VK_RETURN}, {40003}},   // on to Help, Web highlighted: About
        {{VK_LEFT, VK_DOWN, VK_RETURN}, {1001}},     // back to File: Exit
        {{VK_LEFT, VK_LEFT, VK_RETURN}, {40017}},    // File, then round the bar to Help: Web
    };
    for (const Case& c : cases) {
        g_commands.clear();
        ASSERT_TRUE(TapButton(u"Edit"));
        for (UINT key : c.keys) {
            InputKey(WM_KEYDOWN, key, 0);
            InputKey(WM_KEYUP, key, 0);
        }
        Pump();
        if (!c.commands.empty() || c.keys.back() == VK_ESCAPE) {
            EXPECT_FALSE(MenuBarButtonRect(u"Edit", nullptr) && MenuPopupItemRect(u"Cut", nullptr));
            EXPECT_EQ(GetFocus(), focus);
        }
        EXPECT_EQ(g_commands, c.commands);
        InputKey(WM_KEYDOWN, VK_ESCAPE, 0);
        Pump();
    }
}

// F10 and Alt with a caption's first letter open a popup from whichever of
// the owner's children has the focus, its first item highlighted; the
// letter is never typed.
TEST_F(MenuBarTest, F10AndTheMnemonicsOpenThePopups) {
    HWND focus =
        CreateWindowExW(0, kProbeClass, u"f", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, owner, nullptr, nullptr, nullptr);
    struct Press {
        UINT vk;
        char16_t typed;
        bool alt;
    };
    struct Case {
        std::vector<Press> keys;
        std::vector<WPARAM> commands;
        bool open;   // a popup still shows at the end
    } cases[] = {
        {{{VK_F10, 0, false}, {VK_RETURN, 0, false}}, {1001}, false},
        {{{'E', u'e', true}, {VK_RETURN, 0, false}}, {40012}, false},
        {{{'H', u'h', true}, {VK_DOWN, 0, true}, {VK_RETURN, 0, false}}, {40003}, false},   // Alt still held
        {{{'E', u'E', true}, {VK_UP, 0, false}, {VK_RETURN, 0, false}}, {40011}, false},
        {{{'F', u'f', true}, {'H', u'h', true}, {VK_RETURN, 0, false}}, {40017}, false},
        {{{'X', u'x', true}}, {}, false},   // no caption starts with X
        {{{VK_F10, 0, false}, {VK_F10, 0, false}}, {}, false},
        {{{VK_F10, 0, false}, {VK_ESCAPE, 0, false}}, {}, false},
        {{{VK_F10, 0, false}}, {}, true},
    };
    for (const Case& c : cases) {
        SetFocus(focus);
        g_commands.clear();
        for (const Press& p : c.keys) {
            if (p.alt) InputKey(WM_KEYDOWN, VK_MENU, 0);
            InputKey(WM_KEYDOWN, p.vk, p.typed);
            InputKey(WM_KEYUP, p.vk, 0);
            if (p.alt) InputKey(WM_KEYUP, VK_MENU, 0);
            Pump();
        }
        EXPECT_EQ(g_commands, c.commands);
        EXPECT_EQ(MenuPopupItemRect(u"Exit", nullptr) || MenuPopupItemRect(u"Cut", nullptr) ||
                      MenuPopupItemRect(u"About", nullptr),
                  c.open);
        if (!c.open) {
            EXPECT_EQ(GetFocus(), focus);
        }
        InputKey(WM_KEYDOWN, VK_ESCAPE, 0);
        Pump();
    }
    // While the owner is disabled (a modal dialog runs) the keys open nothing.
    EnableWindow(owner, FALSE);
    InputKey(WM_KEYDOWN, VK_F10, 0);
    InputKey(WM_KEYUP, VK_F10, 0);
    Pump();
    EXPECT_FALSE(MenuPopupItemRect(u"Exit", nullptr));
    EnableWindow(owner, TRUE);
}

// The highlight a popup opened from the keyboard shows is the one a
// hovering tap draws.
TEST_F(MenuBarTest, KeyHighlightIsDrawnAsAHoverIs) {
    HWND focus =
        CreateWindowExW(0, kProbeClass, u"f", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, owner, nullptr, nullptr, nullptr);
    SetFocus(focus);
    InputKey(WM_KEYDOWN, VK_MENU, 0);
    InputKey(WM_KEYDOWN, 'E', u'e');
    InputKey(WM_KEYUP, 'E', 0);
    InputKey(WM_KEYUP, VK_MENU, 0);
    InputKey(WM_KEYDOWN, VK_DOWN, 0);   // Cut
    Pump();
    RECT cut;
    ASSERT_TRUE(MenuPopupItemRect(u"Cut", &cut));
    POINT p = {cut.left + 2, (cut.top + cut.bottom) / 2};
    uint32_t byKeys = ScreenPixel(p.x, p.y);
    InputKey(WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    ASSERT_TRUE(TapButton(u"Edit"));
    InputStylus(WM_LBUTTONDOWN, p.x, p.y);   // held on Cut: hovering
    Pump();
    EXPECT_EQ(ScreenPixel(p.x, p.y), byKeys);
    EXPECT_EQ(byKeys, AsPixel(GetSysColor(COLOR_HIGHLIGHT)));
    InputKey(WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    InputStylus(WM_LBUTTONUP, p.x, p.y);
    Pump();
}

TEST_F(MenuBarTest, DisabledOwnerMeansNoMenu) {
    EnableWindow(owner, FALSE);
    ASSERT_TRUE(TapButton(u"Edit"));
    EXPECT_FALSE(MenuPopupItemRect(u"Cut", nullptr));
    EnableWindow(owner, TRUE);
    ASSERT_TRUE(TapButton(u"Edit"));
    EXPECT_TRUE(MenuPopupItemRect(u"Cut", nullptr));
}

TEST_F(MenuBarTest, FullScreenDialogStopsAtTheMenuBar) {
    static const DLGITEMTEMPLATE items[] = {{WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, 5, kProbeClass, u"x"}};
    static const DLGTEMPLATE tmpl = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50, u"Full", 0, nullptr, 1, items};
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, &tmpl, owner, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
    ASSERT_TRUE(SHInitDialog(&info));
    RECT r;
    GetWindowRect(dialog, &r);
    RECT expected = {0, kTopBarHeight, kScreenWidth, kScreenHeight - kMenuBarHeight};
    EXPECT_TRUE(EqualRect(&r, &expected)) << r.top << " " << r.bottom;
    DestroyWindow(dialog);
}

TEST_F(MenuBarTest, ActivationCallsAreHarmless) {
    SHACTIVATEINFO info = {};
    info.cbSize = 12;
    EXPECT_TRUE(SHHandleWMActivate(owner, WA_ACTIVE, 0, &info, 0));
    EXPECT_TRUE(SHHandleWMSettingChange(owner, 0, 0, &info));
    EXPECT_TRUE(SHHandleWMActivate(owner, WA_INACTIVE, (LPARAM)owner, nullptr, 0));
}

class MenuBarLoneTest : public LayerTest {};

TEST_F(MenuBarLoneTest, ButtonWithoutPopupSendsItsOwnCommand) {
    HWND owner = MakeTopLevel(u"Owner");
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = owner;
    info.nToolBarId = 7;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    RECT r;
    ASSERT_TRUE(MenuBarButtonRect(u"File", &r));
    InputStylus(WM_LBUTTONDOWN, r.left + 2, r.top + 2);
    InputStylus(WM_LBUTTONUP, r.left + 2, r.top + 2);
    Pump();
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{40099}));
    DestroyWindow(info.hwndMB);
    DestroyWindow(owner);
}

}   // namespace
