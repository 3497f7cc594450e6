// Pixels read back after fills, block copies, edges, lines; the rules of
// memory contexts and objects; window contexts on a fake window (origin,
// clip, reports of changed pixels, the log of drawn texts).
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/platform/gdi/canvas.h"
#include "tests/platform/gdi/lone_layer.h"

namespace {

// Checks the drawing functions by reading pixels back, first on memory bitmaps and then on a fake
// window. Canvas supplies a white bitmap for the memory tests, and several expectations are
// computed per pixel so that stray drawing shows as well as missing drawing. WindowFixture shares
// one pixel array between the window's surface and the checks; drawing goes through a context in
// client coordinates, while the checks read the array in surface coordinates. Changed areas and
// the log of texts are looked at around the release, because they appear when the context closes.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// A COLORREF holds red in its low byte and a surface pixel holds it in the third: RGB(1, 2, 3) is
// 0x030201 and becomes 0x010203.
uint32_t SurfacePixel(COLORREF c) { return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c); }

TEST(Fill, CoversTheRectangleOnlyAndClipsToTheBitmap) {
    Canvas c(10, 8);
    RECT r = {-3, 2, 4, 100};
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    EXPECT_TRUE(FillRect(c.dc, &r, red));
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 10; x++)
            EXPECT_EQ(c.At(x, y), (x < 4 && y >= 2) ? RGB(200, 0, 0) : kWhite) << x << "," << y;
    EXPECT_TRUE(DeleteObject(red));
}

TEST(Fill, NullBrushDrawsNothingAndSystemColourIndexPlusOneIsABrush) {
    Canvas c(4, 4);
    RECT r = {0, 0, 4, 4};
    FillRect(c.dc, &r, (HBRUSH)GetStockObject(NULL_BRUSH));
    EXPECT_EQ(c.Ink(), (RECT{0, 0, 0, 0}));
    // A small number cast to a handle stands for a system colour; the added one keeps colour index
    // 0 apart from a null brush.
    FillRect(c.dc, &r, (HBRUSH)(UINT_PTR)(COLOR_BTNSHADOW + 1));
    EXPECT_EQ(c.At(3, 3), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(c.dc, 4, 0), 0xFFFFFFFFu);   // outside: no colour
}

// Source pattern: every pixel distinct.
void Pattern(Canvas* c) {
    for (int y = 0; y < c->height; y++)
        for (int x = 0; x < c->width; x++) SetPixel(c->dc, x, y, RGB(x * 10, y * 10, 7));
}

struct BlitCase {
    const char* name;
    int x, y, w, h, sx, sy;
};

TEST(BitBlt, SrcCopyClipsToDestinationAndSource) {
    const BlitCase cases[] = {
        {"inside", 2, 3, 4, 4, 1, 1},
        {"past the destination's right and bottom", 12, 13, 8, 8, 0, 0},
        {"before the destination's left and top", -2, -3, 8, 8, 0, 0},
        {"past the source's right and bottom", 0, 0, 8, 8, 4, 5},
        {"before the source's left and top", 5, 5, 8, 8, -3, -2},
        {"larger than both", -20, -20, 100, 100, -20, -20},
    };
    for (const BlitCase& k : cases) {
        Canvas src(8, 8), dst(16, 16);
        Pattern(&src);
        EXPECT_TRUE(BitBlt(dst.dc, k.x, k.y, k.w, k.h, src.dc, k.sx, k.sy, SRCCOPY)) << k.name;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                // Maps a destination pixel back to its source. With k.x = 5 and k.sx = -3, fx is x
                // - 8, so column 8 is the first to be copied and columns 5 to 7 must stay white.
                int fx = x - k.x + k.sx, fy = y - k.y + k.sy;
                bool copied =
                    x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h && fx >= 0 && fx < 8 && fy >= 0 && fy < 8;
                ASSERT_EQ(dst.At(x, y), copied ? src.At(fx, fy) : kWhite) << k.name << " at " << x << "," << y;
            }
    }
}

TEST(BitBlt, DstInvertNeedsNoSourceAndTwiceRestores) {
    Canvas c(8, 8);
    Pattern(&c);
    COLORREF before = c.At(3, 4);
    // The width runs past the bitmap's edge and is clipped. Rows 2 to 4 are covered, and with no
    // source the operation flips the destination's own colour bits.
    EXPECT_TRUE(BitBlt(c.dc, 2, 2, 20, 3, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(c.At(3, 4), before ^ 0x00FFFFFFu);
    EXPECT_EQ(c.At(3, 5), RGB(30, 50, 7));   // below the block: untouched
    EXPECT_EQ(c.At(1, 4), RGB(10, 40, 7));   // left of it
    BitBlt(c.dc, 2, 2, 20, 3, nullptr, 0, 0, DSTINVERT);
    EXPECT_EQ(c.At(3, 4), before);
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapReadsTheOldPixels) {
    Canvas c(8, 1);
    Pattern(&c);
    // Copying left to right in place would read pixels already overwritten and spread the first
    // one along the row.
    EXPECT_TRUE(BitBlt(c.dc, 1, 0, 7, 1, c.dc, 0, 0, SRCCOPY));
    for (int x = 1; x < 8; x++) EXPECT_EQ(c.At(x, 0), RGB((x - 1) * 10, 0, 7)) << x;
}

TEST(BitBlt, SourceOperationsAndRefusals) {
    Canvas src(2, 1), dst(2, 1, RGB(0x0F, 0xF0, 0x33));
    SetPixel(src.dc, 0, 0, RGB(0xFF, 0x00, 0x11));
    SetPixel(src.dc, 1, 0, RGB(0x01, 0x02, 0x03));
    // Exclusive or per channel: 0x0F ^ 0xFF = 0xF0, 0xF0 ^ 0x00 = 0xF0, 0x33 ^ 0x11 = 0x22.
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(dst.At(0, 0), RGB(0xF0, 0xF0, 0x22));
    BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 1, 0, NOTSRCCOPY);
    EXPECT_EQ(dst.At(1, 0), RGB(0xFE, 0xFD, 0xFC));
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 0x12345678u));
}

TEST(DrawEdge, FlatSunkenOuterIsOneDarkLineOnEverySide) {
    Canvas c(20, 12);
    RECT r = {2, 3, 17, 10};
    EXPECT_TRUE(DrawEdge(c.dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT));
    EXPECT_EQ(r.left, 2);   // no BF_ADJUST: the rectangle stays
    COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 20; x++) {
            bool inside = x >= 2 && x < 17 && y >= 3 && y < 10;
            bool border = inside && (x == 2 || x == 16 || y == 3 || y == 9);
            EXPECT_EQ(c.At(x, y), border ? dark : kWhite) << x << "," << y;
        }
    // Without this the loop above would pass with no edge drawn. The next check keeps the average
    // channel below 160, so a pale shadow colour fails.
    EXPECT_NE(dark, kWhite);
    EXPECT_LT(GetRValue(dark) + GetGValue(dark) + GetBValue(dark), 3 * 160);
}

TEST(DrawEdge, SunkenTwoLayersMiddleAndAdjust) {
    Canvas c(10, 10);
    RECT r = {0, 0, 10, 10};
    DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
    // Each of the two layers is one pixel thick, so the adjusted rectangle shrinks by 2 on every
    // side.
    EXPECT_EQ(r, (RECT{2, 2, 8, 8}));
    EXPECT_EQ(c.At(0, 5), GetSysColor(COLOR_BTNSHADOW));      // outer, top-left: shadow
    EXPECT_EQ(c.At(9, 5), GetSysColor(COLOR_BTNHIGHLIGHT));   // outer, bottom-right: light
    EXPECT_EQ(c.At(1, 5), kBlack);                            // inner, top-left: darkest
    EXPECT_EQ(c.At(5, 5), GetSysColor(COLOR_BTNFACE));        // middle
}

TEST(DrawEdge, OnlyTheNamedSides) {
    Canvas c(6, 6);
    RECT r = {0, 0, 6, 6};
    DrawEdge(c.dc, &r, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT | BF_ADJUST);
    EXPECT_EQ(r, (RECT{0, 0, 6, 5}));
    EXPECT_EQ(c.Ink(), (RECT{0, 5, 6, 6}));
}

TEST(Shapes, RectangleLineAndFocusRect) {
    Canvas c(10, 10);
    // A white pen on white makes the outline visible only as a gap: it runs along 1 and 4, as 5 is
    // exclusive, and black fills 2 to 3.
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    Rectangle(c.dc, 1, 1, 5, 5);
    EXPECT_EQ(c.At(1, 1), kWhite);
    EXPECT_EQ(c.At(2, 2), kBlack);
    EXPECT_EQ(c.At(4, 4), kWhite);
    EXPECT_EQ(c.At(5, 5), kWhite);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    MoveToEx(c.dc, 0, 9, nullptr);
    LineTo(c.dc, 9, 9);
    EXPECT_EQ(c.At(0, 9), kBlack);
    EXPECT_EQ(c.At(8, 9), kBlack);
    EXPECT_EQ(c.At(9, 9), kWhite);   // the end point is not drawn
    Canvas f(8, 8);
    RECT r = {1, 1, 7, 7};
    // Drawn by exclusive or, so the same call again restores the pixels. The ink matching r shows
    // that the pattern reaches all four sides.
    DrawFocusRect(f.dc, &r);
    EXPECT_EQ(f.Ink(), r);
    DrawFocusRect(f.dc, &r);
    EXPECT_EQ(f.Ink(), (RECT{0, 0, 0, 0}));
}

// Coordinates at the ends of the 32-bit range are clipped like any other.
TEST(Shapes, ExtremeCoordinatesClipWithoutOverflow) {
    constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
    Canvas src(4, 4), c(8, 8);
    // The width, kMax - kMin, does not fit in 32 bits, so the edges have to be clipped before any
    // subtraction or be computed wider.
    RECT huge = {kMin, kMin, kMax, kMax};
    FillRect(c.dc, &huge, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(c.Ink(), (RECT{0, 0, 8, 8}));
    FillRect(c.dc, &huge, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Both copies miss the bitmap entirely, and a copy clipped down to nothing still counts as
    // success.
    EXPECT_TRUE(BitBlt(c.dc, kMax, kMax, kMax, kMax, src.dc, kMin, kMin, SRCCOPY));
    EXPECT_TRUE(BitBlt(c.dc, kMin, kMin, kMax, kMax, src.dc, kMax, kMin, SRCCOPY));
    EXPECT_TRUE(PatBlt(c.dc, kMax, kMin, kMax, kMax, DSTINVERT));
    DrawEdge(c.dc, &huge, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    DrawFocusRect(c.dc, &huge);
    Rectangle(c.dc, kMin, kMin, kMax, kMax);
    MoveToEx(c.dc, kMin, kMin, nullptr);
    LineTo(c.dc, kMax, kMax);
    EXPECT_EQ(SetPixel(c.dc, kMax, kMin, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(c.dc, kMin, kMax), 0xFFFFFFFFu);
    RECT r = huge;
    DrawTextW(c.dc, u"x", 1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    ExtTextOutW(c.dc, kMax, kMin, 0x0002, &huge, u"x", 1, nullptr);
    RECT g = {kMax, kMin, kMin, kMax};
    InflateRect(&g, kMax, kMin);
    // Inflating has brought the rectangle to {0, 0, -1, -1}, so this shift would take the right
    // edge to kMin - 1, one past the range.
    OffsetRect(&g, kMin, kMax);
    SUCCEED();
}

TEST(Objects, MemoryContextStartsWithOneByOneBitmapAndSelectReturnsThePrevious) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 1, 0), 0xFFFFFFFFu);
    HBITMAP a = CreateCompatibleBitmap(dc, 3, 2), b = CreateCompatibleBitmap(dc, 5, 5);
    // The one-by-one bitmap the context started with; it is kept so that selecting it later frees
    // b.
    HGDIOBJ first = SelectObject(dc, a);
    ASSERT_TRUE(first);
    EXPECT_EQ(SelectObject(dc, b), a);
    BITMAP info = {};
    EXPECT_EQ(GetObjectW(b, sizeof info, &info), (int)sizeof info);
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 5);
    EXPECT_FALSE(DeleteObject(b));   // selected: refused
    EXPECT_TRUE(DeleteObject(a));
    // A bitmap lives in one context at a time.
    HDC other = CreateCompatibleDC(nullptr);
    // Refused while dc still holds b. Selecting first back into dc releases b, and the same call
    // then succeeds.
    EXPECT_EQ(SelectObject(other, b), nullptr);
    EXPECT_EQ(SelectObject(dc, first), b);
    EXPECT_TRUE(SelectObject(other, b));
    EXPECT_TRUE(DeleteDC(other));   // deleting the context lets go of the bitmap
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));   // stock objects are never freed
    EXPECT_TRUE(GetStockObject(WHITE_BRUSH));
}

TEST(Objects, RefusesWhatIsNotAHandle) {
    // A readable address that no creation call returned, so testing for null is not enough to
    // refuse it.
    int notAnObject = 0;
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(DeleteObject((HGDIOBJ)&notAnObject));
    EXPECT_EQ(SelectObject(dc, (HGDIOBJ)&notAnObject), nullptr);
    EXPECT_FALSE(DeleteDC((HDC)&notAnObject));
    RECT r = {0, 0, 1, 1};
    EXPECT_EQ(FillRect((HDC)&notAnObject, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(CreateCompatibleBitmap(dc, 0, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(dc, 100000, 100000), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);   // a memory context is deleted, not released
    DeleteDC(dc);
}

TEST(Contexts, NewContextHasBlackTextOnOpaqueWhite) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Each setter returns the value it replaces, which is how the defaults are read here. Zero
    // marks failure for SetBkMode, as neither valid mode is zero.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), kBlack);
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), kWhite);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 77), 0);
    DeleteDC(dc);
}

// A 40 x 30 client area at (5, 7) of a 64 x 48 surface, of which the clip
// leaves the part from (10, 9) to (45, 30) visible.
struct WindowFixture : ::testing::Test {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64 * 48, 0x00FFFFFFu);
    FakeWindow window;
    void SetUp() override {
        FakeWindowsReset();
        // The surface points into the pixel vector, so the vector must not be resized while the
        // window is registered.
        window.surface = {pixels.data(), 64, 48, 64};
        window.origin = {5, 7};
        window.clip = {10, 9, 45, 30};
        FakeWindowAdd(&window);
    }
    void TearDown() override { FakeWindowsReset(); }
    uint32_t At(int x, int y) const { return pixels[y * 64 + x]; }
};

TEST_F(WindowFixture, DrawsAtTheClientOriginInsideTheClipAndReportsAtRelease) {
    HWND hwnd = FakeHandle(&window);
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(dc);
    RECT all = {-100, -100, 100, 100};
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(window.reports.empty());
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(At(x, y), (x >= 10 && x < 45 && y >= 9 && y < 30) ? 0u : 0x00FFFFFFu) << x << "," << y;
    EXPECT_EQ(SetPixel(dc, 6, 3, kWhite), kWhite);   // client (6, 3) is surface (11, 10)
    EXPECT_EQ(At(11, 10), 0x00FFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFFFu);   // clipped away
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    ASSERT_EQ(window.reports.size(), 1u);
    // One report covers the whole session: the fill is cut down to the clip, and the later single
    // pixel lies within it.
    EXPECT_EQ(window.reports[0], (RECT{10, 9, 45, 30}));
}

TEST_F(WindowFixture, KeyPressRedrawCopiesAndInvertsAtOnce) {
    Canvas keys(64, 40);
    Pattern(&keys);
    HWND hwnd = FakeHandle(&window);
    HDC dc = GetDC(hwnd);
    BitBlt(dc, 8, 4, 32, 20, keys.dc, 8, 4, SRCCOPY);
    BitBlt(dc, 8, 4, 32, 20, nullptr, 0, 0, DSTINVERT);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(At(5 + 8, 7 + 4), SurfacePixel(keys.At(8, 4)) ^ 0x00FFFFFFu);
    ASSERT_EQ(window.reports.size(), 1u);
    // Client (8, 4) to (40, 24) is (13, 11) to (45, 31) on the surface, and the clip cuts the
    // bottom to 30. The two draws share one report.
    EXPECT_EQ(window.reports[0], (RECT{13, 11, 45, 30}));
}

TEST_F(WindowFixture, HiddenOrGoneWindowsDrawNothing) {
    HWND hwnd = FakeHandle(&window);
    window.visible = false;
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(dc);
    RECT all = {0, 0, 40, 30};
    EXPECT_EQ(FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
    // Visible again, so the next failure can come only from the window being forgotten and gone.
    window.visible = true;
    GdiForgetWindow(hwnd);
    window.exists = false;
    EXPECT_EQ(FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    EXPECT_EQ(At(20, 20), 0x00FFFFFFu);
    EXPECT_TRUE(window.reports.empty());
    EXPECT_EQ(GetDC(hwnd), nullptr);
}

TEST_F(WindowFixture, LastSessionThatDrewTextIsTheLog) {
    HWND hwnd = FakeHandle(&window);
    RECT r = {0, 0, 40, 20};
    HDC dc = GetDC(hwnd);
    DrawTextW(dc, u"12", -1, &r, DT_SINGLELINE | DT_RIGHT);
    // The count of 1 limits the text, so the log holds D and not D D; the -1 above means up to the
    // terminating null.
    DrawTextW(dc, u"D D", 1, &r, DT_SINGLELINE);
    EXPECT_EQ(GdiDrawnTexts(hwnd, u" | "), u"");   // not before the session ends
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(GdiDrawnTexts(hwnd, u" | "), u"12 | D");
    HDC paint = FakePaintDC(hwnd);   // a paint that draws no text
    FillRect(paint, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    GdiCloseDC(paint);
    EXPECT_EQ(GdiDrawnTexts(hwnd, u" | "), u"12 | D");
    paint = FakePaintDC(hwnd);
    // Drawing an empty text still counts as drawing text, so this session replaces the log. Were
    // the measured x logged too, the result below would not be empty.
    DrawTextW(paint, u"", 0, &r, DT_SINGLELINE);
    DrawTextW(paint, u"x", 1, &r, DT_CALCRECT);   // measuring draws nothing
    GdiCloseDC(paint);
    EXPECT_EQ(GdiDrawnTexts(hwnd, u"|"), u"");
    dc = GetDC(hwnd);
    DrawTextW(dc, u"7", 1, &r, 0);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(GdiDrawnTexts(hwnd, u"|"), u"7");
    GdiForgetWindow(hwnd);
    EXPECT_EQ(GdiDrawnTexts(hwnd, u"|"), u"");
}

TEST_F(WindowFixture, ScreenContextReadsTheComposedScreen) {
    HDC dc = GetDC(nullptr);
    ASSERT_TRUE(dc);
    // Column 239 still has a colour and column 240 has none, so the screen is 240 pixels wide.
    EXPECT_EQ(GetPixel(dc, 239, 319), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(GetPixel(dc, 240, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

}   // namespace
