// Drawing contexts and the simple drawing objects: window, screen and memory
// contexts, brushes, pens, stock objects, system colours, and the pixel
// operations (fills, block copies, edges, lines, single pixels).
//
// A window context draws straight into the surface the window manager gives
// for the window (WindowDrawArea: the surface, the client origin on it, the
// visible part), looked up again at each operation so a window that moved or
// was resized in between is still drawn right. The pixels a context touches
// are gathered into one rectangle and reported (WindowSurfaceChanged) when
// the context is released or closed, so a GetDC..ReleaseDC redraw reaches the
// screen at once, and a paint costs one report.
//
// GetDC(NULL) gives a context on a private copy of the composed screen: it
// reads what the device shows, and what is drawn on it is not shown.
//
// Coordinates are device units; every target holds physical pixels, scale
// x scale of them per unit, so a fill, a line, an edge or a block copy
// covers exactly the physical pixels of its device rectangle.
//
// A memory context starts with a shared 1 x 1 stock bitmap; selecting a
// bitmap returns the one it replaces. An object selected into a context
// cannot be deleted (DeleteObject fails), and a bitmap can be selected into
// one context at a time. Each context session records the texts DrawTextW
// drew; when a window context that drew text closes, its texts become the
// window's log of drawn texts (GdiDrawnTexts).
#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdi/gdirecord.h"

namespace {

// Never destroyed: the layer's records outlive every static destructor that
// might still draw, and stay reachable for the leak checker.
std::unordered_set<DrawContext*>& g_contexts = *new std::unordered_set<DrawContext*>;
std::unordered_set<GdiObject*>& g_objects = *new std::unordered_set<GdiObject*>;
std::unordered_map<HWND, std::vector<std::u16string>>& g_drawnTexts =
    *new std::unordered_map<HWND, std::vector<std::u16string>>;
std::vector<uint32_t>& g_screenCopy = *new std::vector<uint32_t>;

constexpr int kStockCount = SYSTEM_FONT + 1;
GdiObject* g_stock[kStockCount];
GdiObject* g_defaultBitmap;
GdiObject* g_smallFonts[kSystemFontPixels];   // by pixel size, below SYSTEM_FONT's
constexpr int kSysColourCount = COLOR_BTNHIGHLIGHT + 1;
GdiObject* g_sysBrush[kSysColourCount];
int g_scale = 1;

GdiObject* NewObject(int kind, COLORREF colour, bool stock) {
    GdiObject* o = new GdiObject{};
    o->kind = kind;
    o->colour = colour;
    o->stock = stock;
    g_objects.insert(o);
    return o;
}

GdiObject* Stock(int which) {
    if (which < 0 || which >= kStockCount) return nullptr;
    if (g_stock[which]) return g_stock[which];
    GdiObject* o = nullptr;
    switch (which) {
    case WHITE_BRUSH: o = NewObject(kGdiBrush, RGB(255, 255, 255), true); break;
    case LTGRAY_BRUSH: o = NewObject(kGdiBrush, RGB(192, 192, 192), true); break;
    case GRAY_BRUSH: o = NewObject(kGdiBrush, RGB(128, 128, 128), true); break;
    case DKGRAY_BRUSH: o = NewObject(kGdiBrush, RGB(64, 64, 64), true); break;
    case BLACK_BRUSH: o = NewObject(kGdiBrush, RGB(0, 0, 0), true); break;
    case NULL_BRUSH:
        o = NewObject(kGdiBrush, 0, true);
        o->hollow = true;
        break;
    case WHITE_PEN: o = NewObject(kGdiPen, RGB(255, 255, 255), true); break;
    case BLACK_PEN: o = NewObject(kGdiPen, RGB(0, 0, 0), true); break;
    case NULL_PEN:
        o = NewObject(kGdiPen, 0, true);
        o->hollow = true;
        break;
    case SYSTEM_FONT:
        o = NewObject(kGdiFont, 0, true);
        o->fontPixels = kSystemFontPixels;
        break;
    default: return nullptr;
    }
    g_stock[which] = o;
    return o;
}

GdiObject* DefaultBitmap() {
    if (!g_defaultBitmap) {
        g_defaultBitmap = NewObject(kGdiBitmap, 0, true);
        g_defaultBitmap->width = 1;
        g_defaultBitmap->height = 1;
        g_defaultBitmap->scale = g_scale;
        g_defaultBitmap->pixels.assign((size_t)g_scale * g_scale, 0);
    }
    return g_defaultBitmap;
}

// A brush handle as FillRect accepts it: a brush, or a system colour
// index + 1 as window classes name their background.
GdiObject* BrushOf(HBRUSH brush) {
    UINT_PTR value = (UINT_PTR)brush;
    if (value >= 1 && value <= (UINT_PTR)kSysColourCount) return (GdiObject*)GetSysColorBrush((int)value - 1);
    return GdiObjectOf(brush, kGdiBrush);
}

// n pixels of a row of two-colour bits, from bit column x on.
void ExpandBitRow(const uint8_t* row, int x, int n, const uint32_t* colours, uint32_t* out) {
    for (int i = 0; i < n; i++, x++) out[i] = colours[DibBitAt(row, x)];
}

DrawContext* NewContext(int kind) {
    DrawContext* dc = new DrawContext{};
    dc->kind = kind;
    dc->brush = Stock(WHITE_BRUSH);
    dc->pen = Stock(BLACK_PEN);
    dc->font = Stock(SYSTEM_FONT);
    dc->brush->selections++;
    dc->pen->selections++;
    dc->font->selections++;
    if (kind == kDcMemory) {
        dc->bitmap = DefaultBitmap();
        dc->bitmap->selections++;
    }
    dc->textColour = RGB(0, 0, 0);
    dc->bkColour = RGB(255, 255, 255);
    dc->bkMode = OPAQUE;
    g_contexts.insert(dc);
    return dc;
}

void Flush(DrawContext* dc) {
    if (dc->kind == kDcWindow && dc->hwnd && !IsRectEmpty(&dc->changed))
        dc->surfaces->surfaceChanged(dc->hwnd, dc->changed);
    SetRectEmpty(&dc->changed);
    dc->changedPixels = nullptr;
}

void FreeContext(DrawContext* dc) {
    Flush(dc);
    for (GdiObject* o : {dc->bitmap, dc->brush, dc->pen, dc->font})
        if (o) o->selections--;
    g_contexts.erase(dc);
    delete dc;
}

// The first row is filled pixel by pixel; the others copy it, as the
// library's copy moves wide blocks at a time.
void FillSurface(const DrawTarget& t, const RECT& r, uint32_t pixel) {
    if (r.top >= r.bottom || r.left >= r.right) return;
    uint32_t* first = t.pixels + (size_t)r.top * t.stride + r.left;
    const size_t width = static_cast<size_t>(r.right - r.left);
    std::fill_n(first, width, pixel);
    for (int y = r.top + 1; y < r.bottom; y++)
        std::memcpy(t.pixels + (size_t)y * t.stride + r.left, first, width * sizeof *first);
}

void InvertSurface(const DrawTarget& t, const RECT& r) {
    for (int y = r.top; y < r.bottom; y++) {
        uint32_t* row = t.pixels + (size_t)y * t.stride;
        for (int x = r.left; x < r.right; x++) row[x] ^= 0x00FFFFFFu;
    }
}

// Fill a logical rectangle of a context with one colour.
bool FillLogical(DrawContext* dc, const RECT& logical, COLORREF colour) {
    DrawTarget t;
    RECT r;
    if (!GdiTarget(dc, &t)) return false;
    if (!GdiSurfaceRect(t, logical, &r)) return true;
    FillSurface(t, r, PixelOf(colour));
    GdiTouched(dc, t, r);
    return true;
}

RECT BlockRect(int x, int y, int width, int height) {
    return {GdiClamped(x), GdiClamped(y), GdiClamped((int64_t)x + width), GdiClamped((int64_t)y + height)};
}

// The physical pixels of one device unit at logical (x, y), clipped; false
// when none is left.
bool UnitRect(const DrawTarget& t, int64_t x, int64_t y, RECT* out) {
    int64_t sx = x + t.originX, sy = y + t.originY;
    if (sx < -kCoordinateLimit || sx > kCoordinateLimit || sy < -kCoordinateLimit || sy > kCoordinateLimit)
        return false;
    RECT unit = {(LONG)(sx * t.scale), (LONG)(sy * t.scale), (LONG)((sx + 1) * t.scale), (LONG)((sy + 1) * t.scale)};
    return IntersectRect(out, &unit, &t.clip) != 0;
}

void PlotLogical(DrawContext* dc, const DrawTarget& t, int64_t x, int64_t y, uint32_t pixel, RECT* touched) {
    RECT unit;
    if (!UnitRect(t, x, y, &unit)) return;
    FillSurface(t, unit, pixel);
    UnionRect(touched, touched, &unit);
}

// A one-pixel line of the edge drawing; the corners are shared, the later
// line wins.
void EdgeLines(DrawContext* dc, const RECT& given, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
    RECT r = {GdiClamped(given.left), GdiClamped(given.top), GdiClamped(given.right), GdiClamped(given.bottom)};
    if (flags & BF_LEFT) FillLogical(dc, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
    if (flags & BF_TOP) FillLogical(dc, {r.left, r.top, r.right, r.top + 1}, topLeft);
    if (flags & BF_RIGHT) FillLogical(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    if (flags & BF_BOTTOM) FillLogical(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

void ShrinkBySides(RECT* r, UINT flags) {
    if (flags & BF_LEFT) r->left++;
    if (flags & BF_TOP) r->top++;
    if (flags & BF_RIGHT) r->right--;
    if (flags & BF_BOTTOM) r->bottom--;
}

constexpr COLORREF kDarkShadow = RGB(0, 0, 0);
constexpr COLORREF kLight = RGB(223, 223, 223);

}   // namespace

// ---------------------------------------------------------------- records shared with text and bitmaps

DrawContext* GdiContext(HDC dc) {
    DrawContext* record = (DrawContext*)dc;
    return record && g_contexts.count(record) ? record : nullptr;
}

GdiObject* GdiObjectOf(HGDIOBJ object, int kind) {
    GdiObject* record = (GdiObject*)object;
    if (!record || !g_objects.count(record)) return nullptr;
    return kind == 0 || record->kind == kind ? record : nullptr;
}

bool GdiTarget(DrawContext* dc, DrawTarget* t) {
    if (dc->kind == kDcMemory) {
        GdiObject* b = dc->bitmap;
        GdiExpandBits(b);
        assert(b->scale == g_scale && b->pixels.size() == (size_t)b->width * b->height * b->scale * b->scale);
        t->pixels = b->pixels.data();
        t->stride = b->width * b->scale;
        t->originX = t->originY = 0;
        t->clip = {0, 0, b->width * b->scale, b->height * b->scale};
        t->scale = b->scale;
        return true;
    }
    if (dc->kind == kDcScreen) {
        if (g_screenCopy.size() != (size_t)kScreenWidth * kScreenHeight * g_scale * g_scale) return false;
        t->pixels = g_screenCopy.data();
        t->stride = kScreenWidth * g_scale;
        t->originX = t->originY = 0;
        t->clip = {0, 0, kScreenWidth * g_scale, kScreenHeight * g_scale};
        t->scale = g_scale;
        return true;
    }
    Surface s;
    POINT origin;
    RECT clip;
    if (!dc->hwnd || !dc->surfaces->drawArea(dc->hwnd, &s, &origin, &clip) || !s.pixels) return false;
    RECT bounds = {0, 0, s.width / g_scale, s.height / g_scale};
    if (!IntersectRect(&clip, &clip, &bounds)) return false;
    if (dc->hasPaintClip) {
        RECT paint = dc->paintClip;
        OffsetRect(&paint, origin.x, origin.y);
        if (!IntersectRect(&clip, &clip, &paint)) return false;
    }
    t->pixels = s.pixels;
    t->stride = s.stride;
    t->originX = origin.x;
    t->originY = origin.y;
    t->clip = {clip.left * g_scale, clip.top * g_scale, clip.right * g_scale, clip.bottom * g_scale};
    t->scale = g_scale;
    return true;
}

void GdiTouched(DrawContext* dc, const DrawTarget& t, const RECT& r) {
    if (dc->kind != kDcWindow || IsRectEmpty(&r)) return;
    if (dc->changedPixels && dc->changedPixels != t.pixels) Flush(dc);
    dc->changedPixels = t.pixels;
    UnionRect(&dc->changed, &dc->changed, &r);
}

bool GdiSurfaceRect(const DrawTarget& t, const RECT& logical, RECT* out) {
    int64_t s = t.scale;
    RECT moved = {(LONG)(GdiClamped((int64_t)logical.left + t.originX) * s),
                  (LONG)(GdiClamped((int64_t)logical.top + t.originY) * s),
                  (LONG)(GdiClamped((int64_t)logical.right + t.originX) * s),
                  (LONG)(GdiClamped((int64_t)logical.bottom + t.originY) * s)};
    return IntersectRect(out, &moved, &t.clip);
}

GdiObject* GdiNewUnfilledBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    GdiObject* b = NewObject(kGdiBitmap, 0, false);
    b->width = width;
    b->height = height;
    b->scale = g_scale;
    return b;
}

GdiObject* GdiNewBitmap(int width, int height) {
    GdiObject* b = GdiNewUnfilledBitmap(width, height);
    if (b) b->pixels.assign(static_cast<size_t>(width) * height * g_scale * g_scale, 0);
    return b;
}

void GdiResample(const uint32_t* from, int fromWidth, int fromHeight, uint32_t* to, int toWidth, int toHeight) {
    for (int y = 0; y < toHeight; y++) {
        const uint32_t* row = from + (size_t)((int64_t)y * fromHeight / toHeight) * fromWidth;
        uint32_t* out = to + (size_t)y * toWidth;
        for (int x = 0; x < toWidth; x++) out[x] = row[(int64_t)x * fromWidth / toWidth];
    }
}

void GdiResampleBits(const uint8_t* from, int fromWidth, int fromHeight, uint8_t* to, int toWidth, int toHeight) {
    const size_t fromRow = DibBitRowBytes(fromWidth), toRow = DibBitRowBytes(toWidth);
    std::fill_n(to, toRow * toHeight, 0);
    for (int y = 0; y < toHeight; y++) {
        const uint8_t* row = from + (size_t)((int64_t)y * fromHeight / toHeight) * fromRow;
        uint8_t* out = to + (size_t)y * toRow;
        for (int x = 0; x < toWidth; x++) {
            int64_t sx = (int64_t)x * fromWidth / toWidth;
            if (DibBitAt(row, sx)) out[x >> 3] |= (uint8_t)(0x80u >> (x & 7));
        }
    }
}

void GdiExpandBits(GdiObject* b) {
    if (b->bits.empty()) return;
    const int width = b->width * b->scale, height = b->height * b->scale;
    const size_t rowBytes = DibBitRowBytes(width);
    assert(b->pixels.empty() && b->bits.size() == rowBytes * height);
    b->pixels.resize((size_t)width * height);
    for (int y = 0; y < height; y++)
        ExpandBitRow(b->bits.data() + rowBytes * y, 0, width, b->twoColours, b->pixels.data() + (size_t)width * y);
    std::vector<uint8_t>().swap(b->bits);
}

int GdiScale() { return g_scale; }

void GdiSetScale(int scale) {
    assert(scale >= 1 && scale <= kMaxScale);
    if (scale == g_scale) return;
    g_scale = scale;
    for (GdiObject* o : g_objects) {
        if (o->kind != kGdiBitmap || o->scale == scale) continue;
        if (GdiReloadPicture(o)) continue;
        if (!o->bits.empty()) {
            std::vector<uint8_t> bits(DibBitRowBytes(o->width * scale) * o->height * scale);
            GdiResampleBits(o->bits.data(), o->width * o->scale, o->height * o->scale, bits.data(), o->width * scale,
                            o->height * scale);
            o->bits = std::move(bits);
            o->scale = scale;
            continue;
        }
        std::vector<uint32_t> pixels((size_t)o->width * o->height * scale * scale);
        GdiResample(o->pixels.data(), o->width * o->scale, o->height * o->scale, pixels.data(), o->width * scale,
                    o->height * scale);
        o->pixels = std::move(pixels);
        o->scale = scale;
    }
    g_screenCopy.clear();
}

namespace {

// What a block copy reads: 32-bit pixels, or a two-colour bitmap's bits
// from a bit column on. Each row of bits is expanded as it is copied, so
// the block is never held at 32 bits whole.
struct BlockSource {
    const uint32_t* pixels;   // null for bits
    const uint8_t* bits;
    size_t stride;   // pixels or bytes per row
    int bitX;
    const uint32_t* colours;   // of bit 0 and bit 1
};

bool Blit(DrawContext* dc, int x, int y, int width, int height, const BlockSource& src, DWORD rop) {
    DrawTarget t;
    if (!GdiTarget(dc, &t)) return false;
    RECT r;
    if (!GdiSurfaceRect(t, BlockRect(x, y, width, height), &r)) return true;
    if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT && rop != NOTSRCCOPY) return false;
    int dx = (int)(r.left - ((int64_t)x + t.originX) * t.scale), dy = (int)(r.top - ((int64_t)y + t.originY) * t.scale);
    int w = r.right - r.left;
    std::vector<uint32_t> expanded(src.pixels || rop == SRCCOPY ? 0 : w);
    for (int row = 0; row < r.bottom - r.top; row++) {
        uint32_t* d = t.pixels + (size_t)(r.top + row) * t.stride + r.left;
        const uint32_t* s = expanded.data();
        if (src.pixels) {
            s = src.pixels + (size_t)(dy + row) * src.stride + dx;
        } else {
            const uint8_t* bits = src.bits + (size_t)(dy + row) * src.stride;
            ExpandBitRow(bits, src.bitX + dx, w, src.colours, rop == SRCCOPY ? d : expanded.data());
            if (rop == SRCCOPY) continue;
        }
        switch (rop) {
        case SRCCOPY: std::copy_n(s, w, d); break;
        case SRCPAINT:
            for (int i = 0; i < w; i++) d[i] |= s[i];
            break;
        case SRCAND:
            for (int i = 0; i < w; i++) d[i] &= s[i];
            break;
        case SRCINVERT:
            for (int i = 0; i < w; i++) d[i] = (d[i] ^ s[i]) & 0x00FFFFFFu;
            break;
        case NOTSRCCOPY:
            for (int i = 0; i < w; i++) d[i] = ~s[i] & 0x00FFFFFFu;
            break;
        }
    }
    GdiTouched(dc, t, r);
    return true;
}

}   // namespace

bool GdiBlitPixels(DrawContext* dc, int x, int y, int width, int height, const uint32_t* src, int stride, DWORD rop) {
    return Blit(dc, x, y, width, height, BlockSource{src, nullptr, (size_t)stride, 0, nullptr}, rop);
}

bool GdiBlitBitmap(DrawContext* dc, int x, int y, int width, int height, const GdiObject* b, int fromX, int fromY,
                   DWORD rop) {
    const int stride = b->width * b->scale;
    assert(b->scale == g_scale && fromX >= 0 && fromY >= 0 && fromX + (int64_t)width * b->scale <= stride &&
           fromY + (int64_t)height * b->scale <= (int64_t)b->height * b->scale);
    if (b->bits.empty())
        return GdiBlitPixels(dc, x, y, width, height, b->pixels.data() + (size_t)fromY * stride + fromX, stride, rop);
    const size_t rowBytes = DibBitRowBytes(stride);
    return Blit(dc, x, y, width, height,
                BlockSource{nullptr, b->bits.data() + rowBytes * fromY, rowBytes, fromX, b->twoColours}, rop);
}

// ---------------------------------------------------------------- contexts

HDC GdiOpenWindowDC(HWND hwnd, bool forPaint, const GdiWindowSurfaces* surfaces) {
    if (!hwnd || !surfaces) return nullptr;
    DrawContext* dc = NewContext(kDcWindow);
    dc->hwnd = hwnd;
    dc->forPaint = forPaint;
    dc->surfaces = surfaces;
    return (HDC)dc;
}

HDC GdiOpenScreenDC(const uint32_t* screen) {
    g_screenCopy.assign(screen, screen + (size_t)kScreenWidth * kScreenHeight * g_scale * g_scale);
    return (HDC)NewContext(kDcScreen);
}

void GdiSetPaintClip(HDC handle, const RECT& clientRect) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || dc->kind != kDcWindow) return;
    dc->hasPaintClip = true;
    dc->paintClip = clientRect;
}

void GdiCloseDC(HDC handle) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || dc->kind == kDcMemory) return;
    if (dc->kind == kDcWindow && dc->hwnd && dc->drewText) g_drawnTexts[dc->hwnd] = std::move(dc->texts);
    FreeContext(dc);
}

void GdiForgetWindow(HWND hwnd) {
    g_drawnTexts.erase(hwnd);
    for (DrawContext* dc : g_contexts)
        if (dc->hwnd == hwnd) {
            dc->hwnd = nullptr;
            SetRectEmpty(&dc->changed);
            dc->changedPixels = nullptr;
        }
}

std::u16string GdiDrawnTexts(HWND hwnd, const char16_t* separator) {
    std::u16string out;
    auto it = g_drawnTexts.find(hwnd);
    if (it == g_drawnTexts.end()) return out;
    for (size_t i = 0; i < it->second.size(); i++) {
        if (i && separator) out += separator;
        out += it->second[i];
    }
    return out;
}

int ReleaseDC(HWND hwnd, HDC handle) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || dc->kind == kDcMemory) return 0;
    GdiCloseDC(handle);
    return 1;
}

HDC CreateCompatibleDC(HDC reference) {
    if (reference && !GdiContext(reference)) return nullptr;
    return (HDC)NewContext(kDcMemory);
}

BOOL DeleteDC(HDC handle) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || dc->kind != kDcMemory) return FALSE;
    FreeContext(dc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    DrawContext* dc = GdiContext(handle);
    GdiObject* o = GdiObjectOf(object, 0);
    if (!dc || !o) return nullptr;
    GdiObject** slot = nullptr;
    switch (o->kind) {
    case kGdiBrush: slot = &dc->brush; break;
    case kGdiPen: slot = &dc->pen; break;
    case kGdiFont: slot = &dc->font; break;
    case kGdiBitmap:
        if (dc->kind != kDcMemory) return nullptr;
        // A bitmap lives in one context at a time (the shared default excepted).
        if (!o->stock && o->selections > 0 && dc->bitmap != o) return nullptr;
        slot = &dc->bitmap;
        break;
    default: return nullptr;
    }
    GdiObject* previous = *slot;
    if (previous == o) return (HGDIOBJ)previous;
    previous->selections--;
    o->selections++;
    *slot = o;
    return (HGDIOBJ)previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = GdiObjectOf(object, 0);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    if (o->selections > 0) return FALSE;
    g_objects.erase(o);
    delete o;
    return TRUE;
}

HGDIOBJ GetStockObject(int which) { return (HGDIOBJ)Stock(which); }

HFONT GdiFontForPointSize(int pointSize) {
    if (pointSize >= kSystemFontPoints) return (HFONT)Stock(SYSTEM_FONT);
    int pixels = (kSystemFontPixels * std::max(pointSize, 0) + kSystemFontPoints / 2) / kSystemFontPoints;
    pixels = std::clamp(pixels, kMinFontPixels, kSystemFontPixels - 1);
    GdiObject*& font = g_smallFonts[pixels];
    if (!font) {
        font = NewObject(kGdiFont, 0, true);
        font->fontPixels = pixels;
    }
    return (HFONT)font;
}

HBRUSH CreateSolidBrush(COLORREF colour) { return (HBRUSH)NewObject(kGdiBrush, colour & 0x00FFFFFFu, false); }

COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
    }
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColourCount) return nullptr;
    if (!g_sysBrush[index]) g_sysBrush[index] = NewObject(kGdiBrush, GetSysColor(index), true);
    return (HBRUSH)g_sysBrush[index];
}

HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height) {
    if (reference && !GdiContext(reference)) return nullptr;
    return (HBITMAP)GdiNewBitmap(width, height);
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    GdiObject* o = GdiObjectOf(object, kGdiBitmap);
    if (!o) return 0;
    if (!out) return (int)sizeof(BITMAP);
    if (size < (int)sizeof(BITMAP)) return 0;
    BITMAP* b = (BITMAP*)out;
    b->bmType = 0;
    b->bmWidth = o->width;
    b->bmHeight = o->height;
    b->bmWidthBytes = o->width * 4;
    b->bmPlanes = 1;
    b->bmBitsPixel = 32;
    b->bmBits = nullptr;
    return (int)sizeof(BITMAP);
}

// ---------------------------------------------------------------- drawing

int FillRect(HDC handle, LPCRECT rect, HBRUSH brush) {
    DrawContext* dc = GdiContext(handle);
    GdiObject* b = BrushOf(brush);
    if (!dc || !rect || !b) return 0;
    if (b->hollow) return 1;
    return FillLogical(dc, *rect, b->colour) ? 1 : 0;
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
    DrawContext* dc = GdiContext(handle);
    if (!dc) return FALSE;
    DrawTarget t;
    RECT r;
    if (!GdiTarget(dc, &t)) return FALSE;
    if (!GdiSurfaceRect(t, BlockRect(x, y, width, height), &r)) return TRUE;
    switch (rop) {
    case PATCOPY:
        if (dc->brush->hollow) return TRUE;
        FillSurface(t, r, PixelOf(dc->brush->colour));
        break;
    case BLACKNESS: FillSurface(t, r, 0); break;
    case WHITENESS: FillSurface(t, r, 0x00FFFFFFu); break;
    case DSTINVERT: InvertSurface(t, r); break;
    default: return FALSE;
    }
    GdiTouched(dc, t, r);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    DrawContext* d = GdiContext(dest);
    if (!d) return FALSE;
    if (rop == DSTINVERT || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(dest, x, y, width, height, rop);
    DrawContext* s = GdiContext(source);
    if (!s) return FALSE;
    if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT && rop != NOTSRCCOPY) return FALSE;
    // The destination first: a copy within one two-colour bitmap makes it
    // 32-bit before it is read.
    DrawTarget dt;
    bool hasDest = GdiTarget(d, &dt);
    const GdiObject* two = s->kind == kDcMemory && !s->bitmap->bits.empty() ? s->bitmap : nullptr;
    DrawTarget st;
    if (two) {
        // Its place and size only: the bits are read by GdiBlitBitmap.
        st = DrawTarget{};
        st.stride = two->width * two->scale;
        st.clip = RECT{0, 0, two->width * two->scale, two->height * two->scale};
        st.scale = two->scale;
    } else if (!GdiTarget(s, &st)) {
        return FALSE;
    }
    // Only the part of the block that lies inside the source is copied;
    // the rest of the destination stays as it was.
    RECT from;
    if (!GdiSurfaceRect(st, BlockRect(sx, sy, width, height), &from)) return TRUE;
    // Clips are whole device units, so the shifts and sizes are too.
    int64_t shiftX = from.left - ((int64_t)sx + st.originX) * st.scale,
            shiftY = from.top - ((int64_t)sy + st.originY) * st.scale;
    int w = from.right - from.left, h = from.bottom - from.top;
    assert(shiftX % st.scale == 0 && shiftY % st.scale == 0 && w % st.scale == 0 && h % st.scale == 0);
    const int toX = GdiClamped((int64_t)x + shiftX / st.scale), toY = GdiClamped((int64_t)y + shiftY / st.scale);
    if (two) return GdiBlitBitmap(d, toX, toY, w / st.scale, h / st.scale, two, from.left, from.top, rop);
    const uint32_t* pixels = st.pixels + (size_t)from.top * st.stride + from.left;
    int stride = st.stride;
    std::vector<uint32_t> copy;
    if (hasDest && dt.pixels == st.pixels) {
        // Source and destination share pixels: copy the block out first.
        copy.resize((size_t)w * h);
        for (int row = 0; row < h; row++) std::copy_n(pixels + (size_t)row * stride, w, copy.data() + (size_t)row * w);
        pixels = copy.data();
        stride = w;
    }
    return GdiBlitPixels(d, toX, toY, w / st.scale, h / st.scale, pixels, stride, rop);
}

BOOL DrawEdge(HDC handle, LPRECT rect, UINT edge, UINT flags) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || !rect) return FALSE;
    RECT r = {GdiClamped(rect->left), GdiClamped(rect->top), GdiClamped(rect->right), GdiClamped(rect->bottom)};
    UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int layer = 0; layer < 2; layer++) {
        UINT bits = layer == 0 ? outer : inner;
        if (!bits) continue;
        COLORREF tl, br;
        if (flags & BF_MONO) {
            tl = br = layer == 0 ? RGB(0, 0, 0) : GetSysColor(COLOR_WINDOW);
        } else if (flags & BF_FLAT) {
            tl = br = layer == 0 ? GetSysColor(COLOR_BTNSHADOW) : face;
        } else if (layer == 0) {
            bool raised = bits & BDR_RAISEDOUTER;
            tl = raised ? kLight : GetSysColor(COLOR_BTNSHADOW);
            br = raised ? kDarkShadow : GetSysColor(COLOR_BTNHIGHLIGHT);
        } else {
            bool raised = bits & BDR_RAISEDINNER;
            tl = raised ? GetSysColor(COLOR_BTNHIGHLIGHT) : kDarkShadow;
            br = raised ? GetSysColor(COLOR_BTNSHADOW) : kLight;
        }
        if (r.right > r.left && r.bottom > r.top) EdgeLines(dc, r, flags, tl, br);
        ShrinkBySides(&r, flags);
    }
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
        FillLogical(dc, r, (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : face);
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

BOOL DrawFocusRect(HDC handle, LPCRECT rect) {
    DrawContext* dc = GdiContext(handle);
    DrawTarget t;
    if (!dc || !rect || !GdiTarget(dc, &t)) return FALSE;
    RECT touched = {};
    // A dotted frame, drawn by inverting every other pixel, so a second call
    // takes it away again.
    auto invert = [&](int64_t x, int64_t y) {
        RECT unit;
        if (!UnitRect(t, x, y, &unit)) return;
        InvertSurface(t, unit);
        UnionRect(&touched, &touched, &unit);
    };
    int64_t l = rect->left, tp = rect->top, r = (int64_t)rect->right - 1, b = (int64_t)rect->bottom - 1;
    if (r < l || b < tp || r - l > kMaxBitmapSide * 4 || b - tp > kMaxBitmapSide * 4) return TRUE;
    auto dot = [&](int64_t x, int64_t y) {
        if (((x - l) + (y - tp)) % 2 == 0) invert(x, y);
    };
    for (int64_t x = l; x <= r; x++) {
        dot(x, tp);
        if (b != tp) dot(x, b);
    }
    for (int64_t y = tp + 1; y < b; y++) {
        dot(l, y);
        if (r != l) dot(r, y);
    }
    GdiTouched(dc, t, touched);
    return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    DrawContext* dc = GdiContext(handle);
    if (!dc) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    RECT inside = {GdiClamped(left), GdiClamped(top), GdiClamped(right), GdiClamped(bottom)};
    if (!dc->pen->hollow) {
        RECT frame = inside;
        EdgeLines(dc, frame, BF_RECT, dc->pen->colour, dc->pen->colour);
        InflateRect(&inside, -1, -1);
    }
    if (!dc->brush->hollow) FillLogical(dc, inside, dc->brush->colour);
    return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    DrawContext* dc = GdiContext(handle);
    DrawTarget t;
    if (!dc || !GdiTarget(dc, &t)) return kClrInvalid;
    RECT touched = {};
    PlotLogical(dc, t, x, y, PixelOf(colour), &touched);
    if (IsRectEmpty(&touched)) return kClrInvalid;
    GdiTouched(dc, t, touched);
    return colour & 0x00FFFFFFu;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    DrawContext* dc = GdiContext(handle);
    if (dc && dc->kind == kDcMemory && !dc->bitmap->bits.empty()) {
        // Read from the bits: reading alone does not make the bitmap 32-bit.
        const GdiObject* b = dc->bitmap;
        if (x < 0 || y < 0 || x >= b->width || y >= b->height) return kClrInvalid;
        const int64_t sx = (int64_t)x * b->scale, sy = (int64_t)y * b->scale;
        const uint8_t* row = b->bits.data() + DibBitRowBytes(b->width * b->scale) * sy;
        return ColourOf(b->twoColours[DibBitAt(row, sx)]);
    }
    DrawTarget t;
    if (!dc || !GdiTarget(dc, &t)) return kClrInvalid;
    // The unit's top-left physical pixel.
    int64_t sx = ((int64_t)x + t.originX) * t.scale, sy = ((int64_t)y + t.originY) * t.scale;
    if (sx < t.clip.left || sx >= t.clip.right || sy < t.clip.top || sy >= t.clip.bottom) return kClrInvalid;
    return ColourOf(t.pixels[(size_t)sy * t.stride + sx]);
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    DrawContext* dc = GdiContext(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    DrawContext* dc = GdiContext(handle);
    if (!dc) return FALSE;
    POINT from = dc->position;
    dc->position = {x, y};
    DrawTarget t;
    if (dc->pen->hollow || !GdiTarget(dc, &t)) return TRUE;
    // Bresenham, the end point excluded, as the platform draws lines.
    int64_t x0 = from.x, y0 = from.y, x1 = x, y1 = y;
    int64_t ddx = x1 > x0 ? x1 - x0 : x0 - x1, ddy = y1 > y0 ? y1 - y0 : y0 - y1;
    int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int64_t err = ddx - ddy;
    uint32_t pixel = PixelOf(dc->pen->colour);
    RECT touched = {};
    for (int64_t n = std::max(ddx, ddy), i = 0; i < n && i < 4 * kMaxBitmapSide; i++) {
        PlotLogical(dc, t, x0, y0, pixel, &touched);
        int64_t e2 = 2 * err;
        if (e2 > -ddy) {
            err -= ddy;
            x0 += stepX;
        }
        if (e2 < ddx) {
            err += ddx;
            y0 += stepY;
        }
    }
    GdiTouched(dc, t, touched);
    return TRUE;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    DrawContext* dc = GdiContext(handle);
    if (!dc) return kClrInvalid;
    COLORREF previous = dc->textColour;
    dc->textColour = colour & 0x00FFFFFFu;
    return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
    DrawContext* dc = GdiContext(handle);
    if (!dc) return kClrInvalid;
    COLORREF previous = dc->bkColour;
    dc->bkColour = colour & 0x00FFFFFFu;
    return previous;
}

int SetBkMode(HDC handle, int mode) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}
