// The picture in a desktop buffer: the layout over buffers of many sizes,
// buffers brought up to date from the composed screen (one after another,
// as a double-buffering host fills them), and the pointer mapped back to
// device units.
#include "platform/host/desktop_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/drain.h"

namespace {

const WCHAR kRedClass[] = u"VzFrameRed";
const WCHAR kBlueClass[] = u"VzFrameBlue";
const WCHAR kPaintClass[] = u"VzFramePaint";

// Paints itself in the colour its GWLP_USERDATA holds.
LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Other messages take the default handling. The colour is read afresh on each WM_PAINT, so a
    // test changes it by storing a new value and invalidating.
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush((COLORREF)GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
}

// Storing the colour alone draws nothing. The invalidation asks for a WM_PAINT and the drain lets
// it run, so the new colour is on the screen before the caller collects changes.
void Recolour(HWND hwnd, COLORREF colour) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)colour);
    InvalidateRect(hwnd, nullptr, TRUE);
    DrainMessages();
}

// The static flag makes this run once per process, although SetUp calls it before each test. The
// brushes are not deleted here, because the registered classes go on using them.
void RegisterClasses() {
    static bool done;
    if (done) return;
    done = true;
    PlatformInit();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = kRedClass;
    RegisterClassW(&wc);
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    wc.lpszClassName = kBlueClass;
    RegisterClassW(&wc);
    // wc still carries the blue brush, so this class has a blue background too; PaintProc then
    // covers the whole client area with its own colour.
    wc.lpfnWndProc = PaintProc;
    wc.lpszClassName = kPaintClass;
    RegisterClassW(&wc);
}

// The window has no parent, so x and y are screen units, before any scale. Draining here lets its
// first paint happen before the caller collects.
HWND Panel(LPCWSTR cls, int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExW(0, cls, u"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    DrainMessages();
    return hwnd;
}

// A host's pixel buffer with its frame record.
struct Buffer {
    // Every pixel starts at the stale value, so a place the fill missed differs from the expected
    // picture. The record points into this vector, which must outlive any copy of the record and
    // must not be resized.
    std::vector<uint32_t> pixels;
    DesktopBuffer record;
    Buffer(const DesktopFrame& frame, uint32_t stale) : pixels((size_t)frame.width * frame.height, stale) {
        record = DesktopBuffer{pixels.data(), frame.width, false, 0, {}};
        // Marks the record so that its first fill covers the whole buffer, margins included,
        // whatever was collected before.
        DesktopBufferNeedsWhole(&record);
    }
};

// What the buffer must hold: the whole composed screen at the frame's
// offset, the margin colour elsewhere.
std::vector<uint32_t> Expected(const DesktopFrame& frame) {
    // This is worked out without the change lists: the whole screen is composed anew and copied
    // pixel by pixel, so a lost or misplaced area in a filled buffer shows as a difference.
    const int s = frame.scale, pw = kScreenWidth * s, ph = kScreenHeight * s;
    std::vector<uint32_t> picture((size_t)pw * ph);
    ComposeScreen(picture.data());
    std::vector<uint32_t> out((size_t)frame.width * frame.height, kDesktopMarginColour);
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++) {
            // px and py are the place inside the scaled picture; outside it the margin colour
            // stays. Where the buffer is smaller than the picture, the loop bounds cut off the
            // right and bottom.
            int px = x - frame.offset.x, py = y - frame.offset.y;
            if (px >= 0 && py >= 0 && px < pw && py < ph)
                out[(size_t)y * frame.width + x] = picture[(size_t)py * pw + px];
        }
    return out;
}

class DesktopFrameTest : public testing::Test {
  protected:
    void SetUp() override { RegisterClasses(); }
    // A layout changes the layer's own scale, which outlasts the test, so it is put back to 1 once
    // the windows are gone.
    void TearDown() override {
        for (HWND h : windows_) DestroyWindow(h);
        DrainMessages();
        ScreenSetScale(1);
    }
    HWND Make(LPCWSTR cls, int x, int y, int w, int h) {
        windows_.push_back(Panel(cls, x, y, w, h));
        return windows_.back();
    }
    // The windows TearDown must destroy. A test that destroys its own has to clear this list as
    // well.
    std::vector<HWND> windows_;
};

TEST_F(DesktopFrameTest, LayoutTakesTheLargestWholeScaleCentred) {
    // 500 x 700 gives min(500/240, 700/320) = 2, and half of what is left over is the offset: (500
    // - 480)/2 = 10 and (700 - 640)/2 = 30. The scale stays within 1 and 8: 5000 x 5000 would
    // allow 15 but gets 8, and 1000 x 300 gets 1 with its offset held at 0 down the short side.
    struct Case {
        int width, height, scale, x, y;
    } const cases[] = {
        {240, 320, 1, 0, 0},    {480, 640, 2, 0, 0},           {720, 960, 3, 0, 0},
        {960, 1280, 4, 0, 0},   {481, 641, 2, 0, 0},           {483, 643, 2, 1, 1},
        {500, 700, 2, 10, 30},  {959, 1279, 3, 119, 159},      {960, 1000, 3, 120, 20},
        {1000, 300, 1, 380, 0}, {100, 100, 1, 0, 0},           {239, 319, 1, 0, 0},
        {1, 1, 1, 0, 0},        {5000, 5000, 8, 1540, 1220},   {300, 5000, 1, 30, 2340},
        {1920, 2560, 8, 0, 0},  {20000, 20000, 8, 9040, 8720},
    };
    for (const Case& c : cases) {
        DesktopFrame frame{};
        DesktopFrameLayout(&frame, c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.scale, c.scale);
        EXPECT_EQ(ScreenScale(), c.scale);
        EXPECT_EQ(frame.offset.x, c.x);
        EXPECT_EQ(frame.offset.y, c.y);
    }
}

TEST_F(DesktopFrameTest, FillingAfterAChangeEqualsTheWholePictureAtItsPlace) {
    struct Case {
        int width, height;
    } const cases[] = {{500, 700}, {480, 640}, {200, 250}, {1000, 300}, {731, 977}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // At 200 x 250 the scale is 1 and the lower window, starting at y = 280, lies wholly
        // outside the buffer; at 1000 x 300 its last 10 rows are cut off. The upper window is
        // visible in all cases, so a change always leaves something to send.
        HWND top = Make(kPaintClass, 10, 40, 30, 20);
        HWND bottom = Make(kPaintClass, 180, 280, 40, 30);
        DesktopFrame frame{};
        DesktopFrameLayout(&frame, c.width, c.height);
        // The layout may have changed the scale, so pending repaints run before the first collect.
        DrainMessages();
        Buffer b(frame, 0xABCDEF);
        RECT sent[kScreenChangedAreas + 4];
        DesktopFrameCollect(frame, &b.record, 1);
        // A whole fill reports one rectangle, the full buffer.
        ASSERT_EQ(DesktopFrameFill(frame, &b.record, sent), 1);
        EXPECT_EQ(sent[0].right, c.width);
        EXPECT_EQ(sent[0].bottom, c.height);
        EXPECT_EQ(b.pixels, Expected(frame));

        // Two small changes far apart: only they are sent, and the buffer
        // again equals the whole picture.
        Recolour(top, RGB(0, 200, 0));
        Recolour(bottom, RGB(200, 0, 200));
        DesktopFrameCollect(frame, &b.record, 1);
        int count = DesktopFrameFill(frame, &b.record, sent);
        EXPECT_EQ(b.pixels, Expected(frame));
        ASSERT_GE(count, 1);
        long area = 0;
        for (int i = 0; i < count; i++) {
            EXPECT_GE(sent[i].left, 0);
            EXPECT_GE(sent[i].top, 0);
            EXPECT_LE(sent[i].right, c.width);
            EXPECT_LE(sent[i].bottom, c.height);
            area += (long)(sent[i].right - sent[i].left) * (sent[i].bottom - sent[i].top);
        }
        // At 500 x 700 the two windows cover 60 x 40 + 80 x 60 = 7200 pixels, far below the limit
        // of 87500; sending the whole buffer again would fail here.
        EXPECT_LT(area, (long)c.width * c.height / 4);
        // Nothing changed since: nothing is sent.
        DesktopFrameCollect(frame, &b.record, 1);
        EXPECT_EQ(DesktopFrameFill(frame, &b.record, sent), 0);
        // The next size starts with an empty screen, and clearing the list keeps TearDown from
        // destroying these handles a second time.
        DestroyWindow(top);
        DestroyWindow(bottom);
        DrainMessages();
        windows_.clear();
    }
}

TEST_F(DesktopFrameTest, AChangeSeenWhileOneBufferIsFilledReachesTheOther) {
    DesktopFrame frame{};
    DesktopFrameLayout(&frame, 500, 700);
    Buffer a(frame, 0x111111), b(frame, 0x222222);
    RECT sent[kScreenChangedAreas + 4];
    // Collecting takes an array, so the records are copied. From here the copies carry the state,
    // while their pixel pointers still lead to a.pixels and b.pixels.
    DesktopBuffer records[2] = {a.record, b.record};
    DesktopFrameCollect(frame, records, 2);
    DesktopFrameFill(frame, &records[0], sent);
    DesktopFrameFill(frame, &records[1], sent);

    // Buffer B is with the display while A shows the first change.
    Make(kRedClass, 20, 60, 50, 50);
    // Both records take in the change though only A is filled now; B has to remember it until its
    // own turn.
    DesktopFrameCollect(frame, records, 2);
    DesktopFrameFill(frame, &records[0], sent);
    EXPECT_EQ(a.pixels, Expected(frame));
    // B must still show the old picture, which proves that filling A neither wrote to B nor was
    // skipped for lack of a change.
    EXPECT_NE(b.pixels, Expected(frame));

    // Then A is with the display while B catches up on both changes.
    Make(kBlueClass, 150, 200, 60, 60);
    DesktopFrameCollect(frame, records, 2);
    DesktopFrameFill(frame, &records[1], sent);
    EXPECT_EQ(b.pixels, Expected(frame));
    DesktopFrameFill(frame, &records[0], sent);
    EXPECT_EQ(a.pixels, Expected(frame));
}

TEST_F(DesktopFrameTest, ManyChangesMergeAndStillCoverEverything) {
    DesktopFrame frame{};
    DesktopFrameLayout(&frame, 720, 960);
    Buffer a(frame, 0), b(frame, 0);
    DesktopBuffer records[2] = {a.record, b.record};
    RECT sent[kScreenChangedAreas + 4];
    DesktopFrameCollect(frame, records, 2);
    DesktopFrameFill(frame, &records[0], sent);
    DesktopFrameFill(frame, &records[1], sent);
    // More separate changes than either list holds, each collected on its
    // own while B waits.
    for (int i = 0; i < 3 * kScreenChangedAreas; i++) {
        // Small squares in rows of six, 38 units apart across and 60 down: i = 7 lands at (43,
        // 90). They do not touch, so each is a change of its own.
        Make(i % 2 ? kRedClass : kBlueClass, 5 + (i % 6) * 38, 30 + (i / 6) * 60, 12, 12);
        DesktopFrameCollect(frame, records, 2);
        DesktopFrameFill(frame, &records[0], sent);
    }
    // A was emptied on each turn while B only gathered. B's list must stay within its limit by
    // merging, which may enlarge areas but must not drop one, as the picture check below shows.
    EXPECT_LE(records[1].areaCount, kScreenChangedAreas);
    int count = DesktopFrameFill(frame, &records[1], sent);
    EXPECT_LE(count, kScreenChangedAreas);
    EXPECT_EQ(b.pixels, Expected(frame));
    EXPECT_EQ(a.pixels, Expected(frame));
}

TEST_F(DesktopFrameTest, ANewLayoutFillsTheMarginsAgain) {
    DesktopFrame frame{};
    DesktopFrameLayout(&frame, 480, 640);
    Buffer a(frame, 0x123456);
    RECT sent[kScreenChangedAreas + 4];
    DesktopFrameCollect(frame, &a.record, 1);
    DesktopFrameFill(frame, &a.record, sent);
    // The window grows to a scale-3 size with margins: the new buffer is
    // stale and the layer draws again at scale 3.
    DesktopFrameLayout(&frame, 800, 1000);
    // 800/240 and 1000/320 both give 3, leaving margins of (800 - 720)/2 = 40 and (1000 - 960)/2 =
    // 20, so both corner pixels checked below are margin.
    ASSERT_EQ(frame.scale, 3);
    Buffer grown(frame, 0x123456);
    DrainMessages();
    DesktopFrameCollect(frame, &grown.record, 1);
    DesktopFrameFill(frame, &grown.record, sent);
    EXPECT_EQ(grown.pixels, Expected(frame));
    EXPECT_EQ(grown.pixels[0], kDesktopMarginColour);
    EXPECT_EQ(grown.pixels.back(), kDesktopMarginColour);
}

// The stylus message the layer queued, in device units.
POINT StylusAt(const DesktopFrame& frame, int x, int y) {
    // The press is taken off the queue before it is dispatched, and its pt is the mapped position.
    // The button-up then goes straight to the layer, so the next call starts with the stylus
    // lifted.
    DesktopFrameStylus(frame, WM_LBUTTONDOWN, x, y);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    InputStylus(WM_LBUTTONUP, 0, 0);
    DrainMessages();
    return msg.pt;
}

TEST_F(DesktopFrameTest, TheStylusMapsThroughThePictureAndClamps) {
    // A window over the whole screen gives every mapped press something to land on.
    Make(kRedClass, 0, 0, kScreenWidth, kScreenHeight);
    DesktopFrame frame{};
    DesktopFrameLayout(&frame, 500, 700);   // scale 2 at (10, 30)
    struct Case {
        // (253, 29) gives (253 - 10)/2 = 121 across, while y lies above the picture and clamps to
        // 0. (489, 669) is the last pixel inside, at 479/2 = 239 and 639/2 = 319; one further
        // would give 240 and 320 and is held at the same unit.
        int x, y, unitX, unitY;
    } const cases[] = {
        {10, 30, 0, 0},       {11, 31, 0, 0},       {12, 32, 1, 1},       {0, 0, 0, 0},         {9, 29, 0, 0},
        {-40, -40, 0, 0},     {489, 669, 239, 319}, {490, 670, 239, 319}, {499, 699, 239, 319}, {5000, 5000, 239, 319},
        {250, 350, 120, 160}, {251, 351, 120, 160}, {253, 29, 121, 0},
    };
    for (const Case& c : cases) {
        POINT p = StylusAt(frame, c.x, c.y);
        EXPECT_EQ(p.x, c.unitX) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.unitY) << c.x << "," << c.y;
    }
    // A buffer smaller than the picture: no margins, the far edge clamps.
    DesktopFrameLayout(&frame, 100, 100);
    // The scale is 1 and the offset 0 here, so buffer pixels and device units are the same.
    POINT p = StylusAt(frame, 99, 99);
    EXPECT_EQ(p.x, 99);
    EXPECT_EQ(p.y, 99);
}

}   // namespace
