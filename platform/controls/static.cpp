// The "STATIC" class: a line of text, left, right-aligned or centred
// (SS_LEFT, SS_RIGHT, SS_CENTER), broken between words to fit and, with
// SS_EDITCONTROL, inside a word wider than the control, or an icon (SS_ICON, its window text
// naming the icon resource as MAKEINTRESOURCEW(id)).
//
// The text is the window's own (DefWindowProcW keeps it); the only state is
// the icon, in the first cbWndExtra slot, and the font it was given
// (controls.cpp), in the second. Icons from resources are shared
// by the drawing layer, so the control never destroys one.
#include "platform/controls/controls.h"
#include "platform/wm/wm.h"

namespace {

constexpr DWORD kTypeMask = 0x1F;

HICON IconOf(HWND hwnd) { return reinterpret_cast<HICON>(GetWindowLongPtrW(hwnd, 0)); }

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DWORD style = (DWORD)GetWindowLongPtrW(hwnd, GWL_STYLE);
    DWORD type = style & kTypeMask;
    if (type == SS_ICON) {
        if (IconOf(hwnd)) DrawIcon(dc, 0, 0, IconOf(hwnd));
    } else {
        std::u16string text = ControlText(hwnd);
        UINT format = DT_WORDBREAK | DT_TOP;
        if (type == SS_CENTER)
            format |= DT_CENTER;
        else if (type == SS_RIGHT)
            format |= DT_RIGHT;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        if (style & SS_EDITCONTROL) format |= DT_EDITCONTROL;
        ControlTextColours(dc, hwnd);
        ControlSelectFont(dc, hwnd);
        DrawTextW(dc, text.data(), (int)text.size(), &rc, format);
    }
    EndPaint(hwnd, &ps);
}

}   // namespace

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && ((DWORD)cs->style & kTypeMask) == SS_ICON && cs->lpszName &&
            (IS_INTRESOURCE(cs->lpszName) || cs->lpszName[0])) {
            SetWindowLongPtrW(hwnd, 0, (LONG_PTR)LoadIconW(cs->hInstance, cs->lpszName));
        }
        return 0;
    }
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_GETOBJECT: {
        // A label says its text; an icon has nothing to say.
        A11YNODE* node = A11yNodeAsked(wParam, lParam);
        if (!node) return FALSE;
        bool icon = ((DWORD)GetWindowLongPtrW(hwnd, GWL_STYLE) & kTypeMask) == SS_ICON;
        node->role = icon ? A11Y_ROLE_ICON : A11Y_ROLE_LABEL;
        if (!icon) A11yCopyText(node->name, A11Y_NAME_UNITS, ControlText(hwnd));
        return TRUE;
    }
    default: return TextControlDefault(hwnd, message, wParam, lParam);
    }
}
