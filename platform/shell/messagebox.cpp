// MessageBoxW: a modal box with a text and an OK button, built as a dialog
// from a template made for the call and run by DialogBoxIndirectParamW.
// The OK button is no tab stop, so the keyboard focus stays on the box
// itself: RETURN (the default button) and ESCAPE (cancel) end it, every
// other key goes nowhere, and a tap on OK ends it. The innermost open box
// is kept for the hosts (MessageBoxOpen, MessageBoxDismiss).
#include <cassert>
#include <string>

#include "platform/host_seam.h"
#include "platform/wm/wm.h"

namespace {

// Dialog units: as wide as the About box, room for a few wrapped lines.
constexpr short kWidth = 140;
constexpr short kHeight = 100;
constexpr short kMargin = 6;
constexpr short kButtonWidth = 40;
constexpr short kButtonHeight = 14;

struct OpenBox {
    HWND dialog;
    std::u16string text;
    OpenBox* outer;
};

OpenBox* g_open;   // the innermost box shown, null when none

INT_PTR MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (g_open) g_open->dialog = dialog;
        NotifyWinEvent(EVENT_SYSTEM_ALERT, dialog, OBJID_CLIENT, CHILDID_SELF);
        return FALSE;   // the focus stays on the box
    case WM_GETOBJECT: {
        // A dialog whose role is alert: its text is its description too.
        A11YNODE* node = (A11YNODE*)lParam;
        LRESULT described = DefDlgProcW(dialog, message, wParam, lParam);
        if (wParam == 0 && described && g_open && node->cbSize == sizeof(A11YNODE)) {
            for (OpenBox* box = g_open; box; box = box->outer) {
                if (box->dialog != dialog) continue;
                node->role = A11Y_ROLE_ALERT;
                A11yCopyText(node->description, A11Y_DESCRIPTION_UNITS, box->text);
            }
        }
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, described);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
        EndDialog(dialog, IDOK);
        return TRUE;
    default: return FALSE;
    }
}

}   // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    assert(type == MB_OK);
    const DLGITEMTEMPLATE items[] = {
        {WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, kMargin, kMargin, kWidth - 2 * kMargin,
         kHeight - 3 * kMargin - kButtonHeight, 0xFFFF, u"STATIC", text ? text : u""},
        {WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, (kWidth - kButtonWidth) / 2, kHeight - kMargin - kButtonHeight,
         kButtonWidth, kButtonHeight, IDOK, u"BUTTON", u"OK"},
    };
    const DLGTEMPLATE box = {
        WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
        0,
        0,
        0,
        kWidth,
        kHeight,
        caption ? caption : u"",
        8,
        u"System",
        static_cast<WORD>(sizeof items / sizeof items[0]),
        items,
    };
    OpenBox open{nullptr, text ? text : u"", g_open};
    g_open = &open;
    INT_PTR result = DialogBoxIndirectParamW(nullptr, &box, owner, MessageBoxProc, 0);
    g_open = open.outer;
    return result == IDOK ? IDOK : 0;
}

bool MessageBoxOpen(std::u16string* text) {
    if (!g_open || !g_open->dialog || !IsWindow(g_open->dialog)) return false;
    *text = g_open->text;
    return true;
}

void MessageBoxDismiss() {
    if (g_open && g_open->dialog && IsWindow(g_open->dialog)) EndDialog(g_open->dialog, IDOK);
}
