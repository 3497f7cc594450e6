// mkkeyboard: draws the calculator's pictures.
//
//   mkkeyboard keyboard FILE.bmp [SCALE]  the keyboard bitmap (resource 2001),
//                                         at SCALE (1 to 8) x its size
//   mkkeyboard characters sans|condensed  the characters the keyboard's
//                                         faces must hold, as UTF-8
//   mkkeyboard icon FILE.bmp [SIZE]       the program icon (resource 101),
//                                         SIZE x SIZE (32 unless given)
//   mkkeyboard png SIZE FILE.png          the same icon drawing as a PNG
//
// The keyboard is drawn by res/keyboard_picture.cpp, as the program draws
// it for a scale above 1; the .bmp files of res/ are what it writes here.
//
// The icon is one drawing in a 32-unit square, sampled 4 x 4 times per
// pixel at whatever size is asked for.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "res/keyboard_picture.h"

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
    fprintf(stderr,
            "usage: mkkeyboard keyboard FILE.bmp [SCALE] | characters sans|condensed | icon FILE.bmp [SIZE] |"
            " png SIZE FILE.png\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string what = argv[1];
    bool ok;
    if (what == "keyboard" && (argc == 3 || argc == 4)) {
        int scale = argc == 4 ? atoi(argv[3]) : 1;
        if (scale < 1 || scale > kKeyboardPictureMaxScale) return Usage();
        std::vector<uint8_t> bmp(DrawKeyboardPicture(scale, nullptr, 0));
        if (DrawKeyboardPicture(scale, bmp.data(), bmp.size()) != bmp.size() || bmp.empty()) {
            fprintf(stderr, "mkkeyboard: %s\n", KeyboardPictureFault());
            return 1;
        }
        ok = WriteFile(argv[2], bmp);
    } else if (what == "characters" && argc == 3 && (!strcmp(argv[2], "sans") || !strcmp(argv[2], "condensed"))) {
        printf("%s", KeyboardPictureCharacters(!strcmp(argv[2], "condensed")));
        return 0;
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
