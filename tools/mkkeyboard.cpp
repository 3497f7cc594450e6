// mkkeyboard: draws the calculator's pictures.
//
//   mkkeyboard keyboard FILE.bmp [SCALE]  the keyboard bitmap (resource 2001),
//                                         at SCALE (1 to 4) x its size
//   mkkeyboard icon FILE.bmp [SIZE]       the program icon (resource 101),
//                                         SIZE x SIZE (32 unless given)
//   mkkeyboard png SIZE FILE.png          the same icon drawing as a PNG
//
// The keyboard is 240 x 240 pixels at 1 bit per pixel, black legends on
// white: two halves of 120 rows (layer 0 above, layer 1 below), each a grid
// of 7 x 6 cells of 32 x 20 pixels from x = 8, every cell framed by black
// lines on its first and last column and row (res/keyboard_layout.h holds
// the grid and the legends, shared with the keyboard window). The legends
// are DejaVu glyphs rendered by FreeType in monochrome, the largest size at
// which the legend fits the cell's inside with a pixel of white around it;
// the cursor triangles are drawn as shapes so that they line up pixel for
// pixel.
//
// At a scale above 1 the same picture is drawn for a screen of scale x
// scale pixels per unit: every length (cells, frames, the white ring, the
// shapes) is scale times as long, and the legends are rendered at scale
// times their size, so they are sharp rather than enlarged.
//
// The icon is one drawing in a 32-unit square, sampled 4 x 4 times per
// pixel at whatever size is asked for.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "res/keyboard_layout.h"

// ---------------------------------------------------------------- the keyboard

constexpr int kMaxScale = 4;

// The scale being drawn: pixels per unit of the picture's geometry.
static int g_scale = 1;

// Largest and smallest pixel size tried for a text legend.
constexpr int kLargestSize = 13;
constexpr int kSmallestSize = 7;
// Room for a legend: the cell less its frame and one pixel of white inside it.
constexpr int kRoomWidth = kKeyWidth - 4;
constexpr int kRoomHeight = kKeyHeight - 4;

// A 1-bit picture, one byte per pixel while drawing: 1 black, 0 white.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;
    void Set(int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height) ink[(size_t)y * width + x] = 1;
    }
    bool At(int x, int y) const { return ink[(size_t)y * width + x] != 0; }
};

static Picture MakePicture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.ink.assign((size_t)width * height, 0);
    return p;
}

// Copies `from` into `to` with its top-left corner at (x, y).
static void Stamp(Picture& to, const Picture& from, int x, int y) {
    for (int row = 0; row < from.height; row++)
        for (int col = 0; col < from.width; col++)
            if (from.At(col, row)) to.Set(x + col, y + row);
}

// The ink of `p` cut to its bounding box (empty picture when it has none).
static Picture Trim(const Picture& p) {
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (p.At(x, y)) {
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
    if (right < 0) return MakePicture(0, 0);
    Picture out = MakePicture(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            if (p.At(x, y)) out.Set(x - left, y - top);
    return out;
}

static std::vector<uint32_t> DecodeUtf8(const char* s) {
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

static FT_Library g_library;

static const char* kGlyphFamily = "DejaVu Sans";
static const char* kWordFamily = "DejaVu Sans Condensed";

static std::string FindFontFile(const char* family) {
    std::string path;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse((const FcChar8*)family);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        FcChar8* found = nullptr;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
            strcmp((const char*)found, family) == 0 && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = (const char*)file;
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    if (path.empty()) {
        std::string file = family;
        file.erase(std::remove(file.begin(), file.end(), ' '), file.end());
        path = "/usr/share/fonts/truetype/dejavu/" + file + ".ttf";
    }
    return path;
}

static bool OpenFace(const char* family, FT_Face* face) {
    std::string path = FindFontFile(family);
    if (FT_New_Face(g_library, path.c_str(), 0, face) == 0) return true;
    fprintf(stderr, "mkkeyboard: cannot open the font %s\n", path.c_str());
    return false;
}

// Draws `text` in `face` at pixel size `size` with its baseline at
// `baseline`, pen starting at x; returns the pen position after it.
static int DrawRun(Picture& p, FT_Face face, const std::vector<uint32_t>& text, int size, int x, int baseline) {
    FT_Set_Pixel_Sizes(face, 0, size);
    FT_UInt previous = 0;
    for (uint32_t c : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (glyph == 0) {
            fprintf(stderr, "mkkeyboard: the font has no glyph for U+%04X\n", (unsigned)c);
            exit(1);
        }
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            x += (int)(kern.x >> 6);
        }
        // FreeType's own hinter in monochrome keeps the small letters apart
        // ("S" stays an S at ten pixels, where the font's hints make a 5).
        const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME | FT_LOAD_FORCE_AUTOHINT;
        if (FT_Load_Glyph(face, glyph, flags) != 0) exit(1);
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

static Ink Trimmed(const Picture& scratch, int baseline) {
    int top = scratch.height;
    for (int y = 0; y < scratch.height && top == scratch.height; y++)
        for (int x = 0; x < scratch.width; x++)
            if (scratch.At(x, y)) {
                top = y;
                break;
            }
    return {Trim(scratch), baseline - top};
}

constexpr int kScratchBaseline = 44;

// Sizes here are pixel sizes at the scale being drawn.
static Ink RenderText(FT_Face face, const char* utf8, int size) {
    Picture scratch = MakePicture(128 * g_scale, 64 * g_scale);
    DrawRun(scratch, face, DecodeUtf8(utf8), size, 8 * g_scale, kScratchBaseline * g_scale);
    return Trimmed(scratch, kScratchBaseline * g_scale);
}

// "y" and a smaller "x" raised to its upper right.
static Ink RenderPower(FT_Face face, int size) {
    Picture scratch = MakePicture(128 * g_scale, 64 * g_scale);
    int baseline = kScratchBaseline * g_scale;
    int x = DrawRun(scratch, face, DecodeUtf8("y"), size, 8 * g_scale, baseline);
    DrawRun(scratch, face, DecodeUtf8("x"), size * 3 / 4, x, baseline - size / 2);
    return Trimmed(scratch, baseline);
}

// A filled triangle `height` rows tall (odd) pointing left or right.
static Picture Triangle(bool pointLeft, int height) {
    int depth = height / 2 + 1;
    Picture t = MakePicture(depth, height);
    for (int y = 0; y < height; y++) {
        int span = depth - std::abs(y - height / 2);   // 1 at the tips, depth at the middle row
        for (int i = 0; i < span; i++) t.Set(pointLeft ? depth - 1 - i : i, y);
    }
    return t;
}

static Picture RenderShape(KeyLegendShape shape) {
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
// one, each word at one common size so that the keys read as a set.
static FT_Face g_glyphFace;
static FT_Face g_wordFace;
static int g_wordSize;

static bool IsWord(const KeyLegend& legend) {
    return legend.shape == kLegendText && DecodeUtf8(legend.text).size() > 1;
}

static bool Fits(const Ink& ink) {
    return ink.picture.width <= kRoomWidth * g_scale && ink.picture.height <= kRoomHeight * g_scale;
}

static Ink RenderAt(const KeyLegend& legend, int size) {
    if (legend.shape == kLegendPower) return RenderPower(g_glyphFace, size);
    return RenderText(IsWord(legend) ? g_wordFace : g_glyphFace, legend.text, size);
}

// The largest size at which every word fits (at the scale being drawn).
static int ChooseWordSize() {
    for (int size = kLargestSize; size >= kSmallestSize; size--) {
        bool all = true;
        for (const auto& layer : kKeyLegends)
            for (const KeyLegend& legend : layer)
                if (IsWord(legend) && !Fits(RenderText(g_wordFace, legend.text, size))) all = false;
        if (all) return size;
    }
    return kSmallestSize;
}

// Height of a capital at a size: what a legend's baseline is placed by.
static int CapHeight(FT_Face face, int size) { return RenderText(face, "H", size).baseline; }

// Draws one legend into the cell whose top-left corner is (left, top).
// (left, top) and every length are pixels at the scale being drawn.
static void DrawLegend(Picture& kb, const KeyLegend& legend, int left, int top) {
    const int s = g_scale, cellWidth = kKeyWidth * s, cellHeight = kKeyHeight * s;
    if (legend.shape == kLegendBlank) return;
    if (legend.shape != kLegendText && legend.shape != kLegendPower) {
        Picture shape = RenderShape(legend.shape);
        Stamp(kb, shape, left + (cellWidth - shape.width) / 2, top + (cellHeight - shape.height) / 2);
        return;
    }
    int size = (legend.size ? legend.size : IsWord(legend) ? g_wordSize : kLargestSize) * s;
    Ink ink = RenderAt(legend, size);
    while (!Fits(ink) && size > kSmallestSize * s) ink = RenderAt(legend, --size);
    if (!Fits(ink)) {
        fprintf(stderr, "mkkeyboard: \"%s\" does not fit a key\n", legend.text);
        exit(1);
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

static Picture DrawKeyboardPicture() {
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

static void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// File header and BITMAPINFOHEADER of a bottom-up bitmap.
static void PutBmpHeaders(std::vector<uint8_t>& out, int width, int height, int bits, int paletteEntries,
                          uint32_t imageBytes) {
    uint32_t offset = 14 + 40 + 4 * paletteEntries;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);   // no compression
    Put32(out, imageBytes);
    Put32(out, 2835);   // 72 dpi
    Put32(out, 2835);
    Put32(out, paletteEntries);
    Put32(out, 0);
}

static bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// 1 bit per pixel; palette entry 0 black, 1 white.
static bool WriteMonoBmp(const char* path, const Picture& p) {
    int stride = ((p.width + 31) / 32) * 4;
    std::vector<uint8_t> out;
    PutBmpHeaders(out, p.width, p.height, 1, 2, (uint32_t)(stride * p.height));
    Put32(out, 0x00000000);
    Put32(out, 0x00FFFFFF);
    for (int y = p.height - 1; y >= 0; y--) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < p.width; x++)
            if (!p.At(x, y)) row[x / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return WriteFile(path, out);
}

// ---------------------------------------------------------------- the icon

struct Rgba {
    double r, g, b, a;
};

// One shape of the drawing: a rounded rectangle in icon units (0..32).
struct IconPart {
    double left, top, right, bottom, radius;
    uint32_t colour;   // 0xRRGGBB
};

// A pocket calculator: a dark case, a pale display with a shadowed rim,
// and a 4 x 4 block of keys, the bottom right one in the accent colour.
static std::vector<IconPart> IconDrawing() {
    std::vector<IconPart> parts;
    parts.push_back({4.0, 1.0, 28.0, 31.0, 3.0, 0x23313F});   // case
    parts.push_back({5.0, 2.0, 27.0, 30.0, 2.2, 0x3A4D60});   // face
    parts.push_back({7.0, 4.0, 25.0, 11.0, 1.2, 0x16202A});   // display rim
    parts.push_back({7.8, 4.8, 24.2, 10.2, 0.8, 0xC9E8B0});   // display
    // "42" on the display as two small bars of digits, right-aligned.
    parts.push_back({17.5, 6.0, 19.0, 9.0, 0.0, 0x23313F});
    parts.push_back({20.5, 6.0, 23.0, 9.0, 0.0, 0x23313F});
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            double left = 7.0 + col * 4.75, top = 13.0 + row * 4.25;
            uint32_t colour = (row == 3 && col == 3) ? 0xF08A24 : (col == 3 ? 0xB8C4CF : 0xF2F5F7);
            parts.push_back({left, top, left + 3.5, top + 3.0, 0.8, colour});
        }
    return parts;
}

static bool Inside(const IconPart& part, double x, double y) {
    if (x < part.left || x >= part.right || y < part.top || y >= part.bottom) return false;
    double r = part.radius;
    double cx = x < part.left + r ? part.left + r : (x > part.right - r ? part.right - r : x);
    double cy = y < part.top + r ? part.top + r : (y > part.bottom - r ? part.bottom - r : y);
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// The drawing at size x size pixels, 4 x 4 samples per pixel.
static std::vector<Rgba> RenderIcon(int size) {
    static const std::vector<IconPart> parts = IconDrawing();
    constexpr int kSamples = 4;
    std::vector<Rgba> out((size_t)size * size);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; sy++)
                for (int sx = 0; sx < kSamples; sx++) {
                    double x = (px + (sx + 0.5) / kSamples) * 32.0 / size;
                    double y = (py + (sy + 0.5) / kSamples) * 32.0 / size;
                    const IconPart* top = nullptr;
                    for (const IconPart& part : parts)
                        if (Inside(part, x, y)) top = &part;
                    if (!top) continue;
                    r += (top->colour >> 16) & 0xFF;
                    g += (top->colour >> 8) & 0xFF;
                    b += top->colour & 0xFF;
                    a += 1;
                }
            Rgba& o = out[(size_t)py * size + px];
            o.a = a / (kSamples * kSamples);
            o.r = a ? r / a : 0;
            o.g = a ? g / a : 0;
            o.b = a ? b / a : 0;
        }
    return out;
}

// 24 bits per pixel, the drawing over white.
static bool WriteIconBmp(const char* path, int kSize) {
    std::vector<Rgba> px = RenderIcon(kSize);
    int stride = ((kSize * 3 + 3) / 4) * 4;
    std::vector<uint8_t> out;
    PutBmpHeaders(out, kSize, kSize, 24, 0, (uint32_t)(stride * kSize));
    for (int y = kSize - 1; y >= 0; y--) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < kSize; x++) {
            const Rgba& p = px[(size_t)y * kSize + x];
            auto over = [&](double c) { return (uint8_t)std::lround(c * p.a + 255.0 * (1.0 - p.a)); };
            row[x * 3 + 0] = over(p.b);
            row[x * 3 + 1] = over(p.g);
            row[x * 3 + 2] = over(p.r);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return WriteFile(path, out);
}

static bool WriteIconPng(const char* path, int size) {
    std::vector<Rgba> px = RenderIcon(size);
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row((size_t)size * 4);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const Rgba& p = px[(size_t)y * size + x];
            row[x * 4 + 0] = (uint8_t)std::lround(p.r);
            row[x * 4 + 1] = (uint8_t)std::lround(p.g);
            row[x * 4 + 2] = (uint8_t)std::lround(p.b);
            row[x * 4 + 3] = (uint8_t)std::lround(p.a * 255.0);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

// ---------------------------------------------------------------- entry

static int Usage() {
    fprintf(stderr, "usage: mkkeyboard keyboard FILE.bmp [SCALE] | icon FILE.bmp [SIZE] | png SIZE FILE.png\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string what = argv[1];
    bool ok;
    if (what == "keyboard" && (argc == 3 || argc == 4)) {
        int scale = argc == 4 ? atoi(argv[3]) : 1;
        if (scale < 1 || scale > kMaxScale) return Usage();
        if (FT_Init_FreeType(&g_library) != 0 || !OpenFace(kGlyphFamily, &g_glyphFace) ||
            !OpenFace(kWordFamily, &g_wordFace))
            return 1;
        // The words' common size is chosen on the plain picture and kept at every scale.
        g_wordSize = ChooseWordSize();
        g_scale = scale;
        ok = WriteMonoBmp(argv[2], DrawKeyboardPicture());
        FT_Done_Face(g_glyphFace);
        FT_Done_Face(g_wordFace);
        FT_Done_FreeType(g_library);
        FcFini();
    } else if (what == "icon" && (argc == 3 || argc == 4)) {
        int size = argc == 4 ? atoi(argv[3]) : 32;
        if (size < 1 || size > 1024) return Usage();
        ok = WriteIconBmp(argv[2], size);
    } else if (what == "png" && argc == 4) {
        int size = atoi(argv[2]);
        if (size < 1 || size > 1024) return Usage();
        ok = WriteIconPng(argv[3], size);
    } else {
        return Usage();
    }
    if (!ok) {
        fprintf(stderr, "mkkeyboard: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
