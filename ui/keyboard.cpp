// The on-screen keyboard: control 1004 of the panel, window class
// "KeyboardDISP00A". 42 keys, 7 columns by 6 rows of 32 x 20 pixels from
// x = 8, drawn from one 240 x 240 bitmap whose upper half shows layer 0 and
// whose lower half shows layer 1. The 2ndF key (index 0) is the one toggle
// key: it switches to layer 1 until the next ordinary key is released.
//
// A key never edits the text itself: texts and virtual keys go through the
// editor's pre-handler (SendToEdit, TypeText), so a tap meets the same
// handling as the device's own keys, and the clipboard and caret commands
// are the editor's calls too. Presses draw at once through a context
// fetched for the occasion; an ordinary key redraws only its own cell, and
// every drawing keeps held keys inverted.
//
// The keyboard is also one stop of the keyboard focus: F6 gives it the
// focus from the editor (and back), Escape gives it back. While it holds
// the focus one key, the focused key, shows the platform's dotted focus
// rectangle two units inside its cell (inside the white ring of the frame,
// clear of it), drawn with DrawFocusRect after the key's picture. The
// rectangle's dots are device units, as the frames' lines are, so at every
// scale it has the frames' weight and whole pixels: a one-pixel dotted
// line would fade to a hairline at scales 3 and 4. The arrows move the
// focus between keys in the 7 x 6 grid (stopping at its edges), and Space
// or Enter press the focused key: the key-down presses it and the key-up
// releases it, through PressKey as a tap does, so 2ndF latches and the
// commands run as they do from the stylus. The key keeps its place while
// the keyboard has no focus. Characters typed meanwhile go to the editor.
// WM_GETFOCUSITEM answers with the focused key's index, or -1 while the
// focus is elsewhere.
#include "ui/ui.h"

#include "eval/eval.h"
#include "res/keyboard_layout.h"

namespace {

enum KeyKind : uint16_t {
    kKindText = 0,      // value: the text to type
    kKindVirtual = 1,   // value: a virtual-key code sent to the editor
    kKindCommand = 2,   // value: a command number, below
};

enum KeyCommand : uint32_t {
    kCmdSecond = 0,   // 2ndF: only the layer change
    kCmdClear = 1,
    kCmdCopy = 2,
    kCmdCut = 3,
    kCmdPaste = 4,
    kCmdBase = 5,     // 2-16: next display base
    kCmdAngle = 6,    // DRG: previous angle mode
    kCmdAnswer = 7,   // Lans: type the answer
    kCmdCaretStart = 8,
    kCmdCaretEnd = 9,
    kCmdAnswerCopy = 10,   // Acp
    kCmdHistoryBack = 11,
    kCmdHistoryForward = 12,
};

// One key of one layer. A text is referenced, the other kinds carry a number.
struct KeyDef {
    union {
        LPCWSTR text;
        uint32_t code;
    } value;
    uint16_t kind;
};

constexpr KeyDef Text(LPCWSTR text) { return {{.text = text}, kKindText}; }
constexpr KeyDef Virtual(uint32_t key) { return {{.code = key}, kKindVirtual}; }
constexpr KeyDef Command(uint32_t command) { return {{.code = command}, kKindCommand}; }

constexpr int kSecondLayerOffset = kKeyboardLayerHeight;   // bitmap row of layer 1
constexpr int kToggleKey = 0;

constexpr uint16_t kFlagToggle = 1;

// The "Keyimage" path is read into 128 units with a capacity of 127: the
// unit count less one, which ReadKeyImagePath takes as bytes. So a path of
// up to 62 characters is read, and a longer one gives the empty path and
// with it the built-in picture (the settings tests hold both sides of that
// edge).
constexpr int kKeyImagePathUnits = 128;
constexpr DWORD kKeyImagePathBytes = 127;

// Layer 0, by key index (row x 7 + column); the legends are the bitmap's.
const KeyDef kLayer0[kKeyCount] = {
    Command(kCmdSecond),
    Command(kCmdHistoryBack),
    Command(kCmdHistoryForward),
    Virtual(VK_LEFT),   // 2ndF ↑ ↓ ◀
    Virtual(VK_RIGHT),
    Text(u"\b"),
    Command(kCmdClear),   // ▶ BS CL
    Command(kCmdCopy),
    Text(u"("),
    Text(u")"),
    Text(u"7"),
    Text(u"8"),
    Text(u"9"),
    Text(u"/"),
    Command(kCmdCut),
    Text(u"!^"),
    Text(u"=:"),
    Text(u"4"),
    Text(u"5"),
    Text(u"6"),
    Text(u"*"),   // Cut yˣ STO>
    Command(kCmdPaste),
    Text(u","),
    Command(kCmdAnswer),
    Text(u"1"),
    Text(u"2"),
    Text(u"3"),
    Text(u"-"),
    Command(kCmdBase),
    Text(u"#"),
    Text(u"e"),
    Text(u"0"),
    Text(u"."),
    Virtual(VK_RETURN),
    Text(u"+"),   // 2-16 # Exp
    Text(u" "),
    Text(u"A"),
    Text(u"B"),
    Text(u"C"),
    Text(u"D"),
    Text(u"E"),
    Text(u"F"),   // SPC A..F
};

// Layer 1, shown while 2ndF is on.
const KeyDef kLayer1[kKeyCount] = {
    Command(kCmdSecond),
    Command(kCmdHistoryBack),
    Command(kCmdHistoryForward),
    Command(kCmdCaretStart),
    Command(kCmdCaretEnd),
    Virtual(VK_DELETE),
    Command(kCmdClear),   // DEL CL
    Command(kCmdAnswerCopy),
    Text(u"<"),
    Text(u">"),
    Text(u"sin("),
    Text(u"asin("),
    Text(u"log("),
    Text(u"%"),
    Text(u"="),
    Text(u"sqrt("),
    Text(u":="),
    Text(u"cos("),
    Text(u"acos("),
    Text(u"ln("),
    Text(u"&"),
    Text(u"!"),
    Text(u"$o"),
    Text(u"pi"),
    Text(u"tan("),
    Text(u"atan("),
    Text(u"exp("),
    Text(u"^"),
    Command(kCmdAngle),
    Text(u"$b"),
    Text(u"pow("),
    Text(u"h"),
    Text(u"atan2("),
    Text(u"~"),
    Text(u"|"),
    Text(u" "),
    Text(u"U"),
    Text(u"V"),
    Text(u"W"),
    Text(u"X"),
    Text(u"Y"),
    Text(u"Z"),
};

// One key's state: held (or, for the toggle key, on) and its flags.
struct KeyState {
    uint16_t pressed;
    uint16_t flags;   // bit 0: toggle key
};

KeyState g_keyStates[kKeyCount];
int g_layerOffset = 0;   // bitmap row where the current layer begins: 0 or 120
int g_pressedKey = -1;   // key held by the stylus
RECT g_pressedRect = {0, 0, 0, 0};
HDC g_keyboardDC = nullptr;   // memory context holding the bitmap for the program's life
HBITMAP g_keyboardBitmap = nullptr;
HGDIOBJ g_previousBitmap = nullptr;
bool g_hasFocus = false;   // between WM_SETFOCUS and WM_KILLFOCUS
int g_focusKey = 0;        // the key that shows the focus rectangle
int g_keysHeld = -1;       // the key held down by Space or Enter
WPARAM g_keysHeldBy = 0;   // and which of the two
constexpr int kFocusInset = 2;

void KeyRect(int index, RECT* rect) {
    int column = index % kKeyColumns, row = index / kKeyColumns;
    rect->left = kKeyGridLeft + kKeyWidth * column;
    rect->top = kKeyHeight * row;
    rect->right = kKeyGridLeft + kKeyWidth + kKeyWidth * column;
    rect->bottom = kKeyHeight * row + kKeyHeight;
}

// Redraw one key's cell at once, as a press does.
void DrawKeyCell(int index) {
    RECT key;
    KeyRect(index, &key);
    HDC dc = GetDC(g_keyboard);
    DrawKeyboard(dc, &key);
    ReleaseDC(g_keyboard, dc);
}

void MoveFocusKey(int columns, int rows) {
    int column = g_focusKey % kKeyColumns + columns, row = g_focusKey / kKeyColumns + rows;
    if (column < 0 || column >= kKeyColumns || row < 0 || row >= kKeyRows) return;
    int old = g_focusKey;
    g_focusKey = row * kKeyColumns + column;
    DrawKeyCell(old);
    DrawKeyCell(g_focusKey);
    NotifyWinEvent(EVENT_OBJECT_FOCUS, g_keyboard, OBJID_CLIENT, g_focusKey + 1);
}

void PressFocusKey(bool down, WPARAM by) {
    RECT key;
    if (down) {
        if (g_keysHeld >= 0) return;   // held: a repeat, or the other key; keys do not repeat
        g_keysHeld = g_focusKey;
        g_keysHeldBy = by;
        KeyRect(g_keysHeld, &key);
        PressKey(true, g_keysHeld, &key);
        return;
    }
    if (g_keysHeld < 0 || by != g_keysHeldBy) return;
    int index = g_keysHeld;
    g_keysHeld = -1;
    KeyRect(index, &key);
    PressKey(false, index, &key);
}

void KeyboardKeyDown(WPARAM key) {
    switch (key) {
    case VK_LEFT: MoveFocusKey(-1, 0); break;
    case VK_RIGHT: MoveFocusKey(1, 0); break;
    case VK_UP: MoveFocusKey(0, -1); break;
    case VK_DOWN: MoveFocusKey(0, 1); break;
    case VK_SPACE:
    case VK_RETURN: PressFocusKey(true, key); break;
    case VK_ESCAPE:
    case VK_F6: SetFocus(g_editor); break;
    default: break;
    }
}

void RunCommand(uint32_t command) {
    switch (command) {
    case kCmdSecond: break;
    case kCmdClear: ClearEdit(); break;
    case kCmdCopy: CopyEditSelection(); break;
    case kCmdCut: CutEditSelection(); break;
    case kCmdPaste: PasteIntoEdit(); break;
    case kCmdBase:
        g_calc->displayBase = (g_calc->displayBase + 1) & 3;
        FormatAnswer(g_calc);
        PaintAnswerDisplay();
        AnswerModesChanged();
        break;
    case kCmdAngle: {
        int32_t mode = GetAngleMode() - 1;
        if (mode < kAngleRadians) mode = kAngleGrades;
        SetAngleMode(mode);
        PaintAnswerDisplay();
        AnswerModesChanged();
        break;
    }
    case kCmdAnswer: TypeText(FormatAnswer(g_calc)); break;
    case kCmdCaretStart: CaretToStart(); break;
    case kCmdCaretEnd: CaretToEnd(); break;
    case kCmdAnswerCopy: CopyAnswerToClipboard(); break;
    case kCmdHistoryBack: HistoryBack(); break;
    case kCmdHistoryForward: HistoryForward(); break;
    default: break;
    }
}

}   // namespace

void ResetKeyStates() {
    for (KeyState& key : g_keyStates) key = {0, 0};
    g_keyStates[kToggleKey].flags = kFlagToggle;
}

void RegisterKeyboardClass(HINSTANCE instance) {
    ResetKeyStates();
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = KeyboardProc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = u"KeyboardDISP00A";
    RegisterClassW(&wc);
}

void LoadKeyboardBitmap(HINSTANCE instance) {
    WCHAR path[kKeyImagePathUnits] = {0};
    ReadKeyImagePath(path, kKeyImagePathBytes);
    g_keyboardBitmap = nullptr;
    if (path[0] != 0) g_keyboardBitmap = SHLoadDIBitmap(path);
    if (g_keyboardBitmap == nullptr) g_keyboardBitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_KEYBOARD));
    g_keyboardDC = CreateCompatibleDC(nullptr);
    g_previousBitmap = SelectObject(g_keyboardDC, g_keyboardBitmap);
}

void ReleaseKeyboardBitmap() {
    SelectObject(g_keyboardDC, g_previousBitmap);
    DeleteObject(g_keyboardBitmap);
    DeleteDC(g_keyboardDC);
    g_keyboardDC = nullptr;
    g_keyboardBitmap = nullptr;
    g_previousBitmap = nullptr;
}

int HitTestKey(int x, int y, RECT* rect) {
    if (x < kKeyGridLeft || x >= kKeyGridRight || y < 0 || y >= kKeyboardLayerHeight) return -1;
    int index = (y / kKeyHeight) * kKeyColumns + (x - kKeyGridLeft) / kKeyWidth;
    if (index < 0 || index >= kKeyCount) return -1;
    KeyRect(index, rect);
    return index;
}

void DrawKeyboard(HDC dc, const RECT* rect) {
    RECT area = *rect;
    // The focus rectangle inverts what lies under it: its whole cell is
    // copied afresh first, so it is drawn once over a clean picture.
    RECT focus, overlap;
    bool focused = g_hasFocus && g_focusKey >= 0;
    if (focused) {
        KeyRect(g_focusKey, &focus);
        focused = IntersectRect(&overlap, &focus, &area) != FALSE;
        if (focused) UnionRect(&area, &area, &focus);
    }
    if (area.bottom >= kKeyboardLayerHeight) area.bottom = kKeyboardLayerHeight;
    int width = area.right - area.left;
    if (width > kKeyboardWidth) width = kKeyboardWidth;
    int height = area.bottom - area.top;
    if (height > kKeyboardLayerHeight) height = kKeyboardLayerHeight;
    // An area wholly below the keys has nothing to copy.
    if (width > 0 && height > 0)
        BitBlt(dc, area.left, area.top, width, height, g_keyboardDC, area.left, area.top + g_layerOffset, SRCCOPY);
    for (int index = 0; index < kKeyCount; index++) {
        if (!g_keyStates[index].pressed) continue;
        RECT key, overlap;
        KeyRect(index, &key);
        if (IntersectRect(&overlap, &key, &area))
            BitBlt(dc, overlap.left, overlap.top, overlap.right - overlap.left, overlap.bottom - overlap.top, nullptr,
                   0, 0, DSTINVERT);
    }
    if (focused) {
        InflateRect(&focus, -kFocusInset, -kFocusInset);
        DrawFocusRect(dc, &focus);
    }
}

void FocusKeyboard() { SetFocus(g_keyboard); }

void RedrawKeyboard() {
    RECT client;
    GetClientRect(g_keyboard, &client);
    HDC dc = GetDC(g_keyboard);
    DrawKeyboard(dc, &client);
    ReleaseDC(g_keyboard, dc);
}

void KeyAction(bool down, int index, const RECT* rect) {
    g_keyStates[index].pressed = down ? 1 : 0;
    const KeyDef& key = (g_layerOffset == kSecondLayerOffset ? kLayer1 : kLayer0)[index];
    if (key.kind == kKindCommand && key.value.code == kCmdSecond) g_layerOffset = down ? kSecondLayerOffset : 0;

    // Drawn before the action runs, so the key is seen inverted at once.
    if (g_keyStates[index].flags & kFlagToggle) {
        RedrawKeyboard();
    } else {
        HDC dc = GetDC(g_keyboard);
        DrawKeyboard(dc, rect);
        ReleaseDC(g_keyboard, dc);
    }

    switch (key.kind) {
    case kKindText:
        if (down) TypeText(key.value.text);
        break;
    case kKindVirtual:
        if (down)
            SendToEdit(WM_KEYDOWN, key.value.code, 0);
        else
            SendToEdit(WM_KEYUP, key.value.code, (LPARAM)0x80000000u);
        break;
    case kKindCommand:
        if (down) RunCommand(key.value.code);
        break;
    default: break;
    }
}

void PressKey(bool down, int index, const RECT* rect) {
    bool toggle = (g_keyStates[index].flags & kFlagToggle) != 0;
    if (toggle) {
        if (!down) return;
        if (g_keyStates[index].pressed) down = false;
    }
    KeyAction(down, index, rect);
    if (down || toggle) return;
    // An ordinary key was released: 2ndF lasts for one key only.
    if (g_keyStates[kToggleKey].pressed) {
        RECT second;
        KeyRect(kToggleKey, &second);
        KeyAction(false, kToggleKey, &second);
    }
}

// WM_GETOBJECT: the keyboard, then one part per key (part = index + 1):
// the key's cell, the spoken name of the legend on the layer showing, 2ndF
// pressed while it is latched (a held key pressed too), and a press that
// taps the cell's centre, so it runs what a tap runs.
LRESULT DescribeKeyboard(WPARAM part, A11YNODE* node) {
    if (node == nullptr || node->cbSize != sizeof(A11YNODE)) return FALSE;
    if (part == 0) {
        // While it holds the focus, the focus is its focused key's.
        node->role = A11Y_ROLE_PANEL;
        lstrcpynW(node->name, u"keyboard", A11Y_NAME_UNITS);
        if (g_hasFocus) node->states &= ~(DWORD)A11Y_STATE_FOCUSED;
        return TRUE;
    }
    if (part > (WPARAM)kKeyCount) return FALSE;
    int index = (int)part - 1;
    int layer = g_layerOffset == kSecondLayerOffset ? 1 : 0;
    node->role = index == kToggleKey ? A11Y_ROLE_TOGGLE_BUTTON : A11Y_ROLE_PUSH_BUTTON;
    if (MultiByteToWideChar(CP_UTF8, 0, kKeySpokenNames[layer][index], -1, node->name, A11Y_NAME_UNITS) <= 0)
        node->name[0] = 0;
    node->states |= A11Y_STATE_FOCUSABLE;
    if (g_keyStates[index].pressed) node->states |= A11Y_STATE_PRESSED;
    if (g_hasFocus && index == g_focusKey) node->states |= A11Y_STATE_FOCUSED;
    KeyRect(index, &node->bounds);
    A11YACTION& press = node->actions[A11Y_ACTION_PRESS];
    press.how = A11Y_DO_TAP;
    press.target = nullptr;
    press.point.x = (node->bounds.left + node->bounds.right) / 2;
    press.point.y = (node->bounds.top + node->bounds.bottom) / 2;
    return TRUE;
}

LRESULT KeyboardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETOBJECT: return DescribeKeyboard(wParam, (A11YNODE*)lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        DrawKeyboard(dc, &paint.rcPaint);
        EndPaint(hwnd, &paint);
        break;
    }
    case WM_LBUTTONDOWN:
        g_pressedKey = HitTestKey(LOWORD(lParam), HIWORD(lParam), &g_pressedRect);
        if (g_pressedKey >= 0) {
            PressKey(true, g_pressedKey, &g_pressedRect);
            SetCapture(hwnd);
        }
        return 1;
    case WM_LBUTTONUP:
        if (g_pressedKey >= 0) PressKey(false, g_pressedKey, &g_pressedRect);
        g_pressedKey = -1;
        ReleaseCapture();
        return 1;
    case WM_SETFOCUS:
        g_hasFocus = true;
        DrawKeyCell(g_focusKey);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, g_focusKey + 1);
        break;
    case WM_KILLFOCUS:
        // A key still held by Space or Enter is let go as the focus leaves.
        if (g_keysHeld >= 0) PressFocusKey(false, g_keysHeldBy);
        g_hasFocus = false;
        DrawKeyCell(g_focusKey);
        break;
    case WM_KEYDOWN: KeyboardKeyDown(wParam); break;
    case WM_KEYUP:
        if (wParam == VK_SPACE || wParam == VK_RETURN) PressFocusKey(false, wParam);
        break;
    case WM_CHAR:
        // What the desktop keyboard types goes to the editor, as if it had
        // the focus; Space and Enter press keys here instead.
        if (wParam > u' ' && wParam != 0x7F) SendToEdit(WM_CHAR, wParam, lParam);
        break;
    case WM_GETFOCUSITEM: return g_hasFocus ? g_focusKey : -1;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
