// Bitmaps from .bmp files and resources: each depth loads with the right
// pixels; files that are truncated, lie about their sizes or are no BMP give
// no bitmap; icons draw; PNG output reads back.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdirecord.h"
#include "tests/platform/gdi/bmp_writer.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/platform/gdi/lone_layer.h"

namespace {

namespace fs = std::filesystem;

struct TempDir : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gdi_test.XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::u16string Write(const std::string& name, const std::vector<BYTE>& bytes) {
        fs::path p = dir / fs::u8path(name);
        FILE* f = fopen(p.c_str(), "wb");
        EXPECT_TRUE(f);
        if (f) {
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        std::u16string wide;
        std::string u8 = p.string();
        wide.resize(u8.size() + 1);
        int n = MultiByteToWideChar(CP_UTF8, 0, u8.c_str(), -1, wide.data(), (int)wide.size());
        wide.resize(n > 0 ? n - 1 : 0);
        return wide;
    }
    HBITMAP Load(const std::vector<BYTE>& bytes) { return SHLoadDIBitmap(Write("picture.bmp", bytes).c_str()); }
};

// Every pixel of a loaded bitmap, read back through a memory context.
void ExpectPixels(HBITMAP bitmap, int bpp, int width, int height) {
    BITMAP info = {};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), (int)sizeof info);
    ASSERT_EQ(info.bmWidth, width);
    ASSERT_EQ(info.bmHeight, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t p = TestPixel(bpp, x, y);
            ASSERT_EQ(GetPixel(dc, x, y), RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF))
                << bpp << " bpp at " << x << "," << y;
        }
    SelectObject(dc, previous);
    DeleteDC(dc);
}

const int kDepths[] = {1, 4, 8, 24, 32};

TEST_F(TempDir, EachDepthLoadsWithItsPixels) {
    for (int bpp : kDepths)
        for (bool topDown : {false, true}) {
            HBITMAP b = Load(WriteTestBmp(bpp, 13, 5, topDown));
            ASSERT_TRUE(b) << bpp << " bpp" << (topDown ? " top-down" : "");
            ExpectPixels(b, bpp, 13, 5);
            EXPECT_TRUE(DeleteObject(b));
        }
}

TEST_F(TempDir, OneBitIsBlackAndWhiteFromThePalette) {
    HBITMAP b = Load(WriteTestBmp(1, 9, 3));
    ASSERT_TRUE(b);
    Canvas c(9, 3);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, b);
    BitBlt(c.dc, 0, 0, 9, 3, src, 0, 0, SRCCOPY);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 9; x++) {
            COLORREF p = c.At(x, y);
            EXPECT_TRUE(p == RGB(0, 0, 0) || p == RGB(255, 255, 255));
        }
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(b);
}

// A 1-bit picture is kept as its bits; copied with every source operation,
// at scale 1 and above, from an offset inside it and partly off the
// destination, it gives what the same picture at 24 bits gives, in its own
// palette's colours whatever the context's text colours. A copy within it,
// drawing on it and a change of scale leave it the same picture as well.
TEST_F(TempDir, AOneBitPictureDrawsAsTheSamePictureAtTwentyFourBits) {
    const int w = 21, h = 6;
    const uint32_t colours[2] = {0x123456u, 0xA0B0C0u};
    std::vector<BYTE> mono = WriteTestBmp(1, w, h);
    for (int i = 0; i < 2; i++) PutLe(&mono, 54 + 4 * i, colours[i], 4);
    std::vector<BYTE> full = WriteTestBmp(24, w, h);
    const size_t stride = ((size_t)w * 24 + 31) / 32 * 4;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) PutLe(&full, 54 + stride * (h - 1 - y) + 3 * x, colours[PixelIndex(1, x, y)], 3);
    struct Copy {
        int x, y, width, height, sx, sy;
    } copies[] = {
        {0, 0, w, h, 0, 0}, {3, 1, 11, 4, 5, 1}, {-4, -2, w, h, 0, 0}, {20, 5, w, h, 3, 2}, {2, 2, 30, 30, 13, 3}};
    for (int scale : {1, 3}) {
        GdiSetScale(scale);
        HBITMAP a = Load(mono), b = Load(full);
        ASSERT_TRUE(a && b);
        HDC da = CreateCompatibleDC(nullptr), db = CreateCompatibleDC(nullptr);
        HGDIOBJ pa = SelectObject(da, a), pb = SelectObject(db, b);
        SetTextColor(da, RGB(255, 0, 0));
        SetBkColor(da, RGB(0, 255, 0));
        for (DWORD rop : {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY})
            for (const Copy& k : copies) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << " rop " << std::hex << rop << std::dec << " at "
                                                << k.x << "," << k.y << " from " << k.sx << "," << k.sy);
                Canvas ca(24, 8, RGB(0x55, 0x0F, 0xC3)), cb(24, 8, RGB(0x55, 0x0F, 0xC3));
                MoveToEx(ca.dc, 0, 7, nullptr);
                LineTo(ca.dc, 23, 0);
                MoveToEx(cb.dc, 0, 7, nullptr);
                LineTo(cb.dc, 23, 0);
                EXPECT_TRUE(BitBlt(ca.dc, k.x, k.y, k.width, k.height, da, k.sx, k.sy, rop));
                EXPECT_TRUE(BitBlt(cb.dc, k.x, k.y, k.width, k.height, db, k.sx, k.sy, rop));
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 24; x++) ASSERT_EQ(ca.At(x, y), cb.At(x, y)) << x << "," << y;
            }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) ASSERT_EQ(GetPixel(da, x, y), GetPixel(db, x, y)) << x << "," << y;
        // Copying from it and reading it kept it as bits.
        EXPECT_FALSE(GdiObjectOf(a, kGdiBitmap)->bits.empty());
        EXPECT_TRUE(GdiObjectOf(a, kGdiBitmap)->pixels.empty());
        // A copy within each bitmap, then a change of scale, then a line on it.
        EXPECT_TRUE(BitBlt(da, 1, 1, 9, 3, da, 4, 2, SRCCOPY));
        EXPECT_TRUE(BitBlt(db, 1, 1, 9, 3, db, 4, 2, SRCCOPY));
        GdiSetScale(scale == 1 ? 2 : 1);
        for (HDC dc : {da, db}) {
            MoveToEx(dc, 0, 0, nullptr);
            LineTo(dc, w, h);
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) ASSERT_EQ(GetPixel(da, x, y), GetPixel(db, x, y)) << x << "," << y;
        SelectObject(da, pa);
        SelectObject(db, pb);
        DeleteDC(da);
        DeleteDC(db);
        EXPECT_TRUE(DeleteObject(a));
        EXPECT_TRUE(DeleteObject(b));
    }
    GdiSetScale(1);
}

// A file cut anywhere before the last byte that carries a pixel. (Only the
// padding of the last row may be missing: the picture is whole without it.)
TEST_F(TempDir, EveryTruncationGivesNoBitmap) {
    for (int bpp : kDepths) {
        std::vector<BYTE> whole = WriteTestBmp(bpp, 6, 4);
        size_t stride = (6 * bpp + 31) / 32 * 4, lastPixelByte = whole.size() - stride + (6 * bpp + 7) / 8;
        for (size_t cut = 0; cut < lastPixelByte; cut++) {
            std::vector<BYTE> part(whole.begin(), whole.begin() + cut);
            HBITMAP b = Load(part);
            EXPECT_EQ(b, nullptr) << bpp << " bpp cut at " << cut << " of " << whole.size();
            if (b) DeleteObject(b);
        }
    }
}

struct Lie {
    const char* name;
    size_t at;
    uint32_t value;
    int bytes;
};

TEST_F(TempDir, FilesLyingAboutTheirSizesGiveNoBitmap) {
    const Lie lies[] = {
        {"width beyond the limit", kBmpWidthAt, 100000, 4},
        {"height beyond the limit", kBmpHeightAt, 100000, 4},
        {"most negative height", kBmpHeightAt, 0x80000000u, 4},
        {"huge width and height", kBmpWidthAt, 0x7FFFFFFFu, 4},
        {"zero width", kBmpWidthAt, 0, 4},
        {"negative width", kBmpWidthAt, 0xFFFFFFF0u, 4},
        {"taller than the data", kBmpHeightAt, 400, 4},
        {"wider than the data", kBmpWidthAt, 400, 4},
        {"pixels start past the end", kBmpDataOffsetAt, 0x00FFFFFFu, 4},
        {"seven bits per pixel", kBmpBitsAt, 7, 2},
        {"zero bits per pixel", kBmpBitsAt, 0, 2},
        {"header size of three", 14, 3, 4},
        {"header size beyond the file", 14, 0x10000, 4},
    };
    for (int bpp : kDepths)
        for (const Lie& lie : lies) {
            std::vector<BYTE> bytes = WriteTestBmp(bpp, 6, 4);
            PutLe(&bytes, lie.at, lie.value, lie.bytes);
            HBITMAP b = Load(bytes);
            EXPECT_EQ(b, nullptr) << bpp << " bpp, " << lie.name;
            if (b) DeleteObject(b);
        }
}

TEST_F(TempDir, WhatIsNoBmpFileGivesNoBitmap) {
    EXPECT_EQ(SHLoadDIBitmap(nullptr), nullptr);
    EXPECT_EQ(SHLoadDIBitmap(u""), nullptr);
    EXPECT_EQ(Load({}), nullptr);
    EXPECT_EQ(Load({'B', 'M'}), nullptr);
    std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(64, 0);
    EXPECT_EQ(Load(png), nullptr);
    std::u16string missing = Write("x.bmp", {});
    missing += u"-missing";
    EXPECT_EQ(SHLoadDIBitmap(missing.c_str()), nullptr);
    std::u16string folder = Write("y.bmp", {});
    folder.resize(folder.size() - 6);   // the temp folder itself
    EXPECT_EQ(SHLoadDIBitmap(folder.c_str()), nullptr);
    const char16_t lone[] = {u'/', 0xD800, u'x', 0};
    EXPECT_EQ(SHLoadDIBitmap(lone), nullptr);
}

// A FIFO has no writer here: the load must refuse it at once rather than
// wait in the open (the child's alarm fails the test instead of hanging it).
TEST_F(TempDir, AFifoGivesNoBitmapWithoutWaiting) {
    fs::path fifo = dir / "fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string narrow = fifo.string();
    std::u16string path(narrow.begin(), narrow.end());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        HBITMAP b = SHLoadDIBitmap(path.c_str());
        _exit(b == nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TempDir, PathsBeyondAsciiLoad) {
    std::u16string path = Write("cl\u00e9 \u2713 \U0001F600.bmp", WriteTestBmp(24, 3, 2));
    HBITMAP b = SHLoadDIBitmap(path.c_str());
    ASSERT_TRUE(b);
    ExpectPixels(b, 24, 3, 2);
    DeleteObject(b);
}

TEST(Resources, LoadBitmapAndIconFromTheResourceTable) {
    std::vector<BYTE> keyboard = WriteTestBmp(1, 16, 8), icon = WriteTestBmp(8, 4, 4);
    FakeResourceBytes(&keyboard, &icon);
    HBITMAP b = LoadBitmapW(nullptr, MAKEINTRESOURCE(2001));
    ASSERT_TRUE(b);
    ExpectPixels(b, 1, 16, 8);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCE(2002)), nullptr);
    HICON i = LoadIconW(nullptr, MAKEINTRESOURCE(101));
    ASSERT_TRUE(i);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCE(101)), i);   // shared
    Canvas c(8, 8);
    EXPECT_TRUE(DrawIcon(c.dc, 2, 3, i));
    uint32_t p = TestPixel(8, 1, 1);
    EXPECT_EQ(c.At(3, 4), RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF));
    EXPECT_EQ(c.Ink(), (RECT{2, 3, 6, 7}));
    EXPECT_TRUE(DestroyIcon(i));
    EXPECT_TRUE(DrawIcon(c.dc, 0, 0, i));   // a shared icon outlives DestroyIcon
    std::vector<BYTE> broken(keyboard.begin(), keyboard.begin() + 40);
    FakeResourceBytes(&broken, nullptr);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCE(2001)), nullptr);
    FakeResourceBytes(nullptr, nullptr);
}

// The picture a PNG file decodes to, as 0x00RRGGBB pixels; empty when it
// does not decode. colourMapped tells whether it was written with a palette.
std::vector<uint32_t> ReadPngPixels(const std::string& path, int* width, int* height, bool* colourMapped) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    *colourMapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    return pixels;
}

TEST_F(TempDir, SavePngReadsBack) {
    std::vector<uint32_t> pixels(240 * 320);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint32_t)(i * 2654435761u) & 0x00FFFFFFu;
    std::string path = (dir / "screen.png").string();
    ASSERT_TRUE(SavePng(path.c_str(), pixels.data(), 240, 320));
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 240u);
    EXPECT_EQ(image.height, 320u);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    for (size_t i = 0; i < pixels.size(); i++)
        ASSERT_EQ((uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2], pixels[i]) << i;
    EXPECT_FALSE(SavePng((dir / "no-such-folder" / "x.png").c_str(), pixels.data(), 240, 320));
}

// Pictures of up to 256 colours are written as palette indexes, others as
// RGB; both read back as the same pixels (the top byte is not a colour).
TEST_F(TempDir, SavePngPaletteReadsBackTheSamePixels) {
    struct Case {
        const char* name;
        uint32_t colours;   // distinct colours, each in runs and scattered
        bool palette;
    };
    const Case kCases[] = {
        {"one colour", 1, true},     {"two colours", 2, true},      {"256 colours", 256, true},
        {"257 colours", 257, false}, {"4096 colours", 4096, false}, {nullptr, 0, false},
    };
    for (const Case* c = kCases; c->name; c++) {
        SCOPED_TRACE(c->name);
        const int width = 37, height = 29;
        std::vector<uint32_t> pixels(width * height);
        for (size_t i = 0; i < pixels.size(); i++) {
            uint32_t k = static_cast<uint32_t>((i / 3) * 7919 % c->colours);   // each colour at least once
            pixels[i] = ((k * 2654435761u) & 0x00FFFFFFu) | (i % 5 == 0 ? 0xFF000000u : 0);
        }
        for (uint32_t k = 0; k < c->colours && k * 3 < pixels.size(); k++)
            pixels[k * 3] = (k * 2654435761u) & 0x00FFFFFFu;
        std::string path = (dir / "colours.png").string();
        ASSERT_TRUE(SavePng(path.c_str(), pixels.data(), width, height));
        int w = 0, h = 0;
        bool mapped = false;
        std::vector<uint32_t> back = ReadPngPixels(path, &w, &h, &mapped);
        ASSERT_EQ(back.size(), pixels.size());
        EXPECT_EQ(mapped, c->palette);
        for (size_t i = 0; i < pixels.size(); i++) ASSERT_EQ(back[i], pixels[i] & 0x00FFFFFFu) << i;
    }
}

// Seeded random pictures of 1 to 256 colours, made of runs, copies of the
// row above or of a row further up, and single pixels, in sizes around the
// packer's limits: each reads back exactly.
TEST_F(TempDir, SavePngReadsBackEveryRandomPaletteImageExactly) {
    std::mt19937 random(20261220);
    std::string path = (dir / "random.png").string();
    for (int run = 0; run < 300; run++) {
        int width = 1 + static_cast<int>(random() % (run % 10 == 0 ? 2000 : 300));
        int height = 1 + static_cast<int>(random() % 40);
        int colours = 1 + static_cast<int>(random() % 256);
        std::vector<uint32_t> palette(static_cast<size_t>(colours));
        for (uint32_t& c : palette) c = random() & 0xFFFFFF;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < pixels.size();) {
            size_t length = 1 + random() % (random() % 4 == 0 ? 600 : 12);
            int kind = static_cast<int>(random() % 4);
            for (size_t k = 0; k < length && i < pixels.size(); k++, i++) {
                size_t up = static_cast<size_t>(width) * (1 + random() % 2);
                if (kind == 0 || i < up)
                    pixels[i] = palette[random() % palette.size()];
                else if (kind == 1)
                    pixels[i] = i > 0 ? pixels[i - 1] : palette[0];
                else
                    pixels[i] = pixels[i - (kind == 2 ? static_cast<size_t>(width) : up)];
            }
        }
        ASSERT_TRUE(SavePng(path.c_str(), pixels.data(), width, height)) << "run " << run;
        int w = 0, h = 0;
        bool mapped = false;
        std::vector<uint32_t> back = ReadPngPixels(path, &w, &h, &mapped);
        ASSERT_EQ(w, width) << "run " << run;
        ASSERT_EQ(h, height) << "run " << run;
        EXPECT_TRUE(mapped) << "run " << run;
        ASSERT_TRUE(back == pixels) << "run " << run << ": " << width << " x " << height << ", " << colours
                                    << " colours";
    }
}

// Palette pictures are packed as runs, repeats of the row above and
// literals: shapes that use each of them, at the widest rows allowed, read
// back as the same pixels.
TEST_F(TempDir, SavePngPacksEveryShapeOfPaletteRowsExactly) {
    struct Case {
        const char* name;
        int width, height;
        uint32_t (*colour)(int x, int y);
    };
    const Case kCases[] = {
        {"one pixel", 1, 1, [](int, int) { return 0x123456u; }},
        {"one column of repeated rows", 1, 600, [](int, int y) { return y < 300 ? 0xFFFFFFu : 0u; }},
        {"runs longer than a match", 1000, 3, [](int x, int) { return x < 700 ? 0x303030u : 0x000080u; }},
        {"a checkerboard, no runs", 64, 64, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }},
        {"rows two apart", 50, 40,
         [](int x, int y) { return static_cast<uint32_t>((x * (y % 2 + 1)) % 7) * 0x010101u; }},
        {"a screen with text", 240, 320,
         [](int x, int y) {
             if (y < 26) return 0x000080u;
             if (y > 100 && y < 112 && x > 10 && x < 200)
                 return static_cast<uint32_t>((x * 31 + y * 17) % 200) * 0x010101u;
             return y % 20 == 0 ? 0u : 0xFFFFFFu;
         }},
        {"a screen four times as wide", 960, 40,
         [](int x, int y) { return (x / 4 + y / 4) % 9 == 0 ? 0u : 0xC0C0C0u; }},
        {"the widest rows", 1 << 14, 3, [](int x, int y) { return x % 300 < 3 || y == 1 ? 0xFF0000u : 0x00FF00u; }},
        {nullptr, 0, 0, nullptr},
    };
    for (const Case* c = kCases; c->name; c++) {
        SCOPED_TRACE(c->name);
        std::vector<uint32_t> pixels(static_cast<size_t>(c->width) * c->height);
        for (int y = 0; y < c->height; y++)
            for (int x = 0; x < c->width; x++) pixels[static_cast<size_t>(y) * c->width + x] = c->colour(x, y);
        std::string path = (dir / "shape.png").string();
        ASSERT_TRUE(SavePng(path.c_str(), pixels.data(), c->width, c->height));
        int w = 0, h = 0;
        bool mapped = false;
        std::vector<uint32_t> back = ReadPngPixels(path, &w, &h, &mapped);
        EXPECT_TRUE(mapped);
        ASSERT_EQ(w, c->width);
        ASSERT_EQ(h, c->height);
        ASSERT_TRUE(back == pixels);
    }
}

}   // namespace
