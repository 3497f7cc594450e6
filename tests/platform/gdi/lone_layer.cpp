// A stand-in for the window manager and the program's resource table, for
// the drawing tests and the BMP fuzz target; see lone_layer.h.
#include "tests/platform/gdi/lone_layer.h"

#include <algorithm>

#include "platform/gdi/gdi.h"

namespace {

std::vector<FakeWindow*> g_windows;
BITMAPRESOURCE g_bitmap2001;
BITMAPRESOURCE g_icon101;

FakeWindow* Find(HWND hwnd) {
    auto it = std::find(g_windows.begin(), g_windows.end(), (FakeWindow*)hwnd);
    return it != g_windows.end() && (*it)->exists ? *it : nullptr;
}

bool FakeDrawArea(HWND hwnd, Surface* surface, POINT* origin, RECT* clip) {
    FakeWindow* w = Find(hwnd);
    if (!w || !w->visible) return false;
    *surface = w->surface;
    *origin = w->origin;
    *clip = w->clip;
    return true;
}

void FakeSurfaceChanged(HWND hwnd, const RECT& surfaceRect) {
    if (FakeWindow* w = Find(hwnd)) w->reports.push_back(surfaceRect);
}

const GdiWindowSurfaces kFakeSurfaces = {FakeDrawArea, FakeSurfaceChanged};

}   // namespace

extern const RESOURCEENTRY g_resourceTable[] = {
    {RT_BITMAP, 2001, &g_bitmap2001, sizeof(BITMAPRESOURCE)},
    {RT_ICON, 101, &g_icon101, sizeof(BITMAPRESOURCE)},
    {nullptr, 0, nullptr, 0},
};

void FakeWindowsReset() { g_windows.clear(); }
void FakeWindowAdd(FakeWindow* window) { g_windows.push_back(window); }

void FakeResourceBytes(const std::vector<BYTE>* bitmap2001, const std::vector<BYTE>* icon101) {
    g_bitmap2001 = {bitmap2001 ? bitmap2001->data() : nullptr, bitmap2001 ? bitmap2001->size() : 0, nullptr, 0,
                    nullptr};
    g_icon101 = {icon101 ? icon101->data() : nullptr, icon101 ? icon101->size() : 0, nullptr, 0, nullptr};
}

void FakeResourceSizes(const BITMAPRESOURCE* sizes, int count) {
    g_bitmap2001.sizes = sizes;
    g_bitmap2001.sizeCount = count;
}

void FakeResourceDraw(size_t (*draw)(int scale, BYTE* bytes, size_t capacity)) { g_bitmap2001.draw = draw; }

// GetDC belongs to the window manager; here a window is a fake one, and the
// screen a flat colour.
HDC GetDC(HWND hwnd) {
    if (hwnd) return Find(hwnd) ? GdiOpenWindowDC(hwnd, false, &kFakeSurfaces) : nullptr;
    static std::vector<uint32_t> screen((size_t)kScreenWidth * kScreenHeight * kMaxScale * kMaxScale, 0x00123456u);
    return GdiOpenScreenDC(screen.data());
}

HDC FakePaintDC(HWND hwnd) { return GdiOpenWindowDC(hwnd, true, &kFakeSurfaces); }
