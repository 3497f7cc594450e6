// The scale rule over tables of desktops: the start scale from the X
// resolution, the reduction to the work area and who is told about it, and
// the picture in a buffer at the fractional scales compositors offer.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/device.h"
#include "platform/host/desktop_scale.h"

namespace {

TEST(DesktopScaleTest, StartScaleFollowsTheXResolution) {
    struct Case {
        double dpi;
        int scale;
    } cases[] = {
        {96, 2},  {120, 2},   // 1.25 rounds to one step
        {143, 2}, {144, 4},   // 1.5 rounds up
        {192, 4}, {288, 6},   // three steps
        {384, 8}, {480, 8},   // five steps would be 10: the largest scale
        {48, 2},  {1, 2},     // below one step: one step
        {0, 2},   {-96, 2},   // no Xft.dpi
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopStartScaleFromDpi(c.dpi), c.scale) << "dpi " << c.dpi;
}

TEST(DesktopScaleTest, ReducedToTheLargestScaleFittingNineTenthsOfTheWorkArea) {
    struct Case {
        int asked, width, height, scale;
    } cases[] = {
        {4, 1920, 1080, 3},                       // 1280 > 972; 960 fits
        {4, 1920, 1040, 2},                       // a panel: 960 > 936
        {3, 1920, 1067, 3},                       // 960 <= 960.3
        {3, 1920, 1066, 2},                       // 960 > 959.4
        {4, 3840, 2160, 4},                       // 1280 fits
        {4, 1280, 800, 2},  {2, 720, 1200, 2},    // the width: 480 <= 648
        {2, 533, 1200, 1},                        // 480 > 479.7
        {4, 100, 100, 1},                         // never below 1
        {4, 0, 1080, 4},                          // unknown area: kept
        {4, 1920, -1, 4},   {1, 1920, 1080, 1},   // never raised
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopScaleToFit(c.asked, c.width, c.height), c.scale)
            << c.asked << " in " << c.width << "x" << c.height;
    }
}

// Only a scale the user asked for (the environment, or the one they resized
// to) is worth a line when it is reduced; the desktop's own is reduced quietly.
TEST(DesktopScaleTest, ChoiceOverridesAndTellsOfAReducedRequest) {
    struct Case {
        int environment, remembered, start, width, height, scale;
        const char* line;   // "" for none
    } cases[] = {
        {0, 0, 2, 1920, 1080, 2, ""},
        {0, 0, 4, 1920, 1080, 3, ""},
        {0, 3, 2, 1920, 1080, 3, ""},
        {1, 3, 2, 1920, 1080, 1, ""},
        {4, 0, 2, 1920, 1080, 3,
         "vazuvevo2: scale 4 (from VAZUVEVO2_SCALE) reduced to 3: its 960 x 1280 window does not fit nine tenths "
         "of the 1920 x 1080 work area\n"},
        {4, 1, 2, 1920, 1080, 3,
         "vazuvevo2: scale 4 (from VAZUVEVO2_SCALE) reduced to 3: its 960 x 1280 window does not fit nine tenths "
         "of the 1920 x 1080 work area\n"},
        {0, 4, 2, 1366, 728, 2,
         "vazuvevo2: scale 4 (remembered) reduced to 2: its 960 x 1280 window does not fit nine tenths of the "
         "1366 x 728 work area\n"},
        {4, 0, 2, 0, 0, 4, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int scale = DesktopChooseScale(c.environment, c.remembered, c.start, c.width, c.height);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(scale, c.scale) << c.environment << "/" << c.remembered << "/" << c.start;
        EXPECT_EQ(said, c.line) << c.environment << "/" << c.remembered << "/" << c.start;
    }
}

TEST(DesktopScaleTest, FractionalBufferHoldsTheLargestWholePictureCentred) {
    struct Case {
        int width, height;
        double scale;
        int bufferWidth, bufferHeight, picture, left, top, right, bottom;
    } cases[] = {
        {480, 640, 1.0, 480, 640, 2, 0, 0, 0, 0},
        {480, 640, 1.25, 600, 800, 2, 60, 80, 60, 80},
        {480, 640, 1.5, 720, 960, 3, 0, 0, 0, 0},   // one buffer pixel to one screen pixel
        {480, 640, 1.75, 840, 1120, 3, 60, 80, 60, 80},
        {480, 640, 2.0, 960, 1280, 4, 0, 0, 0, 0},
        {480, 640, 2.5, 1200, 1600, 5, 0, 0, 0, 0},
        {480, 640, 3.0, 1440, 1920, 6, 0, 0, 0, 0},
        {960, 1280, 2.5, 2400, 3200, 8, 240, 320, 240, 320},   // capped at the largest scale
        {240, 320, 1.0, 240, 320, 1, 0, 0, 0, 0},
        {240, 320, 1.25, 300, 400, 1, 30, 40, 30, 40},
        {240, 320, 1.5, 360, 480, 1, 60, 80, 60, 80},
        {240, 320, 1.75, 420, 560, 1, 90, 120, 90, 120},
        {240, 320, 2.0, 480, 640, 2, 0, 0, 0, 0},
        {240, 320, 2.5, 600, 800, 2, 60, 80, 60, 80},
        {240, 320, 3.0, 720, 960, 3, 0, 0, 0, 0},
        // Halves round away from zero: 602.5 -> 603, 802.5 -> 803; an odd
        // slack leaves the extra pixel on the right and bottom.
        {482, 642, 1.25, 603, 803, 2, 61, 81, 62, 82},
        {303, 431, 1.5, 455, 647, 1, 107, 163, 108, 164},   // 454.5, 646.5
        {481, 641, 1.5, 722, 962, 3, 1, 1, 1, 1},           // 721.5, 961.5
        {241, 320, 1.0, 241, 320, 1, 0, 0, 1, 0},
        {483, 643, 1.75, 845, 1125, 3, 62, 82, 63, 83},      // 845.25, 1125.25
        {700, 500, 1.5, 1050, 750, 2, 285, 55, 285, 55},     // wide: the height decides
        {500, 1200, 2.0, 1000, 2400, 4, 20, 560, 20, 560},   // tall: the width decides
        {200, 300, 1.0, 200, 300, 1, 0, 0, 0, 0},            // below scale 1: cut, no margins
    };
    for (const Case& c : cases) {
        uint32_t scale120 = static_cast<uint32_t>(c.scale * 120);
        FractionalLayout l = DesktopFractionalLayout(c.width, c.height, scale120);
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale);
        EXPECT_EQ(l.bufferWidth, c.bufferWidth) << what;
        EXPECT_EQ(l.bufferHeight, c.bufferHeight) << what;
        EXPECT_EQ(l.pictureScale, c.picture) << what;
        EXPECT_EQ(l.marginLeft, c.left) << what;
        EXPECT_EQ(l.marginTop, c.top) << what;
        EXPECT_EQ(l.marginRight, c.right) << what;
        EXPECT_EQ(l.marginBottom, c.bottom) << what;
        if (l.bufferWidth >= kScreenWidth && l.bufferHeight >= kScreenHeight) {
            EXPECT_EQ(l.marginLeft + kScreenWidth * l.pictureScale + l.marginRight, l.bufferWidth) << what;
            EXPECT_EQ(l.marginTop + kScreenHeight * l.pictureScale + l.marginBottom, l.bufferHeight) << what;
        }
    }
}

}   // namespace
