// What drawing offers the rest of the layer: contexts on a window's pixels,
// the dialog fonts, the texts a window drew, and PNG output.
//
// Drawing knows nothing of windows. Whoever opens a window context (the
// window manager's BeginPaint and GetDC) hands it the two calls below, so the
// context can find the window's pixels each time it draws and report what it
// changed; the dependency runs one way, from the window manager to drawing.
#pragma once

#include <string>

#include "platform/core/device.h"
#include "platform/winapi.h"

struct GdiWindowSurfaces {
    // Where the client area of a window lies for drawing: the surface, the
    // client origin on it, and the part it may touch (its visible client
    // area, clipped by its ancestors). False for a window that does not exist
    // or cannot be seen.
    bool (*drawArea)(HWND hwnd, Surface* surface, POINT* origin, RECT* clip);
    // Pixels of the window's surface changed (surface coordinates).
    void (*surfaceChanged)(HWND hwnd, const RECT& surfaceRect);
};

// A context on a window (the caller has checked that the window lives).
HDC GdiOpenWindowDC(HWND hwnd, bool forPaint, const GdiWindowSurfaces* surfaces);
// A context reading a copy of the composed screen, kScreenWidth x kScreenHeight.
HDC GdiOpenScreenDC(const uint32_t* screen);
void GdiCloseDC(HDC dc);
// A paint context touches only the area being repainted (client coordinates).
void GdiSetPaintClip(HDC dc, const RECT& clientRect);
// The font of a dialog whose template names that point size: shared and
// never freed. 9 points and above is SYSTEM_FONT itself (11 pixels); a
// smaller size gets that face scaled down, never below 8 pixels.
HFONT GdiFontForPointSize(int pointSize);
// The window is going away: drop what drawing keeps about it.
void GdiForgetWindow(HWND hwnd);
// The texts that the last drawing session (GetDC..ReleaseDC or
// BeginPaint..EndPaint) on this window that drew any text drew with
// DrawTextW, in order.
std::u16string GdiDrawnTexts(HWND hwnd, const char16_t* separator);

// Write pixels as a PNG file (libpng). False on failure.
bool SavePng(const char* path, const uint32_t* pixels, int width, int height);
