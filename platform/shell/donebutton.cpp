// SHInitDialog, and the "ok" button it can put in the top bar.
//
// The top bar belongs to the window manager; the "ok" button is a small
// topmost window of its own laid over the right end of the bar, so the bar's
// drawing need not know about dialogs. Each button serves one dialog
// (GWLP_USERDATA), sends it WM_COMMAND IDOK when tapped (pressed look while
// held, released inside), and is destroyed with that dialog.
#include <vector>

#include "platform/shell/shellpieces.h"

namespace {

const WCHAR kDoneClass[] = u"VzTopBarOk";
constexpr int kWidth = 30;
constexpr int kHeight = 20;
constexpr int kPressedSlot = 0;

struct DoneButton {
    HWND dialog;
    HWND button;
};
std::vector<DoneButton> g_buttons;

void PaintDone(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool pressed = GetWindowLongPtrW(hwnd, kPressedSlot) != 0;
    FillRect(dc, &rc, (HBRUSH)GetStockObject(pressed ? BLACK_BRUSH : WHITE_BRUSH));
    RECT edge = rc;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MONO);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, pressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
    DrawTextW(dc, u"ok", -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    EndPaint(hwnd, &ps);
}

void SetPressed(HWND hwnd, bool pressed) {
    if ((GetWindowLongPtrW(hwnd, kPressedSlot) != 0) == pressed) return;
    SetWindowLongPtrW(hwnd, kPressedSlot, pressed ? 1 : 0);
    InvalidateRect(hwnd, nullptr, TRUE);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&rc, pt) != FALSE;
}

LRESULT DoneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: PaintDone(hwnd); return 0;
    case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        SetPressed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) SetPressed(hwnd, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        bool click = GetCapture() == hwnd && Inside(hwnd, lParam);
        if (GetCapture() == hwnd) ReleaseCapture();
        SetPressed(hwnd, false);
        HWND dialog = (HWND)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        // Posted: the dialog may end and destroy this button in answer.
        if (click && IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED: SetPressed(hwnd, false); return 0;
    case WM_GETOBJECT: {
        // Listed with the dialog it serves.
        A11YNODE* node = A11yNodeAsked(wParam, lParam);
        if (!node) return FALSE;
        node->role = A11Y_ROLE_PUSH_BUTTON;
        node->owner = (HWND)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        if (GetWindowLongPtrW(hwnd, kPressedSlot)) node->states |= A11Y_STATE_PRESSED;
        RECT client;
        GetClientRect(hwnd, &client);
        A11yTapAt(&node->actions[A11Y_ACTION_PRESS], nullptr, client);
        return TRUE;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}   // namespace

void DoneButtonRegisterClass() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DoneProc;
    wc.cbWndExtra = (int)sizeof(void*);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kDoneClass;
    RegisterClassW(&wc);
}

void DoneButtonCreate(HWND dialog) {
    for (const DoneButton& done : g_buttons) {
        if (done.dialog == dialog) return;
    }
    int x = kScreenWidth - kWidth - 3;
    int y = (kTopBarHeight - kHeight) / 2;
    HWND button = CreateWindowExW(WS_EX_TOPMOST, kDoneClass, u"ok", WS_POPUP | WS_VISIBLE, x, y, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!button) return;
    SetWindowLongPtrW(button, GWLP_USERDATA, (LONG_PTR)dialog);
    g_buttons.push_back(DoneButton{dialog, button});
}

HWND DoneButtonOf(HWND dialog) {
    for (const DoneButton& done : g_buttons)
        if (done.dialog == dialog && IsWindow(done.button)) return done.button;
    return nullptr;
}

void DoneButtonDestroy(HWND dialog) {
    for (size_t i = 0; i < g_buttons.size(); i++) {
        if (g_buttons[i].dialog == dialog) {
            HWND button = g_buttons[i].button;
            g_buttons.erase(g_buttons.begin() + (long)i);
            if (IsWindow(button)) DestroyWindow(button);
            return;
        }
    }
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (!info || !info->hDlg || !IsWindow(info->hDlg)) return FALSE;
    if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
    HWND dialog = info->hDlg;
    DWORD flags = info->dwFlags;
    if (flags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG | SHIDIF_FULLSCREENNOMENUBAR)) {
        // The screen below the top bar, down to the menu bar when one shows.
        int bottom = (flags & SHIDIF_FULLSCREENNOMENUBAR) ? kScreenHeight : MenuBarVisibleTop();
        POINT origin{0, kTopBarHeight};
        if ((GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) && GetParent(dialog)) {
            ScreenToClient(GetParent(dialog), &origin);
        }
        MoveWindow(dialog, origin.x, origin.y, kScreenWidth, bottom - kTopBarHeight, TRUE);
    }
    if (flags & SHIDIF_DONEBUTTON) DoneButtonCreate(dialog);
    // SHIDIF_SIPDOWN: there is no input panel to put away.
    return TRUE;
}
