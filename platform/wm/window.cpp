// Windows: the class registry, creation and destruction, the default
// procedure, window longs and texts, geometry, visibility, enabling, focus,
// capture, z-order and the foreground window.
//
// Invariants: every live window is in g_windows (creation order); a child is
// in its parent's children list, a top-level window in g_topLevels (bottom to
// top, the WS_EX_TOPMOST ones above all others). A window's WM_DESTROY is
// sent once, before its children's; a window that is being destroyed is left
// to finish when DestroyWindow is called on it again.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

#include "platform/wm/windowrecord.h"

namespace {

// Entries are never erased: UnregisterClassW only clears a flag. The class pointers held by window
// records therefore stay valid, and an atom made from the vector's size cannot repeat.
std::vector<std::unique_ptr<WindowClass>> g_classes;

// The handle table. A slot holds a record and the generation its handle
// carries. The table is never torn down, not even at exit: what window
// procedures keep through a live window (in its extra bytes) stays
// reachable while the process ends.
struct Slot {
    WindowRecord* record;   // null while the slot is free
    // Starts at 1, so the handle of slot 0 differs from null, and goes up when the slot's record
    // is freed, so old handles stop matching.
    uint32_t generation;
};
// A handle is the generation in its high half and the slot, shifted past
// the low bit, in its low half: 32 and 32 bits on a 64-bit target, 16 and 16
// on a 32-bit one (WebAssembly). The generation stops one bit short of the
// top, which keeps handles below the reserved upper half.
constexpr unsigned kHandleBits = sizeof(uintptr_t) * 8;
constexpr unsigned kSlotBits = kHandleBits / 2;
constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;
// With 64-bit handles this is 2^31 - 1, with 32-bit ones 2^15 - 1 = 32767.
constexpr uint32_t kLastGeneration = (uint32_t{1} << (kHandleBits - kSlotBits - 1)) - 1;
constexpr uint32_t kMaxSlots = (uint32_t{1} << (kSlotBits - 1)) - 1;
std::vector<Slot>& g_slots = *new std::vector<Slot>;
std::vector<uint32_t> g_freeSlots;   // slots ready for a new window
// Finish puts slots here and WindowsFreeDead empties the list. In between, a record pointer kept
// across a message still points at memory, with alive false.
std::vector<uint32_t> g_deadSlots;   // destroyed windows whose records wait to be freed
size_t g_recordCount;

// Drops the generation and the low bit without checking either, so the caller must already know
// that the handle is genuine.
uint32_t SlotOf(HWND hwnd) { return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(hwnd) & kSlotMask) >> 1); }

// Example with 64-bit handles: slot 3 and generation 1 give 0x100000006. The low bit stays 0, and
// WindowOf turns odd values away.
HWND HandleOf(uint32_t slot, uint32_t generation) {
    assert(slot <= kMaxSlots && generation <= kLastGeneration);
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(generation) << kSlotBits | static_cast<uintptr_t>(slot) << 1);
}

// A new record in a free slot, or in a new one; null when slots run out.
WindowRecord* NewRecord() {
    uint32_t slot;
    if (!g_freeSlots.empty()) {
        // The generation was raised when the slot was freed, so the new handle differs from those
        // of the slot's earlier windows.
        slot = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        if (g_slots.size() >= kMaxSlots) return nullptr;
        slot = static_cast<uint32_t>(g_slots.size());
        g_slots.push_back(Slot{nullptr, 1});
    }
    // CreateWindowExW sets alive once the fields are filled in. WindowOf finds the record only
    // from then on.
    WindowRecord* w = new WindowRecord();
    g_slots[slot].record = w;
    w->handle = HandleOf(slot, g_slots[slot].generation);
    g_recordCount++;
    return w;
}
std::vector<HWND> g_windows;     // live, creation order
std::vector<HWND> g_topLevels;   // live top-level, bottom to top
uint64_t g_serial;
HWND g_focus;
HWND g_capture;
// Finish does not clear this, unlike the focus and the capture: DestroyWindow looks at it
// afterwards to see whether a successor is needed. Readers go through IfLive or WindowOf.
HWND g_foreground;
bool g_f10Down;   // F10 went down to DefWindowProcW: its release opens the menu

constexpr int kMaxWindowSide = 2048;
constexpr int kMaxCoordinate = 32767;   // window positions stay within 16 bits, as on the device

// The handle when its window lives, else null.
HWND IfLive(HWND hwnd) { return WindowOf(hwnd) ? hwnd : nullptr; }

// Only the letters a to z are folded, so "Edit" equals "EDIT" while accented letters must match
// exactly. The final size test rejects a name that is merely the beginning of the other. The
// second name must not be null.
bool SameClassName(const std::u16string& a, LPCWSTR b) {
    size_t n = 0;
    for (; b[n]; n++) {
        if (n >= a.size()) return false;
        char16_t x = a[n], y = b[n];
        if (x >= 'a' && x <= 'z') x = char16_t(x - 32);
        if (y >= 'a' && y <= 'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return n == a.size();
}

// The name may be a string or an atom packed into the pointer; an atom must be told apart first,
// since it cannot be read as text.
WindowClass* FindClass(LPCWSTR name) {
    if (!name) return nullptr;
    for (auto& c : g_classes) {
        if (!c->registered) continue;
        if (IS_INTRESOURCE(name) ? c->atom == (UINT)(UINT_PTR)name : SameClassName(c->name, name)) return c.get();
    }
    return nullptr;
}

void Erase(std::vector<HWND>& list, HWND hwnd) { list.erase(std::remove(list.begin(), list.end(), hwnd), list.end()); }

// Top-level z-order: a window goes to the top of its band (the topmost band
// lies above the normal one).
void PlaceOnTop(HWND hwnd) {
    // Taken out first, so a window being raised is not listed twice.
    Erase(g_topLevels, hwnd);
    if (LiveRecord(hwnd)->exStyle & WS_EX_TOPMOST) {
        g_topLevels.push_back(hwnd);
        return;
    }
    // The place is just before the first topmost window, or the end if there is none. With normal
    // windows 1 and 2 under topmost 3, raising 1 gives 2, 1, 3.
    auto at = std::find_if(g_topLevels.begin(), g_topLevels.end(),
                           [](HWND h) { return (LiveRecord(h)->exStyle & WS_EX_TOPMOST) != 0; });
    g_topLevels.insert(at, hwnd);
}

// A window the user works in: its title shows in the top bar. Topmost windows
// (menu bar, popups, top-bar buttons) never become the foreground window.
bool Activatable(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    return w && IsTopLevel(w) && !w->destroying && (w->style & WS_VISIBLE) && !(w->exStyle & WS_EX_TOPMOST);
}

// Picks who comes forward after a window goes: its owner if the handle still resolves and the
// owner qualifies, else the highest window that qualifies. Null means that no window is active.
HWND NextActivatable(HWND except) {
    WindowRecord* gone = WindowOf(except);
    if (gone && gone->parent && Activatable(gone->parent)) return gone->parent;
    for (auto it = g_topLevels.rbegin(); it != g_topLevels.rend(); ++it)
        if (*it != except && Activatable(*it)) return *it;
    return nullptr;
}

void Activate(HWND top) {
    if (top == g_foreground) return;
    HWND old = g_foreground;
    // Set before any message goes out, so procedures that ask already see the new foreground
    // window. A null top is allowed and just deactivates the old one.
    g_foreground = top;
    TopBarDirty();
    if (WindowOf(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)top);
    // The old window's procedure may have activated another window or destroyed this one; then the
    // nested call's result stands.
    if (g_foreground != top || !WindowOf(top)) return;
    // Give back the focus the window had when it was last active.
    HWND remembered = LiveRecord(top)->lastFocus;
    // The foreground already equals top here, so SetFocus does not call back into Activate.
    if (!IsAncestorOrSelf(top, g_focus) && WindowOf(remembered) && IsAncestorOrSelf(top, remembered))
        SetFocus(remembered);
    // Sent after the focus is restored: the default handler of WM_ACTIVATE focuses the window
    // itself only when nothing inside it has the focus.
    if (g_foreground == top && WindowOf(top)) SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
}

// For a top-level window, parent means owner. The owned windows are collected first because
// PlaceOnTop reorders the list being searched; they keep their order among themselves, and each
// brings its own owned windows along.
void RaiseOwned(HWND owner) {
    std::vector<HWND> owned;
    for (HWND h : g_topLevels)
        if (LiveRecord(h)->parent == owner) owned.push_back(h);
    for (HWND h : owned) {
        PlaceOnTop(h);
        RaiseOwned(h);
    }
}

// Call this before the window's rect or visibility changes, since it works from the old values. A
// top-level window has its own pixels, so composing the screen again is enough; a child shares its
// parent's pixels, so the parent must paint that part again.
void InvalidateUnder(WindowRecord* w) {
    if (IsTopLevel(w)) {
        ScreenDirtyAll();
        return;
    }
    if (!(w->style & WS_VISIBLE)) return;
    RECT r = w->rect;
    InvalidateWindowArea(w->parent, &r, true);
}

// WM_DESTROY to the window, then to its children, each once.
void NotifyDestroy(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return;
    w->destroying = true;
    if (!w->destroyNotified) {
        w->destroyNotified = true;
        SendMessageW(hwnd, WM_DESTROY, 0, 0);
    }
    // A copy, because a child's procedure may destroy windows and so change the list during the
    // walk.
    std::vector<HWND> children = w->children;
    for (HWND c : children) NotifyDestroy(c);
}

// The records leave the live sets, children first.
void Finish(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return;
    // Copied because each nested call erases its window from this very list.
    std::vector<HWND> children = w->children;
    for (HWND c : children) Finish(c);
    if (!w->alive) return;
    // Sent while the record is still alive, so the procedure can reach its window longs and extra
    // bytes one last time.
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    w->alive = false;
    if (IsTopLevel(w)) {
        Erase(g_topLevels, hwnd);
    } else if (WindowRecord* parent = WindowOf(w->parent)) {
        Erase(parent->children, hwnd);
    }
    Erase(g_windows, hwnd);
    // Runs after the window has left g_topLevels: LiveRecord asserts that its handle lives, and
    // this one no longer does.
    for (HWND h : g_topLevels)
        if (LiveRecord(h)->lastFocus == hwnd) LiveRecord(h)->lastFocus = nullptr;
    if (g_focus == hwnd) g_focus = nullptr;
    if (g_capture == hwnd) g_capture = nullptr;
    TimersForgetWindow(hwnd);
    QueueForgetWindow(hwnd);
    GdiForgetWindow(hwnd);
    w->children.clear();
    w->pixels.clear();
    // The pixels can be large, so their memory is given back now and does not wait for the record
    // to be freed.
    w->pixels.shrink_to_fit();
    g_deadSlots.push_back(SlotOf(hwnd));
}

}   // namespace

// ---------------------------------------------------------------- lookups shared with the other files

WindowRecord* WindowOf(HWND hwnd) {
    uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    // HandleOf leaves the low bit clear, so an odd value cannot be a window.
    if ((value & 1) != 0) return nullptr;
    uintptr_t slot = (value & kSlotMask) >> 1, generation = value >> kSlotBits;
    // The generation test catches a handle whose slot has since been reused. Null fails here too:
    // it reads as slot 0 with generation 0, and generations start at 1.
    if (slot >= g_slots.size() || g_slots[slot].generation != generation) return nullptr;
    WindowRecord* w = g_slots[slot].record;
    // A record exists but is not alive while CreateWindowExW fills it in, and again between Finish
    // and WindowsFreeDead.
    return w != nullptr && w->alive ? w : nullptr;
}

// For handles the caller knows to be live, such as entries of the window lists. Where asserts are
// compiled out, a dead handle gives null.
WindowRecord* LiveRecord(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    assert(w != nullptr);
    return w;
}

size_t WindowRecordCount() { return g_recordCount; }

void WindowsFreeDead() {
    for (uint32_t slot : g_deadSlots) {
        Slot& s = g_slots[slot];
        delete s.record;
        s.record = nullptr;
        g_recordCount--;
        // A slot that has used its last generation is retired, because starting over would bring
        // old handles back to life. With 32-bit handles that happens after 32767 windows in one
        // slot.
        if (s.generation < kLastGeneration) {
            s.generation++;
            g_freeSlots.push_back(slot);
        }
    }
    g_deadSlots.clear();
}

HWND TopLevelOf(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    while (w && !IsTopLevel(w)) w = WindowOf(w->parent);
    return w ? w->handle : nullptr;
}

// The walk stops at the top-level window, whose parent field names its owner. A dialog is
// therefore not a descendant of the window that owns it.
bool IsAncestorOrSelf(HWND ancestor, HWND hwnd) {
    if (!ancestor) return false;
    for (WindowRecord* w = WindowOf(hwnd); w; w = IsTopLevel(w) ? nullptr : WindowOf(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

int BorderWidth(const WindowRecord* w) { return (w->style & WS_BORDER) ? 1 : 0; }

// A bordered window of 100 by 20 has a client area of 98 by 18. One that is 1 wide gets 0, not -1.
SIZE ClientSizeOf(const WindowRecord* w) {
    int b = BorderWidth(w);
    SIZE s{std::max<LONG>(0, w->rect.right - w->rect.left - 2 * b),
           std::max<LONG>(0, w->rect.bottom - w->rect.top - 2 * b)};
    return s;
}

// Sums positions up to the top-level window, since a child's rect is relative to its parent's
// client area. A bordered child at 5,6 in a borderless window at 10,20 has its origin at 16,27. An
// unknown handle gives 0,0.
POINT ClientOriginOnScreen(HWND hwnd) {
    POINT p{0, 0};
    for (WindowRecord* w = WindowOf(hwnd); w; w = IsTopLevel(w) ? nullptr : WindowOf(w->parent)) {
        p.x += w->rect.left + BorderWidth(w);
        p.y += w->rect.top + BorderWidth(w);
    }
    return p;
}

// A window with WS_VISIBLE set still counts as hidden when an ancestor within its top-level window
// is hidden.
bool VisibleChain(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return false;
    for (; w; w = IsTopLevel(w) ? nullptr : WindowOf(w->parent))
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

bool EnabledChain(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return false;
    for (; w; w = IsTopLevel(w) ? nullptr : WindowOf(w->parent))
        if (w->style & WS_DISABLED) return false;
    return true;
}

// This is the list itself, not a copy. Creating, raising or destroying a window changes it, so
// take a copy before sending messages in a loop over it.
const std::vector<HWND>& TopLevelsBottomUp() { return g_topLevels; }
const std::vector<HWND>& WindowsInCreationOrder() { return g_windows; }

// The oldest top-level window that is not being destroyed, whether or not it is visible.
HWND ProgramMainWindow() {
    for (HWND h : g_windows)
        if (IsTopLevel(LiveRecord(h)) && !LiveRecord(h)->destroying) return h;
    return nullptr;
}

// Searches the children of all windows, and the oldest match wins. GetDlgItem is the one limited
// to a single parent.
HWND ChildByControlId(int id) {
    for (HWND h : g_windows)
        if (!IsTopLevel(LiveRecord(h)) && LiveRecord(h)->id == id) return h;
    return nullptr;
}

HWND ForegroundTitleWindow() { return IfLive(g_foreground); }

// Reads the stored text without sending WM_GETTEXT, so a procedure that answers that message
// itself is not asked.
std::u16string WindowTitleText(HWND hwnd) {
    const WindowRecord* w = WindowOf(hwnd);
    return w ? w->text : std::u16string();
}

// A null class or title matches everything. Class names are compared without regard to ASCII case,
// titles exactly; the oldest match wins.
HWND WindowFindTopLevel(LPCWSTR className, LPCWSTR title) {
    for (HWND h : g_windows) {
        WindowRecord* w = LiveRecord(h);
        if (!IsTopLevel(w) || w->destroying) continue;
        if (className && !(IS_INTRESOURCE(className) ? w->cls->atom == (UINT)(UINT_PTR)className
                                                     : SameClassName(w->cls->name, className)))
            continue;
        if (title && w->text != title) continue;
        return h;
    }
    return nullptr;
}

void WindowBringToFront(HWND hwnd) {
    HWND top = TopLevelOf(hwnd);
    if (!top) return;
    PlaceOnTop(top);
    RaiseOwned(top);
    ScreenDirtyAll();
    if (Activatable(top)) {
        // An owned window that is up (a modal dialog) stays the one in front.
        HWND front = top;
        // RaiseOwned has just put owned windows above their owner, so the search from the top
        // meets an open dialog before the window that was asked for.
        for (auto it = g_topLevels.rbegin(); it != g_topLevels.rend(); ++it)
            if (Activatable(*it)) {
                front = *it;
                break;
            }
        Activate(front);
    }
}

// ---------------------------------------------------------------- classes

UINT RegisterClassW(const WNDCLASSW* wc) {
    // A class needs a real, non-empty name; an atom in its place is refused, and the atom is
    // assigned below.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpszClassName[0]) return 0;
    if (FindClass(wc->lpszClassName)) return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // Points at the class's own copy, as the caller's string may go away. The class object sits
    // behind a unique_ptr, so the pointer holds even for a short name when g_classes grows.
    c->wc.lpszClassName = c->name.c_str();
    c->wc.lpszMenuName = nullptr;
    // A negative size becomes 0, and more than 1024 bytes becomes 1024.
    c->wc.cbWndExtra = std::clamp(wc->cbWndExtra, 0, 1024);
    c->atom = 0xC000u + (UINT)g_classes.size();
    c->registered = true;
    g_classes.push_back(std::move(c));
    return g_classes.back()->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    WindowClass* c = FindClass(className);
    if (!c) return FALSE;
    // A class stays registered while a live window uses it.
    for (HWND h : g_windows)
        if (LiveRecord(h)->cls == c) return FALSE;
    c->registered = false;
    return TRUE;
}

// ---------------------------------------------------------------- creation and destruction

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    WindowClass* cls = FindClass(className);
    if (!cls) return nullptr;
    WindowRecord* parentRecord = WindowOf(parent);
    if ((style & WS_CHILD) && !parentRecord) return nullptr;
    if (parent && !parentRecord) return nullptr;
    // Owners are top-level windows: given a child control as parent, a popup is owned by the
    // window that contains the control.
    if (!(style & WS_CHILD) && parentRecord) parentRecord = WindowOf(TopLevelOf(parent));   // the owner

    if (!(style & WS_CHILD)) {
        // A default x also replaces y, and a default width also replaces height. With both left to
        // default, the window fills the screen below the top bar.
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = kTopBarHeight;
        }
        if (width == CW_USEDEFAULT) {
            width = kScreenWidth - x;
            height = kScreenHeight - y;
        }
    } else {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    }
    width = std::clamp(width, 0, kMaxWindowSide);
    height = std::clamp(height, 0, kMaxWindowSide);
    // Together with the size limit this keeps x + width far from overflow and lets positions fit
    // the 16-bit halves of a message parameter.
    x = std::clamp(x, -kMaxCoordinate, kMaxCoordinate);
    y = std::clamp(y, -kMaxCoordinate, kMaxCoordinate);

    WindowRecord* w = NewRecord();
    if (!w) return nullptr;
    HWND hwnd = w->handle;
    w->cls = cls;
    // Copied from the class, so giving one window another procedure later leaves the class and its
    // other windows alone.
    w->proc = cls->wc.lpfnWndProc;
    w->parent = parentRecord ? parentRecord->handle : nullptr;
    if (title && !IS_INTRESOURCE(title)) w->text = title;
    w->style = style;
    w->exStyle = exStyle;
    w->id = (style & WS_CHILD) ? (int)(UINT_PTR)menuOrId : 0;
    w->rect = RECT{x, y, x + width, y + height};
    w->extra.assign((size_t)cls->wc.cbWndExtra, 0);
    w->serial = ++g_serial;
    // Must come before PlaceOnTop, which looks the window up with LiveRecord.
    w->alive = true;
    g_windows.push_back(hwnd);
    if (style & WS_CHILD) {
        parentRecord->children.push_back(hwnd);
    } else {
        PlaceOnTop(hwnd);
        SurfaceResize(w);
    }

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = w->parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = (LONG)style;
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A refusal here means that WM_CREATE was not sent, so WM_DESTROY is marked as already told
    // and skipped. WM_NCDESTROY still goes out from Finish.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        w->destroyNotified = true;
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Any message may end in the window's destruction, so the handle is looked up again after each
    // one.
    if (!WindowOf(hwnd)) return nullptr;
    // Unlike a refused WM_NCCREATE, this failure does send WM_DESTROY, so the procedure can
    // release what it has made so far.
    if (SendMessageW(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!WindowOf(hwnd)) return nullptr;
    SIZE client = ClientSizeOf(w);
    SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(client.cx, client.cy));
    if (!WindowOf(hwnd)) return nullptr;
    // Reads the record and not the style argument, as the procedure may have changed the style by
    // now.
    if (w->style & WS_VISIBLE) {
        InvalidateWindowArea(hwnd, nullptr, true);
        if (IsTopLevel(w)) {
            ScreenDirtyAll();
            if (Activatable(hwnd)) Activate(hwnd);
        }
    }
    return WindowOf(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;   // left to finish where it started
    // Set before the owned windows go: Activatable then rejects this window, so their destruction
    // cannot bring it to the front.
    w->destroying = true;

    // Windows it owns go first, entirely.
    if (IsTopLevel(w)) {
        std::vector<HWND> owned;
        // Collected first, because each DestroyWindow call changes g_topLevels. A handle that dies
        // early just makes its call return FALSE.
        for (HWND h : g_topLevels)
            if (LiveRecord(h)->parent == hwnd) owned.push_back(h);
        for (HWND h : owned) DestroyWindow(h);
    }
    // Worked out now, because the walk up from the foreground window needs records that Finish
    // takes away.
    bool wasForeground = IsAncestorOrSelf(hwnd, g_foreground) || g_foreground == hwnd;
    if (IsAncestorOrSelf(hwnd, g_capture)) ReleaseCapture();
    if (IsAncestorOrSelf(hwnd, g_focus)) {
        HWND f = g_focus;
        // Cleared before the message, so GetFocus inside the handler no longer names a window that
        // is going away.
        g_focus = nullptr;
        SendMessageW(f, WM_KILLFOCUS, 0, 0);
    }
    InvalidateUnder(w);

    // Two passes: WM_DESTROY goes down from parent to children while all of them can still be
    // used, then Finish sends WM_NCDESTROY from the children up.
    NotifyDestroy(hwnd);
    Finish(hwnd);

    // A handler may already have activated another window; that choice is kept.
    if (wasForeground && !WindowOf(g_foreground)) {
        g_foreground = nullptr;
        TopBarDirty();
        Activate(NextActivatable(hwnd));
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return WindowOf(hwnd) != nullptr; }

// ---------------------------------------------------------------- procedures

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return 0;
    switch (message) {
    // CreateWindowExW gives up on zero, so a procedure that handles this message itself must
    // return nonzero or pass it on.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Even with nothing to draw, BeginPaint is what clears the update area and has the
        // background erased.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->wc.hbrBackground;
        // Zero tells BeginPaint that nothing was erased, and it then sets fErase for the painter.
        if (!brush || !wParam) return 0;
        // A class brush may name a system colour as its index + 1.
        if ((UINT_PTR)brush <= 64) brush = GetSysColorBrush((int)(UINT_PTR)brush - 1);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect((HDC)wParam, &rc, brush);
        return 1;
    }
    case WM_SETTEXT:
        w->text = lParam ? (LPCWSTR)lParam : u"";
        if (IsTopLevel(w)) TopBarDirty();
        return TRUE;
    case WM_GETTEXT: {
        LPWSTR buffer = (LPWSTR)lParam;
        if (!buffer || wParam == 0) return 0;
        // Room is kept for the closing zero: with "Hello" and wParam 4, three characters are
        // copied and 3 is returned.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(buffer, w->text.data(), n * sizeof(WCHAR));
        buffer[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !IsAncestorOrSelf(hwnd, g_focus)) SetFocus(hwnd);
        return 0;
    case WM_CANCELMODE:
        if (g_capture == hwnd) ReleaseCapture();
        return 0;
    case WM_GETOBJECT:
        return wParam == 0;   // described as the layer sees it; no parts
    // The menus from the keyboard: F10 (on its release, as the platform
    // does, so the key-down that closes an open menu does not open it
    // again) and Alt with a character, the mnemonic of a menu. The
    // request climbs to the top-level window, which hands it to its menu
    // bar; a disabled window (the owner of a modal dialog) opens none.
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10) g_f10Down = true;
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // The release counts only if the press also came here, so an F10 press that a menu
        // swallowed does not open the menu on release.
        if (wParam == VK_F10 && g_f10Down) {
            g_f10Down = false;
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Leaves out the space and the control characters below it.
        if (wParam > u' ') SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command and are masked off before comparing.
        if ((wParam & 0xFFF0) != SC_KEYMENU) return 0;
        if (!IsTopLevel(w)) return SendMessageW(TopLevelOf(hwnd), message, wParam, lParam);
        // The menu window is stored as a bare handle and may have been destroyed since, so it is
        // looked up at each use.
        if (WindowOf(w->keyMenu) && EnabledChain(hwnd)) SendMessageW(w->keyMenu, message, wParam, lParam);
        return 0;
    default: return 0;
    }
}

void WindowSetKeyMenu(HWND owner, HWND menuWindow) {
    if (WindowRecord* w = WindowOf(owner)) w->keyMenu = menuWindow;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return (LONG_PTR)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)w->exStyle;
    case GWL_ID: return w->id;
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_USERDATA: return w->userData;
    }
    // Other indexes are byte offsets into the extra bytes, and a whole LONG_PTR must fit. With 16
    // extra bytes and 8-byte values, 0 and 8 work while 12 is refused. The sign is tested first,
    // as a negative index would turn huge in the cast.
    if (index < 0 || (size_t)index + sizeof(LONG_PTR) > w->extra.size()) return 0;
    LONG_PTR value;
    // Copied bytewise, as the offset need not be aligned.
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    // Only the stored bits change: nothing is repainted, sent or reordered. ShowWindow and
    // EnableWindow do the work that goes with visibility and enabling.
    case GWL_STYLE: w->style = (DWORD)value; return old;
    case GWL_EXSTYLE: w->exStyle = (DWORD)value; return old;
    case GWL_ID: w->id = (int)value; return old;
    // The returned old procedure can be handed to CallWindowProcW, so a replacement can pass on
    // what it does not handle.
    case GWLP_WNDPROC: w->proc = (WNDPROC)value; return old;
    case GWLP_USERDATA: w->userData = value; return old;
    }
    if (index < 0 || (size_t)index + sizeof(LONG_PTR) > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// ---------------------------------------------------------------- texts

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    // Emptied first, so the caller has a valid string even when the window is gone.
    buffer[0] = 0;
    if (!WindowOf(hwnd)) return 0;
    LRESULT n = SendMessageW(hwnd, WM_GETTEXT, (WPARAM)capacity, (LPARAM)buffer);
    // The count comes from the window's procedure, which may return anything; the clamp keeps the
    // closing zero inside the buffer.
    n = std::clamp<LRESULT>(n, 0, capacity - 1);
    buffer[n] = 0;
    return (int)n;
}

int GetWindowTextLengthW(HWND hwnd) { return (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!WindowOf(hwnd)) return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : u"")) != 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) { return SetWindowTextW(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && capacity > 0) buffer[0] = 0;
        return 0;
    }
    return (UINT)GetWindowTextW(item, buffer, capacity);
}

// ---------------------------------------------------------------- relations

HWND GetParent(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    // For a top-level window this is the owner, and null once the owner is gone.
    return w && WindowOf(w->parent) ? w->parent : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowRecord* w = WindowOf(dialog);
    if (!w) return nullptr;
    // Looks at direct children only. If ids repeat, the first in the list wins.
    for (HWND c : w->children)
        if (LiveRecord(c)->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    return w ? w->id : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------------- visibility, enabling, geometry

BOOL IsWindowVisible(HWND hwnd) { return VisibleChain(hwnd); }

// Tests the window's own flag only; EnabledChain also takes its ancestors into account.
BOOL IsWindowEnabled(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    // Already in the wanted state: no message is sent. Enabling an enabled window compares 1 with
    // 1 and returns FALSE, meaning it was not disabled.
    if (!!enable == !wasDisabled) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // The focus or capture may sit in a child, so the whole subtree is tested.
        if (IsAncestorOrSelf(hwnd, g_focus)) SetFocus(nullptr);
        if (IsAncestorOrSelf(hwnd, g_capture)) ReleaseCapture();
    }
    if (WindowOf(hwnd)) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL ShowWindow(HWND hwnd, int command) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        // Must come before the flag is cleared, as InvalidateUnder does nothing for a child that
        // is already hidden.
        InvalidateUnder(w);
        w->style &= ~WS_VISIBLE;
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (IsTopLevel(w) && g_foreground == hwnd) {
            g_foreground = nullptr;
            TopBarDirty();
            // The window still lives here, so its owner is tried first, as after closing a dialog
            // by hiding it.
            Activate(NextActivatable(hwnd));
        }
        return TRUE;
    }
    if (!wasVisible) {
        w->style |= WS_VISIBLE;
        SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!WindowOf(hwnd)) return FALSE;
        InvalidateWindowArea(hwnd, nullptr, true);
        if (IsTopLevel(w)) ScreenDirtyAll();
    }
    // Showing a window that is already visible still brings it forward, unless it is in front
    // already. Topmost windows are shown without being activated.
    if (IsTopLevel(w) && Activatable(hwnd) && g_foreground != hwnd) WindowBringToFront(hwnd);
    return wasVisible;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return FALSE;
    width = std::clamp(width, 0, kMaxWindowSide);
    height = std::clamp(height, 0, kMaxWindowSide);
    x = std::clamp(x, -kMaxCoordinate, kMaxCoordinate);
    y = std::clamp(y, -kMaxCoordinate, kMaxCoordinate);
    RECT old = w->rect;
    RECT now{x, y, x + width, y + height};
    if (EqualRect(&old, &now)) return TRUE;
    // Marks the place being left, so it must run while the record still holds the old rect.
    if (repaint) InvalidateUnder(w);
    w->rect = now;
    if (IsTopLevel(w)) {
        // The pixels are replaced only when the size or scale differs; a plain move keeps them.
        SurfaceResize(w);
        ScreenDirtyAll();
    }
    if (old.left != now.left || old.top != now.top) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (!WindowOf(hwnd)) return TRUE;
    // Compares outer sizes, while the message carries the client size, which is smaller when there
    // is a border.
    if (old.right - old.left != width || old.bottom - old.top != height) {
        SIZE client = ClientSizeOf(w);
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(client.cx, client.cy));
    }
    // A top-level window's pixels were made anew; a child shows in a new place.
    if (WindowOf(hwnd) && (repaint || IsTopLevel(w) || old.right - old.left != width || old.bottom - old.top != height))
        InvalidateWindowArea(hwnd, nullptr, true);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w || !rect) return FALSE;
    *rect = w->rect;
    if (!IsTopLevel(w)) {
        // A child's rect counts from its parent's client area, so that origin is added to get
        // screen coordinates.
        POINT p = ClientOriginOnScreen(w->parent);
        OffsetRect(rect, p.x, p.y);
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w || !rect) return FALSE;
    SIZE s = ClientSizeOf(w);
    *rect = RECT{0, 0, s.cx, s.cy};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    if (!WindowOf(hwnd) || !point) return FALSE;
    POINT o = ClientOriginOnScreen(hwnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    if (!WindowOf(hwnd) || !point) return FALSE;
    POINT o = ClientOriginOnScreen(hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// The deepest visible window under a screen point; disabled children are
// passed over (the point belongs to their parent).
HWND WindowFromPoint(POINT screenPoint) {
    for (auto it = g_topLevels.rbegin(); it != g_topLevels.rend(); ++it) {
        HWND h = *it;
        WindowRecord* top = LiveRecord(h);
        if (!(top->style & WS_VISIBLE) || top->destroying || !PtInRect(&top->rect, screenPoint)) continue;
        for (;;) {
            // Child rects are in client coordinates of the window being searched, so the point is
            // converted again at each level down.
            POINT o = ClientOriginOnScreen(h);
            POINT local{screenPoint.x - o.x, screenPoint.y - o.y};
            HWND inner = nullptr;
            const std::vector<HWND>& children = LiveRecord(h)->children;
            // Searched from the last child back, so of two overlapping siblings the later one is
            // found.
            for (auto c = children.rbegin(); c != children.rend(); ++c) {
                WindowRecord* cw = LiveRecord(*c);
                if ((cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED) && PtInRect(&cw->rect, local)) {
                    inner = *c;
                    break;
                }
            }
            if (!inner) return h;
            h = inner;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- focus, capture, foreground

HWND SetFocus(HWND hwnd) {
    HWND old = g_focus;
    if (hwnd && !WindowOf(hwnd)) return nullptr;
    if (hwnd == old) return old;
    HWND top = TopLevelOf(hwnd);
    // A disabled window (a modal dialog's owner) cannot take the focus.
    if (top && (LiveRecord(top)->style & WS_DISABLED)) return nullptr;
    if (top && Activatable(top) && g_foreground != top) {
        Activate(top);
        // Activate may have given the focus back to the window remembered from last time, so the
        // previous holder is read again.
        old = g_focus;
        if (hwnd == old) return old;
        if (!WindowOf(hwnd)) return old;
    }
    // Sent before g_focus changes, so GetFocus in this handler still returns the window that is
    // losing the focus.
    if (WindowOf(old)) SendMessageW(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
    if (hwnd && !WindowOf(hwnd)) return old;
    g_focus = hwnd;
    if (hwnd) {
        // Remembered on the top-level window, for Activate to restore when that window comes
        // forward again.
        if (WindowRecord* t = WindowOf(top)) t->lastFocus = hwnd;
        // Told before the window hears of it, so a part it then focuses comes last.
        NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, CHILDID_SELF);
        SendMessageW(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
    }
    return old;
}

HWND GetFocus() { return IfLive(g_focus); }

HWND SetCapture(HWND hwnd) {
    HWND old = IfLive(g_capture);
    // An invalid handle, null included, leaves the capture where it is; ReleaseCapture is the way
    // to end it.
    if (!WindowOf(hwnd)) return old;
    g_capture = hwnd;
    if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
    return old;
}

BOOL ReleaseCapture() {
    HWND old = IfLive(g_capture);
    // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
    // release and no second message follows.
    g_capture = nullptr;
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return IfLive(g_capture); }

HWND GetForegroundWindow() { return IfLive(g_foreground); }
