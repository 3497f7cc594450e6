// The message queue and input: posted messages, the input queue that the
// hosts fill, WM_QUIT, and the synthesized WM_PAINT, in that order of
// precedence; GetMessageW hands control to the host only when nothing waits.
//
// Input events keep their screen point or key until they are taken from the
// queue: only then are they addressed (to the capturing window, the window
// under the stylus, or the focus window) and do they change the key state
// that GetKeyState reports, so both follow the order the program sees.
//
// Keys arrive from the hosts as key-downs and key-ups with the character
// each key-down types. Addressing makes a key pressed while Alt is held
// (Ctrl not held), Alt itself, and F10 a system key (WM_SYSKEYDOWN,
// WM_SYSKEYUP), whose character TranslateMessage posts as WM_SYSCHAR: a
// mnemonic for the menus, never typed. A key-down under Alt whose character
// is not the letter or digit the key names (AltGr on a layout) stays an
// ordinary key and types that character, with Ctrl+Alt as well.
#include <algorithm>
#include <deque>

#include "platform/wm/windowrecord.h"

namespace {

struct InputEvent {
    UINT message;
    int x, y;             // stylus: screen pixels
    UINT virtualKey;      // keys
    char16_t character;   // what a key-down types
};

std::deque<MSG> g_posted;
std::deque<InputEvent> g_input;
bool g_quit;
int g_quitCode;
short g_keyState[256];

// The key-down last taken from the queue and the character it carries, for
// TranslateMessage.
MSG g_lastKeyDown;
char16_t g_lastKeyChar;

constexpr WPARAM kButtonHeld = 0x0001;   // MK_LBUTTON

bool InRange(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

bool ForWindow(HWND filter, HWND target) { return !filter || IsAncestorOrSelf(filter, target); }

bool Held(int vk) { return (g_keyState[vk] & 0x8000) != 0; }

// Whether the character is the one the key names: its letter in either
// case, or its digit.
bool OwnCharacter(UINT vk, char16_t c) {
    if (vk >= 'A' && vk <= 'Z') return c == vk || c == vk + 32;
    if (vk >= '0' && vk <= '9') return c == vk;
    return false;
}

// A printable character that a key gives under Alt other than the one it
// names: a layout's AltGr (Alt or Ctrl+Alt as the host reports it) types it.
bool AltGrCharacter(UINT vk, char16_t c) { return c >= u' ' && c != 0x7F && !OwnCharacter(vk, c); }

// A key goes to the system, not to typing, while Alt is held without Ctrl
// (Alt itself included), and F10 always: Alt+F opens the File menu and
// types nothing.
bool SystemKey(const InputEvent& e) {
    if (e.virtualKey == VK_F10) return true;
    if (!Held(VK_MENU) && e.virtualKey != VK_MENU) return false;
    return !Held(VK_CONTROL) && !(e.message == WM_KEYDOWN && AltGrCharacter(e.virtualKey, e.character));
}

// The window an input event goes to, and its message; false: nowhere.
bool Address(const InputEvent& e, MSG* msg) {
    *msg = MSG{};
    msg->message = e.message;
    msg->time = GetTickCount();
    if (e.message == WM_KEYDOWN || e.message == WM_KEYUP) {
        HWND target = GetFocus();
        if (!target || !EnabledChain(target)) target = GetForegroundWindow();
        if (!target || !EnabledChain(target)) return false;
        msg->hwnd = target;
        if (SystemKey(e)) msg->message = e.message == WM_KEYDOWN ? WM_SYSKEYDOWN : WM_SYSKEYUP;
        msg->wParam = e.virtualKey;
        msg->lParam = e.message == WM_KEYDOWN ? 1 : (LPARAM)(intptr_t)(int32_t)0xC0000001u;
        return true;
    }
    POINT pt{e.x, e.y};
    msg->pt = pt;
    HWND target = GetCapture();
    if (!target) {
        target = WindowFromPoint(pt);
        // A disabled window (a modal dialog's owner) takes no stylus input.
        if (!target || !EnabledChain(target)) return false;
    }
    POINT local = pt;
    ScreenToClient(target, &local);
    msg->hwnd = target;
    bool held = e.message == WM_LBUTTONDOWN || (e.message == WM_MOUSEMOVE && (g_keyState[VK_LBUTTON] & 0x8000));
    msg->wParam = held ? kButtonHeld : 0;
    msg->lParam = MAKELPARAM(local.x, local.y);
    return true;
}

void NoteKey(UINT message, UINT vk) {
    vk &= 0xFF;
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN) {
        if (!(g_keyState[vk] & 0x8000)) g_keyState[vk] ^= 1;   // toggled on each press
        g_keyState[vk] |= (short)0x8000;
    } else if (message == WM_KEYUP || message == WM_LBUTTONUP) {
        g_keyState[vk] &= 1;
    }
}

bool TakeInput(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    while (!g_input.empty()) {
        InputEvent e = g_input.front();
        MSG m;
        if (!Address(e, &m)) {
            // Goes nowhere, but the stylus is up or down all the same.
            g_input.pop_front();
            if (e.message != WM_MOUSEMOVE)
                NoteKey(e.message, e.message == WM_KEYDOWN || e.message == WM_KEYUP ? e.virtualKey : VK_LBUTTON);
            continue;
        }
        if (!ForWindow(filter, m.hwnd) || !InRange(m.message, first, last)) return false;
        if (!remove) {
            *msg = m;
            return true;
        }
        g_input.pop_front();
        bool key = e.message == WM_KEYDOWN || e.message == WM_KEYUP;
        NoteKey(e.message, key ? e.virtualKey : VK_LBUTTON);
        if (e.message == WM_LBUTTONDOWN) {
            // A tap on a window of another top-level window brings that one forward.
            HWND top = TopLevelOf(m.hwnd);
            if (top && top != GetForegroundWindow() && !(LiveRecord(top)->exStyle & WS_EX_TOPMOST))
                WindowBringToFront(top);
            if (!WindowOf(m.hwnd)) continue;
        }
        if (e.message == WM_KEYDOWN) {
            g_lastKeyDown = m;
            g_lastKeyChar = e.character;
        }
        *msg = m;
        return true;
    }
    return false;
}

bool TakePosted(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
        if (it->hwnd && !ForWindow(filter, it->hwnd)) continue;
        if (!it->hwnd && filter) continue;
        if (!InRange(it->message, first, last)) continue;
        *msg = *it;
        if (remove) {
            g_posted.erase(it);
            if (msg->message == WM_TIMER) TimerDelivered(msg->hwnd, msg->wParam);
        }
        return true;
    }
    return false;
}

bool TakeQuit(bool remove, MSG* msg) {
    if (!g_quit) return false;
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = (WPARAM)g_quitCode;
    msg->time = GetTickCount();
    if (remove) g_quit = false;
    return true;
}

bool Take(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    if (TakePosted(filter, first, last, remove, msg)) return true;
    if (TakeInput(filter, first, last, remove, msg)) return true;
    if (TakeQuit(remove, msg)) return true;
    if (InRange(WM_PAINT, first, last) && NextPaintMessage(filter, msg)) return true;
    return false;
}

// The character a key-down types when the host gave none.
char16_t CharacterOfKey(UINT vk) {
    bool shift = (g_keyState[VK_SHIFT] & 0x8000) != 0;
    if (vk >= 'A' && vk <= 'Z') return shift ? (char16_t)vk : (char16_t)(vk + 32);
    if (vk >= '0' && vk <= '9') return (char16_t)vk;
    switch (vk) {
    case VK_SPACE: return u' ';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    }
    return 0;
}

}   // namespace

void QueueForgetWindow(HWND hwnd) {
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   g_posted.end());
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    MSG local;
    if (!msg) msg = &local;
    for (;;) {
        if (Take(hwnd, first, last, true, msg)) return msg->message != WM_QUIT;
        WindowManagerIdle();
        if (Take(hwnd, first, last, true, msg)) return msg->message != WM_QUIT;
        g_host->pump(true);
    }
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    MSG local;
    if (!msg) msg = &local;
    bool remove = (removeFlags & PM_REMOVE) != 0;
    if (Take(hwnd, first, last, remove, msg)) return TRUE;
    WindowManagerIdle();
    g_host->pump(false);
    return Take(hwnd, first, last, remove, msg) ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !WindowOf(hwnd)) return FALSE;
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    g_posted.push_back(m);
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    g_quit = true;
    g_quitCode = exitCode;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !WindowOf(msg->hwnd)) return 0;
    uint32_t paints = PaintCount(msg->hwnd);
    LRESULT result = SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) PaintMessageDone(msg->hwnd, paints);
    return result;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    bool fromQueue = msg->hwnd == g_lastKeyDown.hwnd && msg->wParam == g_lastKeyDown.wParam &&
                     msg->lParam == g_lastKeyDown.lParam && msg->time == g_lastKeyDown.time;
    char16_t given = fromQueue ? g_lastKeyChar : 0;
    char16_t ch = given ? given : CharacterOfKey((UINT)msg->wParam);
    if (fromQueue) g_lastKeyDown = MSG{};   // one character per key-down
    UINT vk = (UINT)msg->wParam;
    // Ctrl+Alt with a character other than the key's own is a layout's
    // AltGr: the character is typed.
    bool altGr = Held(VK_MENU) && AltGrCharacter(vk, given);
    if (Held(VK_CONTROL) && !altGr) {
        // Ctrl with a letter types its control code (Ctrl+C is 3); with
        // anything else only the control keys still type.
        if (ch >= 'a' && ch <= 'z')
            ch = (char16_t)(ch - 'a' + 1);
        else if (ch >= 'A' && ch <= 'Z')
            ch = (char16_t)(ch - 'A' + 1);
        else if (ch != 8 && ch != 9 && ch != 13 && ch != 27)
            ch = 0;
    }
    if (!ch) return FALSE;
    // A system key's character is a mnemonic (WM_SYSCHAR), which no control types.
    return PostMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
}

short GetKeyState(int virtualKey) { return g_keyState[virtualKey & 0xFF]; }

void InputStylus(UINT message, int x, int y) {
    if (message != WM_LBUTTONDOWN && message != WM_MOUSEMOVE && message != WM_LBUTTONUP) return;
    g_input.push_back(InputEvent{message, x, y, 0, 0});
}

void InputKey(UINT message, UINT virtualKey, char16_t character) {
    if (message != WM_KEYDOWN && message != WM_KEYUP) return;
    g_input.push_back(InputEvent{message, 0, 0, virtualKey & 0xFF, message == WM_KEYDOWN ? character : (char16_t)0});
}

void InputClose() {
    HWND main = ProgramMainWindow();
    if (main)
        PostMessageW(main, WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

void InputEndSession() {
    HWND main = ProgramMainWindow();
    if (main) PostMessageW(main, WM_ENDSESSION, TRUE, 0);
    InputClose();
}
