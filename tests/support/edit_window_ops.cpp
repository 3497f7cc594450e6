// Decodes bytes into the messages an edit control gets (characters, keys,
// selections, replacements, pastes of any text including lone surrogates,
// limits, undo, resizing, stylus, scrolling, focus, timers, painting) and
// checks after each that the text, selection and limit it reports keep
// their invariants, and at each paint that what the control repainted of
// itself shows the same picture as a repaint of all of it.
#include "tests/support/edit_window_ops.h"

#include <algorithm>
#include <vector>

#include "platform/host_seam.h"
#include "tests/platform/controls/op_reader.h"
#include "tests/support/drain.h"
#include "tests/support/edit_panel.h"

namespace {

// Plays a byte string against a live edit control: the low four bits of an operation's first byte
// pick one of sixteen cases, and the bytes after it supply the arguments. EditWindowRunOps opens
// the panel into these globals, loops while the reader has bytes, and lets Check query the control
// after each operation; one case also compares screen pixels through RepaintedAsAWhole. The first
// broken rule closes the panel and ends the run with the operation's index in the message. Sharing
// the globals means one run at a time.
EditPanel g_panel;
HWND g_edit;

bool Check(size_t before, bool growthAllowed, std::string* why) {
    LRESULT length = SendMessageW(g_edit, WM_GETTEXTLENGTH, 0, 0);
    // The extra unit is for the terminator, which the size given to WM_GETTEXT includes and its
    // result does not.
    std::vector<char16_t> buffer((size_t)length + 1);
    LRESULT got = SendMessageW(g_edit, WM_GETTEXT, buffer.size(), (LPARAM)buffer.data());
    if (got != length) return *why = "WM_GETTEXT and WM_GETTEXTLENGTH disagree", false;
    std::u16string t(buffer.data(), (size_t)got);
    DWORD s = 0, e = 0;
    SendMessageW(g_edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    if (s > e) return *why = "selection start after its end", false;
    if (!OpTextOk(t, s, e, why)) return false;
    size_t limit = (size_t)SendMessageW(g_edit, EM_GETLIMITTEXT, 0, 0);
    // Text may already be longer than a limit that was lowered later, so only growth counts: with
    // a limit of 10, going from 30 units to 25 passes, while 30 to 31 fails unless growthAllowed
    // is set.
    if (!growthAllowed && t.size() > before && t.size() > limit) return *why = "text grew past the limit", false;
    return true;
}

// The control repaints only what changed; the screen must then be what a
// repaint of the whole window gives.
bool RepaintedAsAWhole(std::string* why) {
    // Lets pending paints finish first, so the copy below holds the result of the partial
    // repaints.
    DrainMessages();
    // The scale applies to both sides, so a scale of 2 means four times as many pixels.
    const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight * ScreenScale() * ScreenScale();
    std::vector<uint32_t> partly(ScreenPixels(), ScreenPixels() + count);
    InvalidateRect(g_edit, nullptr, FALSE);
    DrainMessages();
    if (std::equal(partly.begin(), partly.end(), ScreenPixels())) return true;
    *why = "a repaint of what changed differs from a repaint of the whole window";
    return false;
}

}   // namespace

bool EditWindowRunOps(const uint8_t* data, size_t size, std::string* failure) {
    g_panel = EditPanelOpen();
    g_edit = g_panel.edit;
    if (!g_edit) {
        *failure = "no edit window";
        EditPanelClose(&g_panel);
        return false;
    }
    OpReader r{data, size};
    SendMessageW(g_edit, EM_LIMITTEXT, 511, 0);
    SetFocus(g_edit);
    for (size_t op = 0; r.more(); op++) {
        // Measured anew for each operation, because Check judges growth against the length just
        // before it.
        size_t before = (size_t)SendMessageW(g_edit, WM_GETTEXTLENGTH, 0, 0);
        bool growthAllowed = false;
        switch (r.byte() % 16) {
        case 0: {
            char16_t c = OpUnit(&r);
            SendMessageW(g_edit, WM_CHAR, c, 0);
            growthAllowed = c == 26;   // undo brings back what was there
            break;
        }
        case 1: {
            static const UINT keys[] = {VK_LEFT, VK_RIGHT,  VK_UP,     VK_DOWN, VK_HOME,   VK_END, VK_PRIOR,
                                        VK_NEXT, VK_DELETE, VK_INSERT, VK_BACK, VK_RETURN, 'A',    'V'};
            UINT vk = keys[r.byte() % 14];
            uint8_t flags = r.byte();
            // Modifiers are released in the reverse order after the key, so none stays down into
            // the next operation.
            if (flags & 1) InputKey(WM_KEYDOWN, VK_SHIFT, 0);
            if (flags & 2) InputKey(WM_KEYDOWN, VK_CONTROL, 0);
            InputKey(WM_KEYDOWN, vk, 0);
            InputKey(WM_KEYUP, vk, 0);
            if (flags & 2) InputKey(WM_KEYUP, VK_CONTROL, 0);
            if (flags & 1) InputKey(WM_KEYUP, VK_SHIFT, 0);
            // Messages the keys left in the queue must be handled before Check reads the text.
            DrainMessages();
            break;
        }
        // The signed casts let negative positions through: 0xFFFF becomes -1, which EM_SETSEL
        // treats specially.
        case 2: SendMessageW(g_edit, EM_SETSEL, (WPARAM)(int16_t)r.word(), (LPARAM)(int16_t)r.word()); break;
        case 3: {
            std::u16string s = OpUnits(&r, 40, false);
            SendMessageW(g_edit, EM_REPLACESEL, r.byte() & 1, (LPARAM)s.c_str());
            break;
        }
        case 4: SendMessageW(g_edit, WM_PASTE, 0, 0); break;
        case 5: ClipboardPutText(OpUnits(&r, 40, false)); break;
        case 6: {
            std::u16string s = OpUnits(&r, 40, false);
            SetWindowTextW(g_edit, s.c_str());
            // The edit limit restrains typing and pasting, not text set by the program.
            growthAllowed = true;
            break;
        }
        case 7: {
            uint8_t b = r.byte();
            // Mostly picks limits of 0 to 39, close to the lengths the other cases produce: 0x2A
            // gives 2. From 0xF0 up, a full 16-bit limit is read instead.
            SendMessageW(g_edit, EM_LIMITTEXT, b < 0xF0 ? b % 40 : r.word(), 0);
            break;
        }
        case 8:
            SendMessageW(g_edit, WM_UNDO, 0, 0);
            growthAllowed = true;
            break;
        case 9: MoveWindow(g_edit, 3, 3, r.byte() % 240, r.byte() % 200, TRUE); break;
        case 10: {
            static const UINT stylus[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
            // The remainder keeps the sign, so points run from -399 to 399 and can fall outside
            // the control.
            int x = (int16_t)r.word() % 400, y = (int16_t)r.word() % 400;
            SendMessageW(g_edit, stylus[r.byte() % 3], 0, MAKELPARAM(x, y));
            break;
        }
        case 11: {
            static const UINT commands[] = {WM_COPY, WM_CUT, WM_CLEAR, EM_UNDO, EM_EMPTYUNDOBUFFER, EM_SCROLLCARET};
            UINT m = commands[r.byte() % 6];
            SendMessageW(g_edit, m, 0, 0);
            growthAllowed = m == EM_UNDO;
            break;
        }
        // The codes 0 to 8 run from SB_LINEUP to SB_ENDSCROLL.
        case 12: SendMessageW(g_edit, WM_VSCROLL, MAKEWPARAM(r.byte() % 9, r.word()), 0); break;
        case 13:
            if (std::string why; !RepaintedAsAWhole(&why)) {
                *failure = "op " + std::to_string(op) + ": " + why;
                EditPanelClose(&g_panel);
                return false;
            }
            break;
        case 14: SetFocus((r.byte() & 1) ? g_edit : g_panel.parent); break;
        case 15: SendMessageW(g_edit, WM_TIMER, r.byte() % 3, 0); break;
        }
        std::string why;
        if (!Check(before, growthAllowed, &why)) {
            *failure = "op " + std::to_string(op) + ": " + why;
            EditPanelClose(&g_panel);
            return false;
        }
    }
    DrainMessages();
    EditPanelClose(&g_panel);
    return true;
}
