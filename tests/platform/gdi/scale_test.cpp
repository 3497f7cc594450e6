// Drawing at scales 2 to 8: every operation covers exactly the physical
// pixels of its device rectangle (its picture is the plain one enlarged),
// sizes stay device units, text keeps its layout while its glyphs are drawn
// at the larger size, resource pictures come in the size for the scale or
// drawn for it or else in the closest size, and a change of scale carries
// every bitmap over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gdi/gdirecord.h"
#include "tests/platform/gdi/bmp_writer.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/platform/gdi/lone_layer.h"

namespace {

class Scaled : public ::testing::Test {
  protected:
    void TearDown() override { GdiSetScale(1); }
};

const std::vector<uint32_t>& PhysicalPixels(HBITMAP bitmap) { return GdiObjectOf(bitmap, kGdiBitmap)->pixels; }

std::vector<uint32_t> Enlarged(const std::vector<uint32_t>& plain, int width, int height, int scale) {
    std::vector<uint32_t> out((size_t)width * height * scale * scale);
    GdiResample(plain.data(), width, height, out.data(), width * scale, height * scale);
    return out;
}

// The smallest rectangle holding every pixel that is not white.
RECT InkBox(const std::vector<uint32_t>& pixels, int width, int height) {
    RECT r = {width, height, 0, 0};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (pixels[(size_t)y * width + x] != 0xFFFFFFu) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

struct Operation {
    const char* name;
    std::function<void(HDC dc)> draw;
};

HDC SourceWithPattern() {
    static Canvas* source = nullptr;
    delete source;
    source = new Canvas(12, 9, RGB(10, 200, 30));
    for (int i = 0; i < 9; i++) SetPixel(source->dc, i, i, RGB(250, 0, 0));
    return source->dc;
}

const Operation kOperations[] = {
    {"fill",
     [](HDC dc) {
         RECT r = {3, 2, 17, 11};
         HBRUSH b = CreateSolidBrush(RGB(20, 40, 60));
         FillRect(dc, &r, b);
         DeleteObject(b);
     }},
    {"lines",
     [](HDC dc) {
         MoveToEx(dc, 1, 1, nullptr);
         LineTo(dc, 30, 17);
         LineTo(dc, 5, 20);
         LineTo(dc, 5, 2);
     }},
    {"edges",
     [](HDC dc) {
         RECT a = {2, 2, 20, 12}, b = {22, 3, 38, 22};
         DrawEdge(dc, &a, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
         DrawEdge(dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
     }},
    {"rectangle and focus",
     [](HDC dc) {
         Rectangle(dc, 4, 4, 25, 19);
         RECT f = {6, 6, 36, 23};
         DrawFocusRect(dc, &f);
     }},
    {"pixels",
     [](HDC dc) {
         for (int i = 0; i < 20; i++) SetPixel(dc, i * 2, i, RGB(i * 10, 0, 255 - i * 10));
     }},
    {"invert",
     [](HDC dc) {
         RECT r = {0, 0, 18, 9};
         FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
         BitBlt(dc, 9, 4, 20, 12, nullptr, 0, 0, DSTINVERT);
     }},
    {"block copies",
     [](HDC dc) {
         HDC source = SourceWithPattern();
         BitBlt(dc, 3, 2, 12, 9, source, 0, 0, SRCCOPY);
         BitBlt(dc, 30, 15, 20, 20, source, 4, 3, SRCCOPY);   // clipped by both
         BitBlt(dc, -5, 20, 12, 9, source, 0, 0, SRCINVERT);
         BitBlt(dc, 10, 10, 12, 9, dc, 0, 0, SRCCOPY);   // overlapping, one bitmap
     }},
    {nullptr, nullptr},
};

TEST_F(Scaled, EveryOperationCoversThePhysicalPixelsOfItsDeviceRectangle) {
    constexpr int kWidth = 40, kHeight = 25;
    for (const Operation* op = kOperations; op->name; op++) {
        SCOPED_TRACE(op->name);
        GdiSetScale(1);
        std::vector<uint32_t> plain;
        {
            Canvas c(kWidth, kHeight);
            op->draw(c.dc);
            plain = PhysicalPixels(c.bitmap);
        }
        for (int scale = 2; scale <= kMaxScale; scale++) {
            SCOPED_TRACE(scale);
            GdiSetScale(scale);
            Canvas c(kWidth, kHeight);
            op->draw(c.dc);
            EXPECT_TRUE(PhysicalPixels(c.bitmap) == Enlarged(plain, kWidth, kHeight, scale));
            BITMAP info;
            ASSERT_EQ(GetObjectW(c.bitmap, sizeof info, &info), (int)sizeof info);
            EXPECT_EQ(info.bmWidth, kWidth);
            EXPECT_EQ(info.bmHeight, kHeight);
            // GetPixel reads device units.
            for (int y = 0; y < kHeight; y++)
                for (int x = 0; x < kWidth; x++)
                    ASSERT_EQ(PixelOf(c.At(x, y)), plain[(size_t)y * kWidth + x]) << x << "," << y;
        }
    }
}

TEST_F(Scaled, TextKeepsItsLayoutAndIsDrawnAtTheLargerSize) {
    const char16_t* texts[] = {u"Error:zero divide", u"sin(30)+#FF*2", u"The VazuVevo2 developers", u"W.i,l|", nullptr};
    HFONT small = GdiFontForPointSize(8);
    for (HFONT font : {(HFONT)GetStockObject(SYSTEM_FONT), small}) {
        for (const char16_t** text = texts; *text; text++) {
            SCOPED_TRACE(text - texts);
            GdiSetScale(1);
            std::vector<uint32_t> plain;
            SIZE plainSize;
            RECT plainWrapped = {0, 0, 60, 0};
            {
                Canvas c(120, 40);
                SelectObject(c.dc, font);
                GetTextExtentPoint32W(c.dc, *text, lstrlenW(*text), &plainSize);
                DrawTextW(c.dc, *text, -1, &plainWrapped, DT_CALCRECT | DT_WORDBREAK);
                RECT r = {2, 3, 118, 20};
                DrawTextW(c.dc, *text, -1, &r, DT_SINGLELINE | DT_VCENTER);
                plain = PhysicalPixels(c.bitmap);
                SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
            }
            for (int scale = 2; scale <= kMaxScale; scale++) {
                SCOPED_TRACE(scale);
                GdiSetScale(scale);
                Canvas c(120, 40);
                SelectObject(c.dc, font);
                SIZE size;
                GetTextExtentPoint32W(c.dc, *text, lstrlenW(*text), &size);
                EXPECT_EQ(size.cx, plainSize.cx);
                EXPECT_EQ(size.cy, plainSize.cy);
                RECT wrapped = {0, 0, 60, 0};
                DrawTextW(c.dc, *text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
                EXPECT_EQ(wrapped, plainWrapped);
                RECT r = {2, 3, 118, 20};
                DrawTextW(c.dc, *text, -1, &r, DT_SINGLELINE | DT_VCENTER);
                const std::vector<uint32_t>& pixels = PhysicalPixels(c.bitmap);
                std::vector<uint32_t> enlarged = Enlarged(plain, 120, 40, scale);
                // Ink only inside the units the text's cell covers, and
                // not the plain ink enlarged.
                int differ = 0;
                for (size_t i = 0; i < pixels.size(); i++) {
                    int x = (int)(i % (120 * scale)) / scale, y = (int)(i / (120 * scale)) / scale;
                    bool inCell = x >= 2 && x < 2 + size.cx + 1 && y >= 3 && y < 20;
                    if (!inCell) {
                        ASSERT_EQ(pixels[i], 0xFFFFFFu) << "ink outside the text's cell at " << x << "," << y;
                    }
                    differ += pixels[i] != enlarged[i];
                }
                EXPECT_GT(differ, 20 * scale);
                // The glyphs are of the larger size: the ink spans about
                // scale times the plain ink, to a unit on each side.
                RECT ink = InkBox(pixels, 120 * scale, 40 * scale), plainInk = InkBox(plain, 120, 40);
                EXPECT_NEAR(ink.bottom - ink.top, (plainInk.bottom - plainInk.top) * scale, 2 * scale);
                EXPECT_NEAR(ink.right - ink.left, (plainInk.right - plainInk.left) * scale, 2 * scale);
                SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
            }
        }
    }
}

// The physical pixels of a 16 x 8 bitmap at a scale whose pixels come from
// the test picture of that depth, width x width / 2 pixels.
std::vector<uint32_t> Resampled(int bpp, int width, int scale) {
    int height = width / 2;
    std::vector<uint32_t> picture((size_t)width * height), out((size_t)16 * 8 * scale * scale);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) picture[(size_t)y * width + x] = TestPixel(bpp, x, y);
    GdiResample(picture.data(), width, height, out.data(), 16 * scale, 8 * scale);
    return out;
}

// A resource that draws itself: an 8-bit picture scale x its size (or, as
// told, one pixel too wide, or none).
enum class Drawing { kRight, kTooWide, kNone };
Drawing g_drawing;

size_t DrawTestPicture(int scale, BYTE* bytes, size_t capacity) {
    if (g_drawing == Drawing::kNone) return 0;
    std::vector<BYTE> bmp = WriteTestBmp(8, 16 * scale + (g_drawing == Drawing::kTooWide), 8 * scale);
    if (bytes && capacity >= bmp.size()) std::copy(bmp.begin(), bmp.end(), bytes);
    return bmp.size();
}

// A resource picture is taken in the size that fits the scale exactly, else
// as the resource draws it for the scale, else in the closest size.
TEST_F(Scaled, ResourcePicturesComeInTheSizeForTheScaleOrAreDrawnForIt) {
    // A 16 x 8 picture, and the same at 2x and 3x drawn with other pixels.
    std::vector<BYTE> plain = WriteTestBmp(24, 16, 8), twice = WriteTestBmp(24, 32, 16),
                      thrice = WriteTestBmp(24, 48, 24);
    const BITMAPRESOURCE sizes[] = {{twice.data(), twice.size(), nullptr, 0, nullptr},
                                    {thrice.data(), thrice.size(), nullptr, 0, nullptr}};
    FakeResourceBytes(&plain, nullptr);
    FakeResourceSizes(sizes, 2);
    FakeResourceDraw(DrawTestPicture);
    struct Case {
        Drawing drawing;   // kNone: the drawing fails
        int scale;
        int bpp, pictureWidth;   // the picture whose pixels are used
    } cases[] = {
        {Drawing::kNone, 1, 24, 16},    {Drawing::kNone, 2, 24, 32}, {Drawing::kNone, 3, 24, 48},
        {Drawing::kNone, 4, 24, 48},    {Drawing::kNone, 8, 24, 48}, {Drawing::kRight, 1, 24, 16},
        {Drawing::kRight, 3, 24, 48},   {Drawing::kRight, 4, 8, 64}, {Drawing::kRight, 8, 8, 128},
        {Drawing::kTooWide, 5, 24, 48},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        SCOPED_TRACE((int)k.drawing);
        g_drawing = k.drawing;
        GdiSetScale(k.scale);
        HBITMAP b = LoadBitmapW(nullptr, MAKEINTRESOURCE(2001));
        ASSERT_TRUE(b);
        BITMAP info;
        GetObjectW(b, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 16);
        EXPECT_EQ(info.bmHeight, 8);
        EXPECT_TRUE(PhysicalPixels(b) == Resampled(k.bpp, k.pictureWidth, k.scale));
        // At a new scale the picture is taken again in the size for it.
        GdiSetScale(k.scale == 1 ? 2 : 1);
        int s = GdiScale();
        EXPECT_TRUE(PhysicalPixels(b) == Resampled(24, s == 1 ? 16 : 32, s));
        DeleteObject(b);
    }
    FakeResourceDraw(nullptr);
    FakeResourceSizes(nullptr, 0);
    FakeResourceBytes(nullptr, nullptr);
}

TEST_F(Scaled, AChangeOfScaleCarriesADrawnBitmapOverByNearestNeighbour) {
    Canvas c(20, 10);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 19, 9);
    std::vector<uint32_t> plain = PhysicalPixels(c.bitmap);
    for (int scale : {3, 2, 4, 1}) {
        GdiSetScale(scale);
        EXPECT_TRUE(PhysicalPixels(c.bitmap) == Enlarged(plain, 20, 10, scale)) << scale;
        EXPECT_EQ(PixelOf(c.At(5, 2)), plain[2 * 20 + 5]);
    }
}

}   // namespace
