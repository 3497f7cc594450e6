// Registers the standard control classes, "EDIT", "STATIC" and "BUTTON",
// once at start (each keeps two pointer-sized slots of window bytes: its
// state, and the font a static or a button was given), and the little that
// the static and the button draw alike.
#include "platform/controls/controls.h"

namespace {

constexpr int kFontSlot = (int)sizeof(LONG_PTR);

}   // namespace

void RegisterStandardControls() {
    struct Row {
        LPCWSTR name;
        WNDPROC proc;
    };
    static const Row kClasses[] = {
        {u"EDIT", EditWndProc},
        {u"STATIC", StaticWndProc},
        {u"BUTTON", ButtonWndProc},
        {nullptr, nullptr},
    };
    for (const Row* row = kClasses; row->name; row++) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = row->proc;
        wc.cbWndExtra = 2 * (int)sizeof(LONG_PTR);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = row->name;
        RegisterClassW(&wc);
    }
}

std::u16string ControlText(HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    std::u16string text((size_t)(length > 0 ? length : 0) + 1, u'\0');
    int got = GetWindowTextW(hwnd, text.data(), (int)text.size());
    text.resize((size_t)(got > 0 ? got : 0));
    return text;
}

void ControlTextColours(HDC dc, HWND hwnd) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNSHADOW));
}

LRESULT TextControlDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_GETFONT: return GetWindowLongPtrW(hwnd, kFontSlot);
    case WM_SETFONT:
        SetWindowLongPtrW(hwnd, kFontSlot, (LONG_PTR)wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void ControlSelectFont(HDC dc, HWND hwnd) {
    HGDIOBJ font = (HGDIOBJ)GetWindowLongPtrW(hwnd, kFontSlot);
    // A font that is gone leaves the context's own.
    if (!font || !SelectObject(dc, font)) SelectObject(dc, GetStockObject(SYSTEM_FONT));
}
