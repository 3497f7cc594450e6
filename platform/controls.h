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
