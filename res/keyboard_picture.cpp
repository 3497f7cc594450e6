// The keyboard picture at a scale (see keyboard_picture.h).
//
// The keyboard is 240 x 240 pixels at 1 bit per pixel, black legends on
// white: two halves of 120 rows (layer 0 above, layer 1 below), each a grid
// of 7 x 6 cells of 32 x 20 pixels from x = 8, every cell framed by black
// lines on its first and last column and row. The legends are DejaVu
// glyphs rendered by FreeType in monochrome, the largest size at which the
// legend fits the cell's inside with a pixel of white around it; the
// cursor triangles are drawn as shapes so that they line up pixel for
// pixel.
//
// At a scale above 1 the same picture is drawn for a screen of scale x
// scale pixels per unit: every length (cells, frames, the white ring, the
// shapes) is scale times as long, and the legends are rendered at scale
// times their size, so they are sharp rather than enlarged.
//
// The faces are subsets of DejaVu Sans and DejaVu Sans Condensed holding
// the legends' characters and those FreeType's auto-hinter measures a Latin
// face by, outlines only: the auto-hinter shapes every glyph here, so the
// fonts' own hints would go unused. They are embedded, so the picture is
// the same wherever it is drawn and nothing is looked up to draw it.
// FreeType is opened for one drawing and closed after it.
#include "res/keyboard_picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "res/keyboard_layout.h"

extern const unsigned char g_keyboardSansTtf[];
extern const unsigned long g_keyboardSansTtf_size;
extern const unsigned char g_keyboardCondensedTtf[];
extern const unsigned long g_keyboardCondensedTtf_size;

namespace {

// The scale being drawn: pixels per unit of the picture's geometry.
int g_scale = 1;

// Largest and smallest pixel size tried for a text legend.
constexpr int kLargestSize = 13;
constexpr int kSmallestSize = 7;
// Room for a legend: the cell less its frame and one pixel of white inside it.
constexpr int kRoomWidth = kKeyWidth - 4;
constexpr int kRoomHeight = kKeyHeight - 4;

// The characters FreeType's auto-hinter reads a Latin face's blue zones
// (capital and small tops and bottoms, descenders) and standard stem width
// from. A face without them is hinted otherwise.
constexpr const char* kHinterCharacters = "THEZOCQSLUfijkdbhxzroescpqgjyo";

// What stopped the drawing; null while it goes well.
const char* g_fault;
std::string g_faultText;

void Fault(const std::string& text) {
    if (g_fault) return;
    g_faultText = text;
    g_fault = g_faultText.c_str();
}

// A 1-bit picture, one byte per pixel while drawing: 1 black, 0 white.
// It keeps the box its ink lies in, so that cutting a legend out of its
// scratch picture reads only the legend.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;
    int left = 0, top = 0, right = -1, bottom = -1;   // the ink's box, inclusive; empty while right < left
    void Set(int x, int y) {
        if (x < 0 || x >= width || y < 0 || y >= height) return;
        ink[(size_t)y * width + x] = 1;
        if (right < left) {
            left = right = x;
            top = bottom = y;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool At(int x, int y) const { return ink[(size_t)y * width + x] != 0; }
};

Picture MakePicture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.ink.assign((size_t)width * height, 0);
    return p;
}

// Copies `from` into `to` with its top-left corner at (x, y).
void Stamp(Picture& to, const Picture& from, int x, int y) {
    for (int row = 0; row < from.height; row++)
        for (int col = 0; col < from.width; col++)
            if (from.At(col, row)) to.Set(x + col, y + row);
}

// The ink of `p` cut to its box (empty picture when it has none).
Picture Trim(const Picture& p) {
    if (p.right < p.left) return MakePicture(0, 0);
    Picture out = MakePicture(p.right - p.left + 1, p.bottom - p.top + 1);
    for (int y = p.top; y <= p.bottom; y++)
        for (int x = p.left; x <= p.right; x++)
            if (p.At(x, y)) out.Set(x - p.left, y - p.top);
    return out;
}

std::vector<uint32_t> DecodeUtf8(const char* s) {
    std::vector<uint32_t> out;
    const auto* p = (const unsigned char*)s;
    while (*p) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3F >> extra;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; i++) c = (c << 6) | (*p++ & 0x3F);
        out.push_back(c);
    }
    return out;
}

// Draws `text` in `face` at pixel size `size` with its baseline at
// `baseline`, pen starting at x; returns the pen position after it.
int DrawRun(Picture& p, FT_Face face, const std::vector<uint32_t>& text, int size, int x, int baseline) {
    if (g_fault) return x;
    FT_Set_Pixel_Sizes(face, 0, size);
    FT_UInt previous = 0;
    for (uint32_t c : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, c);
        char name[64];
        if (glyph == 0) {
            snprintf(name, sizeof name, "a keyboard face has no glyph for U+%04X", (unsigned)c);
            Fault(name);
            return x;
        }
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            x += (int)(kern.x >> 6);
        }
        // FreeType's own hinter in monochrome keeps the small letters apart
        // ("S" stays an S at ten pixels, where the font's hints make a 5).
        const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME | FT_LOAD_FORCE_AUTOHINT;
        if (FT_Load_Glyph(face, glyph, flags) != 0 || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            snprintf(name, sizeof name, "FreeType cannot render U+%04X in monochrome", (unsigned)c);
            Fault(name);
            return x;
        }
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned row = 0; row < bm.rows; row++)
            for (unsigned col = 0; col < bm.width; col++)
                if (bm.buffer[row * bm.pitch + col / 8] & (0x80 >> (col % 8)))
                    p.Set(x + face->glyph->bitmap_left + (int)col, baseline - face->glyph->bitmap_top + (int)row);
        x += (int)(face->glyph->advance.x >> 6);
        previous = glyph;
    }
    return x;
}

// A legend's ink and where its baseline lies within it.
struct Ink {
    Picture picture;
    int baseline;   // rows from the picture's top to the baseline
};

Ink Trimmed(const Picture& scratch, int baseline) {
    int top = scratch.right < scratch.left ? scratch.height : scratch.top;
    return {Trim(scratch), baseline - top};
}

constexpr int kScratchBaseline = 44;

// The picture a legend is rendered into before it is cut out: one for the
// drawing, cleared where each legend left ink (legends are rendered some
// thousand times a drawing, mostly to be measured).
Picture g_scratch;

Picture& Scratch() {
    if (g_scratch.width != 128 * g_scale) g_scratch = MakePicture(128 * g_scale, 64 * g_scale);
    return g_scratch;
}

Ink CutOut(int baseline) {
    Picture& p = g_scratch;
    Ink ink = Trimmed(p, baseline);
    for (int y = p.top; y <= p.bottom && p.left <= p.right; y++)
        memset(&p.ink[(size_t)y * p.width + p.left], 0, (size_t)(p.right - p.left + 1));
    p.left = p.top = 0;
    p.right = p.bottom = -1;
    return ink;
}

// Sizes here are pixel sizes at the scale being drawn.
Ink RenderText(FT_Face face, const char* utf8, int size) {
    DrawRun(Scratch(), face, DecodeUtf8(utf8), size, 8 * g_scale, kScratchBaseline * g_scale);
    return CutOut(kScratchBaseline * g_scale);
}

// "y" and a smaller "x" raised to its upper right.
Ink RenderPower(FT_Face face, int size) {
    int baseline = kScratchBaseline * g_scale;
    int x = DrawRun(Scratch(), face, DecodeUtf8("y"), size, 8 * g_scale, baseline);
    DrawRun(Scratch(), face, DecodeUtf8("x"), size * 3 / 4, x, baseline - size / 2);
    return CutOut(baseline);
}

// A filled triangle `height` rows tall (odd) pointing left or right.
Picture Triangle(bool pointLeft, int height) {
    int depth = height / 2 + 1;
    Picture t = MakePicture(depth, height);
    for (int y = 0; y < height; y++) {
        int span = depth - std::abs(y - height / 2);   // 1 at the tips, depth at the middle row
        for (int i = 0; i < span; i++) t.Set(pointLeft ? depth - 1 - i : i, y);
    }
    return t;
}

Picture RenderShape(KeyLegendShape shape) {
    // The triangle's height stays odd, so it has one middle row.
    const int kTriangleHeight = 11 * g_scale + (g_scale % 2 == 0 ? 1 : 0);
    const int kBarWidth = 2 * g_scale;
    const int kGap = g_scale;
    Picture tri = Triangle(shape == kLegendTriangleLeft || shape == kLegendBarLeft, kTriangleHeight);
    if (shape == kLegendTriangleLeft || shape == kLegendTriangleRight) return tri;
    Picture out = MakePicture(tri.width + kGap + kBarWidth, kTriangleHeight);
    int barX = shape == kLegendBarLeft ? 0 : tri.width + kGap;
    Stamp(out, tri, shape == kLegendBarLeft ? kBarWidth + kGap : 0, 0);
    for (int y = 0; y < kTriangleHeight; y++)
        for (int i = 0; i < kBarWidth; i++) out.Set(barX + i, y);
    return out;
}

// The faces: one glyph legends in the plain face, words in the condensed
// one, each word at one common size (kLegendWordSize, times the scale).
FT_Face g_glyphFace;
FT_Face g_wordFace;

bool IsWord(const KeyLegend& legend) { return legend.shape == kLegendText && DecodeUtf8(legend.text).size() > 1; }

bool Fits(const Ink& ink) {
    return ink.picture.width <= kRoomWidth * g_scale && ink.picture.height <= kRoomHeight * g_scale;
}

Ink RenderAt(const KeyLegend& legend, int size) {
    if (legend.shape == kLegendPower) return RenderPower(g_glyphFace, size);
    return RenderText(IsWord(legend) ? g_wordFace : g_glyphFace, legend.text, size);
}

// Height of a capital at a size: what a legend's baseline is placed by.
// Kept for the drawing, as a few sizes serve every legend.
struct CapHeightEntry {
    FT_Face face;
    int size, height;
};
constexpr int kCapHeightsKept = 16;
CapHeightEntry g_capHeights[kCapHeightsKept];
int g_capHeightCount;

int CapHeight(FT_Face face, int size) {
    for (int i = 0; i < g_capHeightCount; i++)
        if (g_capHeights[i].face == face && g_capHeights[i].size == size) return g_capHeights[i].height;
    int height = RenderText(face, "H", size).baseline;
    if (g_capHeightCount < kCapHeightsKept) g_capHeights[g_capHeightCount++] = {face, size, height};
    return height;
}

// Draws one legend into the cell whose top-left corner is (left, top).
// (left, top) and every length are pixels at the scale being drawn.
void DrawLegend(Picture& kb, const KeyLegend& legend, int left, int top) {
    const int s = g_scale, cellWidth = kKeyWidth * s, cellHeight = kKeyHeight * s;
    if (legend.shape == kLegendBlank) return;
    if (legend.shape != kLegendText && legend.shape != kLegendPower) {
        Picture shape = RenderShape(legend.shape);
        Stamp(kb, shape, left + (cellWidth - shape.width) / 2, top + (cellHeight - shape.height) / 2);
        return;
    }
    int size = (legend.size ? legend.size : IsWord(legend) ? kLegendWordSize : kLargestSize) * s;
    Ink ink = RenderAt(legend, size);
    while (!Fits(ink) && size > kSmallestSize * s) ink = RenderAt(legend, --size);
    if (!Fits(ink)) {
        Fault(std::string("\"") + legend.text + "\" does not fit a key");
        return;
    }
    // Capitals centred in the cell; lower marks sit on the same baseline,
    // and a legend that would cross the room's edge is pulled inside it.
    // Marks drawn larger sit on the baseline of the usual glyphs.
    int cap =
        IsWord(legend) ? CapHeight(g_wordFace, size) : CapHeight(g_glyphFace, legend.size ? kLargestSize * s : size);
    int baseline = top + (cellHeight - cap) / 2 + cap;
    int y = baseline - ink.baseline;
    if (y < top + 2 * s) y = top + 2 * s;
    if (y + ink.picture.height > top + cellHeight - 2 * s) y = top + cellHeight - 2 * s - ink.picture.height;
    Stamp(kb, ink.picture, left + (cellWidth - ink.picture.width) / 2, y);
}

Picture DrawKeys() {
    const int s = g_scale;
    Picture kb = MakePicture(kKeyboardWidth * s, kKeyboardHeight * s);
    for (int layer = 0; layer < 2; layer++) {
        for (int index = 0; index < kKeyCount; index++) {
            int left = (kKeyGridLeft + kKeyWidth * (index % kKeyColumns)) * s;
            int top = (layer * kKeyboardLayerHeight + kKeyHeight * (index / kKeyColumns)) * s;
            int right = left + kKeyWidth * s, bottom = top + kKeyHeight * s;
            for (int i = 0; i < s; i++) {
                for (int x = left; x < right; x++) {
                    kb.Set(x, top + i);
                    kb.Set(x, bottom - 1 - i);
                }
                for (int y = top; y < bottom; y++) {
                    kb.Set(left + i, y);
                    kb.Set(right - 1 - i, y);
                }
            }
            DrawLegend(kb, kKeyLegends[layer][index], left, top);
        }
    }
    return kb;
}

// ---------------------------------------------------------------- the .bmp

constexpr size_t kHeaderBytes = 14 + 40 + 2 * 4;   // file and info headers, two palette entries

int Stride(int width) { return ((width + 31) / 32) * 4; }

void Put16(uint8_t*& out, uint32_t v) {
    *out++ = v & 0xFF;
    *out++ = (v >> 8) & 0xFF;
}
void Put32(uint8_t*& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A bottom-up bitmap of 1 bit per pixel; palette entry 0 black, 1 white.
void WriteMonoBmp(const Picture& p, uint8_t* out) {
    const uint32_t imageBytes = (uint32_t)(Stride(p.width) * p.height);
    uint8_t* o = out;
    *o++ = 'B';
    *o++ = 'M';
    Put32(o, (uint32_t)kHeaderBytes + imageBytes);
    Put32(o, 0);
    Put32(o, (uint32_t)kHeaderBytes);
    Put32(o, 40);
    Put32(o, p.width);
    Put32(o, p.height);
    Put16(o, 1);
    Put16(o, 1);
    Put32(o, 0);   // no compression
    Put32(o, imageBytes);
    Put32(o, 2835);   // 72 dpi
    Put32(o, 2835);
    Put32(o, 2);
    Put32(o, 0);
    Put32(o, 0x00000000);
    Put32(o, 0x00FFFFFF);
    assert(o == out + kHeaderBytes);
    const int stride = Stride(p.width);
    for (int y = p.height - 1; y >= 0; y--, o += stride) {
        memset(o, 0, stride);
        for (int x = 0; x < p.width; x++)
            if (!p.At(x, y)) o[x / 8] |= 0x80 >> (x % 8);
    }
}

bool OpenFace(FT_Library library, const unsigned char* bytes, unsigned long size, FT_Face* face) {
    if (FT_New_Memory_Face(library, bytes, (FT_Long)size, 0, face) == 0) return true;
    *face = nullptr;
    Fault("a keyboard face does not open");
    return false;
}

// FreeType and the faces for one call; false (with the fault said) when
// they do not open.
bool OpenFaces(FT_Library* library) {
    if (FT_Init_FreeType(library) != 0) {
        Fault("FreeType does not start");
        return false;
    }
    return OpenFace(*library, g_keyboardSansTtf, g_keyboardSansTtf_size, &g_glyphFace) &&
           OpenFace(*library, g_keyboardCondensedTtf, g_keyboardCondensedTtf_size, &g_wordFace);
}

void CloseFaces(FT_Library library) {
    FT_Done_FreeType(library);   // and the faces with it
    g_glyphFace = g_wordFace = nullptr;
    g_scratch = Picture();
    g_capHeightCount = 0;
}

}   // namespace

size_t DrawKeyboardPicture(int scale, uint8_t* out, size_t capacity) {
    g_fault = nullptr;
    if (scale < 1 || scale > kKeyboardPictureMaxScale) {
        Fault("the scale is not 1 to " + std::to_string(kKeyboardPictureMaxScale));
        return 0;
    }
    const size_t bytes = kHeaderBytes + (size_t)Stride(kKeyboardWidth * scale) * kKeyboardHeight * scale;
    if (!out || capacity < bytes) return bytes;
    FT_Library library = nullptr;
    if (OpenFaces(&library)) {
        g_scale = scale;
        Picture kb = DrawKeys();
        if (!g_fault) WriteMonoBmp(kb, out);
    }
    CloseFaces(library);
    return g_fault ? 0 : bytes;
}

int KeyboardPictureWordSize() {
    g_fault = nullptr;
    FT_Library library = nullptr;
    int chosen = 0;
    if (OpenFaces(&library)) {
        g_scale = 1;
        for (int size = kLargestSize; size >= kSmallestSize && !chosen; size--) {
            bool all = true;
            for (const auto& layer : kKeyLegends)
                for (const KeyLegend& legend : layer)
                    if (IsWord(legend) && !Fits(RenderText(g_wordFace, legend.text, size))) all = false;
            if (all) chosen = size;
        }
        if (!chosen) chosen = kSmallestSize;
    }
    CloseFaces(library);
    return g_fault ? 0 : chosen;
}

const char* KeyboardPictureFault() { return g_fault; }

const char* KeyboardPictureCharacters(bool condensed) {
    static std::string sets[2];
    std::string& set = sets[condensed];
    if (!set.empty()) return set.c_str();
    std::string all = kHinterCharacters;
    if (!condensed) all += "Hyx";   // the capital a baseline is placed by; the power's letters
    for (const auto& layer : kKeyLegends)
        for (const KeyLegend& legend : layer)
            if (legend.shape == kLegendText && IsWord(legend) == condensed) all += legend.text;
    // Each character once, in the order met.
    size_t at = 0;
    while (at < all.size()) {
        size_t length = 1;
        while (at + length < all.size() && ((unsigned char)all[at + length] & 0xC0) == 0x80) length++;
        std::string one = all.substr(at, length);
        if (set.find(one) == std::string::npos) set += one;
        at += length;
    }
    return set.c_str();
}
