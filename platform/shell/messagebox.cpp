// MessageBoxW: a modal box with a text and an OK button, built as a dialog
// from a template made for the call and run by DialogBoxIndirectParamW.
// The OK button is no tab stop, so the keyboard focus stays on the box
// itself: RETURN (the default button) and ESCAPE (cancel) end it, every
// other key goes nowhere, and a tap on OK ends it. The innermost open box
// is kept for the hosts (MessageBoxOpen, MessageBoxDismiss).
//
// The text breaks between words and, inside a word wider than the box (a
// file path, say), after '/', '\', '-' or '.' or else anywhere (the label
// is SS_EDITCONTROL; line_break.h). When the box opens it grows downwards
// for the text's lines, moving up only once its bottom meets the menu bar,
// and never over the top bar; a box whose lines fit keeps its size. When
// even that height is too little, the label shows the first and the last
// lines with one line "…" (U+2026) between; the box's own text, which the hosts
// and the alert's description give, stays whole.
#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "platform/gdi/line_break.h"
#include "platform/host_seam.h"
#include "platform/wm/wm.h"

namespace {

// Dialog units: as wide as the About box, room for a few wrapped lines.
constexpr short kWidth = 140;
constexpr short kHeight = 100;
constexpr short kMargin = 6;
constexpr short kButtonWidth = 40;
constexpr short kButtonHeight = 14;
constexpr int kTextId = 0xFFFF;
// A box grows down to the menu bar, which stays above every window.
constexpr int kBoxAreaBottom = kScreenHeight - kMenuBarHeight;
const char16_t kEllipsis[] = u"\u2026";

struct OpenBox {
    HWND dialog;
    std::u16string text;
    OpenBox* outer;
};

OpenBox* g_open;   // the innermost box shown, null when none

int LabelWidth(void* dc, const char16_t* text, int length) {
    SIZE size = {};
    GetTextExtentPoint32W(static_cast<HDC>(dc), text, length, &size);
    return size.cx;
}

// The control's rectangle in its dialog's client coordinates.
RECT RectInDialog(HWND control, HWND dialog) {
    RECT r;
    GetWindowRect(control, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Sizes the box for its text (see above) and moves the OK button with it.
void FitText(HWND dialog, const std::u16string& text) {
    HWND label = GetDlgItem(dialog, kTextId);
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!label || !ok) return;
    RECT area;
    GetClientRect(label, &area);
    std::vector<TextLine> lines;
    TEXTMETRICW metrics = {};
    HDC dc = GetDC(label);
    if (!dc) return;
    HGDIOBJ oldFont = SelectObject(dc, (HGDIOBJ)SendMessageW(label, WM_GETFONT, 0, 0));
    GetTextMetricsW(dc, &metrics);
    BreakTextLines(text.data(), (int)text.size(), area.right, kBreakInsideWords, LabelWidth, dc, &lines);
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(label, dc);
    const int lineHeight = std::max<int>(1, metrics.tmHeight);

    RECT box;
    GetWindowRect(dialog, &box);
    const int boxHeight = box.bottom - box.top;
    const int room = std::max(0, kBoxAreaBottom - kTopBarHeight - boxHeight);
    const int grow = std::clamp((int)lines.size() * lineHeight - area.bottom, 0, room);
    const int maxLines = std::max(1, (area.bottom + grow) / lineHeight);
    if ((int)lines.size() > maxLines)
        SetWindowTextW(label, JoinTextLines(text.data(), lines, maxLines, kEllipsis).c_str());
    if (grow == 0) return;
    const int bottom = std::min<int>(box.bottom + grow, kBoxAreaBottom);
    MoveWindow(dialog, box.left, bottom - boxHeight - grow, box.right - box.left, boxHeight + grow, FALSE);
    RECT labelRect = RectInDialog(label, dialog), okRect = RectInDialog(ok, dialog);
    MoveWindow(label, labelRect.left, labelRect.top, labelRect.right - labelRect.left, area.bottom + grow, FALSE);
    MoveWindow(ok, okRect.left, okRect.top + grow, okRect.right - okRect.left, okRect.bottom - okRect.top, FALSE);
}

INT_PTR MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (g_open) {
            g_open->dialog = dialog;
            FitText(dialog, g_open->text);
        }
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
        {WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, kMargin, kMargin, kWidth - 2 * kMargin,
         kHeight - 3 * kMargin - kButtonHeight, kTextId, u"STATIC", text ? text : u""},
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
