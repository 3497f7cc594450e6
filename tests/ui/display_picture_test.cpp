// The answer strip as drawn: its flat one-pixel sunken border, the answer
// aligned to the right edge, and the mode label drawn over the left end of
// an answer too long for the strip. Checked on the pixels of screenshots
// of the cases of tests/ui/cases/display_pictures.cases, which the browser
// tests take of the page too.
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

// Runs the named case of tests/ui/cases/FILE in dir and reads its shot.
Picture Shot(const char* file, const std::string& name, const RunDir& dir, const std::string& shot) {
    ProgramRun run = RunNamedCase(file, name, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    Picture picture;
    EXPECT_TRUE(ReadPng(dir.path + "/" + shot + ".png", &picture)) << shot << run.err;
    return picture;
}

TEST(UiDisplayPicture, FlatSunkenBorderIsOneDarkPixelAllAround) {
    RunDir dir;
    ScreenRect r = ControlRect(1002);
    ASSERT_GT(r.right - r.left, 20);
    ASSERT_GT(r.bottom - r.top, 6);
    Picture p = Shot("pictures.cases", "StartScreen", dir, "start");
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
    Picture longAnswer = Shot("display_pictures.cases", "LongAnswerInBaseB", dir, "long");
    Picture shortAnswer = Shot("display_pictures.cases", "ShortAnswerInBaseB", dir, "short");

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
        const char* name;   // the case of display_pictures.cases that types it
        bool box;
    };
    const Typed kTyped[] = {
        {"GlyphCyrillicZhe", true}, {"GlyphEuroSign", true}, {"GlyphRomanNumeralTwelve", true},
        {"GlyphGreekAlpha", false}, {"GlyphArrow", false},   {"GlyphNarySum", false},
        {"GlyphBoxDrawing", false}, {nullptr, false},
    };
    Picture none = Shot("display_pictures.cases", "GlyphNoFaceHasIt", dir, "typed");   // U+F0000, in no face
    ASSERT_FALSE(none.pixels.empty());
    for (const Typed* t = kTyped; t->name; t++) {
        Picture p = Shot("display_pictures.cases", t->name, dir, "typed");
        EXPECT_EQ(p.pixels == none.pixels, t->box) << t->name;
    }
}

}   // namespace
