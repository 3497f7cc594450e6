// The few window-manager calls and resources that drawing needs, answered by
// a stand-in, so drawing is tested (and fuzzed) on its own: a fake window is
// a surface, an origin and a clip rectangle chosen by the test, and every
// report of changed pixels is kept for the test to read.
#pragma once

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/winapi.h"

struct FakeWindow {
    bool exists = true;
    bool visible = true;
    Surface surface = {};
    POINT origin = {};
    RECT clip = {};
    std::vector<RECT> reports;   // WindowSurfaceChanged, in order
};

// A fake window handle for a record the test owns.
inline HWND FakeHandle(FakeWindow* window) { return (HWND)window; }
void FakeWindowsReset();
void FakeWindowAdd(FakeWindow* window);

// Resource 2001 (RT_BITMAP) and 101 (RT_ICON) of the stand-in resource
// table serve these bytes.
void FakeResourceBytes(const std::vector<BYTE>* bitmap2001, const std::vector<BYTE>* icon101);
// Larger sizes of resource 2001 (after FakeResourceBytes).
void FakeResourceSizes(const BITMAPRESOURCE* sizes, int count);
// The drawing of resource 2001 (after FakeResourceBytes; null: none).
void FakeResourceDraw(size_t (*draw)(int scale, BYTE* bytes, size_t capacity));

// A paint context on a fake window, as BeginPaint opens one.
HDC FakePaintDC(HWND hwnd);
