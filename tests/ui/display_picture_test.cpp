// The answer strip as drawn: its flat one-pixel sunken border, the answer
// aligned to the right edge, and the mode label drawn over the left end of
// an answer too long for the strip. Checked on the pixels of screenshots.
#include <gtest/gtest.h>

#include "tests/support/png_read.h"
#include "tests/ui/script_cases.h"

namespace {

bool IsWhite(uint32_t pixel) { return pixel == 0xFFFFFF; }
bool IsDark(uint32_t pixel) {
    int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r + g + b < 3 * 200;
}

bool AnyDark(const Picture& p, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++)
            if (IsDark(p.At(x, y))) return true;
    return false;
}

Picture Shot(const std::string& script, const RunDir& dir, const std::string& name) {
    std::string file = dir.path + "/" + name + ".png";
    ProgramRun run = RunCalculator(script + "shot " + file + "\n", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    Picture picture;
    EXPECT_TRUE(ReadPng(file, &picture)) << file << run.err;
    return picture;
}

TEST(UiDisplayPicture, FlatSunkenBorderIsOneDarkPixelAllAround) {
    RunDir dir;
    ScreenRect r = ControlRect(1002);
    ASSERT_GT(r.right - r.left, 20);
    ASSERT_GT(r.bottom - r.top, 6);
    Picture p = Shot("", dir, "start");
    ASSERT_EQ(p.width, 240);
    uint32_t line = p.At(r.left, r.top);
    EXPECT_TRUE(IsDark(line)) << std::hex << line;
    for (int x = r.left; x < r.right; x++) {
        EXPECT_EQ(p.At(x, r.top), line) << "top edge at x " << x;
        EXPECT_EQ(p.At(x, r.bottom - 1), line) << "bottom edge at x " << x;
    }
    for (int y = r.top; y < r.bottom; y++) {
        EXPECT_EQ(p.At(r.left, y), line) << "left edge at y " << y;
        EXPECT_EQ(p.At(r.right - 1, y), line) << "right edge at y " << y;
    }
    // Flat: no second, inner line of a raised or sunken 3-D edge.
    for (int x = r.left + 1; x < r.right - 1; x++) {
        EXPECT_TRUE(IsWhite(p.At(x, r.top + 1))) << "inside the top edge at x " << x;
        EXPECT_TRUE(IsWhite(p.At(x, r.bottom - 2))) << "inside the bottom edge at x " << x;
    }
    for (int y = r.top + 1; y < r.bottom - 1; y++) {
        EXPECT_TRUE(IsWhite(p.At(r.left + 1, y))) << "inside the left edge at y " << y;
        EXPECT_TRUE(IsWhite(p.At(r.right - 2, y))) << "inside the right edge at y " << y;
    }
}

// In base B the answer 4294967295 is "$b" and 32 ones, wider than the strip:
// it stays aligned to the right edge and the label covers its left end, so
// the label's corner looks exactly as it does over a short answer.
TEST(UiDisplayPicture, LabelIsDrawnOverTheLeftEndOfALongAnswer) {
    RunDir dir;
    ScreenRect r = ControlRect(1002);
    const std::string toBinary = "@key 28\n@key 28\n";   // D -> H -> B
    Picture longAnswer = Shot(toBinary + "type 4294967295\nkey RETURN\nprint display 1002\n", dir, "long");
    Picture shortAnswer = Shot(toBinary + "type 1\nkey RETURN\n", dir, "short");

    const int textLeft = r.left + 4, textRight = r.right - 4;
    const int top = r.top + 1, bottom = r.bottom - 1;
    // Both answers end at the right edge of the text area.
    EXPECT_TRUE(AnyDark(longAnswer, textRight - 8, top, textRight, bottom));
    EXPECT_TRUE(AnyDark(shortAnswer, textRight - 8, top, textRight, bottom));
    EXPECT_FALSE(AnyDark(longAnswer, textRight, top, r.right - 1, bottom)) << "drawn beyond the text area";
    // The long answer fills the strip up to the label; the short one does not.
    EXPECT_TRUE(AnyDark(longAnswer, textLeft + 40, top, textLeft + 60, bottom));
    EXPECT_FALSE(AnyDark(shortAnswer, textLeft + 40, top, textLeft + 60, bottom));
    // The label "D B" is there, and over its first characters nothing of the
    // answer shows through.
    EXPECT_TRUE(AnyDark(shortAnswer, textLeft, top, textLeft + 12, bottom));
    for (int y = top; y < bottom; y++) {
        for (int x = textLeft; x < textLeft + 12; x++) {
            ASSERT_EQ(longAnswer.At(x, y), shortAnswer.At(x, y)) << "at " << x << "," << y;
        }
    }
}

// The face is drawn for code page 437, Latin-1, Greek, general punctuation,
// arrows and the mathematical operators: a character outside them draws as
// the missing-glyph box even where DejaVu Sans has it (Cyrillic, the euro
// sign), the same box as for a character no face has, on the desktop as in
// the page, whose copy of the face holds only those characters.
TEST(UiDisplayPicture, CharactersOutsideTheFacesSetDrawAsTheMissingGlyphBox) {
    RunDir dir;
    struct Typed {
        const char* utf8;
        bool box;
    };
    const Typed kTyped[] = {
        {"\xD0\x96", true},        // U+0416 Cyrillic Zhe
        {"\xE2\x82\xAC", true},    // U+20AC euro sign
        {"\xE2\x85\xAB", true},    // U+216B roman numeral twelve
        {"\xCE\xB1", false},       // U+03B1 Greek alpha
        {"\xE2\x86\x92", false},   // U+2192 arrow
        {"\xE2\x88\x91", false},   // U+2211 n-ary sum
        {"\xE2\x95\xAC", false},   // U+256C code page 437's box drawing
        {nullptr, false},
    };
    Picture none = Shot("type \xF3\xB0\x80\x80\n", dir, "none");   // U+F0000, in no face
    for (const Typed* t = kTyped; t->utf8; t++) {
        Picture p = Shot(std::string("type ") + t->utf8 + "\n", dir, "typed");
        EXPECT_EQ(p.pixels == none.pixels, t->box) << t->utf8;
    }
}

}   // namespace
