// The shell's commands that need the focus on the main window itself, which
// no script line can give it: the whole program (WinMain) runs in this
// process over a host whose input is a list of steps, and the registry is
// read back after WinMain has returned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/eval.h"
#include "platform/host_seam.h"
#include "platform/wm/windowrecord.h"
#include "tests/support/step_host.h"
#include "ui/ui.h"

namespace {

class UiInProcess : public CalculatorInProcess {
  protected:
    // The saved history, its entries joined by "|".
    static std::u16string SavedHistory() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZNT\\VazuVevo2", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return u"(no key)";
        WCHAR data[kHistorySize] = {};
        DWORD type = 0, size = sizeof data - sizeof(WCHAR);
        LONG result = RegQueryValueExW(key, u"History", nullptr, &type, (LPBYTE)data, &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return u"(no value)";
        std::u16string joined;
        for (const WCHAR* p = data; *p; p += std::char_traits<char16_t>::length(p) + 1) {
            if (!joined.empty()) joined += u'|';
            joined += p;
        }
        return joined;
    }
    // The stored draft, or "(none)".
    static std::u16string SavedDraft() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZNT\\VazuVevo2", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return u"(no key)";
        WCHAR data[1024] = {};
        DWORD type = 0, size = sizeof data - sizeof(WCHAR);
        LONG result = RegQueryValueExW(key, u"Draft", nullptr, &type, (LPBYTE)data, &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return u"(none)";
        return type == REG_SZ ? std::u16string(data) : u"(not REG_SZ)";
    }
    static void StoreDraft(LPCWSTR text) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZNT\\VazuVevo2", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExW(key, u"Draft", 0, REG_SZ, (const BYTE*)text, (DWORD)((lstrlenW(text) + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    static std::u16string EditorText() {
        WCHAR text[600] = {};
        GetWindowTextW(g_editor, text, 600);
        return text;
    }
};

void Ctrl(UINT letter) {
    InputKey(WM_KEYDOWN, VK_CONTROL, 0);
    InputKey(WM_KEYDOWN, letter, 0);
    InputKey(WM_KEYUP, letter, 0);
    InputKey(WM_KEYUP, VK_CONTROL, 0);
}

TEST_F(UiInProcess, CtrlQOnTheMainWindowClosesAndSavesTheEditorText) {
    int status = Run({
        [] { TypeText(u"8*8"); },
        [] { SetFocus(g_mainWindow); },
        [] { Ctrl('Q'); },
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(StepsRanOut()) << "Ctrl+Q did not close the program";
    EXPECT_EQ(SavedHistory(), u"8*8");
}

// A program that may be ended in the background (a browser's hidden page)
// is sent WM_HIBERNATE: it saves at once, the history as it stands; only
// the exit afterwards adds the editor text.
TEST_F(UiInProcess, HibernateSavesAtOnceWithoutTheEditorText) {
    static std::u16string afterHibernate;
    int status = Run({
        [] { TypeText(u"1+1"); },
        [] {
            InputKey(WM_KEYDOWN, VK_RETURN, 13);
            InputKey(WM_KEYUP, VK_RETURN, 0);
        },
        [] { TypeText(u"9*9"); },
        [] { SendMessageW(g_mainWindow, WM_HIBERNATE, 0, 0); },
        [] { afterHibernate = SavedHistory(); },
        [] { InputClose(); },
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(afterHibernate, u"1+1");
    EXPECT_EQ(SavedHistory(), u"1+1|9*9");
}

// Started with "/draft" (the page), the text typed before a hibernation
// comes back at the next start, the caret at its end, and stays out of the
// history until a real exit adds it and removes the draft. Started without
// it (the desktop), a stored draft is neither loaded nor removed.
TEST_F(UiInProcess, TheDraftComesBackOnlyWhereItIsKept) {
    struct Case {
        const char16_t* commandLine;
        const char16_t* editorAtStart;
        const char16_t* draftAfterHibernate;
        const char16_t* historyAfterHibernate;
        const char16_t* draftAtEnd;
        const char16_t* historyAtEnd;
    };
    const Case cases[] = {
        {u"/draft", u"7*7", u"7*712+", u"", u"(none)", u"7*712+"},
        {nullptr, u"", u"7*7", u"", u"7*7", u"12+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine ? "/draft" : "no switch");
        TearDown();
        SetUp();
        StoreDraft(u"7*7");
        static std::u16string atStart, draftAfter, historyAfter;
        static DWORD caret;
        WCHAR line[16] = {};
        if (c.commandLine) lstrcpyW(line, c.commandLine);
        int status = Run({
                             [] {
                                 atStart = EditorText();
                                 DWORD start = 0;
                                 SendMessageW(g_editor, EM_GETSEL, (WPARAM)&start, (LPARAM)&caret);
                             },
                             [] { TypeText(u"12+"); },
                             [] { SendMessageW(g_mainWindow, WM_HIBERNATE, 0, 0); },
                             [] {
                                 draftAfter = SavedDraft();
                                 historyAfter = SavedHistory();
                             },
                             [] { InputClose(); },
                         },
                         c.commandLine ? line : nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(atStart, c.editorAtStart);
        EXPECT_EQ(caret, (DWORD)atStart.size());
        EXPECT_EQ(draftAfter, c.draftAfterHibernate);
        EXPECT_EQ(historyAfter, c.historyAfterHibernate);
        EXPECT_EQ(SavedDraft(), c.draftAtEnd);
        EXPECT_EQ(SavedHistory(), c.historyAtEnd);
    }
}

TEST_F(UiInProcess, CtrlAOnTheMainWindowOpensTheAboutBox) {
    static std::u16string aboutTitle;
    int status = Run({
        [] { SetFocus(g_mainWindow); },
        [] { Ctrl('A'); },
        [] {
            // Inside the About box's own loop.
            WCHAR title[64] = {};
            GetWindowTextW(GetForegroundWindow(), title, 64);
            aboutTitle = title;
            SendMessageW(GetForegroundWindow(), WM_COMMAND, IDOK, 0);
        },
        [] { TypeText(u"2+2"); },
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(aboutTitle, u"About dolm2");
    EXPECT_EQ(SavedHistory(), u"2+2");
}

// Long use gives memory back: the records of the About box's windows are
// freed once it has closed, so with the box open for the 10,000th time as
// many window records exist as with it open for the 10th.
TEST_F(UiInProcess, WindowRecordsStayAsManyAfterTenThousandAboutBoxes) {
    static size_t atTenth, atLast;
    static std::u16string lastTitle;
    constexpr int kOpens = 10000;
    std::vector<std::function<void()>> steps;
    for (int open = 1; open <= kOpens; open++) {
        steps.push_back([] {
            SetFocus(g_mainWindow);
            Ctrl('A');
        });
        steps.push_back([open] {
            // Inside the About box's own loop.
            if (open == 10) atTenth = WindowRecordCount();
            if (open == kOpens) {
                atLast = WindowRecordCount();
                WCHAR title[64] = {};
                GetWindowTextW(GetForegroundWindow(), title, 64);
                lastTitle = title;
            }
            SendMessageW(GetForegroundWindow(), WM_COMMAND, IDOK, 0);
        });
    }
    EXPECT_EQ(Run(std::move(steps)), 0);
    EXPECT_EQ(lastTitle, u"About dolm2");
    EXPECT_GT(atTenth, 0u);
    EXPECT_EQ(atLast, atTenth);
}

// The panel's own "Exit" command destroys it, which takes the main window
// and the program with it, the editor text saved on the way.
TEST_F(UiInProcess, PanelExitCommandEndsTheProgram) {
    int status = Run({
        [] {
            TypeText(u"1+1");
            SendToEdit(WM_KEYDOWN, VK_RETURN, 0);
            TypeText(u"3*3");
        },
        [] { SendMessageW(g_panel, WM_COMMAND, IDM_EXIT, 0); },
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(StepsRanOut());
    EXPECT_EQ(SavedHistory(), u"1+1|3*3");
}

// The strip's pixels, in screen pixels as they are composed now.
std::vector<uint32_t> DisplayPixels() {
    RECT r;
    GetWindowRect(g_display, &r);
    const uint32_t* screen = ScreenPixels();
    std::vector<uint32_t> pixels;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) pixels.push_back(screen[y * kScreenWidth + x]);
    return pixels;
}

// A repaint the platform asks for over a corner of the strip draws the whole
// strip from the state as it is now, not only the corner.
TEST_F(UiInProcess, ForcedRepaintOfACornerRedrawsTheWholeStrip) {
    static std::vector<uint32_t> drawn, before, repainted;
    int status = Run({
        [] {
            SetAnswer(g_calc, 77777);
            PaintAnswerDisplay();
            drawn = DisplayPixels();
            SetAnswer(g_calc, 1);
            PaintAnswerDisplay();
            before = DisplayPixels();
            // The answer changes without a paint; then only a corner needs one.
            SetAnswer(g_calc, 77777);
            RECT corner = {0, 0, 3, 3};
            InvalidateRect(g_display, &corner, FALSE);
            UpdateWindow(g_display);
            repainted = DisplayPixels();
            SetAnswer(g_calc, 0);
        },
    });
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(drawn.empty());
    ASSERT_NE(drawn, before) << "the two answers should look different";
    EXPECT_EQ(repainted, drawn);
}

// Only stored settings could bring an angle mode or a base outside the
// display's letter tables; it then shows "?" and reads nothing outside them.
TEST_F(UiInProcess, ModesOutsideTheLetterTablesShowAQuestionMark) {
    static std::u16string shown[3];
    int status = Run({
        [] {
            g_calc->displayBase = 7;
            SetAngleMode(-1);
            PaintAnswerDisplay();
            shown[0] = GdiDrawnTexts(g_display, u" | ");
            g_calc->displayBase = kBaseHex;
            SetAngleMode(3);
            PaintAnswerDisplay();
            shown[1] = GdiDrawnTexts(g_display, u" | ");
            g_calc->displayBase = INT32_MIN;
            SetAngleMode(2);
            TypeText(u"12");
            SendToEdit(WM_KEYDOWN, VK_RETURN, 0);   // a base outside 0 to 3 formats as decimal
            shown[2] = GdiDrawnTexts(g_display, u" | ");
            g_calc->displayBase = kBaseDecimal;
            SetAngleMode(1);
        },
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown[0], u"0 | ? ?");
    EXPECT_EQ(shown[1], u"0 | ? H");
    EXPECT_EQ(shown[2], u"12 | G ?");
}

}   // namespace
