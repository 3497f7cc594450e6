// The hit test alone: the key under a point of the keyboard window and that
// key's rectangle; a point on no key leaves the caller's rectangle as it was
// (the pressed-key rectangle is written only by a button-down on a key).
#include <gtest/gtest.h>

#include "ui/ui.h"

namespace {

struct HitCase {
    int x, y;
    int index;   // -1: no key
    RECT rect;   // what the rectangle holds afterwards
};

TEST(KeyboardHitTest, KeyAndRectangleUnderAPoint) {
    const RECT untouched = {1, 2, 3, 4};
    const HitCase cases[] = {
        {8, 0, 0, {8, 0, 40, 20}},        {39, 19, 0, {8, 0, 40, 20}},
        {40, 0, 1, {40, 0, 72, 20}},      {8, 20, 7, {8, 20, 40, 40}},
        {100, 50, 16, {72, 40, 104, 60}}, {231, 119, 41, {200, 100, 232, 120}},
        {7, 10, -1, untouched},           {232, 10, -1, untouched},
        {100, 120, -1, untouched},        {100, -1, -1, untouched},
        {-1, 0, -1, untouched},           {0xFFFF, 0xFFFF, -1, untouched},   // the largest unsigned 16-bit coordinates
    };
    for (const HitCase& c : cases) {
        RECT rect = untouched;
        EXPECT_EQ(HitTestKey(c.x, c.y, &rect), c.index) << c.x << "," << c.y;
        EXPECT_TRUE(rect.left == c.rect.left && rect.top == c.rect.top && rect.right == c.rect.right &&
                    rect.bottom == c.rect.bottom)
            << c.x << "," << c.y << ": " << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
    }
}

}   // namespace
