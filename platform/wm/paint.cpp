// Update areas and WM_PAINT: InvalidateRect, ValidateRect, BeginPaint,
// EndPaint, UpdateWindow, and which window the queue offers WM_PAINT to.
//
// A window's drawing is not clipped by its children, so whatever invalidates
// a window also invalidates the children over that part, and WM_PAINT goes to
// a parent before its children: the children paint over what the parent drew.
// The non-client border (WS_BORDER) is drawn here, straight into the
// top-level window's pixels, before the client area is painted.
#include <algorithm>

#include "platform/wm/windowrecord.h"

namespace {

void UnionInto(WindowRecord* w, const RECT& r) {
    if (IsRectEmpty(&r)) return;
    if (w->hasUpdate) {
        RECT u;
        UnionRect(&u, &w->update, &r);
        w->update = u;
    } else {
        w->update = r;
        w->hasUpdate = true;
    }
}

// Pre-order search, parents before children.
HWND FindPending(HWND hwnd, HWND filter) {
    WindowRecord* w = LiveRecord(hwnd);
    if (!(w->style & WS_VISIBLE) || w->destroying) return nullptr;
    if ((w->hasUpdate || w->frameDirty) && (!filter || IsAncestorOrSelf(filter, hwnd))) return hwnd;
    for (HWND c : w->children)
        if (HWND found = FindPending(c, filter)) return found;
    return nullptr;
}

}   // namespace

void InvalidateWindowArea(HWND hwnd, const RECT* clientRect, bool erase) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return;
    SIZE size = ClientSizeOf(w);
    RECT client{0, 0, size.cx, size.cy};
    RECT r = client;
    if (clientRect && !IntersectRect(&r, clientRect, &client)) return;
    if (BorderWidth(w) && !clientRect) w->frameDirty = true;
    UnionInto(w, r);
    if (erase) w->erase = true;
    for (HWND child : w->children) {
        WindowRecord* c = LiveRecord(child);
        if (!(c->style & WS_VISIBLE)) continue;
        RECT meet;
        if (!IntersectRect(&meet, &c->rect, &r)) continue;
        int b = BorderWidth(c);
        OffsetRect(&meet, -c->rect.left - b, -c->rect.top - b);
        c->frameDirty = c->frameDirty || b != 0;
        InvalidateWindowArea(child, &meet, true);
    }
}

bool NextPaintMessage(HWND filter, MSG* msg) {
    for (HWND top : TopLevelsBottomUp()) {
        HWND h = FindPending(top, filter);
        if (!h) continue;
        WindowRecord* w = LiveRecord(h);
        if (!w->hasUpdate) {
            // Only the border is out of date.
            DrawWindowFrame(w);
            w->frameDirty = false;
            return NextPaintMessage(filter, msg);
        }
        *msg = MSG{};
        msg->hwnd = h;
        msg->message = WM_PAINT;
        msg->time = GetTickCount();
        return true;
    }
    return false;
}

uint32_t PaintCount(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    return w ? w->beginPaints : 0;
}

void PaintMessageDone(HWND hwnd, uint32_t countBefore) {
    // A procedure that ignored WM_PAINT (no BeginPaint) must not be offered
    // it for ever; one that painted keeps what it invalidated meanwhile.
    WindowRecord* w = WindowOf(hwnd);
    if (w && w->beginPaints == countBefore) {
        w->hasUpdate = false;
        w->erase = false;
    }
}

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    if (!hwnd) {
        for (HWND top : TopLevelsBottomUp()) InvalidateWindowArea(top, nullptr, erase != 0);
        return TRUE;
    }
    if (!WindowOf(hwnd)) return FALSE;
    InvalidateWindowArea(hwnd, rect, erase != 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return FALSE;
    if (!w->hasUpdate) return TRUE;
    // One rectangle is kept: it goes only when the validated part covers it.
    RECT meet;
    if (!rect || (IntersectRect(&meet, rect, &w->update) && EqualRect(&meet, &w->update))) {
        w->hasUpdate = false;
        w->erase = false;
        w->update = RECT{};
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w || !paint) return nullptr;
    *paint = PAINTSTRUCT{};
    w->beginPaints++;
    bool hadUpdate = w->hasUpdate;
    if (hadUpdate) paint->rcPaint = w->update;
    bool erase = w->erase;
    w->hasUpdate = false;
    w->erase = false;
    w->update = RECT{};
    if (w->frameDirty) {
        DrawWindowFrame(w);
        w->frameDirty = false;
    }
    HDC dc = GdiOpenWindowDC(hwnd, true, &g_windowSurfaces);
    // What lies outside the update area keeps its pixels. A WM_PAINT sent
    // with nothing invalid may draw everywhere.
    if (dc && hadUpdate) GdiSetPaintClip(dc, paint->rcPaint);
    paint->hdc = dc;
    if (erase && dc) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) GdiCloseDC(paint->hdc);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w) return FALSE;
    // The window and then its children, as the queue would offer them.
    for (int guard = 0; guard < 256; guard++) {
        if (!WindowOf(hwnd) || !VisibleChain(hwnd)) break;
        HWND pending = FindPending(hwnd, nullptr);
        if (!pending) break;
        WindowRecord* p = LiveRecord(pending);
        if (!p->hasUpdate) {
            DrawWindowFrame(p);
            p->frameDirty = false;
            continue;
        }
        uint32_t before = PaintCount(pending);
        SendMessageW(pending, WM_PAINT, 0, 0);
        PaintMessageDone(pending, before);
    }
    return TRUE;
}

void DrawWindowFrame(WindowRecord* w) {
    if (!BorderWidth(w) || !VisibleChain(w->handle)) return;
    WindowRecord* top = WindowOf(TopLevelOf(w->handle));
    if (!top || top->pixels.empty()) return;
    // The window rect on the top-level window's pixels, clipped by the
    // client areas of the ancestors.
    RECT r;
    GetWindowRect(w->handle, &r);
    OffsetRect(&r, -top->rect.left, -top->rect.top);
    RECT clip{0, 0, top->surfaceWidth, top->surfaceHeight};
    if (!IsTopLevel(w)) {
        for (WindowRecord* a = WindowOf(w->parent); a; a = IsTopLevel(a) ? nullptr : WindowOf(a->parent)) {
            RECT ac;
            GetClientRect(a->handle, &ac);
            POINT o = ClientOriginOnScreen(a->handle);
            OffsetRect(&ac, o.x - top->rect.left, o.y - top->rect.top);
            IntersectRect(&clip, &clip, &ac);
        }
    }
    // Each device unit of the frame is scale x scale physical pixels.
    const uint32_t colour = 0x000000;
    const int s = top->surfaceScale;
    const size_t stride = (size_t)top->surfaceWidth * s;
    auto plot = [&](int x, int y) {
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
        for (int row = y * s; row < (y + 1) * s; row++)
            std::fill_n(top->pixels.data() + row * stride + (size_t)x * s, s, colour);
    };
    for (int x = r.left; x < r.right; x++) {
        plot(x, r.top);
        plot(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; y++) {
        plot(r.left, y);
        plot(r.right - 1, y);
    }
    RECT changed;
    if (IntersectRect(&changed, &r, &clip)) {
        RECT physical{changed.left * s, changed.top * s, changed.right * s, changed.bottom * s};
        WindowSurfaceChanged(top->handle, physical);
    }
}

HDC GetDC(HWND hwnd) {
    if (hwnd) return IsWindow(hwnd) ? GdiOpenWindowDC(hwnd, false, &g_windowSurfaces) : nullptr;
    return GdiOpenScreenDC(ScreenPixels());
}
