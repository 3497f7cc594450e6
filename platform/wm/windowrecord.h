// The records behind window handles, shared by the window manager's files:
// window.cpp (classes, creation, destruction, procedures, geometry, focus,
// z-order), paint.cpp (update areas and WM_PAINT), screen.cpp (surfaces and
// the composed device screen), message.cpp (the queue and input routing) and
// timer.cpp.
//
// A handle is an opaque value, never an address: a slot number and the
// slot's generation, (generation << 32) | (slot << 1). Bit 0 stays clear (the
// shell passes handle | 1 and strips it again), and the value stays below
// 2^63, out of the range that stands for another copy's window (a
// kernel-half address, see platform/shell/instance.cpp). Only WindowOf turns
// a handle into its record, and only for a live window: a stale handle is
// refused. A destroyed window's record is freed the next time the message
// loop waits for input (so nothing up the stack still holds it), and its
// slot comes back with the next generation; a slot whose generations run
// out is never used again, so no handle ever names two windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wm/wm.h"

struct WindowClass {
    std::u16string name;
    WNDCLASSW wc;   // lpszClassName points at name
    UINT atom;
    bool registered;
};

struct WindowRecord {
    HWND handle;   // the window's own handle
    WindowClass* cls;
    WNDPROC proc;
    HWND parent;                  // WS_CHILD: the parent; a top-level window: its owner or null
    std::vector<HWND> children;   // bottom to top
    std::u16string text;
    DWORD style;
    DWORD exStyle;
    int id;
    RECT rect;   // a child: in its parent's client coordinates; else screen
    LONG_PTR userData;
    std::vector<BYTE> extra;   // cbWndExtra bytes
    uint64_t serial;           // creation order
    bool alive;
    bool destroying;        // DestroyWindow is under way
    bool destroyNotified;   // WM_DESTROY was sent
    // Paint state: one rectangle (client coordinates) that covers all that
    // was invalidated, whether the background must be erased, and whether
    // the non-client border must be drawn again.
    bool hasUpdate;
    RECT update;
    bool erase;
    bool frameDirty;
    uint32_t beginPaints;   // BeginPaint calls so far
    // Top-level windows: the window's own pixels (its whole window rect),
    // and the focus to give back when the window is active again.
    // Sizes in device units; pixels are physical, surfaceScale per unit.
    std::vector<uint32_t> pixels;
    int surfaceWidth;
    int surfaceHeight;
    int surfaceScale;
    HWND lastFocus;
    HWND keyMenu;   // the window that opens this one's menus from the keyboard (WindowSetKeyMenu)
};

// window.cpp
WindowRecord* WindowOf(HWND hwnd);     // live windows only
WindowRecord* LiveRecord(HWND hwnd);   // a window known to live (from a live set)
size_t WindowRecordCount();            // records that exist, dead ones not yet freed included
void WindowsFreeDead();                // frees the records of destroyed windows
inline bool IsTopLevel(const WindowRecord* w) { return (w->style & WS_CHILD) == 0; }
HWND TopLevelOf(HWND hwnd);
bool IsAncestorOrSelf(HWND ancestor, HWND hwnd);
int BorderWidth(const WindowRecord* w);   // non-client frame: 1 with WS_BORDER
POINT ClientOriginOnScreen(HWND hwnd);
SIZE ClientSizeOf(const WindowRecord* w);
bool VisibleChain(HWND hwnd);   // itself and every ancestor visible
bool EnabledChain(HWND hwnd);   // itself and every ancestor enabled
const std::vector<HWND>& TopLevelsBottomUp();
const std::vector<HWND>& WindowsInCreationOrder();   // live windows
HWND ProgramMainWindow();                            // the first top-level created that still lives
HWND ChildByControlId(int id);                       // any depth, first created
HWND ForegroundTitleWindow();

// paint.cpp
void InvalidateWindowArea(HWND hwnd, const RECT* clientRect, bool erase);
bool NextPaintMessage(HWND filter, MSG* msg);             // a window waiting for WM_PAINT
uint32_t PaintCount(HWND hwnd);                           // BeginPaint calls on the window so far
void PaintMessageDone(HWND hwnd, uint32_t countBefore);   // after WM_PAINT was dispatched
void DrawWindowFrame(WindowRecord* w);

// screen.cpp
void SurfaceResize(WindowRecord* w);
void ScreenDirty(const RECT& screenRect);
void ScreenDirtyAll();
void TopBarDirty();
void WindowManagerIdle();   // before the host waits for input; frees dead windows' records

// timer.cpp
void TimersForgetWindow(HWND hwnd);
void TimerDelivered(HWND hwnd, UINT_PTR id);

// message.cpp
void QueueForgetWindow(HWND hwnd);
