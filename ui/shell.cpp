// The application shell: the program entry, the single-instance rule, the
// main window with its menu bar and commands, the panel dialog that hosts
// the display, the editor and the keyboard, the About box and the message
// loop, which gives the editor's pre-handler the first look at the editor's
// messages and translates the accelerators for the main window, whichever
// of its children holds the focus (the editor, nearly always).
//
// Start-up loads the settings before any window exists; shut-down, however
// it is asked for, goes through the main window's destruction, which
// destroys the panel, whose destruction adds the editor text to the history;
// only after the loop has ended are the settings saved and the record freed.
// WM_HIBERNATE, which the system sends to a program that may be ended in
// the background, saves them at once as well, and keeps the editor text as
// the draft. Such a system starts the program with "/draft": the draft goes
// back into the editor at the start and is removed at a real exit, whose
// text joins the history. Started without it, the program neither reads
// nor removes a draft.
//
// Failures the user would otherwise never learn of are shown in a message
// box with the text of their standard-error line: a registry file that
// could not be read (once the main window exists), a document or address
// that could not be opened, and a failed save when the close was asked for
// in the window. Nothing shows once the session ends (SIGTERM, SIGINT), and
// a second copy that steps aside shows nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/ui.h"

HINSTANCE g_instance;
HWND g_menuBar;
HWND g_mainWindow;
HWND g_panel;
HWND g_editor;
HWND g_display;
HWND g_keyboard;
CalcState* g_calc;

// Handed to the shell on activation and setting changes.
static SHACTIVATEINFO s_activation;
// WM_ENDSESSION came: the program closes without showing anything more.
static bool s_sessionEnding;
// Started with "/draft": the program keeps its editor text across a discard.
static bool s_keepsDraft;
static const WCHAR kDraftSwitch[] = u"/draft";

// The menu bar stands over the bottom of the main window's default area.
constexpr int kMenuBarHeight = 26;
constexpr int kResourceTextSize = 100;
// A recorded failure names up to two paths of up to 4096 bytes each: the
// box shows it whole (its first and last lines when it is too tall).
constexpr int kRecordedFailureSize = 2 * 4096 + 512;

static const WCHAR kManualPath[] = u"\\Program Files\\vazuvevo2\\vazuvevo2.txt";
// The program's home page ships as an HTML page of the manual in its folder.
static const WCHAR kHomePagePath[] = u"\\Program Files\\vazuvevo2\\vazuvevo2.html";

static LPCDLGTEMPLATE LoadDialogTemplate(int id) {
    HRSRC found = FindResourceW(g_instance, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (found == nullptr) return nullptr;
    return (LPCDLGTEMPLATE)LockResource(LoadResource(g_instance, found));
}

static void ShowFailure(HWND owner, LPCWSTR text) {
    WCHAR title[kResourceTextSize] = {};
    LoadStringW(g_instance, IDS_APP_TITLE, title, kResourceTextSize);
    MessageBoxW(owner, text, title, MB_OK);
}

// The failure the registry recorded since the last look, if any.
static void ShowRecordedFailure(HWND owner) {
    static WCHAR text[kRecordedFailureSize];
    if (RegTakeFailureText(text, kRecordedFailureSize) == 0) return;
    if (!s_sessionEnding) ShowFailure(owner, text);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    g_calc = (CalcState*)std::calloc(1, sizeof(CalcState));
    if (g_calc == nullptr) return 0;
    CalcStateInit(g_calc);
    if (!InitInstance(instance, showCommand)) {
        std::free(g_calc);
        g_calc = nullptr;
        return 0;
    }
    s_keepsDraft = commandLine != nullptr && lstrcmpW(commandLine, kDraftSwitch) == 0;
    if (s_keepsDraft) RestoreDraft();
    ShowRecordedFailure(g_mainWindow);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAIN));

    MSG msg = {};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        if (g_editor != nullptr && msg.hwnd == g_editor &&
            EditPreHandler(msg.hwnd, msg.message, msg.wParam, msg.lParam))
            continue;
        if (IsDialogMessageW(msg.hwnd, &msg)) continue;
        if (TranslateAcceleratorW(g_mainWindow, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    ReleaseKeyboardBitmap();
    RegTakeFailureText(nullptr, 0);   // only what the save meets counts now
    SaveSettings(g_calc);
    if (s_keepsDraft) SaveDraft(nullptr);
    ShowRecordedFailure(nullptr);
    std::free(g_calc);
    g_calc = nullptr;
    return (int)msg.wParam;
}

BOOL InitInstance(HINSTANCE instance, int showCommand) {
    g_instance = instance;
    WCHAR className[kResourceTextSize] = {};
    WCHAR title[kResourceTextSize] = {};
    LoadStringW(instance, IDS_APP_CLASS, className, kResourceTextSize);
    LoadStringW(instance, IDS_APP_TITLE, title, kResourceTextSize);

    // One copy at a time: a second start brings the first one forward.
    HWND running = FindWindowW(className, title);
    if (running != nullptr) {
        SetForegroundWindow((HWND)((UINT_PTR)running | 1));
        return FALSE;
    }

    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    RegisterAnswerDisplayClass(instance);
    RegisterKeyboardClass(instance);

    // Its creation makes the menu bar (WM_CREATE).
    g_mainWindow = CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (g_mainWindow == nullptr) return FALSE;

    RECT rect;
    GetWindowRect(g_mainWindow, &rect);
    if (g_menuBar != nullptr)
        MoveWindow(g_mainWindow, rect.left, rect.top, rect.right, rect.bottom - kMenuBarHeight, FALSE);

    LoadKeyboardBitmap(instance);
    g_panel = CreateDialogIndirectParamW(instance, LoadDialogTemplate(IDD_PANEL), g_mainWindow, PanelDlgProc, 0);
    LimitEditText();

    ShowWindow(g_mainWindow, showCommand);
    UpdateWindow(g_mainWindow);
    ShowWindow(g_panel, showCommand);
    UpdateWindow(g_panel);
    return TRUE;
}

LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        g_menuBar = CreateMenuBar(hwnd);
        std::memset(&s_activation, 0, sizeof s_activation);
        s_activation.cbSize = sizeof s_activation;
        return 1;
    case WM_DESTROY:
        if (g_menuBar != nullptr) DestroyWindow(g_menuBar);
        if (g_panel != nullptr) DestroyWindow(g_panel);
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE: SHHandleWMActivate(hwnd, wParam, lParam, &s_activation, 0); return 0;
    case WM_SETTINGCHANGE: SHHandleWMSettingChange(hwnd, wParam, lParam, &s_activation); return 0;
    case WM_HIBERNATE:
        // The system may end a program in the background without asking (a
        // browser discards a hidden page): the settings are saved now as
        // they are, the editor text as the draft. Only a real exit adds the
        // editor text to the history.
        SaveSettings(g_calc);
        if (s_keepsDraft) KeepDraft();
        return 0;
    case WM_ENDSESSION:
        if (wParam) s_sessionEnding = true;
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:   // the OK button, Ctrl+Q
            SendMessageW(hwnd, WM_ACTIVATE, 0, (LPARAM)hwnd);
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case IDM_EXIT: DestroyWindow(hwnd); return 1;
        case IDM_ABOUT:
            DialogBoxIndirectParamW(g_instance, LoadDialogTemplate(IDD_ABOUT), hwnd, AboutDlgProc, 0);
            return 0;
        case IDM_PASTE: PasteIntoEdit(); return 1;
        case IDM_COPY: CopyEditSelection(); return 1;
        case IDM_CUT: CutEditSelection(); return 1;
        case IDM_ANSCOPY: CopyAnswerToClipboard(); return 1;
        case IDM_CLEAR: ClearEdit(); return 1;
        case IDM_MANUAL: OpenWithShell(kManualPath); return 1;
        case IDM_WEB: OpenWithShell(kHomePagePath); return 1;
        default: return 0;
        }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

INT_PTR PanelDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info = {};
        info.dwMask = SHIDIM_FLAGS;
        info.hDlg = dialog;
        info.dwFlags = SHIDIF_SIPDOWN;
        SHInitDialog(&info);
        g_editor = GetDlgItem(dialog, IDC_EDITOR);
        g_display = GetDlgItem(dialog, IDC_DISPLAY);
        g_keyboard = GetDlgItem(dialog, IDC_KEYBOARD);
        return TRUE;   // the focus goes to the first tab stop, the editor: typing goes there from the start
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDM_EXIT) return FALSE;
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        // An expression typed but never evaluated is remembered.
        SaveEditText();
        DestroyWindow(g_mainWindow);
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info = {};
        info.dwMask = SHIDIM_FLAGS;
        info.hDlg = dialog;
        info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
        SHInitDialog(&info);
        return TRUE;
    }
    case WM_COMMAND:
        // Its ok button; and Escape, which the dialog manager makes IDCANCEL,
        // closes it as it closes a message box.
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
        EndDialog(dialog, 1);
        return TRUE;
    default: return FALSE;
    }
}

HWND CreateMenuBar(HWND mainWindow) {
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = mainWindow;
    info.dwFlags = 0;
    info.nToolBarId = IDM_MAIN;
    info.hInstRes = g_instance;
    info.nBmpId = 0;
    info.cBmpImages = 0;
    if (!SHCreateMenuBar(&info)) return nullptr;
    return info.hwndMB;
}

void OpenWithShell(LPCWSTR pathOrAddress) {
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = 0;
    info.hwnd = nullptr;
    info.lpVerb = u"open";
    info.lpFile = pathOrAddress;
    info.lpParameters = u"";
    info.lpDirectory = nullptr;
    info.nShow = 0;
    // The shell itself says what it could not open, naming the file as it
    // lies on disk, which only it knows.
    ShellExecuteEx(&info);
}
