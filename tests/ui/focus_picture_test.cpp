// The on-screen keyboard's focus rectangle as the headless host's shots
// show it at scales 1 and 2: after F6 the focused key's cell carries the
// dotted rectangle two units inside its frame, every other unit of it
// inverted and every dot a whole unit of scale x scale pixels, and the rest
// of the keyboard is the picture without focus; moving the focus leaves the
// old cell clean, and giving the focus back to the editor takes the
// rectangle away.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/png_read.h"
#include "tests/ui/script_cases.h"

namespace {

struct FocusScreen {
    const char* name;
    const char* script;
    int focusedKey;   // -1: the keyboard has no focus
};

const FocusScreen kScreens[] = {
    {"F6", "key F6\n", 0},
    {"RightAndDown", "key F6\nkey RIGHT\nkey DOWN\n", 8},
    {"MovedOn", "key F6\nkey RIGHT\nkey DOWN\nkey RIGHT\n", 9},
    {"BackToTheEditor", "key F6\nkey RIGHT\nkey DOWN\nkey ESCAPE\n", -1},
};

Picture Shot(const std::string& script, int scale, const RunDir& dir, const std::string& name) {
    std::string file = dir.path + "/" + name + ".png";
    ProgramRun run = RunCalculatorAtScale(script + "shot " + file + "\n", dir, scale);
    EXPECT_EQ(run.status, 0) << run.err;
    Picture picture;
    EXPECT_TRUE(ReadPng(file, &picture)) << file << " " << run.err;
    return picture;
}

// Whether the unit (x, y) of the keyboard window is a dot of the focus
// rectangle of the key: the platform's dotted frame, inverting every other
// unit along the rectangle two units inside the key's cell.
bool IsDot(int key, int x, int y) {
    int l = 8 + 32 * (key % 7) + 2, t = 20 * (key / 7) + 2, r = l + 32 - 4 - 1, b = t + 20 - 4 - 1;
    bool onFrame = ((x == l || x == r) && y >= t && y <= b) || ((y == t || y == b) && x >= l && x <= r);
    return onFrame && ((x - l) + (y - t)) % 2 == 0;
}

class FocusPicture : public testing::TestWithParam<int> {};

TEST_P(FocusPicture, DottedRectangleOnTheFocusedKeyOnly) {
    int scale = GetParam();
    RunDir dir;
    Picture plain = Shot("", scale, dir, "plain");
    ASSERT_EQ(plain.width, 240 * scale);
    ScreenRect k = ControlRect(1004);
    for (const FocusScreen& screen : kScreens) {
        Picture shot = Shot(screen.script, scale, dir, screen.name);
        ASSERT_EQ(shot.width, plain.width);
        ASSERT_EQ(shot.height, plain.height);
        int wrong = 0, dots = 0;
        for (int y = k.top * scale; y < k.bottom * scale; y++) {
            for (int x = k.left * scale; x < k.right * scale; x++) {
                bool dot = screen.focusedKey >= 0 && IsDot(screen.focusedKey, x / scale - k.left, y / scale - k.top);
                uint32_t want = dot ? plain.At(x, y) ^ 0xFFFFFFu : plain.At(x, y);
                if (shot.At(x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << screen.name << " at scale " << scale << ": pixel " << x << "," << y;
                dots += dot;
            }
        }
        EXPECT_EQ(wrong, 0) << screen.name << " at scale " << scale;
        // A rectangle of 28 x 16 units has 84 units on its frame, half of them dots.
        EXPECT_EQ(dots, screen.focusedKey >= 0 ? 42 * scale * scale : 0) << screen.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, FocusPicture, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

}   // namespace
