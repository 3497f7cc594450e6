// A stand-in for the window manager and the resource section, for the
// drawing tests and the BMP fuzz target; see lone_layer.h.
#include "tests/gdi/lone_layer.h"

#include <algorithm>

namespace {

// Holds the windows and the two blocks of resource bytes that the functions below answer from. A
// test registers windows and sets bytes first; the code under test then gets its drawing area and
// resource data from here, and the surface changes it announces are added to the window's reports.
// The window pointers are borrowed, so each window must live until FakeWindowsReset.
std::vector<FakeWindow*> g_windows;
BITMAPRESOURCE g_bitmap2001;
BITMAPRESOURCE g_icon101;

// The handle is only compared until it is found in the list, so an unregistered one is never
// dereferenced.
FakeWindow* Find(HWND hwnd) {
    auto it = std::find(g_windows.begin(), g_windows.end(), (FakeWindow*)hwnd);
    return it != g_windows.end() && (*it)->exists ? *it : nullptr;
}

}  // namespace

extern const RESOURCEENTRY g_resourceTable[] = {
    {RT_BITMAP, 2001, &g_bitmap2001, sizeof(BITMAPRESOURCE)},
    {RT_ICON, 101, &g_icon101, sizeof(BITMAPRESOURCE)},
    {nullptr, 0, nullptr, 0},
};

void FakeWindowsReset() { g_windows.clear(); }
void FakeWindowAdd(FakeWindow* window) { g_windows.push_back(window); }

// Only pointers and sizes are kept: the vectors must outlive their use and must not grow
// meanwhile. Null gives an empty resource.
void FakeResourceBytes(const std::vector<BYTE>* bitmap2001, const std::vector<BYTE>* icon101) {
    g_bitmap2001 = {bitmap2001 ? bitmap2001->data() : nullptr, bitmap2001 ? bitmap2001->size() : 0};
    g_icon101 = {icon101 ? icon101->data() : nullptr, icon101 ? icon101->size() : 0};
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

bool WindowDrawArea(HWND hwnd, Surface* surface, POINT* origin, RECT* clip) {
    FakeWindow* w = Find(hwnd);
    if (!w || !w->visible) return false;
    *surface = w->surface;
    *origin = w->origin;
    *clip = w->clip;
    return true;
}

void WindowSurfaceChanged(HWND hwnd, const RECT& surfaceRect) {
    if (FakeWindow* w = Find(hwnd)) w->reports.push_back(surfaceRect);
}

void ComposeScreen(uint32_t* out) { std::fill_n(out, kScreenWidth * kScreenHeight, 0x00123456u); }

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
    for (const RESOURCEENTRY* e = g_resourceTable; e->type; e++)
        if (e->type == type && IS_INTRESOURCE(name) && e->id == (UINT)(UINT_PTR)name) return (HRSRC)e;
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? ((const RESOURCEENTRY*)resource)->data : nullptr;
}

LPVOID LockResource(HGLOBAL loaded) { return (LPVOID)loaded; }
