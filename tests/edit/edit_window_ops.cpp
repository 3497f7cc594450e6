// Decodes bytes into the messages an edit control gets (characters, keys,
// selections, replacements, pastes of any text including lone surrogates,
// limits, undo, resizing, stylus, scrolling, focus, timers, painting) and
// checks after each that the text, selection and limit it reports keep
// their invariants.
#include "tests/edit/edit_window_ops.h"

#include <vector>

#include "platform/internal.h"

namespace {

// Drives an edit control with operations decoded from a byte string and stops at the first broken
// invariant. EditWindowRunOps opens the windows, then lets one byte choose among 16 operations,
// whose arguments come from the following bytes through Reader; Check then questions the control.
// Reading past the end gives zeros, so a cut-off operation still runs, and each round uses at
// least one byte, so the loop ends. The window handles are globals that Open sets and Close
// clears, so runs must not overlap.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() {
        // Read in a statement of its own so that the low byte comes first: 34 12 gives 0x1234.
        uint16_t lo = byte();
        return (uint16_t)(lo | (byte() << 8));
    }
};

// 0xD83D and 0xDBFF are high surrogates, 0xDE00 and 0xDC00 low ones. They are drawn singly, so
// unpaired halves reach the control often.
const char16_t kInteresting[] = {u'a', u'1', u' ', u'+', 8, 13, 3, 24, 22, 26, 127, 1, 9, 27, u'\r', u'\n',
                                 0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFFFD, u'x', u' ', u'W'};
constexpr size_t kInterestingCount = sizeof kInteresting / sizeof kInteresting[0];

char16_t Unit(Reader* r) {
    uint8_t b = r->byte();
    // Byte values below 224 pick one of the 24 table entries, so 40 gives entry 16, 0xD83D. The
    // rest take the next two bytes as any unit, NUL included.
    if (b < 0xE0) return kInteresting[b % kInterestingCount];
    return (char16_t)r->word();
}

// Text with no NUL inside (messages take NUL-terminated text).
std::u16string Units(Reader* r) {
    size_t n = r->byte() % 40;
    std::u16string s;
    for (size_t i = 0; i < n; i++) {
        char16_t c = Unit(r);
        if (c) s.push_back(c);
    }
    return s;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void Idle() {
    MSG msg;
    // The null window takes messages for any window of the thread. Characters posted by
    // TranslateMessage are picked up by the same loop.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND g_parent, g_edit;

// A parent with a multi-line edit like the calculator's, made for each run
// and destroyed after it, so nothing outlives the run.
bool Open() {
    // Becomes true only when registration succeeds, so later runs reuse the class and a failed one
    // is tried again.
    static bool registered;
    if (!registered) {
        PlatformInit();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"EditOpsParent";
        registered = RegisterClassW(&wc) != 0;
    }
    g_parent = CreateWindowExW(0, u"EditOpsParent", u"ops", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    g_edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE,
                             3, 3, 234, 78, g_parent, (HMENU)1003, nullptr, nullptr);
    return g_edit != nullptr;
}

void Close() {
    // The child edit is destroyed along with its parent. Draining the queue afterwards keeps
    // leftover messages out of the next run.
    DestroyWindow(g_parent);
    Idle();
    g_parent = g_edit = nullptr;
}

// Takes the text length from before the operation. On failure the comma expression fills in the
// reason and yields false.
bool Check(size_t before, bool growthAllowed, std::string* why) {
    LRESULT length = SendMessageW(g_edit, WM_GETTEXTLENGTH, 0, 0);
    // The size passed to WM_GETTEXT counts the NUL, while the length it returns does not.
    std::vector<char16_t> buffer((size_t)length + 1);
    LRESULT got = SendMessageW(g_edit, WM_GETTEXT, buffer.size(), (LPARAM)buffer.data());
    if (got != length) return *why = "WM_GETTEXT and WM_GETTEXTLENGTH disagree", false;
    std::u16string t(buffer.data(), (size_t)got);
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == 0) return *why = "NUL in the text", false;
        if (IsHigh(t[i]) && !(i + 1 < t.size() && IsLow(t[i + 1]))) return *why = "lone high surrogate", false;
        if (IsLow(t[i]) && !(i > 0 && IsHigh(t[i - 1]))) return *why = "lone low surrogate", false;
    }
    DWORD s = 0, e = 0;
    SendMessageW(g_edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    if (s > e || e > t.size()) return *why = "selection outside the text", false;
    // With the pair 0xD83D 0xDE00 as the text, position 1 splits it, while 0 and 2 are fine; the
    // bounds keep both reads inside the text.
    for (DWORD p : {s, e})
        if (p > 0 && p < t.size() && IsHigh(t[p - 1]) && IsLow(t[p])) return *why = "selection splits a pair", false;
    size_t limit = (size_t)SendMessageW(g_edit, EM_GETLIMITTEXT, 0, 0);
    // A limit may be lowered below the present length, so only growth fails: 20 units under a new
    // limit of 5 pass until they become 21.
    if (!growthAllowed && t.size() > before && t.size() > limit) return *why = "text grew past the limit", false;
    return true;
}

}   // namespace

// The failure text is written only when the result is false and counts operations from 0. Each way
// out closes the windows.
bool EditWindowRunOps(const uint8_t* data, size_t size, std::string* failure) {
    if (!Open()) {
        *failure = "no edit window";
        Close();
        return false;
    }
    Reader r{data, size};
    SendMessageW(g_edit, EM_LIMITTEXT, 511, 0);
    SetFocus(g_edit);
    for (size_t op = 0; r.more(); op++) {
        size_t before = (size_t)SendMessageW(g_edit, WM_GETTEXTLENGTH, 0, 0);
        bool growthAllowed = false;
        switch (r.byte() % 16) {
        case 0: {
            char16_t c = Unit(&r);
            SendMessageW(g_edit, WM_CHAR, c, 0);
            growthAllowed = c == 26;   // undo brings back what was there
            break;
        }
        case 1: {
            static const UINT keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_DELETE,
                                        VK_BACK, VK_RETURN, 'A'};
            UINT vk = keys[r.byte() % 12];
            bool shift = r.byte() & 1;
            if (shift) InputKey(WM_KEYDOWN, VK_SHIFT, 0);
            InputKey(WM_KEYDOWN, vk, 0);
            InputKey(WM_KEYUP, vk, 0);
            if (shift) InputKey(WM_KEYUP, VK_SHIFT, 0);
            // Dispatches what the keys left in the queue before Check reads the control.
            Idle();
            break;
        }
        // The signed cast lets negative positions through: the bytes FF FF become -1.
        case 2: SendMessageW(g_edit, EM_SETSEL, (WPARAM)(int16_t)r.word(), (LPARAM)(int16_t)r.word()); break;
        case 3: {
            std::u16string s = Units(&r);
            SendMessageW(g_edit, EM_REPLACESEL, r.byte() & 1, (LPARAM)s.c_str());
            break;
        }
        case 4: SendMessageW(g_edit, WM_PASTE, 0, 0); break;
        case 5: ClipboardPutText(Units(&r)); break;
        case 6: {
            std::u16string s = Units(&r);
            SetWindowTextW(g_edit, s.c_str());
            // Setting the whole text is not bound by the limit, which applies to what is entered.
            growthAllowed = true;
            break;
        }
        case 7: {
            uint8_t b = r.byte();
            // Mostly 0 to 39, the same range as the lengths from Units, so texts often run into
            // the limit.
            SendMessageW(g_edit, EM_LIMITTEXT, b < 0xF0 ? b % 40 : r.word(), 0);
            break;
        }
        case 8: SendMessageW(g_edit, WM_UNDO, 0, 0); growthAllowed = true; break;
        case 9: MoveWindow(g_edit, 3, 3, r.byte() % 240, r.byte() % 200, TRUE); break;
        case 10: {
            static const UINT stylus[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
            // The remainder keeps its sign, so points run from -399 to 399 and also fall outside
            // the control on every side.
            int x = (int16_t)r.word() % 400, y = (int16_t)r.word() % 400;
            // Nothing keeps the three messages in order, so a move or release can come without a
            // press.
            SendMessageW(g_edit, stylus[r.byte() % 3], 0, MAKELPARAM(x, y));
            break;
        }
        case 11: {
            static const UINT commands[] = {WM_COPY, WM_CUT, WM_CLEAR, EM_UNDO, EM_EMPTYUNDOBUFFER, EM_SCROLLCARET};
            UINT m = commands[r.byte() % 6];
            SendMessageW(g_edit, m, 0, 0);
            // Undo can bring back a text longer than a limit set since; the other commands get no
            // such allowance.
            growthAllowed = m == EM_UNDO;
            break;
        }
        case 12: SendMessageW(g_edit, WM_VSCROLL, MAKEWPARAM(r.byte() % 9, r.word()), 0); break;
        case 13: Idle(); break;
        case 14: SetFocus((r.byte() & 1) ? g_edit : g_parent); break;
        case 15: SendMessageW(g_edit, WM_TIMER, r.byte() % 3, 0); break;
        }
        std::string why;
        if (!Check(before, growthAllowed, &why)) {
            *failure = "op " + std::to_string(op) + ": " + why;
            Close();
            return false;
        }
    }
    Idle();
    Close();
    return true;
}
