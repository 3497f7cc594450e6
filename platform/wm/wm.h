// What the window manager shares with the shell, beyond winapi.h and the
// host seam: finding and raising this process's top-level windows, and the
// pixels a window draws into.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/host_seam.h"
#include "platform/winapi.h"

// The top-level window of this process with that class and title (either
// may be null: any), or null; and raising one above the others.
HWND WindowFindTopLevel(LPCWSTR className, LPCWSTR title);
void WindowBringToFront(HWND hwnd);

// The window (a menu bar) that takes WM_SYSCOMMAND(SC_KEYMENU) for the
// top-level window owner: Alt with a mnemonic and F10 reach it there,
// whichever of owner's children holds the focus.
void WindowSetKeyMenu(HWND owner, HWND menuWindow);

// Window geometry: WS_BORDER (and so WS_CAPTION) gives a one-pixel black
// frame outside the client area, drawn by the window manager; WS_VSCROLL
// takes nothing from the client area (a control with a scroll bar draws it
// inside its client area). A child's drawing is clipped to its own client
// area and its ancestors', not by its siblings or children: a parent paints
// before its children, and invalidating a parent invalidates the children
// over that part. WindowDrawArea(nullptr) is the desktop under all windows
// (the top bar lies on it); a hidden top-level window still draws into its
// own pixels, a hidden child nowhere.
bool WindowDrawArea(HWND hwnd, Surface* surface, POINT* origin, RECT* clip);
void WindowSurfaceChanged(HWND hwnd, const RECT& surfaceRect);
// The two above, as window contexts reach them.
extern const GdiWindowSurfaces g_windowSurfaces;

// For the windows that describe themselves (WM_GETOBJECT, a11y.cpp): the
// node a request (its wParam and lParam) asks a window to fill for its
// whole self, or null when it asks for a part (wParam not 0) or holds no
// node of this layer's size; a text copied into one of the node's fields
// of that many units, cut to fit; and an action that taps the centre of a
// rectangle of target's client area (null target: the window itself).
A11YNODE* A11yNodeAsked(WPARAM part, LPARAM lParam);
void A11yCopyText(WCHAR* field, int capacity, const std::u16string& text);
void A11yTapAt(A11YACTION* action, HWND target, const RECT& clientRect);
