// The standard controls in real windows of the layer: what the edit control
// shows (text, inverted selection, caret, scroll bar), its messages, keys,
// stylus and clipboard commands; the push button's click rules; the static
// control's alignment.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/host_seam.h"
#include "tests/platform/gdi/bmp_writer.h"
#include "tests/support/drain.h"
#include "tests/support/edit_window_ops.h"

// One resource: icon 101, an 8 x 8 picture whose every pixel is known.
const std::vector<BYTE> kIconBytes = WriteTestBmp(24, 8, 8);
const BITMAPRESOURCE kIcon = {kIconBytes.data(), kIconBytes.size(), nullptr, 0, nullptr};
const RESOURCEENTRY g_resourceTable[] = {{RT_ICON, 101, &kIcon, sizeof kIcon}, {nullptr, 0, nullptr, 0}};

namespace {

struct Command {
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Command> g_commands;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) g_commands.push_back({wParam, lParam});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::u16string TextOf(HWND hwnd) {
    WCHAR buffer[512];
    int n = GetWindowTextW(hwnd, buffer, 512);
    return std::u16string(buffer, (size_t)n);
}

// The composed screen, read in a window's client coordinates.
struct Screen {
    std::vector<uint32_t> pixels = std::vector<uint32_t>((size_t)kScreenWidth * kScreenHeight);
    POINT origin = {};
    explicit Screen(HWND hwnd) {
        ComposeScreen(pixels.data());
        ClientToScreen(hwnd, &origin);
    }
    uint32_t Pixel(int x, int y) const {
        return pixels[(size_t)(origin.y + y) * kScreenWidth + origin.x + x] & 0xFFFFFF;
    }
    bool Dark(int x, int y) const {
        uint32_t p = Pixel(x, y);
        return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 96;
    }
    int DarkIn(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) n += Dark(x, y);
        return n;
    }
};

int Width(const char16_t* text) {
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, (int)std::char_traits<char16_t>::length(text), &size);
    DeleteDC(dc);
    return size.cx;
}

int LineHeight() {
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    DeleteDC(dc);
    return tm.tmHeight;
}

constexpr DWORD kEditStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;

struct Controls : ::testing::Test {
    HWND top = nullptr;
    HWND edit = nullptr;

    void SetUp() override {
        PlatformInit();
        static bool registered;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = ParentProc;
            wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
            wc.lpszClassName = u"ControlsTestParent";
            registered = RegisterClassW(&wc) != 0;
        }
        top = CreateWindowExW(0, u"ControlsTestParent", u"test", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        edit = CreateWindowExW(0, u"EDIT", u"", kEditStyle, 3, 3, 234, 78, top, (HMENU)1003, nullptr, nullptr);
        ASSERT_TRUE(top && edit);
        SetFocus(edit);
        g_commands.clear();
        ClipboardPutText(u"");
        DrainMessages();
    }
    void TearDown() override {
        DestroyWindow(top);
        DrainMessages();
    }
    void Type(const char16_t* text) {
        for (; *text; text++) SendMessageW(edit, WM_CHAR, *text, 0);
    }
    DWORD Sel() { return (DWORD)SendMessageW(edit, EM_GETSEL, 0, 0); }
    int ClientWidth(HWND hwnd) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        return rc.right;
    }
    int ClientHeight(HWND hwnd) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        return rc.bottom;
    }
};

}   // namespace

TEST_F(Controls, TypedTextShowsAndTheSelectionIsInverted) {
    Type(u"1+2");
    EXPECT_EQ(TextOf(edit), u"1+2");
    DrainMessages();
    int w = Width(u"1+2"), lh = LineHeight();
    Screen typed(edit);
    int ink = typed.DarkIn(2, 1, 2 + w, 1 + lh);
    EXPECT_GT(ink, 5);
    EXPECT_LT(ink, w * lh / 2);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    DrainMessages();
    Screen selected(edit);
    EXPECT_GT(selected.DarkIn(2, 1, 2 + w, 1 + lh), w * lh / 2);
    EXPECT_EQ(selected.DarkIn(2 + w + 2, 1, 2 + w + 20, 1 + lh), 0) << "nothing inverted past the selection";
    EXPECT_EQ(Sel(), (DWORD)MAKELONG(0, 3));
}

TEST_F(Controls, TheCaretIsABarWhereTextGoesInWhileFocused) {
    int lh = LineHeight();
    Screen focused(edit);
    EXPECT_EQ(focused.DarkIn(2, 1, 3, 1 + lh), lh);
    EXPECT_EQ(focused.DarkIn(3, 0, 20, lh + 2), 0);
    Type(u"11");
    SendMessageW(edit, EM_SETSEL, 1, 1);
    DrainMessages();
    Screen moved(edit);
    int x = 2 + Width(u"1");
    EXPECT_EQ(moved.DarkIn(x, 1, x + 1, 1 + lh), lh);
    SendMessageW(edit, WM_TIMER, 1, 0);   // the blink, when the host fires timers
    DrainMessages();
    EXPECT_LT(Screen(edit).DarkIn(x, 1, x + 1, 1 + lh), lh);
    SendMessageW(edit, WM_TIMER, 1, 0);
    DrainMessages();
    EXPECT_EQ(Screen(edit).DarkIn(x, 1, x + 1, 1 + lh), lh);
    SetFocus(top);
    DrainMessages();
    EXPECT_LT(Screen(edit).DarkIn(x, 1, x + 1, 1 + lh), lh);
}

// A change repaints only the rows it touched; what shows is then what a
// repaint of the whole control shows, and the new text does show. Each
// pair leaves the caret, the selection and the rows' extents as they were,
// so only the text itself tells the rows apart.
TEST_F(Controls, WhatAChangeRepaintsShowsTheSameAsAWholeRepaint) {
    const struct {
        const char16_t* before;
        const char16_t* after;
    } kCases[] = {
        {u"abc", u"xyz"},                               // the first row, the same extent
        {u"aaa\r\nbbb", u"aaa\r\nccc"},                 // a row after an unchanged one
        {u"one\r\ntwo\r\nsix", u"one\r\nten\r\nsix"},   // a row between unchanged ones
        {u"one\r\ntwo\r\nthree", u"one\r\ntwo"},        // a row gone
        {u"1", u"1\r\n2\r\n3"},                         // rows added
    };
    const size_t count = (size_t)kScreenWidth * kScreenHeight;
    for (const auto& c : kCases) {
        SetWindowTextW(edit, c.before);
        DrainMessages();
        std::vector<uint32_t> before(ScreenPixels(), ScreenPixels() + count);
        SetWindowTextW(edit, c.after);
        DrainMessages();
        std::vector<uint32_t> changed(ScreenPixels(), ScreenPixels() + count);
        InvalidateRect(edit, nullptr, FALSE);
        DrainMessages();
        std::vector<uint32_t> whole(ScreenPixels(), ScreenPixels() + count);
        EXPECT_NE(changed, before) << "the new text shows";
        EXPECT_EQ(changed, whole) << "after a change from text of " << std::char_traits<char16_t>::length(c.before)
                                  << " units";
    }
}

TEST_F(Controls, TallTextScrollsToTheCaretAndShowsAScrollBar) {
    int right = ClientWidth(edit) - 7, h = ClientHeight(edit);
    Type(u"1");
    DrainMessages();
    EXPECT_EQ(Screen(edit).DarkIn(right, 0, right + 1, h), 0);
    std::u16string text;
    for (int i = 1; i <= 12; i++) text += u"line" + std::u16string(1, (char16_t)(u'a' + i)) + u"\r\n";
    text += u"last";
    SetWindowTextW(edit, text.c_str());
    SendMessageW(edit, EM_SETSEL, (WPARAM)text.size(), (LPARAM)text.size());
    DrainMessages();
    EXPECT_EQ(Screen(edit).DarkIn(right, 0, right + 1, h), h);
    std::u16string drawn = GdiDrawnTexts(edit, u"|");
    EXPECT_NE(drawn.find(u"last"), std::u16string::npos) << "the caret's line is in view";
    EXPECT_EQ(drawn.find(u"lineb"), std::u16string::npos) << "the first line scrolled away";
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 13);
}

TEST_F(Controls, LongTextWrapsAtTheWidth) {
    std::u16string text;
    for (int i = 0; i < 12; i++) text += u"123456 ";
    SetWindowTextW(edit, text.c_str());
    DrainMessages();
    std::u16string drawn = GdiDrawnTexts(edit, u"|");
    EXPECT_NE(drawn.find(u"|"), std::u16string::npos) << "more than one line";
    EXPECT_EQ(drawn.find(u"1234|56"), std::u16string::npos) << "no word cut in two";
}

TEST_F(Controls, ClipboardCommandsCutCopyAndPasteWithinTheLimit) {
    Type(u"12345");
    SendMessageW(edit, EM_SETSEL, 1, 3);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardPeekText(), u"23");
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(edit), u"145");
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), u"14523");
    SendMessageW(edit, WM_CHAR, 22, 0);   // Ctrl+V
    EXPECT_EQ(TextOf(edit), u"1452323");
    SendMessageW(edit, EM_LIMITTEXT, 8, 0);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), u"14523232") << "the paste is cut to the limit";
    SendMessageW(edit, WM_CHAR, u'9', 0);
    EXPECT_EQ(TextOf(edit), u"14523232");
    SendMessageW(edit, WM_CHAR, 26, 0);   // Ctrl+Z
    EXPECT_EQ(TextOf(edit), u"1452323");
    ClipboardPutText(u"a\r\nb");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, 22, 0);
    EXPECT_EQ(TextOf(edit), u"a\r\nb");
}

TEST_F(Controls, ACutWhileTheClipboardIsBusyLosesNothing) {
    Type(u"7*7");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ASSERT_TRUE(OpenClipboard(nullptr));
    SendMessageW(edit, WM_CUT, 0, 0);
    CloseClipboard();
    EXPECT_EQ(TextOf(edit), u"7*7");
}

TEST_F(Controls, SetTextIgnoresTheLimitAndTheBufferOf512HoldsIt) {
    SendMessageW(edit, EM_LIMITTEXT, 511, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 511);
    std::u16string longText(600, u'9');
    SetWindowTextW(edit, longText.c_str());
    EXPECT_EQ(GetWindowTextLengthW(edit), 600);
    WCHAR buffer[512];
    EXPECT_EQ(GetWindowTextW(edit, buffer, 512), 511);
    SendMessageW(edit, EM_SETSEL, 600, 600);
    SendMessageW(edit, WM_CHAR, u'1', 0);
    EXPECT_EQ(GetWindowTextLengthW(edit), 600);
}

TEST_F(Controls, ShiftArrowsFromTheKeyboardExtendTheSelection) {
    Type(u"abcd");
    InputKey(WM_KEYDOWN, VK_SHIFT, 0);
    InputKey(WM_KEYDOWN, VK_LEFT, 0);
    InputKey(WM_KEYUP, VK_LEFT, 0);
    InputKey(WM_KEYDOWN, VK_LEFT, 0);
    InputKey(WM_KEYUP, VK_LEFT, 0);
    InputKey(WM_KEYUP, VK_SHIFT, 0);
    DrainMessages();
    EXPECT_EQ(Sel(), (DWORD)MAKELONG(2, 4));
    InputKey(WM_KEYDOWN, VK_LEFT, 0);
    InputKey(WM_KEYUP, VK_LEFT, 0);
    DrainMessages();
    EXPECT_EQ(Sel(), (DWORD)MAKELONG(2, 2)) << "Left collapses the selection to its start";
    InputKey(WM_KEYDOWN, VK_BACK, 8);
    InputKey(WM_KEYUP, VK_BACK, 0);
    DrainMessages();
    EXPECT_EQ(TextOf(edit), u"acd");
}

TEST_F(Controls, TheStylusPlacesTheCaretAndDragsASelection) {
    Type(u"1234567");
    POINT o = {0, 0};
    ClientToScreen(edit, &o);
    int lh = LineHeight();
    int x2 = o.x + 2 + Width(u"12"), x5 = o.x + 2 + Width(u"12345");
    SetFocus(top);
    InputStylus(WM_LBUTTONDOWN, x2, o.y + lh / 2);
    DrainMessages();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Sel(), (DWORD)MAKELONG(2, 2));
    InputStylus(WM_MOUSEMOVE, x5, o.y + lh / 2);
    InputStylus(WM_LBUTTONUP, x5, o.y + lh / 2);
    DrainMessages();
    EXPECT_EQ(Sel(), (DWORD)MAKELONG(2, 5));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Controls, DialogCodesLeaveTabAndEscapeToTheDialog) {
    auto code = [&](HWND hwnd, UINT vk) {
        MSG msg = {hwnd, WM_KEYDOWN, vk, 0, 0, {0, 0}};
        return SendMessageW(hwnd, WM_GETDLGCODE, vk, (LPARAM)&msg);
    };
    LRESULT base = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    EXPECT_EQ(code(edit, VK_RETURN), base | DLGC_WANTALLKEYS);
    EXPECT_EQ(code(edit, VK_TAB), base);
    EXPECT_EQ(code(edit, VK_ESCAPE), base);
    HWND single =
        CreateWindowExW(0, u"EDIT", u"x", WS_CHILD | WS_VISIBLE, 0, 90, 100, 20, top, (HMENU)5, nullptr, nullptr);
    EXPECT_EQ(code(single, VK_RETURN), base);
    EXPECT_EQ(TextOf(single), u"x");
    SendMessageW(single, WM_CHAR, 13, 0);
    EXPECT_EQ(TextOf(single), u"x");
}

TEST_F(Controls, AButtonClicksOnReleaseInsideOnly) {
    HWND button = CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 20, 120, 60, 24, top,
                                  (HMENU)7, nullptr, nullptr);
    ASSERT_TRUE(button);
    POINT o = {0, 0};
    ClientToScreen(button, &o);
    InputStylus(WM_LBUTTONDOWN, o.x + 30, o.y + 12);
    DrainMessages();
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), BST_PUSHED);
    Screen pressed(button);
    EXPECT_GT(pressed.DarkIn(4, 4, 56, 20), 52 * 16 / 2) << "pressed looks inverted";
    InputStylus(WM_MOUSEMOVE, o.x + 100, o.y + 12);
    DrainMessages();
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), 0);
    InputStylus(WM_LBUTTONUP, o.x + 100, o.y + 12);
    DrainMessages();
    EXPECT_TRUE(g_commands.empty()) << "released outside: no click";
    InputStylus(WM_LBUTTONDOWN, o.x + 30, o.y + 12);
    InputStylus(WM_LBUTTONUP, o.x + 31, o.y + 13);
    DrainMessages();
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].wParam, MAKEWPARAM(7, BN_CLICKED));
    EXPECT_EQ(g_commands[0].lParam, (LPARAM)button);
    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    Screen idle(button);
    EXPECT_EQ(idle.DarkIn(0, 0, 60, 2), 120) << "a default button's border is two pixels";
}

TEST_F(Controls, StaticTextIsAlignedAsItsStyleSays) {
    struct Case {
        DWORD style;
        bool left, right;
    } cases[] = {{SS_LEFT, true, false}, {SS_RIGHT, false, true}, {SS_CENTER, false, false}};
    for (const Case& c : cases) {
        HWND label = CreateWindowExW(0, u"STATIC", u"ab", WS_CHILD | WS_VISIBLE | c.style, 10, 200, 200, 16, top,
                                     nullptr, nullptr, nullptr);
        DrainMessages();
        Screen s(label);
        EXPECT_EQ(s.DarkIn(0, 0, 40, 16) > 0, c.left) << c.style;
        EXPECT_EQ(s.DarkIn(160, 0, 200, 16) > 0, c.right) << c.style;
        EXPECT_GT(s.DarkIn(0, 0, 200, 16), 0);
        DestroyWindow(label);
    }
}

TEST_F(Controls, AnIconStaticDrawsTheIconItsTextNames) {
    HWND icon = CreateWindowExW(0, u"STATIC", MAKEINTRESOURCEW(101), WS_CHILD | WS_VISIBLE | SS_ICON, 10, 200, 21, 20,
                                top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(icon);
    DrainMessages();
    Screen s(icon);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(s.Pixel(x, y), TestPixel(24, x, y)) << x << "," << y;
    EXPECT_EQ(s.Pixel(12, 12), 0xFFFFFFu);
    HWND missing = CreateWindowExW(0, u"STATIC", MAKEINTRESOURCEW(999), WS_CHILD | WS_VISIBLE | SS_ICON, 40, 200, 21,
                                   20, top, nullptr, nullptr, nullptr);
    EXPECT_TRUE(missing) << "a missing icon is no failure";
    DrainMessages();
}

// Seeded random message streams to a real edit window (the fuzz target runs
// the same decoder on its input).
TEST(EditWindowProperty, RandomMessagesKeepTheInvariants) {
    std::mt19937 random(4242);
    for (int run = 0; run < 300; run++) {
        std::vector<uint8_t> bytes(1 + random() % 400);
        for (uint8_t& b : bytes) b = (uint8_t)random();
        std::string failure;
        ASSERT_TRUE(EditWindowRunOps(bytes.data(), bytes.size(), &failure)) << "run " << run << ": " << failure;
    }
}
