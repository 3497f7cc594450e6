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
    // Where the client area of a window lies for drawing: the surface (its
    // physical pixels, GdiScale() per device unit), the client origin on it
    // and the part it may touch (its visible client area, clipped by its
    // ancestors), both in device units of the surface. False for a window
    // that does not exist or cannot be seen.
    bool (*drawArea)(HWND hwnd, Surface* surface, POINT* origin, RECT* clip);
    // Pixels of the window's surface changed (physical surface pixels).
    void (*surfaceChanged)(HWND hwnd, const RECT& surfaceRect);
};

// The scale drawing works at: physical pixels per device unit, 1 at start.
// Every drawing call takes device units and covers exactly the physical
// pixels of its device rectangle; text is rendered at scale x its size.
int GdiScale();
// Change the scale. Every live bitmap gets pixels for the new scale: a
// resource picture is loaded again in the size closest to it, any other
// bitmap is resampled by nearest neighbour. The window manager makes its
// own surfaces anew (ScreenSetScale).
void GdiSetScale(int scale);
// Nearest-neighbour copy of a block of pixels into one of another size.
void GdiResample(const uint32_t* from, int fromWidth, int fromHeight, uint32_t* to, int toWidth, int toHeight);

// A context on a window (the caller has checked that the window lives).
HDC GdiOpenWindowDC(HWND hwnd, bool forPaint, const GdiWindowSurfaces* surfaces);
// A context reading a copy of the composed screen, kScreenWidth x kScreenHeight
// device units (physical pixels at GdiScale()).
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
