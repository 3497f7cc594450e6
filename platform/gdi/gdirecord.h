// The records behind the drawing handles, shared by gdi.cpp (contexts,
// objects, fills and block copies), text.cpp (fonts and text) and bitmap.cpp
// (bitmap files and icons).
//
// Every handle the layer gives out is a pointer to one of these records and
// is kept in a set of live handles, so a stale or foreign handle is refused
// instead of followed. Pixels are 0x00RRGGBB everywhere inside; COLORREF
// (0x00BBGGRR) appears only at the calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"

enum GdiKind { kGdiBrush = 1, kGdiPen, kGdiFont, kGdiBitmap };

struct GdiObject {
    int kind;
    bool stock;                     // never freed; DeleteObject does nothing
    int selections;                 // contexts that hold it selected; it cannot be deleted meanwhile
    COLORREF colour;                // brushes and pens
    bool hollow;                    // NULL_BRUSH, NULL_PEN
    int width, height;              // bitmaps, in device units
    int fontPixels;                 // fonts: the face's pixel size at scale 1
    int scale;                      // bitmaps: physical pixels per device unit of `pixels`
    std::vector<uint32_t> pixels;   // bitmaps, (width x scale) x (height x scale), rows top to bottom
    // A two-colour bitmap holds its physical pixels as bits instead, pixels
    // empty: rows top to bottom of DibBitRowBytes(width x scale) bytes, the
    // leftmost pixel in the highest bit, bit 0 and bit 1 standing for
    // twoColours[0] and [1]. It is copied from as it is and made 32-bit
    // (GdiExpandBits) once something draws on it.
    std::vector<uint8_t> bits;
    uint32_t twoColours[2];
    const BITMAPRESOURCE* picture;   // bitmaps from a resource: loaded again at a new scale
};

enum DcKind { kDcMemory = 1, kDcWindow, kDcScreen };

struct DrawContext {
    int kind;
    HWND hwnd;                           // window contexts; null once the window is gone
    const GdiWindowSurfaces* surfaces;   // window contexts: how to reach the window's pixels
    bool forPaint;
    bool hasPaintClip;   // paint contexts: draw only inside paintClip
    RECT paintClip;      // client coordinates
    GdiObject* bitmap;   // memory contexts
    GdiObject* brush;
    GdiObject* pen;
    GdiObject* font;
    COLORREF textColour;
    COLORREF bkColour;
    int bkMode;
    POINT position;   // MoveToEx / LineTo
    bool drewText;
    std::vector<std::u16string> texts;   // DrawTextW texts of this session
    RECT changed;                        // pixels touched and not yet reported (surface coordinates)
    const uint32_t* changedPixels;       // the surface they belong to
};

// Where a context's drawing lands: the physical pixels, where the
// context's (0, 0) lies on them (device units), the part that may be
// touched (physical pixels, always whole device units) and the scale.
struct DrawTarget {
    uint32_t* pixels;
    int stride;
    int originX, originY;
    RECT clip;
    int scale;
};

// SYSTEM_FONT: 11 pixels, a 14-pixel line, so a line fits a 20-pixel key
// row and the answer strip with room to spare, and a 27-character line of a
// dialog's text fits a 93-unit (162-pixel) static, as the handheld's font
// does. It stands for a 9-point dialog font; a dialog asking for fewer
// points gets the face scaled down, down to kMinFontPixels.
constexpr int kSystemFontPixels = 11;
constexpr int kSystemFontPoints = 9;
constexpr int kMinFontPixels = 8;

constexpr COLORREF kClrInvalid = 0xFFFFFFFFu;

// Program coordinates are held within this range before any sum with an
// origin, a size or a text width, so no sum overflows; everything beyond
// lies far outside any surface anyway.
constexpr int64_t kCoordinateLimit = 1 << 28;
inline LONG GdiClamped(int64_t v) {
    return (LONG)(v < -kCoordinateLimit ? -kCoordinateLimit : v > kCoordinateLimit ? kCoordinateLimit : v);
}

inline uint32_t PixelOf(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
inline COLORREF ColourOf(uint32_t p) { return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu); }

// The live record behind a handle, or null.
DrawContext* GdiContext(HDC dc);
GdiObject* GdiObjectOf(HGDIOBJ object, int kind);

// The target of a context; false when there is nothing to draw on.
bool GdiTarget(DrawContext* dc, DrawTarget* target);
// The context changed these physical surface pixels (already clipped).
void GdiTouched(DrawContext* dc, const DrawTarget& target, const RECT& surfaceRect);
// A logical rectangle of the context moved onto its surface, made physical
// and clipped; false when nothing of it is left.
bool GdiSurfaceRect(const DrawTarget& target, const RECT& logical, RECT* out);

// A new bitmap of that device size (black) at the current scale, or null
// for a size out of range.
GdiObject* GdiNewBitmap(int width, int height);
// The same with no pixels yet, for a caller that fills them whole at once
// (GdiReloadPicture): a black fill would only be thrown away.
GdiObject* GdiNewUnfilledBitmap(int width, int height);
constexpr int kMaxBitmapSide = 4096;

// A two-colour bitmap's bits made into its 32-bit pixels; nothing for any
// other bitmap.
void GdiExpandBits(GdiObject* bitmap);
// GdiResample for bits: a two-colour picture, fromWidth x fromHeight, onto
// toWidth x toHeight by nearest neighbour; to holds the rows whole.
void GdiResampleBits(const uint8_t* from, int fromWidth, int fromHeight, uint8_t* to, int toWidth, int toHeight);

// Copy a block of 0x00RRGGBB physical pixels onto a context at device
// (x, y), width x height device units, clipped, with one of the source
// operations (SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY). pixels
// holds the block's physical pixels from its top-left corner on.
bool GdiBlitPixels(DrawContext* dc, int x, int y, int width, int height, const uint32_t* pixels, int stride, DWORD rop);
// The same from a bitmap of either kind, from its physical pixel (fromX,
// fromY) on, which the block must not pass.
bool GdiBlitBitmap(DrawContext* dc, int x, int y, int width, int height, const GdiObject* bitmap, int fromX, int fromY,
                   DWORD rop);
// A bitmap's pixels are made anew for the current scale (bitmap.cpp): from
// its resource picture when it has one; false when it has none.
bool GdiReloadPicture(GdiObject* bitmap);
