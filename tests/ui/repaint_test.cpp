// Repaints of the keyboard that no script line can cause, with the whole
// calculator in this process (tests/support/step_host.h). Each repaint is checked against
// the bitmap after the keyboard's pixels were first blackened, so only what
// the repaint drew survives.
#include <gtest/gtest.h>

#include "platform/host_seam.h"
#include "tests/support/keyboard_script.h"
#include "tests/support/step_host.h"

namespace {

uint32_t g_screen[kScreenWidth * kScreenHeight];

POINT KeyboardOrigin() {
    POINT p = {0, 0};
    ClientToScreen(g_keyboard, &p);
    return p;
}

// Blackens the keyboard window's pixels behind its back.
void Blacken() {
    RECT client;
    GetClientRect(g_keyboard, &client);
    HDC dc = GetDC(g_keyboard);
    FillRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(g_keyboard, dc);
}

KeyboardShot Shot() {
    ComposeScreen(g_screen);
    POINT p = KeyboardOrigin();
    return ShotFromScreen(g_screen, p.x, p.y);
}

class KeyboardRepaint : public CalculatorInProcess {};

void ExpectShows(const KeyboardShot& shot, int layer, const std::vector<int>& inverted, const char* what) {
    ASSERT_TRUE(shot.ok) << what;
    std::string where;
    EXPECT_EQ(CountMismatches(shot, layer, inverted, &where), 0) << what << ", first at" << where;
}

// A WM_PAINT of the whole keyboard, a whole redraw, and a WM_PAINT of a
// part that cuts through the 2ndF cell all show 2ndF inverted over layer 1.
TEST_F(KeyboardRepaint, SecondFunctionStaysInvertedAcrossRepaints) {
    KeyboardShot afterPaint, afterRedraw, afterPart;
    Run({
        [] { TapKey(0); },
        [] {
            Blacken();
            InvalidateRect(g_keyboard, nullptr, TRUE);
        },
        [&] {
            afterPaint = Shot();
            Blacken();
            RedrawKeyboard();
            afterRedraw = Shot();
            Blacken();
            RECT part = {20, 5, 60, 30};
            InvalidateRect(g_keyboard, &part, TRUE);
        },
        [&] {
            afterPart = Shot();
            TapKey(10);   // sin(, then 2ndF goes off: the next run starts on layer 0
        },
    });
    ExpectShows(afterPaint, 1, {0}, "after WM_PAINT");
    ExpectShows(afterRedraw, 1, {0}, "after the whole redraw");
    ASSERT_TRUE(afterPart.ok);
    int wrong = 0;
    for (int y = 5; y < 30; y++)
        for (int x = 20; x < 60; x++)
            if (afterPart.Black(x, y) != (BitmapBlack(x, y + 120) != (x >= 8 && x < 40 && y < 20))) wrong++;
    EXPECT_EQ(wrong, 0) << "a partial paint draws its rectangle, inverted where it meets 2ndF";
}

// Rows from 120 down are never drawn from the bitmap: a paint there leaves
// the class background, and one that straddles row 120 draws row 119 only.
TEST_F(KeyboardRepaint, PaintBelowTheKeysKeepsTheBackground) {
    uint32_t below[kScreenWidth * 2];
    bool rowDrawn = true;
    Run({
        [] {
            Blacken();
            RECT strip = {0, 119, 243, 122};
            InvalidateRect(g_keyboard, &strip, TRUE);
        },
        [&] {
            ComposeScreen(g_screen);
            POINT p = KeyboardOrigin();
            for (int x = 0; x < 240; x++) {
                below[x] = g_screen[(p.y + 120) * 240 + x] & 0xFFFFFF;
                below[240 + x] = g_screen[(p.y + 121) * 240 + x] & 0xFFFFFF;
                bool black = (g_screen[(p.y + 119) * 240 + x] & 0xFFFFFF) == 0;
                if (black != BitmapBlack(x, 119)) rowDrawn = false;
            }
        },
    });
    EXPECT_TRUE(rowDrawn) << "row 119 is the bottom frame line of the last row";
    for (int i = 0; i < 480; i++) EXPECT_EQ(below[i], 0xFFFFFFu) << "x " << i % 240 << " row " << 120 + i / 240;
}

}   // namespace
