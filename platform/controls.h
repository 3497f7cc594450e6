// The window procedures of the standard controls, for controls.cpp to
// register: "EDIT" (edit.cpp), "STATIC" (static.cpp), "BUTTON" (button.cpp).
// Each keeps its per-window state in the class's cbWndExtra bytes.
#pragma once

#include <string>

#include "platform/winapi.h"

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window's text, as a static or a button draws it.
std::u16string ControlText(HWND hwnd);
// Text drawn over the control's own background: black, grey when disabled.
void ControlTextColours(HDC dc, HWND hwnd);
// The font of a static or a button, kept in its second window slot:
// WM_SETFONT stores it (and redraws when asked), WM_GETFONT gives it back
// (null: SYSTEM_FONT). ControlSelectFont selects it into the context the
// control draws and measures with.
LRESULT ControlFont(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ControlSelectFont(HDC dc, HWND hwnd);
