// The window procedures of the standard controls, for controls.cpp to
// register: "EDIT" (edit.cpp), "STATIC" (static.cpp), "BUTTON" (button.cpp).
// Each keeps its per-window state in the class's cbWndExtra bytes.
#pragma once

#include <string>

#include "platform/winapi.h"

// Registers "EDIT", "STATIC" and "BUTTON", once at start.
void RegisterStandardControls();

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window's text, as a static or a button draws it.
std::u16string ControlText(HWND hwnd);
// Text drawn over the control's own background: black, grey when disabled.
void ControlTextColours(HDC dc, HWND hwnd);
// What a static and a button do alike, for every message their own
// procedure leaves: a new text or a change of enabling redraws; the font is
// kept in the second window slot (WM_SETFONT stores it and redraws when
// asked, WM_GETFONT gives it back, null: SYSTEM_FONT); the paint covers the
// whole window, so there is no erasing; the rest goes to DefWindowProcW.
LRESULT TextControlDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Selects the control's font into the context it draws and measures with.
void ControlSelectFont(HDC dc, HWND hwnd);
