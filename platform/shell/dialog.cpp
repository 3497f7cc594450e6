// Dialogs: windows built from a template, run modeless or modally, and the
// keyboard rules that move through their controls.
//
// A dialog is a window of the dialog class whose extra bytes hold, as the
// platform lays them out, the message result (DWLP_MSGRESULT), the dialog
// procedure (DWLP_DLGPROC) and the program's value (DWLP_USER), then a
// pointer to the DialogRecord this file keeps for it (its controls in
// template order, the default push buttons). Every message goes to the
// dialog procedure first; when it returns FALSE the default dialog handling
// runs. A handled message answers with DWLP_MSGRESULT, except
// WM_INITDIALOG, whose answer is the procedure's own (whether to set the
// focus).
//
// Dialog units become pixels with base units 7 x 13 (x px = x*7/4,
// y px = y*13/8, rounded to nearest): a dialog 139 units wide is 243 px and
// so fills the 240-px screen.
//
// A template with DS_SETFONT names the point size of its controls' font:
// the dialog takes the layer's font for that size (GdiFontForPointSize),
// gives it to each control it creates with WM_SETFONT and answers
// WM_GETFONT with it. Without DS_SETFONT the controls keep SYSTEM_FONT.
#include <algorithm>
#include <vector>

#include "platform/shell/shellpieces.h"

namespace {

const WCHAR kDialogClass[] = u"#32770";
constexpr int kRecordSlot = 24;   // after DWLP_USER
constexpr int kBaseX = 7;
constexpr int kBaseY = 13;

struct DialogRecord {
    HWND hwnd;
    std::vector<HWND> controls;     // created from the template, in order
    std::vector<WORD> defaultIds;   // its BUTTONs with BS_DEFPUSHBUTTON
    HFONT font;                     // of its controls; null: SYSTEM_FONT
};

// The modal loops running, innermost first.
struct ModalFrame {
    HWND dialog;
    bool ended;
    INT_PTR result;
    ModalFrame* outer;
};

std::vector<DialogRecord*> g_dialogs;
ModalFrame* g_modal = nullptr;

// Rounded as MulDiv rounds: to nearest, halves away from zero.
LONG Scale(int units, int base, int divisor) {
    long long product = (long long)units * base;
    long long half = divisor / 2;
    return (LONG)(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}
LONG UnitsToX(int units) { return Scale(units, kBaseX, 4); }
LONG UnitsToY(int units) { return Scale(units, kBaseY, 8); }

DialogRecord* FindRecord(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (DialogRecord* record : g_dialogs) {
        if (record->hwnd == hwnd) return record;
    }
    return nullptr;
}

void ForgetDialog(HWND hwnd) {
    DoneButtonDestroy(hwnd);
    for (size_t i = 0; i < g_dialogs.size(); i++) {
        if (g_dialogs[i]->hwnd == hwnd) {
            delete g_dialogs[i];
            g_dialogs.erase(g_dialogs.begin() + (long)i);
            break;
        }
    }
    SetWindowLongPtrW(hwnd, kRecordSlot, 0);
}

bool SameName(LPCWSTR a, LPCWSTR b) {
    if (!a || !b || IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return false;
    for (;; a++, b++) {
        WCHAR x = *a, y = *b;
        if (x >= u'a' && x <= u'z') x = (WCHAR)(x - 32);
        if (y >= u'a' && y <= u'z') y = (WCHAR)(y - 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

bool IsDescendant(HWND window, HWND ancestor) {
    for (int depth = 0; window && depth < 64; depth++) {
        if (window == ancestor) return true;
        window = GetParent(window);
    }
    return false;
}

// A control that Tab can land on now.
bool IsTabStop(HWND control, bool needVisible) {
    if (!IsWindow(control)) return false;
    LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    if (!(style & WS_TABSTOP) || (style & WS_DISABLED)) return false;
    if (needVisible ? !IsWindowVisible(control) : !(style & WS_VISIBLE)) return false;
    return IsWindowEnabled(control) != FALSE;
}

HWND FirstTabStop(const DialogRecord* record, bool needVisible) {
    for (HWND control : record->controls) {
        if (IsTabStop(control, needVisible)) return control;
    }
    return nullptr;
}

LRESULT DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = (DLGPROC)GetWindowLongPtrW(hwnd, DWLP_DLGPROC);
    INT_PTR handled = FALSE;
    if (proc) {
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        handled = proc(hwnd, message, wParam, lParam);
    }
    if (message == WM_DESTROY) {
        ForgetDialog(hwnd);
        // A modal loop whose dialog went away ends.
        for (ModalFrame* frame = g_modal; frame; frame = frame->outer) {
            if (frame->dialog == hwnd) frame->ended = true;
        }
    }
    if (message == WM_INITDIALOG) return handled;
    if (handled) return IsWindow(hwnd) ? GetWindowLongPtrW(hwnd, DWLP_MSGRESULT) : 0;
    return DefDlgProcW(hwnd, message, wParam, lParam);
}

// Press a button of the dialog as its click would.
void PressCommand(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control && !IsWindowEnabled(control)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)control);
}

// The window and its controls; null when any of them cannot be made.
HWND BuildDialog(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param, ModalFrame* modal) {
    if (!tmpl || (tmpl->cdit > 0 && !tmpl->items)) return nullptr;
    DWORD style = tmpl->style;
    if (modal) style = (style & ~WS_CHILD) | WS_POPUP;
    bool child = (style & WS_CHILD) != 0;
    if (child && !parent) return nullptr;

    int x = UnitsToX(tmpl->x), y = UnitsToY(tmpl->y);
    int width = UnitsToX(tmpl->cx), height = UnitsToY(tmpl->cy);
    if (!child) {
        // Top-level: centred in the area below the top bar, never larger.
        const int areaHeight = kScreenHeight - kTopBarHeight;
        width = std::clamp(width, 0, kScreenWidth);
        height = std::clamp(height, 0, areaHeight);
        x = (kScreenWidth - width) / 2;
        y = kTopBarHeight + (areaHeight - height) / 2;
    }
    LPCWSTR caption = tmpl->caption ? tmpl->caption : u"";
    HWND dialog = CreateWindowExW(tmpl->dwExtendedStyle, kDialogClass, caption, style & ~WS_VISIBLE, x, y, width,
                                  height, parent, nullptr, instance, nullptr);
    if (!dialog) return nullptr;
    if (modal) modal->dialog = dialog;   // EndDialog may come from WM_INITDIALOG

    HFONT font = (tmpl->style & DS_SETFONT) ? GdiFontForPointSize(tmpl->pointSize) : nullptr;
    DialogRecord* record = new DialogRecord{dialog, {}, {}, font};
    g_dialogs.push_back(record);
    SetWindowLongPtrW(dialog, kRecordSlot, (LONG_PTR)record);

    for (int i = 0; i < tmpl->cdit; i++) {
        const DLGITEMTEMPLATE& item = tmpl->items[i];
        // A numbered text names a resource (an icon): it goes to the control
        // as it is, for the control to load.
        LPCWSTR text = item.text ? item.text : u"";
        HWND control = CreateWindowExW(item.dwExtendedStyle, item.className, text, item.style | WS_CHILD,
                                       UnitsToX(item.x), UnitsToY(item.y), UnitsToX(item.cx), UnitsToY(item.cy), dialog,
                                       (HMENU)(UINT_PTR)item.id, instance, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
        record->controls.push_back(control);
        if (font) {
            SendMessageW(control, WM_SETFONT, (WPARAM)font, FALSE);
            if (!IsWindow(dialog)) return nullptr;
        }
        if (SameName(item.className, u"BUTTON") && (item.style & 0x0F) == BS_DEFPUSHBUTTON) {
            record->defaultIds.push_back(item.id);
        }
    }
    if (tmpl->dwExtendedStyle & WS_EX_CAPTIONOKBTN) DoneButtonCreate(dialog);

    // Only now does the procedure see messages: the controls exist.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, (LONG_PTR)proc);
    HWND first = FirstTabStop(record, false);
    LRESULT wantsFocus = SendMessageW(dialog, WM_INITDIALOG, (WPARAM)first, param);
    if (!IsWindow(dialog)) return nullptr;
    if (wantsFocus && first && IsWindow(first)) SetFocus(first);
    if (style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

}   // namespace

void RegisterShellClasses() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DialogWndProc;
    wc.cbWndExtra = kRecordSlot + (int)sizeof(void*);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
    DoneButtonRegisterClass();
    MenuBarRegisterClasses();
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    return BuildDialog(instance, tmpl, parent, proc, param, nullptr);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    if (owner && !IsWindow(owner)) owner = nullptr;
    HWND previousFocus = GetFocus();
    ModalFrame frame{nullptr, false, 0, g_modal};
    g_modal = &frame;
    HWND dialog = BuildDialog(instance, tmpl, owner, proc, param, &frame);
    if (!dialog) {
        g_modal = frame.outer;
        return -1;
    }
    bool disabledOwner = false;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    ShowWindow(dialog, SW_SHOW);
    WindowBringToFront(dialog);
    NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, dialog, OBJID_CLIENT, CHILDID_SELF);
    // Keys belong to the dialog now, even when it has no control to take them.
    HWND focus = GetFocus();
    if (!focus || !IsDescendant(focus, dialog)) SetFocus(dialog);

    MSG msg;
    while (!frame.ended && IsWindow(dialog)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // The program is quitting: the quit belongs to the outer loop.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    g_modal = frame.outer;
    if (IsWindow(dialog)) NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, dialog, OBJID_CLIENT, CHILDID_SELF);

    // The owner comes back before the dialog goes, so it is what remains.
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (owner && IsWindow(owner)) WindowBringToFront(owner);
    if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
    return frame.result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    if (!dialog || !IsWindow(dialog) || !FindRecord(dialog)) return FALSE;
    for (ModalFrame* frame = g_modal; frame; frame = frame->outer) {
        if (frame->dialog == dialog) {
            if (frame->ended) return TRUE;
            frame->ended = true;
            frame->result = result;
            // Wake the loop in case it is about to wait for input.
            PostMessageW(dialog, WM_NULL, 0, 0);
            return TRUE;
        }
    }
    // A modeless dialog only hides; its owner destroys it.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    DialogRecord* record = FindRecord(dialog);
    if (!record || !msg->hwnd || !IsDescendant(msg->hwnd, dialog)) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    UINT key = (UINT)msg->wParam;
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return FALSE;

    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
    if (code & DLGC_WANTALLKEYS) return FALSE;

    if (key == VK_TAB) {
        if (code & DLGC_WANTTAB) return FALSE;
        std::vector<HWND> stops;
        for (HWND control : record->controls) {
            if (IsTabStop(control, true)) stops.push_back(control);
        }
        if (stops.empty()) return FALSE;
        bool backwards = GetKeyState(VK_SHIFT) < 0;
        HWND focus = GetFocus();
        int current = -1;
        for (size_t i = 0; i < stops.size(); i++) {
            if (focus && IsDescendant(focus, stops[i])) current = (int)i;
        }
        int count = (int)stops.size();
        int next;
        if (current < 0) {
            next = backwards ? count - 1 : 0;
        } else {
            next = (current + (backwards ? count - 1 : 1)) % count;
        }
        HWND target = stops[(size_t)next];
        SetFocus(target);
        if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
        return TRUE;
    }

    // Re-read after the procedures ran: any of them may destroy the dialog.
    if (key == VK_RETURN) {
        int id;
        if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && msg->hwnd != dialog) {
            id = GetDlgCtrlID(msg->hwnd);
        } else {
            LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        if (IsWindow(dialog)) PressCommand(dialog, id);
        return TRUE;
    }
    PressCommand(dialog, IDCANCEL);
    return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRecord* record = FindRecord(dialog);
    switch (message) {
    case WM_CLOSE:
        // Closing a dialog is its cancel button.
        PressCommand(dialog, IDCANCEL);
        return 0;
    case DM_GETDEFID:
        if (record) {
            for (WORD id : record->defaultIds) {
                HWND control = GetDlgItem(dialog, id);
                if (control && (GetWindowLongPtrW(control, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
                    return MAKELONG(id, DC_HASDEFID);
                }
            }
        }
        return 0;
    case WM_GETFONT: return record ? (LRESULT)record->font : 0;
    case WM_GETOBJECT: {
        // A top-level dialog is one by role and closes as its "ok" does, or
        // else as Escape does; one inside a window is a panel of it.
        A11YNODE* node = A11yNodeAsked(wParam, lParam);
        if (!node) return FALSE;
        if (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) return TRUE;
        node->role = A11Y_ROLE_DIALOG;
        HWND done = DoneButtonOf(dialog);
        A11YACTION* close = &node->actions[A11Y_ACTION_CLOSE];
        if (done) {
            RECT client;
            GetClientRect(done, &client);
            A11yTapAt(close, done, client);
        } else {
            *close = A11YACTION{A11Y_DO_POST, dialog, {0, 0}, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0};
        }
        return TRUE;
    }
    case WM_SETFOCUS:
        // The dialog passes the focus on to its first control.
        if (record) {
            HWND first = FirstTabStop(record, false);
            if (first) SetFocus(first);
        }
        return 0;
    default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return FALSE;
    rect->left = UnitsToX(rect->left);
    rect->right = UnitsToX(rect->right);
    rect->top = UnitsToY(rect->top);
    rect->bottom = UnitsToY(rect->bottom);
    return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(kBaseX, kBaseY); }
