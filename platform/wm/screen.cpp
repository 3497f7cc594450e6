// The device screen: each top-level window's own pixels, the desktop under
// them with the top bar, and the composed picture the hosts show.
//
// Every top-level window draws into pixels of its own (its whole window
// rect), and its children draw into the same pixels, clipped to their
// visible client areas. The screen is composed from these in z-order, so a
// window over another never overwrites it. The composed picture is kept and
// brought up to date only where something changed.
//
// Window rects and dirty areas are device units; every block of pixels
// here is physical, GdiScale() per unit, and is made anew when the scale
// changes (ScreenSetScale), after which every window paints again.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/gdi/gdirecord.h"
#include "platform/wm/windowrecord.h"

namespace {

// Never freed, like the drawing records: static destructors may still draw.
// Neither is set when made. The desktop's rows take its colour when they
// are first drawn on or shown (FillDesktopRows), so the rows under a window
// that spans the screen are never touched at all; the composed picture is
// written whole by its first composition (PrepareDesktop marks all of it
// dirty) before anything reads it.
uint32_t* g_desktop;                      // the top bar and what lies under all windows
uint32_t* g_screen;                       // the composed picture
bool g_screenIsHosts;                     // g_screen is memory the host gave (ScreenUseMemory)
size_t g_pixelCount;                      // of each
bool g_desktopRowFilled[kScreenHeight];   // by screen unit row
bool g_desktopReady;

// A few separate areas of the screen, in screen units. A key pressed far
// below the editor it types into changes two small areas, and their one
// bounding rectangle would be most of the screen: kept apart, each is
// composed and shown on its own. An area that meets another is merged with
// it, and once the set is full a new area joins the first, so the set
// always covers everything added to it.
constexpr int kAreaCount = kScreenChangedAreas;

struct AreaSet {
    RECT areas[kAreaCount];
    int count;
};

void AddArea(AreaSet* set, const RECT& r) { ScreenAreaAdd(set->areas, &set->count, kAreaCount, r); }

AreaSet g_dirty;      // screen units to compose again
AreaSet g_composed;   // screen units composed since the host last asked
bool g_notifyHost;    // the host has not been told yet
bool g_topBarDirty = true;

constexpr uint32_t kDesktopColour = 0x303030;
constexpr COLORREF kTopBarColour = RGB(0, 0, 128);
constexpr COLORREF kTopBarText = RGB(255, 255, 255);

int Scale() { return GdiScale(); }

void PrepareDesktop() {
    if (g_desktopReady) return;
    g_desktopReady = true;
    delete[] g_desktop;
    // The host's memory is of the old scale's size: it is given up, and the
    // host gives memory of the new size again if it wants to.
    if (!g_screenIsHosts) delete[] g_screen;
    g_screenIsHosts = false;
    g_pixelCount = (size_t)kScreenWidth * kScreenHeight * Scale() * Scale();
    g_desktop = new uint32_t[g_pixelCount];
    g_screen = new uint32_t[g_pixelCount];
    std::memset(g_desktopRowFilled, 0, sizeof g_desktopRowFilled);
    g_topBarDirty = true;
    ScreenDirtyAll();
}

// Rows of the desktop, in screen units, that have not had its colour yet
// get it.
void FillDesktopRows(int top, int bottom) {
    assert(g_desktop && top >= 0 && bottom <= kScreenHeight);
    const size_t rowPixels = static_cast<size_t>(kScreenWidth) * Scale() * Scale();
    for (int row = top; row < bottom; row++) {
        if (g_desktopRowFilled[row]) continue;
        g_desktopRowFilled[row] = true;
        std::fill_n(g_desktop + row * rowPixels, rowPixels, kDesktopColour);
    }
}

// The bar is drawn on a bitmap with the layer's own calls and copied onto
// the desktop.
void DrawTopBar() {
    g_topBarDirty = false;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kScreenWidth, kTopBarHeight);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT bar{0, 0, kScreenWidth, kTopBarHeight};
    HBRUSH brush = CreateSolidBrush(kTopBarColour);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
    if (WindowRecord* w = WindowOf(ForegroundTitleWindow())) {
        SetTextColor(dc, kTopBarText);
        SetBkMode(dc, TRANSPARENT);
        RECT text{6, 0, kScreenWidth - 6, kTopBarHeight};
        DrawTextW(dc, w->text.c_str(), (int)w->text.size(), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    if (GdiObject* b = GdiObjectOf(bitmap, kGdiBitmap)) {
        size_t count = (size_t)kScreenWidth * kTopBarHeight * Scale() * Scale();
        FillDesktopRows(0, kTopBarHeight);
        if (b->width == kScreenWidth && b->scale == Scale() && b->pixels.size() >= count)
            std::memcpy(g_desktop, b->pixels.data(), sizeof(uint32_t) * count);
    }
    DeleteObject(bitmap);
    ScreenDirty(bar);
}

// Each row of the area is copied from the desktop and the windows over it,
// bottom up, starting at the topmost window that covers the row's whole
// width: what lies under it would only be overwritten.
void ComposeRect(const RECT& area) {
    const int s = Scale(), stride = kScreenWidth * s;
    const std::vector<HWND>& windows = TopLevelsBottomUp();
    for (int row = area.top; row < area.bottom; row++) {
        size_t first = 0;
        bool covered = false;
        for (size_t i = 0; i < windows.size(); i++) {
            WindowRecord* h = LiveRecord(windows[i]);
            if (!(h->style & WS_VISIBLE) || h->pixels.empty()) continue;
            if (h->rect.top <= row && row < h->rect.bottom && h->rect.left <= area.left &&
                area.right <= h->rect.right) {
                first = i;
                covered = true;
            }
        }
        if (!covered) {
            FillDesktopRows(row, row + 1);
            for (int y = row * s; y < (row + 1) * s; y++)
                std::memcpy(g_screen + (size_t)y * stride + area.left * s,
                            g_desktop + (size_t)y * stride + area.left * s, (size_t)(area.right - area.left) * s * 4);
        }
        for (size_t i = first; i < windows.size(); i++) {
            WindowRecord* h = LiveRecord(windows[i]);
            if (!(h->style & WS_VISIBLE) || h->pixels.empty()) continue;
            assert(h->surfaceScale == s);
            RECT meet, line{area.left, row, area.right, row + 1};
            if (!IntersectRect(&meet, &h->rect, &line)) continue;
            const size_t from = (size_t)h->surfaceWidth * s;
            for (int y = row * s; y < (row + 1) * s; y++)
                std::memcpy(g_screen + (size_t)y * stride + meet.left * s,
                            h->pixels.data() + (size_t)(y - h->rect.top * s) * from + (meet.left - h->rect.left) * s,
                            (size_t)(meet.right - meet.left) * s * 4);
        }
    }
    AddArea(&g_composed, area);
}

// Physical surface pixels as the device units that hold them.
RECT UnitsOf(const RECT& physical) {
    const int s = Scale();
    return RECT{physical.left / s, physical.top / s, (physical.right + s - 1) / s, (physical.bottom + s - 1) / s};
}

}   // namespace

void ScreenDirty(const RECT& screenRect) {
    RECT screen{0, 0, kScreenWidth, kScreenHeight};
    RECT r;
    if (!IntersectRect(&r, &screenRect, &screen)) return;
    AddArea(&g_dirty, r);
    g_notifyHost = true;
}

void ScreenDirtyAll() {
    RECT all{0, 0, kScreenWidth, kScreenHeight};
    ScreenDirty(all);
}

void TopBarDirty() { g_topBarDirty = true; }

void SurfaceResize(WindowRecord* w) {
    int width = std::max<LONG>(0, w->rect.right - w->rect.left);
    int height = std::max<LONG>(0, w->rect.bottom - w->rect.top);
    if (width == w->surfaceWidth && height == w->surfaceHeight && w->surfaceScale == Scale() && !w->pixels.empty())
        return;
    w->pixels.assign((size_t)width * height * Scale() * Scale(), 0xFFFFFF);
    w->surfaceWidth = width;
    w->surfaceHeight = height;
    w->surfaceScale = Scale();
}

void ScreenSetScale(int scale) {
    assert(scale >= 1 && scale <= kMaxScale);
    if (scale == GdiScale()) return;
    GdiSetScale(scale);
    g_desktopReady = false;
    g_dirty.count = 0;
    PrepareDesktop();
    for (HWND h : TopLevelsBottomUp()) {
        SurfaceResize(LiveRecord(h));
        InvalidateWindowArea(h, nullptr, true);
    }
    g_composed.count = 0;
    AddArea(&g_composed, RECT{0, 0, kScreenWidth, kScreenHeight});
}

int ScreenScale() { return GdiScale(); }

int ScreenTakeChanged(RECT* areas, int capacity) {
    assert(capacity >= 1);
    // A caller with less room gets the areas that do not fit merged into its last.
    int count = 0;
    for (int i = 0; i < g_composed.count; i++) {
        if (count < capacity)
            areas[count++] = g_composed.areas[i];
        else
            UnionRect(&areas[capacity - 1], &areas[capacity - 1], &g_composed.areas[i]);
    }
    g_composed.count = 0;
    return count;
}

bool WindowDrawArea(HWND hwnd, Surface* surface, POINT* origin, RECT* clip) {
    if (!hwnd) {
        PrepareDesktop();
        FillDesktopRows(0, kScreenHeight);
        *surface = Surface{g_desktop, kScreenWidth * Scale(), kScreenHeight * Scale(), kScreenWidth * Scale()};
        *origin = POINT{0, 0};
        *clip = RECT{0, 0, kScreenWidth, kScreenHeight};
        return true;
    }
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return false;
    // A hidden child cannot be seen; a hidden top-level window may still
    // draw into its own pixels.
    for (WindowRecord* a = w; !IsTopLevel(a); a = LiveRecord(a->parent))
        if (!(a->style & WS_VISIBLE)) return false;
    WindowRecord* top = LiveRecord(TopLevelOf(hwnd));
    if (top->pixels.empty() || top->surfaceScale != Scale()) return false;
    const int s = Scale();
    *surface = Surface{top->pixels.data(), top->surfaceWidth * s, top->surfaceHeight * s, top->surfaceWidth * s};
    POINT o = ClientOriginOnScreen(hwnd);
    *origin = POINT{o.x - top->rect.left, o.y - top->rect.top};
    RECT c{0, 0, top->surfaceWidth, top->surfaceHeight};
    for (WindowRecord* a = w; a; a = IsTopLevel(a) ? nullptr : WindowOf(a->parent)) {
        SIZE s = ClientSizeOf(a);
        POINT ao = ClientOriginOnScreen(a->handle);
        RECT ac{ao.x - top->rect.left, ao.y - top->rect.top, 0, 0};
        ac.right = ac.left + s.cx;
        ac.bottom = ac.top + s.cy;
        if (!IntersectRect(&c, &c, &ac)) {
            c = RECT{};
            break;
        }
    }
    *clip = c;
    return true;
}

void WindowSurfaceChanged(HWND hwnd, const RECT& surfaceRect) {
    if (!hwnd) {
        ScreenDirty(UnitsOf(surfaceRect));
        return;
    }
    WindowRecord* top = WindowOf(TopLevelOf(hwnd));
    if (!top || !(top->style & WS_VISIBLE)) return;
    RECT r = UnitsOf(surfaceRect);
    OffsetRect(&r, top->rect.left, top->rect.top);
    ScreenDirty(r);
}

const GdiWindowSurfaces g_windowSurfaces = {WindowDrawArea, WindowSurfaceChanged};

void ScreenAreaAdd(RECT* areas, int* count, int capacity, RECT r) {
    assert(!IsRectEmpty(&r) && *count <= capacity);
    // Rectangles that overlap or share an edge meet.
    auto meet = [](const RECT& a, const RECT& b) {
        return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    };
    for (int i = 0; i < *count;) {
        if (meet(areas[i], r)) {
            UnionRect(&r, &r, &areas[i]);
            areas[i] = areas[--*count];
            i = 0;   // the larger area may now meet one already passed
        } else {
            i++;
        }
    }
    if (*count == capacity) {
        UnionRect(&areas[0], &areas[0], &r);
        return;
    }
    areas[(*count)++] = r;
}

const uint32_t* ScreenPixels() {
    PrepareDesktop();
    if (g_topBarDirty) DrawTopBar();
    AreaSet dirty = g_dirty;
    g_dirty.count = 0;
    for (int i = 0; i < dirty.count; i++) ComposeRect(dirty.areas[i]);
    return g_screen;
}

void ScreenUseMemory(uint32_t* pixels) {
    PrepareDesktop();
    if (!g_screenIsHosts) delete[] g_screen;
    g_screenIsHosts = pixels != nullptr;
    g_screen = pixels ? pixels : new uint32_t[g_pixelCount];
    // What the memory holds is not the picture: all of it is composed anew.
    ScreenDirtyAll();
}

void ComposeScreen(uint32_t* out) {
    const uint32_t* pixels = ScreenPixels();
    std::memcpy(out, pixels, g_pixelCount * sizeof(uint32_t));
}

void WindowManagerIdle() {
    WindowsFreeDead();
    PrepareDesktop();
    if (g_topBarDirty) DrawTopBar();
    if (g_notifyHost) {
        g_notifyHost = false;
        if (g_host && g_host->screenChanged) g_host->screenChanged();
    }
}
