// The "BUTTON" class: a push button. Pressed by the stylus it takes the
// capture and shows pressed (inverted) while the stylus is held over it;
// released over it, it sends WM_COMMAND(id, BN_CLICKED) to its parent.
// Space does the same from the keyboard, BM_CLICK from the program. A
// BS_DEFPUSHBUTTON is drawn with a thicker border.
//
// The state is a few flags in the first cbWndExtra slot; the font it was
// given (controls.cpp) is in the second.
#include "platform/controls/controls.h"
#include "platform/wm/wm.h"

namespace {

constexpr LONG_PTR kPressed = 1;    // drawn pressed
constexpr LONG_PTR kTracking = 2;   // the stylus went down on it and is held
constexpr LONG_PTR kSpace = 4;      // the space key went down on it
constexpr LONG_PTR kFocused = 8;

LONG_PTR FlagsOf(HWND hwnd) { return GetWindowLongPtrW(hwnd, 0); }

void SetFlags(HWND hwnd, LONG_PTR flags) {
    LONG_PTR old = FlagsOf(hwnd);
    if (old == flags) return;
    SetWindowLongPtrW(hwnd, 0, flags);
    InvalidateRect(hwnd, nullptr, FALSE);
}

bool IsDefault(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON; }

// Tells the parent; the parent may destroy the button meanwhile, so
// nothing here touches it afterwards.
void Click(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), (LPARAM)hwnd);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&rc, p) != 0;
}

void Frame(HDC dc, const RECT& r, int thickness) {
    int w = r.right - r.left, h = r.bottom - r.top;
    PatBlt(dc, r.left, r.top, w, thickness, BLACKNESS);
    PatBlt(dc, r.left, r.bottom - thickness, w, thickness, BLACKNESS);
    PatBlt(dc, r.left, r.top, thickness, h, BLACKNESS);
    PatBlt(dc, r.right - thickness, r.top, thickness, h, BLACKNESS);
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    LONG_PTR flags = FlagsOf(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    int border = IsDefault(hwnd) ? 2 : 1;
    Frame(dc, rc, border);
    RECT inner = rc;
    InflateRect(&inner, -border, -border);
    std::u16string text = ControlText(hwnd);
    ControlTextColours(dc, hwnd);
    ControlSelectFont(dc, hwnd);
    DrawTextW(dc, text.data(), (int)text.size(), &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (flags & kPressed) {
        PatBlt(dc, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, DSTINVERT);
    } else if (flags & kFocused) {
        RECT focus = inner;
        InflateRect(&focus, -2, -2);
        if (!IsRectEmpty(&focus)) DrawFocusRect(dc, &focus);
    }
    EndPaint(hwnd, &ps);
}

}   // namespace

LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LONG_PTR flags = FlagsOf(hwnd);
    switch (message) {
    case WM_LBUTTONDOWN:
        SetFlags(hwnd, flags | kPressed | kTracking);
        SetCapture(hwnd);
        if (GetFocus() != hwnd) SetFocus(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (flags & kTracking) SetFlags(hwnd, Inside(hwnd, lParam) ? (flags | kPressed) : (flags & ~kPressed));
        return 0;
    case WM_LBUTTONUP: {
        if (!(flags & kTracking)) return 0;
        bool click = (flags & kPressed) && Inside(hwnd, lParam);
        SetFlags(hwnd, flags & ~(kPressed | kTracking));
        if (GetCapture() == hwnd) ReleaseCapture();
        if (click) Click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (flags & kTracking) SetFlags(hwnd, flags & ~(kPressed | kTracking));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !(flags & kTracking)) SetFlags(hwnd, flags | kPressed | kSpace);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && (flags & kSpace)) {
            SetFlags(hwnd, flags & ~(kPressed | kSpace));
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS: SetFlags(hwnd, flags | kFocused); return 0;
    case WM_KILLFOCUS: SetFlags(hwnd, flags & ~(kFocused | kSpace | ((flags & kTracking) ? 0 : kPressed))); return 0;
    case BM_CLICK:
        if (IsWindowEnabled(hwnd)) Click(hwnd);
        return 0;
    case BM_GETSTATE: return (flags & kPressed) ? BST_PUSHED : 0;
    case BM_SETSTATE: SetFlags(hwnd, wParam ? (flags | kPressed) : (flags & ~kPressed)); return 0;
    case WM_GETDLGCODE: return DLGC_BUTTON | (IsDefault(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_GETOBJECT: {
        A11YNODE* node = A11yNodeAsked(wParam, lParam);
        if (!node) return FALSE;
        node->role = A11Y_ROLE_PUSH_BUTTON;
        A11yCopyText(node->name, A11Y_NAME_UNITS, ControlText(hwnd));
        node->states |= A11Y_STATE_FOCUSABLE | ((flags & kPressed) ? A11Y_STATE_PRESSED : 0);
        RECT client;
        GetClientRect(hwnd, &client);
        A11yTapAt(&node->actions[A11Y_ACTION_PRESS], nullptr, client);
        return TRUE;
    }
    default: return TextControlDefault(hwnd, message, wParam, lParam);
    }
}
