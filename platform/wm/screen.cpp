// The device screen: each top-level window's own pixels, the desktop under
// them with the top bar, and the composed picture the hosts show.
//
// Every top-level window draws into pixels of its own (its whole window
// rect), and its children draw into the same pixels, clipped to their
// visible client areas. The screen is composed from these in z-order, so a
// window over another never overwrites it. The composed picture is kept and
// brought up to date only where something changed.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdirecord.h"
#include "platform/wm/windowrecord.h"

namespace {

uint32_t g_desktop[kScreenWidth * kScreenHeight];   // the top bar and what lies under all windows
uint32_t g_screen[kScreenWidth * kScreenHeight];    // the composed picture
bool g_desktopReady;
RECT g_dirty;        // screen pixels to compose again
bool g_notifyHost;   // the host has not been told yet
bool g_topBarDirty = true;

constexpr uint32_t kDesktopColour = 0x303030;
constexpr COLORREF kTopBarColour = RGB(0, 0, 128);
constexpr COLORREF kTopBarText = RGB(255, 255, 255);

void PrepareDesktop() {
    if (g_desktopReady) return;
    g_desktopReady = true;
    std::fill(std::begin(g_desktop), std::end(g_desktop), kDesktopColour);
    ScreenDirtyAll();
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
        if (b->width == kScreenWidth && (int)b->pixels.size() >= kScreenWidth * kTopBarHeight)
            std::memcpy(g_desktop, b->pixels.data(), sizeof(uint32_t) * kScreenWidth * kTopBarHeight);
    }
    DeleteObject(bitmap);
    ScreenDirty(bar);
}

void ComposeRect(const RECT& area) {
    for (int y = area.top; y < area.bottom; y++)
        std::memcpy(g_screen + y * kScreenWidth + area.left, g_desktop + y * kScreenWidth + area.left,
                    (size_t)(area.right - area.left) * 4);
    for (HWND top : TopLevelsBottomUp()) {
        WindowRecord* h = LiveRecord(top);
        if (!(h->style & WS_VISIBLE) || h->pixels.empty()) continue;
        RECT meet;
        if (!IntersectRect(&meet, &h->rect, &area)) continue;
        for (int y = meet.top; y < meet.bottom; y++)
            std::memcpy(g_screen + y * kScreenWidth + meet.left,
                        h->pixels.data() + (size_t)(y - h->rect.top) * h->surfaceWidth + (meet.left - h->rect.left),
                        (size_t)(meet.right - meet.left) * 4);
    }
}

}   // namespace

void ScreenDirty(const RECT& screenRect) {
    RECT screen{0, 0, kScreenWidth, kScreenHeight};
    RECT r;
    if (!IntersectRect(&r, &screenRect, &screen)) return;
    if (IsRectEmpty(&g_dirty))
        g_dirty = r;
    else
        UnionRect(&g_dirty, &g_dirty, &r);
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
    if (width == w->surfaceWidth && height == w->surfaceHeight && !w->pixels.empty()) return;
    w->pixels.assign((size_t)width * height, 0xFFFFFF);
    w->surfaceWidth = width;
    w->surfaceHeight = height;
}

bool WindowDrawArea(HWND hwnd, Surface* surface, POINT* origin, RECT* clip) {
    if (!hwnd) {
        PrepareDesktop();
        *surface = Surface{g_desktop, kScreenWidth, kScreenHeight, kScreenWidth};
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
    if (top->pixels.empty()) return false;
    *surface = Surface{top->pixels.data(), top->surfaceWidth, top->surfaceHeight, top->surfaceWidth};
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
        ScreenDirty(surfaceRect);
        return;
    }
    WindowRecord* top = WindowOf(TopLevelOf(hwnd));
    if (!top || !(top->style & WS_VISIBLE)) return;
    RECT r = surfaceRect;
    OffsetRect(&r, top->rect.left, top->rect.top);
    ScreenDirty(r);
}

const GdiWindowSurfaces g_windowSurfaces = {WindowDrawArea, WindowSurfaceChanged};

const uint32_t* ScreenPixels() {
    PrepareDesktop();
    if (g_topBarDirty) DrawTopBar();
    if (!IsRectEmpty(&g_dirty)) {
        RECT area = g_dirty;
        g_dirty = RECT{};
        ComposeRect(area);
    }
    return g_screen;
}

void ComposeScreen(uint32_t* out) { std::memcpy(out, ScreenPixels(), sizeof g_screen); }

void WindowManagerIdle() {
    WindowsFreeDead();
    PrepareDesktop();
    if (g_topBarDirty) DrawTopBar();
    if (g_notifyHost) {
        g_notifyHost = false;
        if (g_host && g_host->screenChanged) g_host->screenChanged();
    }
}
