// Dialogs on the whole layer, in-process: building from a template, the font
// its point size gives the controls, the modal loop, the dialog keys of
// IsDialogMessageW, SHInitDialog and its "ok" button, driven through the
// host's input calls and a message pump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/gdi/canvas.h"
#include "tests/platform/shell/test_layer.h"

namespace {

// ---------------------------------------------------------------- templates

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Positions and sizes are in dialog units, not pixels. The order of the items is also their tab
// order, and the edit control is the one item here with WS_TABSTOP, so it is the control that
// WM_INITDIALOG names for the focus.
const DLGITEMTEMPLATE kPanelItems[] = {
    {kChild, 0, 2, 2, 134, 14, 1002, kProbeClass, u"Custom1"},
    {kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL, 0, 2, 18, 134, 48, 1003, u"EDIT",
     u""},
    {kChild, 0, 0, 69, 139, 75, 1004, kProbeClass, u"Custom2"},
};
// The count before the item pointer has to match the length of the array. WS_VISIBLE is left out
// on purpose: the building test checks that the panel stays hidden until it is shown.
const DLGTEMPLATE kPanel = {WS_CHILD | DS_SETFONT, 0, 0, 0, 139, 157, nullptr, 9, u"System", 3, kPanelItems};

// Tab stops 10, 11 and 13 (13 wants every key), 12 is none, 14 is hidden.
const DLGITEMTEMPLATE kKeysItems[] = {
    {kChild | WS_TABSTOP, 0, 0, 0, 40, 10, 10, kProbeClass, u"a"},
    {kChild | WS_TABSTOP, 0, 0, 12, 40, 10, 11, kProbeClass, u"b"},
    {kChild, 0, 0, 24, 40, 10, 12, kProbeClass, u"c"},
    {kChild | WS_TABSTOP, 0, 0, 36, 40, 10, 13, kProbeClass, u"d"},
    {WS_CHILD | WS_TABSTOP, 0, 0, 48, 40, 10, 14, kProbeClass, u"e"},
    {kChild | WS_TABSTOP | ES_MULTILINE, 0, 50, 0, 60, 30, 15, u"EDIT", u""},
};
// Neither a push button nor DS_SETFONT: Enter has no default button to press here, and the font
// test uses this dialog as its case without a font.
const DLGTEMPLATE kKeys = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 80, u"Keys", 0, nullptr, 6, kKeysItems};

// The default button has id 20 rather than IDOK, so a press of it can be told from the IDOK that
// Enter gives when there is no default. It also comes after the other button, so taking the first
// button found would give 21.
const DLGITEMTEMPLATE kButtonsItems[] = {
    {kChild | WS_TABSTOP, 0, 0, 0, 40, 10, 10, kProbeClass, u"a"},
    {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 20, 40, 12, 21, u"BUTTON", u"Other"},
    {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 50, 20, 40, 12, 20, u"BUTTON", u"Go"},
};
const DLGTEMPLATE kButtons = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 40, u"Buttons", 0, nullptr, 3, kButtonsItems};

const DLGITEMTEMPLATE kAboutItems[] = {
    {kChild | SS_LEFT, 0, 40, 10, 93, 8, 0xFFFF, u"STATIC", u"About text"},
};
// 140 by 82 units make 245 by 133 pixels (82 * 13 / 8 = 133.25). The modal tests use this box; it
// has no button, so Enter falls back to IDOK.
const DLGTEMPLATE kAbout = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 140, 82, u"About box", 8, u"System", 1, kAboutItems};
// The extended style is what matters here: it asks for the "ok" button without a call to
// SHInitDialog.
const DLGTEMPLATE kCaptionOk = {
    WS_POPUP | WS_CAPTION, WS_EX_CAPTIONOKBTN, 0, 0, 140, 82, u"Caption ok", 0, nullptr, 1, kAboutItems};

// The About box's texts in statics of its sizes, in its 8-point font.
const DLGITEMTEMPLATE kAboutTextItems[] = {
    {kChild | SS_LEFT | SS_NOPREFIX, 0, 40, 10, 93, 8, 31, u"STATIC", u"DolmCalculator2 Version 2.0"},
    {kChild | SS_LEFT | SS_NOPREFIX, 0, 40, 25, 82, 8, 32, u"STATIC", u"The VazuVevo2 developers"},
    {kChild | SS_LEFT | SS_NOPREFIX, 0, 7, 48, 126, 9, 33, u"STATIC", u"\\Program Files\\vazuvevo2\\"},
    {kChild | SS_RIGHT | SS_NOPREFIX, 0, 7, 58, 126, 8, 34, u"STATIC", u"vazuvevo2.html"},
};
// Same size and point size as kAbout, but each static has an id of its own so that the tests can
// find it with GetDlgItem.
const DLGTEMPLATE kAboutTexts = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 140, 82, u"About texts", 8, u"System", 4, kAboutTextItems};

// The first item can be made and the second cannot, so creation fails when the dialog already has
// a child.
const DLGITEMTEMPLATE kBadItems[] = {
    {kChild, 0, 0, 0, 10, 10, 1, kProbeClass, u"fine"},
    {kChild, 0, 0, 0, 10, 10, 2, u"NoSuchClass", u"missing"},
};
const DLGTEMPLATE kBad = {WS_CHILD, 0, 0, 0, 50, 50, nullptr, 0, nullptr, 2, kBadItems};

// ---------------------------------------------------------------- procedures

struct Seen {
    // Low words of wParam from WM_COMMAND in order of arrival, so a test can check both which
    // commands came and their sequence.
    std::vector<WORD> commands;
    LPARAM initParam = 0;
    // The control that WM_INITDIALOG passed in wParam, which is the proposed focus and not
    // necessarily the final one.
    HWND initFocus = nullptr;
    // Starts as TRUE so that the expected FALSE can come only from a check that really ran inside
    // the modal loop.
    BOOL ownerEnabledInLoop = TRUE;
    // Handed over here because the dialog procedures are lambdas without captures and cannot see
    // the test's locals.
    HWND owner = nullptr;
    HWND doneButton = nullptr;
    RECT rect = {};
    // What RecordingProc answers to WM_INITDIALOG: TRUE accepts the proposed focus, FALSE declines
    // it.
    INT_PTR initResult = TRUE;
};
// Shared by the tests and the dialog procedures, which are plain function pointers. A test must
// reset it before the dialog it wants to observe, or it reads what an earlier one left.
Seen g_seen;

// Posted, not sent, from WM_INITDIALOG: the procedure then receives it from the modal loop, when
// the dialog has been set up, and can check the state there or end the dialog.
constexpr UINT kCheck = WM_USER + 50;

// Records what arrives and leaves the rest to the dialog's default handling by answering FALSE. It
// does not end or destroy the dialog on a command, so one dialog can take several key presses in a
// row.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        g_seen.initParam = lParam;
        g_seen.initFocus = (HWND)wParam;
        return g_seen.initResult;
    case WM_COMMAND: g_seen.commands.push_back(LOWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

// Resets g_seen first, which also puts initResult back to TRUE. A test that wants another answer
// to WM_INITDIALOG must therefore set it and call CreateDialogIndirectParamW itself.
HWND Create(const DLGTEMPLATE* tmpl, HWND parent = nullptr, LPARAM param = 0) {
    g_seen = Seen{};
    return CreateDialogIndirectParamW(nullptr, tmpl, parent, RecordingProc, param);
}

// Subtracts the reference window's outer corner, not its client corner. The two agree for the
// panel, which has neither border nor caption; for a framed window the result would include the
// frame.
RECT RectIn(HWND window, HWND reference) {
    RECT r, ref;
    GetWindowRect(window, &r);
    GetWindowRect(reference, &ref);
    OffsetRect(&r, -ref.left, -ref.top);
    return r;
}

class DialogTest : public LayerTest {};

// ---------------------------------------------------------------- building

TEST_F(DialogTest, PanelTemplateBuildsItsControlsInPixels) {
    HWND main = MakeTopLevel(u"Main");
    HWND panel = Create(&kPanel, main, 1234);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetParent(panel), main);
    EXPECT_TRUE(GetWindowLongPtrW(panel, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(g_seen.initParam, 1234);

    // The expected pixels follow from x * 7 / 4 and y * 13 / 8, rounded to nearest. For item 1002,
    // x is 2 * 7 / 4 = 3.5, so 4; the width is 134 * 7 / 4 = 234.5, so 235; y is 3.25, so 3; and
    // the height is 22.75, so 23. Position and size are rounded separately, and the right and
    // bottom edges are their sums.
    struct Expect {
        int id;
        LPCWSTR text;
        RECT rect;   // pixels in the panel
    } expected[] = {
        {1002, u"Custom1", {4, 3, 4 + 235, 3 + 23}},
        {1003, u"", {4, 29, 4 + 235, 29 + 78}},
        {1004, u"Custom2", {0, 112, 243, 112 + 122}},
    };
    for (const Expect& e : expected) {
        HWND control = GetDlgItem(panel, e.id);
        ASSERT_NE(control, nullptr) << e.id;
        EXPECT_EQ(GetDlgCtrlID(control), e.id);
        EXPECT_EQ(GetParent(control), panel);
        EXPECT_EQ(TextOf(control), e.text) << e.id;
        RECT r = RectIn(control, panel);
        EXPECT_TRUE(EqualRect(&r, &e.rect))
            << e.id << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // The keyboard control covers the width of the screen and 120 rows.
    RECT keyboard = RectIn(GetDlgItem(panel, 1004), panel);
    EXPECT_GE(keyboard.right - keyboard.left, 232);
    EXPECT_GE(keyboard.bottom - keyboard.top, 120);
    RECT whole;
    GetWindowRect(panel, &whole);
    // The template's 139 units become 243 pixels (243.25 rounded).
    EXPECT_GE(whole.right - whole.left, kScreenWidth);
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(panel, 1003), GWL_STYLE) & (ES_MULTILINE | WS_TABSTOP | WS_VSCROLL),
              (LONG_PTR)(ES_MULTILINE | WS_TABSTOP | WS_VSCROLL));
    // WM_INITDIALOG named the first tab stop and, answered TRUE, focused it.
    EXPECT_EQ(g_seen.initFocus, GetDlgItem(panel, 1003));
    EXPECT_EQ(GetFocus(), GetDlgItem(panel, 1003));
    // The template had no WS_VISIBLE: the program shows the panel itself.
    EXPECT_FALSE(IsWindowVisible(panel));
    // The panel is a child of main, so destroying main must take the panel with it.
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(panel));
}

TEST_F(DialogTest, InitDialogAnsweringFalseLeavesTheFocusAlone) {
    HWND main = MakeTopLevel(u"Main");
    g_seen = Seen{};
    // Set after the reset and before creation, since WM_INITDIALOG arrives during the create call.
    g_seen.initResult = FALSE;
    HWND panel = CreateDialogIndirectParamW(nullptr, &kPanel, main, RecordingProc, 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(GetFocus(), GetDlgItem(panel, 1003));
    DestroyWindow(main);
}

TEST_F(DialogTest, ProcedureAnswersThroughMsgResult) {
    HWND main = MakeTopLevel(u"Main");
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, &kPanel, main,
        [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
            if (m != WM_USER + 7) return FALSE;
            // The procedure's own return value says only that the message was handled; the
            // sender's result travels through this slot. Hence SendMessageW is expected to give 77
            // and not TRUE.
            SetWindowLongPtrW(d, DWLP_MSGRESULT, 77);
            return TRUE;
        },
        0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageW(dialog, WM_USER + 7, 0, 0), 77);
    SetWindowLongPtrW(dialog, DWLP_USER, 5);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 5);
    EXPECT_NE(GetWindowLongPtrW(dialog, DWLP_DLGPROC), 0);
    DestroyWindow(main);
}

TEST_F(DialogTest, ControlThatCannotBeMadeFailsTheDialog) {
    HWND main = MakeTopLevel(u"Main");
    // One bad control fails the whole dialog: the caller gets null, not a dialog with a gap in it.
    EXPECT_EQ(Create(&kBad, main), nullptr);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, nullptr, main, RecordingProc, 0), nullptr);
    DestroyWindow(main);
}

TEST_F(DialogTest, DialogUnitsMapWithBaseSevenByThirteen) {
    EXPECT_EQ(LOWORD(GetDialogBaseUnits()), 7);
    EXPECT_EQ(HIWORD(GetDialogBaseUnits()), 13);
    // These are the edges of item 1004 in units: 69 * 13 / 8 = 112.125 gives 112, 139 * 7 / 4 =
    // 243.25 gives 243, and 144 * 13 / 8 is exactly 234.
    RECT r = {0, 69, 139, 144};
    ASSERT_TRUE(MapDialogRect(nullptr, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 112);
    EXPECT_EQ(r.right, 243);
    EXPECT_EQ(r.bottom, 234);
}

// ---------------------------------------------------------------- fonts

HGDIOBJ FontOf(HWND window) { return (HGDIOBJ)SendMessageW(window, WM_GETFONT, 0, 0); }

TEST_F(DialogTest, TemplatePointSizeChoosesTheFontOfItsControls) {
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    HWND main = MakeTopLevel(u"Main");
    // 9 points: the panel and its editor keep the system font.
    HWND panel = Create(&kPanel, main);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(FontOf(panel), system);
    EXPECT_EQ(FontOf(GetDlgItem(panel, 1003)), system);
    // No DS_SETFONT: no font is given, the controls draw with their own.
    HWND keys = Create(&kKeys);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(FontOf(keys), nullptr);
    EXPECT_EQ(FontOf(GetDlgItem(keys, 15)), nullptr);
    // 8 points: a smaller font, shared by every control and every such dialog.
    HWND about = Create(&kAboutTexts);
    HWND again = Create(&kAboutTexts);
    ASSERT_NE(about, nullptr);
    ASSERT_NE(again, nullptr);
    HGDIOBJ small = FontOf(about);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, system);
    EXPECT_EQ(FontOf(again), small);
    for (const DLGITEMTEMPLATE& item : kAboutTextItems) EXPECT_EQ(FontOf(GetDlgItem(about, item.id)), small);
    // The canvas is needed only for its device context. The first metrics are taken before a font
    // is selected, so they describe the default system font.
    Canvas c(1, 1);
    TEXTMETRICW systemMetrics = {}, smallMetrics = {};
    GetTextMetricsW(c.dc, &systemMetrics);
    SelectObject(c.dc, small);
    GetTextMetricsW(c.dc, &smallMetrics);
    EXPECT_LT(smallMetrics.tmHeight, systemMetrics.tmHeight);
    for (HWND d : {about, again, keys, panel, main}) DestroyWindow(d);
}

TEST_F(DialogTest, AboutBoxTextsStandWholeInTheirStatics) {
    HWND about = Create(&kAboutTexts);
    ASSERT_NE(about, nullptr);
    ShowWindow(about, SW_SHOW);
    // Lets the statics paint before their pixels are read further down.
    Pump();
    for (const DLGITEMTEMPLATE& item : kAboutTextItems) {
        // Copying each char16_t into a char works because these texts are plain ASCII.
        SCOPED_TRACE(std::string(item.text, item.text + std::char_traits<char16_t>::length(item.text)));
        HWND control = GetDlgItem(about, item.id);
        ASSERT_NE(control, nullptr);
        RECT room;
        GetClientRect(control, &room);
        // The low five bits of a static's style hold its type. SS_RIGHT is one value among several
        // there and not a flag, so the field is masked and compared. The format has to match the
        // static's own drawing for the pixel comparison to hold.
        UINT format = DT_WORDBREAK | DT_NOPREFIX | ((item.style & 0x1F) == SS_RIGHT ? DT_RIGHT : 0);
        // Measured with the font the static was given, the text takes one
        // line within the static.
        Canvas c(room.right, room.bottom);
        HGDIOBJ font = FontOf(control);
        if (font) SelectObject(c.dc, font);
        // The width is fixed and the height starts at 0: DT_CALCRECT grows the bottom by one line
        // height for each line. A text too wide for its static would wrap, and need.bottom would
        // then exceed tmHeight.
        RECT need = {0, 0, room.right, 0};
        DrawTextW(c.dc, item.text, -1, &need, format | DT_CALCRECT);
        TEXTMETRICW tm = {};
        GetTextMetricsW(c.dc, &tm);
        EXPECT_EQ(need.bottom, tm.tmHeight);
        EXPECT_LE(need.bottom, room.bottom);
        EXPECT_LE(need.right, room.right);
        // And the static drew it with that font.
        SetBkMode(c.dc, TRANSPARENT);
        DrawTextW(c.dc, item.text, -1, &room, format);
        HDC shown = GetDC(control);
        // Counts mismatches over the whole client area, so a wrong font, alignment, offset or
        // colour shows up as a number instead of a failure for each pixel.
        int differing = 0;
        for (int y = 0; y < room.bottom; y++)
            for (int x = 0; x < room.right; x++) differing += GetPixel(shown, x, y) != c.At(x, y);
        ReleaseDC(control, shown);
        EXPECT_EQ(differing, 0);
    }
    DestroyWindow(about);
}

// ---------------------------------------------------------------- modal loop

TEST_F(DialogTest, ModalLoopDisablesTheOwnerUntilEndDialog) {
    HWND main = MakeTopLevel(u"Main");
    g_seen = Seen{};
    g_seen.owner = main;
    // Static so that the lambda can reach it without a capture; the test needs the handle after
    // the call, to see that the dialog is gone.
    static HWND s_dialog;
    INT_PTR result = DialogBoxIndirectParamW(
        nullptr, &kAbout, main,
        [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
            if (m == WM_INITDIALOG) {
                s_dialog = d;
                PostMessageW(d, kCheck, 0, 0);
                return TRUE;
            }
            if (m == kCheck) {
                g_seen.ownerEnabledInLoop = IsWindowEnabled(g_seen.owner);
                EXPECT_EQ(GetForegroundWindow(), d);
                // The second argument becomes the return value of DialogBoxIndirectParamW. Since
                // that call does not return before the dialog has ended, all checks on the running
                // dialog sit inside the procedure.
                EndDialog(d, 42);
                return TRUE;
            }
            return FALSE;
        },
        0);
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(g_seen.ownerEnabledInLoop);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_FALSE(IsWindow(s_dialog));
    EXPECT_EQ(GetForegroundWindow(), main);
    DestroyWindow(main);
}

TEST_F(DialogTest, ModalLoopEndsOnQuitAndLeavesTheQuitForTheOuterLoop) {
    HWND main = MakeTopLevel(u"Main");
    INT_PTR result = DialogBoxIndirectParamW(
        nullptr, &kAbout, main,
        [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
            // The quit is requested before the loop fetches its first message, and EndDialog is
            // never called here, so WM_QUIT alone has to end the loop.
            if (m == WM_INITDIALOG) PostQuitMessage(7);
            return m == WM_INITDIALOG;
        },
        0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IsWindowEnabled(main));
    MSG msg;
    // The exit code 7 must survive the dialog's loop. Taking the message out also keeps it from
    // ending a later loop on this queue.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    DestroyWindow(main);
}

TEST_F(DialogTest, StylusToTheDisabledOwnerGoesNowhereWhileModal) {
    static HWND s_main;
    s_main = MakeTopLevel(u"Main");
    // Must still be empty after the dialog has closed: an entry would mean that a message reached
    // the owner's child.
    g_probeLog.clear();
    HWND probe = CreateWindowExW(0, kProbeClass, u"p", WS_CHILD | WS_VISIBLE, 0, 200, 100, 40, s_main, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(probe, nullptr);
    DialogBoxIndirectParamW(
        nullptr, &kAbout, s_main,
        [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
            if (m == WM_INITDIALOG) {
                // The About box is 133 px high, centred: the bottom rows
                // still show the owner's probe window.
                InputStylus(WM_LBUTTONDOWN, 10, 255);
                InputStylus(WM_LBUTTONUP, 10, 255);
                PostMessageW(d, kCheck, 0, 0);
                return TRUE;
            }
            if (m == kCheck) EndDialog(d, 1);
            return FALSE;
        },
        0);
    EXPECT_TRUE(g_probeLog.empty());
    DestroyWindow(s_main);
}

TEST_F(DialogTest, ModalDialogTakesTheKeysFromItsOwner) {
    // The owner's editor had the focus; while the dialog runs, keys go to
    // the dialog (Enter presses IDOK there), never to the disabled owner.
    HWND main = MakeTopLevel(u"Main");
    HWND panel = Create(&kPanel, main);
    ShowWindow(panel, SW_SHOW);
    HWND editor = GetDlgItem(panel, 1003);
    ASSERT_EQ(GetFocus(), editor);
    // Creating the panel filled g_seen, and the lambda below appends to its commands.
    g_seen = Seen{};
    INT_PTR result = DialogBoxIndirectParamW(
        nullptr, &kAbout, main,
        [](HWND d, UINT m, WPARAM wParam, LPARAM) -> INT_PTR {
            if (m == WM_INITDIALOG) {
                // A visible letter comes first: if keys still went to the owner's editor, the Z
                // would appear in its text, which is checked below.
                InputKey(WM_KEYDOWN, 'Z', u'z');
                InputKey(WM_KEYUP, 'Z', 0);
                InputKey(WM_KEYDOWN, VK_RETURN, 13);
                InputKey(WM_KEYUP, VK_RETURN, 0);
                return TRUE;
            }
            if (m == WM_COMMAND) {
                g_seen.commands.push_back(LOWORD(wParam));
                // Ending with the command id lets the result show which command Enter produced:
                // IDOK, as kAbout has no default button.
                EndDialog(d, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        },
        0);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(TextOf(editor), u"");
    // Closing the dialog gives the focus back to the control that had it before, not just to the
    // owner window.
    EXPECT_EQ(GetFocus(), editor);
    DestroyWindow(main);
}

// ---------------------------------------------------------------- IsDialogMessageW

TEST_F(DialogTest, DialogKeysActOnlyOnTheirDialog) {
    HWND dialog = Create(&kKeys);
    ASSERT_NE(dialog, nullptr);
    HWND a = GetDlgItem(dialog, 10), b = GetDlgItem(dialog, 11), d = GetDlgItem(dialog, 13);
    HWND edit = GetDlgItem(dialog, 15);
    // The probe's user data decides which keys it claims: with DLGC_WANTALLKEYS the dialog leaves
    // Tab to it, and with 0, set further down, Tab moves on.
    SetWindowLongPtrW(d, GWLP_USERDATA, DLGC_WANTALLKEYS);
    EXPECT_EQ(GetFocus(), a);

    HWND other = MakeTopLevel(u"Other");
    HWND otherDialog = Create(&kKeys);
    // Creating the second dialog moved the focus to its own first tab stop, so it is put back
    // before the checks that nothing happens.
    SetFocus(a);
    g_seen = Seen{};
    // Not for this dialog, or not a dialog at all: 0, and nothing happens.
    MSG toNoDialog = KeyMessage(other, VK_TAB);
    EXPECT_EQ(IsDialogMessageW(other, &toNoDialog), 0);
    EXPECT_EQ(IsDialogMessageW(dialog, &toNoDialog), 0);
    MSG toControl = KeyMessage(a, VK_RETURN);
    EXPECT_EQ(IsDialogMessageW(a, &toControl), 0);             // the control is no dialog
    EXPECT_EQ(IsDialogMessageW(otherDialog, &toControl), 0);   // nor is another dialog its own
    EXPECT_EQ(IsDialogMessageW(nullptr, &toControl), 0);
    EXPECT_EQ(IsDialogMessageW(dialog, nullptr), 0);
    EXPECT_TRUE(g_seen.commands.empty());
    EXPECT_EQ(GetFocus(), a);

    // Keys and messages it does not act on.
    MSG letter = KeyMessage(a, 'A');
    EXPECT_EQ(IsDialogMessageW(dialog, &letter), 0);
    // Only the key going down navigates. The character and the key-up of the same Tab must be
    // declined, or one press could move the focus more than once.
    MSG tabChar = {a, WM_CHAR, 9, 0, 0, {}};
    EXPECT_EQ(IsDialogMessageW(dialog, &tabChar), 0);
    MSG tabUp = {a, WM_KEYUP, VK_TAB, 0, 0, {}};
    EXPECT_EQ(IsDialogMessageW(dialog, &tabUp), 0);
    EXPECT_EQ(GetFocus(), a);

    // Tab moves among the visible tab stops: a -> b -> d (c is none, e hidden).
    MSG tab = KeyMessage(a, VK_TAB);
    EXPECT_NE(IsDialogMessageW(dialog, &tab), 0);
    EXPECT_EQ(GetFocus(), b);
    // The same message is reused for each step; its target is changed by hand to follow the focus,
    // as it would in a real queue.
    tab.hwnd = b;
    EXPECT_NE(IsDialogMessageW(dialog, &tab), 0);
    EXPECT_EQ(GetFocus(), d);
    // d wants every key: the dialog leaves Tab to it.
    tab.hwnd = d;
    EXPECT_EQ(IsDialogMessageW(dialog, &tab), 0);
    EXPECT_EQ(GetFocus(), d);
    SetWindowLongPtrW(d, GWLP_USERDATA, 0);
    EXPECT_NE(IsDialogMessageW(dialog, &tab), 0);
    EXPECT_EQ(GetFocus(), edit);
    // From the multi-line edit Tab still moves on, and wraps.
    tab.hwnd = edit;
    EXPECT_NE(IsDialogMessageW(dialog, &tab), 0);
    EXPECT_EQ(GetFocus(), a);
    // Shift+Tab goes back, wrapping to the last.
    InputKey(WM_KEYDOWN, VK_SHIFT, 0);
    // The Tab message is handed over directly, but Shift goes in as host input and has to be
    // pumped first, so that it counts as held when the dialog looks at it.
    Pump();
    tab.hwnd = a;
    EXPECT_NE(IsDialogMessageW(dialog, &tab), 0);
    EXPECT_EQ(GetFocus(), edit);
    // Released again, or the keys tested below would count as shifted.
    InputKey(WM_KEYUP, VK_SHIFT, 0);
    Pump();

    // Enter in the multi-line edit is the edit's; elsewhere it presses IDOK
    // (no default button here); Escape presses IDCANCEL.
    g_seen.commands.clear();
    MSG enterInEdit = KeyMessage(edit, VK_RETURN);
    EXPECT_EQ(IsDialogMessageW(dialog, &enterInEdit), 0);
    EXPECT_TRUE(g_seen.commands.empty());
    MSG enter = KeyMessage(a, VK_RETURN);
    EXPECT_NE(IsDialogMessageW(dialog, &enter), 0);
    MSG escape = KeyMessage(b, VK_ESCAPE);
    EXPECT_NE(IsDialogMessageW(dialog, &escape), 0);
    // A key addressed to the dialog window itself belongs to that dialog just as one for its
    // controls does.
    MSG enterOnDialog = KeyMessage(dialog, VK_RETURN);
    EXPECT_NE(IsDialogMessageW(dialog, &enterOnDialog), 0);
    EXPECT_EQ(g_seen.commands, (std::vector<WORD>{IDOK, IDCANCEL, IDOK}));

    // Closing a dialog is its cancel.
    g_seen.commands.clear();
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    // WM_CLOSE only sends IDCANCEL. RecordingProc notes the command without closing anything, so
    // the window must survive.
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(g_seen.commands, (std::vector<WORD>{IDCANCEL}));
    DestroyWindow(dialog);
    DestroyWindow(otherDialog);
    DestroyWindow(other);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonOrTheFocusedOne) {
    HWND dialog = Create(&kButtons);
    ASSERT_NE(dialog, nullptr);
    // The reply packs two values: the button id in the low word and DC_HASDEFID in the high word,
    // which says that the id is meaningful.
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), 20);
    EXPECT_EQ(HIWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), DC_HASDEFID);
    // Item 10 is no button, so Enter there goes to the default button, 20.
    MSG enter = KeyMessage(GetDlgItem(dialog, 10), VK_RETURN);
    EXPECT_NE(IsDialogMessageW(dialog, &enter), 0);
    // On a push button, Enter presses that button.
    enter.hwnd = GetDlgItem(dialog, 21);
    EXPECT_NE(IsDialogMessageW(dialog, &enter), 0);
    EXPECT_EQ(g_seen.commands, (std::vector<WORD>{20, 21}));
    DestroyWindow(dialog);
}

TEST_F(DialogTest, MessageLoopOfTheProgramPassesKeysOnToTheEditor) {
    // The program's loop offers each message with its own target as the
    // dialog; a key for the editor is not a dialog key, so it goes on to
    // TranslateMessage and the edit control.
    HWND main = MakeTopLevel(u"Main");
    HWND panel = Create(&kPanel, main);
    ShowWindow(panel, SW_SHOW);
    HWND editor = GetDlgItem(panel, 1003);
    ASSERT_EQ(GetFocus(), editor);
    InputKey(WM_KEYDOWN, 'X', u'x');
    InputKey(WM_KEYUP, 'X', 0);
    InputKey(WM_KEYDOWN, VK_RETURN, 13);
    InputKey(WM_KEYUP, VK_RETURN, 0);
    InputKey(WM_KEYDOWN, VK_TAB, 9);
    InputKey(WM_KEYUP, VK_TAB, 0);
    MSG msg;
    int handledByDialog = 0;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        // True would mean that the message has been used up, and it must then not be translated or
        // dispatched as well. Here msg.hwnd is the editor, which is no dialog, so nothing may be
        // taken, not even Tab.
        if (IsDialogMessageW(msg.hwnd, &msg)) {
            handledByDialog++;
            continue;
        }
        // Turns the key press into the WM_CHAR that the editor inserts; without it, the text would
        // stay empty.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(handledByDialog, 0);
    // Compares the x and the line break of Enter, three characters in all. Whatever the editor
    // makes of the Tab after them is left open.
    EXPECT_EQ(TextOf(editor).substr(0, 3), u"x\r\n");
    EXPECT_EQ(GetFocus(), editor);
    DestroyWindow(main);
}

// ---------------------------------------------------------------- SHInitDialog and the "ok" button

INT_PTR AboutLikeProc(HWND d, UINT m, WPARAM wParam, LPARAM) {
    if (m == WM_INITDIALOG) {
        SHINITDLGINFO info = {SHIDIM_FLAGS, d, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
        EXPECT_TRUE(SHInitDialog(&info));
        // The size and the button are checked from the loop, after SHInitDialog has done its work
        // and WM_INITDIALOG has returned.
        PostMessageW(d, kCheck, 0, 0);
        return TRUE;
    }
    if (m == kCheck) {
        GetWindowRect(d, &g_seen.rect);
        // Twelve pixels in from the right edge of the screen and halfway down the top bar, a point
        // on the "ok" button.
        POINT ok{kScreenWidth - 12, kTopBarHeight / 2};
        // Kept for the test, which checks after the dialog has ended that this window is gone too.
        g_seen.doneButton = WindowFromPoint(ok);
        // Tap the "ok" button; the loop delivers the tap.
        InputStylus(WM_LBUTTONDOWN, ok.x, ok.y);
        InputStylus(WM_LBUTTONUP, ok.x, ok.y);
        return TRUE;
    }
    // The tap comes back as an ordinary IDOK command. Ending the dialog is the procedure's job,
    // and the 1 it passes is the result the tests expect.
    if (m == WM_COMMAND && LOWORD(wParam) == IDOK) {
        g_seen.commands.push_back(IDOK);
        EndDialog(d, 1);
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, FullScreenDialogWithOkButtonInTheTopBar) {
    HWND main = MakeTopLevel(u"Main");
    g_seen = Seen{};
    INT_PTR result = DialogBoxIndirectParamW(nullptr, &kAbout, main, AboutLikeProc, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_seen.commands, (std::vector<WORD>{IDOK}));
    // Full screen means everything below the top bar, which stays free for the "ok" button.
    RECT below = {0, kTopBarHeight, kScreenWidth, kScreenHeight};
    EXPECT_TRUE(EqualRect(&g_seen.rect, &below))
        << g_seen.rect.left << "," << g_seen.rect.top << "," << g_seen.rect.right << "," << g_seen.rect.bottom;
    ASSERT_NE(g_seen.doneButton, nullptr);
    EXPECT_NE(g_seen.doneButton, main);
    EXPECT_FALSE(IsWindow(g_seen.doneButton));   // went with the dialog
    DestroyWindow(main);
}

TEST_F(DialogTest, CaptionOkStyleGivesTheSameButton) {
    HWND main = MakeTopLevel(u"Main");
    g_seen = Seen{};
    INT_PTR result = DialogBoxIndirectParamW(
        nullptr, &kCaptionOk, main,
        [](HWND d, UINT m, WPARAM wParam, LPARAM lParam) -> INT_PTR {
            // WM_INITDIALOG is answered here and not passed on, so SHInitDialog is not called and
            // the button can come only from the window style. The later messages share
            // AboutLikeProc, which finds and taps it at the same point.
            if (m == WM_INITDIALOG) {
                PostMessageW(d, kCheck, 0, 0);
                return TRUE;
            }
            return AboutLikeProc(d, m, wParam, lParam);
        },
        0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_seen.commands, (std::vector<WORD>{IDOK}));
    EXPECT_FALSE(IsWindow(g_seen.doneButton));
    DestroyWindow(main);
}

}   // namespace
