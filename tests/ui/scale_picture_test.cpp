// The screen at scales 2, 3 and 8 as a user meets it, through the headless
// host's shots: everything but text, the keyboard's legends and the icon is
// the plain picture enlarged pixel for pixel (frames, lines, fills, a held
// key's inversion, the 2ndF layer), while the legends are drawn anew at the
// larger size; and the texts of the strip, the editor and the About box
// match committed reference shots drawn at that size, which are no
// enlargement of the plain ones.
//
// VZ_UPDATE_SCALED_SHOTS=1 writes the reference shots afresh instead of
// comparing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/ui/script_cases.h"

namespace {

struct Area {
    int left, top, right, bottom;   // device units
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Picture ShotAt(const std::string& script, int scale, const RunDir& dir, const std::string& name) {
    std::string file = dir.path + "/" + name + "-" + std::to_string(scale) + ".png";
    ProgramRun run = RunCalculatorAtScale(script + "shot " + file + "\n", dir, scale);
    EXPECT_EQ(run.status, 0) << run.err;
    Picture picture;
    EXPECT_TRUE(ReadPng(file, &picture)) << file << " " << run.err;
    return picture;
}

// The device unit (x, y) of the plain picture is the block of scale x scale
// pixels from (x * scale, y * scale) of the scaled one.
bool UnitMatches(const Picture& plain, const Picture& scaled, int scale, int x, int y) {
    for (int dy = 0; dy < scale; dy++)
        for (int dx = 0; dx < scale; dx++)
            if (scaled.At(x * scale + dx, y * scale + dy) != plain.At(x, y)) return false;
    return true;
}

Area Inset(const ScreenRect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy}; }

// Where text, legends and the icon lie: the top bar's title, the strip's
// text rectangle, the editor's client area, the menu bar's captions, the
// About box's client area (its texts and icon), and the inside of every
// key cell less its frame and white ring.
std::vector<Area> TextAreas(bool about) {
    std::vector<Area> areas = {
        {6, 0, 240 - 6, 26},              // the title of the top bar
        Inset(ControlRect(1002), 4, 1),   // the strip's text
        Inset(ControlRect(1003), 1, 1),   // the editor's client area
        {0, 320 - 26 + 1, 240, 320},      // the menu bar's captions
    };
    if (about) areas.push_back({1, 27, 239, 293});   // the About box's texts and icon
    return areas;
}

std::vector<Area> LegendAreas() {
    ScreenRect k = ControlRect(1004);
    std::vector<Area> areas;
    for (int index = 0; index < 42; index++) {
        int left = k.left + 8 + 32 * (index % 7), top = k.top + 20 * (index / 7);
        areas.push_back({left + 2, top + 2, left + 30, top + 18});
    }
    return areas;
}

struct ScaledScreen {
    const char* name;
    const char* script;
    bool about;
    bool blankCell;   // the 2ndF layer shows: key 35's cell is blank
};

const ScaledScreen kScreens[] = {
    {"start", "", false, false},
    {"answer", "type 12+3\nkey RETURN\n", false, false},
    {"held", "type 7\n@down 17\n", false, false},
    {"second", "@key 0\n", false, true},
    {"about", "menu Help/About\n", true, false},
    {nullptr, nullptr, false, false},
};

class ScaledScreenTest : public ::testing::TestWithParam<int> {};

TEST_P(ScaledScreenTest, OutsideTextAndLegendsIsThePlainPictureEnlarged) {
    const int scale = GetParam();
    std::vector<Area> legends = LegendAreas();
    for (const ScaledScreen* screen = kScreens; screen->name; screen++) {
        SCOPED_TRACE(screen->name);
        RunDir plainDir, scaledDir;
        Picture plain = ShotAt(screen->script, 1, plainDir, screen->name);
        Picture scaled = ShotAt(screen->script, scale, scaledDir, screen->name);
        ASSERT_EQ(plain.width, 240);
        ASSERT_EQ(plain.height, 320);
        ASSERT_EQ(scaled.width, 240 * scale);
        ASSERT_EQ(scaled.height, 320 * scale);
        std::vector<Area> text = TextAreas(screen->about);
        int outside = 0, wrong = 0;
        for (int y = 0; y < 320; y++)
            for (int x = 0; x < 240; x++) {
                bool excluded = false;
                for (const Area& a : text) excluded = excluded || a.Holds(x, y);
                if (!screen->about)
                    for (const Area& a : legends) excluded = excluded || a.Holds(x, y);
                if (excluded) continue;
                outside++;
                if (!UnitMatches(plain, scaled, scale, x, y) && wrong++ < 10)
                    ADD_FAILURE() << "unit " << x << "," << y << " is no enlargement of the plain picture";
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(outside, 1000) << "the units left to compare";
        if (screen->about) continue;
        // Every legend is drawn anew: each cell's inside differs from the
        // enlarged plain cell somewhere.
        for (int index = 0; index < 42; index++) {
            if (screen->blankCell && index == 35) continue;
            const Area& a = legends[(size_t)index];
            bool differs = false;
            for (int y = a.top; y < a.bottom && !differs; y++)
                for (int x = a.left; x < a.right && !differs; x++) differs = !UnitMatches(plain, scaled, scale, x, y);
            EXPECT_TRUE(differs) << "the legend of key " << index << " is the plain one enlarged";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledScreenTest, ::testing::Values(2, 3, 8));

// ---------------------------------------------------------------- reference shots of texts

struct TextShot {
    const char* name;
    const char* script;
    int control;   // the control whose inside is cut out, 0: the About box's client area
};

const TextShot kTextShots[] = {
    {"strip-error", "type 1/0\nkey RETURN\n", 1002},
    {"strip-hex", "type 255\nkey RETURN\n@key 28\n", 1002},
    {"editor", "type sin(30)+#FF*2, pi\n", 1003},
    {"about", "menu Help/About\n", 0},
    {nullptr, nullptr, 0},
};

Area ShotArea(const TextShot& shot) {
    if (shot.control == 0) return {1, 27, 239, 293};
    return Inset(ControlRect(shot.control), shot.control == 1002 ? 4 : 1, 1);
}

Picture Crop(const Picture& p, const Area& a, int scale) {
    return CropPicture(p, a.left * scale, a.top * scale, (a.right - a.left) * scale, (a.bottom - a.top) * scale);
}

class ScaledTextTest : public ::testing::TestWithParam<int> {};

TEST_P(ScaledTextTest, TextMatchesTheReferenceDrawnAtThatSizeAndIsNoEnlargement) {
    const int scale = GetParam();
    const bool update = std::getenv("VZ_UPDATE_SCALED_SHOTS") != nullptr;
    for (const TextShot* shot = kTextShots; shot->name; shot++) {
        SCOPED_TRACE(shot->name);
        RunDir plainDir, scaledDir;
        Area area = ShotArea(*shot);
        Picture plain = Crop(ShotAt(shot->script, 1, plainDir, shot->name), area, 1);
        Picture scaled = Crop(ShotAt(shot->script, scale, scaledDir, shot->name), area, scale);
        std::string reference =
            std::string(VZ_SCALED_SHOTS_DIR) + "/" + shot->name + "-" + std::to_string(scale) + "x.png";
        EXPECT_EQ(UnlikeReference(scaled, reference, update), "");
        if (update) continue;
        // The plain text enlarged would be blocks of scale x scale; the
        // text drawn at the larger size is not.
        int enlarged = 0, inked = 0;
        for (int y = 0; y < plain.height; y++)
            for (int x = 0; x < plain.width; x++) {
                if (plain.At(x, y) == 0xFFFFFF) continue;
                inked++;
                enlarged += UnitMatches(plain, scaled, scale, x, y);
            }
        EXPECT_GT(inked, 20) << "text to compare";
        EXPECT_LT(enlarged * 2, inked) << "most inked units are the plain picture enlarged";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledTextTest, ::testing::Values(2, 3));

}   // namespace
