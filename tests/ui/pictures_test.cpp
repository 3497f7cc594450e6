// What the keyboard shows, read back from screenshots of the headless host:
// the built-in bitmap pixel for pixel, a held key inverted (and only that
// cell), 2ndF inverted over the second layer, and a "Keyimage" bitmap in
// place of the built-in one. The first three run the cases of
// tests/ui/cases/keyboard_pictures.cases; the "Keyimage" ones write a bitmap
// and a registry first, which a script cannot, and stay whole here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "tests/support/keyboard_script.h"
#include "tests/ui/script_cases.h"

namespace {

// A folder for one test's runs and shots, removed at the end.
struct Folder {
    std::string path = HeadlessMakeDir();
    ~Folder() { HeadlessRemoveDir(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Expects the shot to show the bitmap's layer with exactly these keys inverted.
void ExpectKeyboard(const std::string& png, int layer, const std::vector<int>& inverted, const char* what) {
    KeyboardShot shot = ReadKeyboardShot(png);
    ASSERT_TRUE(shot.ok) << what << ": no black-and-white keyboard in " << png;
    std::string where;
    EXPECT_EQ(CountMismatches(shot, layer, inverted, &where), 0) << what << ", first at" << where;
}

// Runs the case of tests/ui/cases/keyboard_pictures.cases by that name, its
// shots written into dir; the browser tests take the same shots of the page.
void RunPictureCase(const std::string& name, const RunDir& dir) {
    ProgramRun run = RunNamedCase("keyboard_pictures.cases", name, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "") << run.err;
}

TEST(KeyboardPicture, ShowsTheBuiltInBitmapAndInvertsAHeldKey) {
    RunDir dir;
    RunPictureCase("HeldKeyIsInvertedUntilReleased", dir);
    ExpectKeyboard(dir.path + "/start.png", 0, {}, "at start");
    ExpectKeyboard(dir.path + "/held.png", 0, {KeyIndex(0, "7")}, "7 held");
    ExpectKeyboard(dir.path + "/moved.png", 0, {KeyIndex(0, "7")}, "7 held, stylus over F");
    ExpectKeyboard(dir.path + "/released.png", 0, {}, "7 released");
}

TEST(KeyboardPicture, SecondFunctionShowsLayer1InvertedUntilTheNextKeyIsReleased) {
    RunDir dir;
    RunPictureCase("SecondFunctionShowsLayer1InvertedUntilTheNextKeyIsReleased", dir);
    ExpectKeyboard(dir.path + "/on.png", 1, {0}, "2ndF on");
    ExpectKeyboard(dir.path + "/held.png", 1, {0, KeyIndex(1, "sin")}, "sin held");
    ExpectKeyboard(dir.path + "/off.png", 0, {}, "after sin");
    ExpectKeyboard(dir.path + "/twice.png", 0, {}, "2ndF tapped twice");
}

TEST(KeyboardPicture, TapOutsideTheKeysChangesNothing) {
    RunDir dir;
    RunPictureCase("TapOutsideTheKeysChangesNothing", dir);
    ExpectKeyboard(dir.path + "/a.png", 0, {}, "stylus left of the keys");
    ExpectKeyboard(dir.path + "/b.png", 1, {0}, "2ndF on after taps outside");
}

// 24 bits per pixel, bottom-up; colour(x, y) gives 0x00RRGGBB.
void WriteBmp24(const std::string& path, int width, int height, const std::function<uint32_t(int, int)>& colour) {
    int stride = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> b(54 + (size_t)stride * height, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; i++) b[at + i] = (unsigned char)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, (uint32_t)b.size(), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, (uint32_t)width, 4);
    put(22, (uint32_t)height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t c = colour(x, y);
            size_t at = 54 + (size_t)stride * (height - 1 - y) + 3 * x;
            b[at] = c & 0xFF;
            b[at + 1] = (c >> 8) & 0xFF;
            b[at + 2] = (c >> 16) & 0xFF;
        }
    std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

void WriteKeyimage(const std::string& dir, const std::string& path) {
    std::ofstream(dir + "/registry.reg") << "Windows Registry Editor Version 5.00\n\n"
                                            "[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\n"
                                            "\"Keyimage\"=\""
                                         << path << "\"\n";
}

// Every pixel its own colour, the two halves told apart by the blue.
uint32_t Pattern(int x, int y) {
    return (uint32_t)((x * 7) & 0xFF) << 16 | (uint32_t)((y * 3) & 0xFF) << 8 | (y < 120 ? 0x20 : 0xC0);
}

TEST(KeyboardPicture, KeyimageReplacesTheBuiltInBitmap) {
    Folder dir;
    std::string bmp = dir / "keys.bmp";
    ASSERT_LE(bmp.size(), 62u) << "the temp folder's path is too long for the test";
    WriteBmp24(bmp, 240, 240, Pattern);
    WriteKeyimage(dir.path, bmp);
    std::string script = "shot " + (dir / "a.png") + "\n" + Keys("2ndF") + "shot " + (dir / "b.png") + "\n" +
                         Keys("7") + "print text 1003\n";
    HeadlessResult run = RunCalculator(script, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "text: sin(\n");
    Picture a, b;
    ASSERT_TRUE(ReadPng(dir / "a.png", &a));
    ASSERT_TRUE(ReadPng(dir / "b.png", &b));
    const KeyboardRect& r = KeyboardScreenRect();
    int wrong = 0;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 240; x++) {
            if ((a.At(r.left + x, r.top + y) & 0xFFFFFF) != Pattern(x, y)) wrong++;
            // Layer 1 with 2ndF's cell inverted.
            uint32_t want = Pattern(x, y + 120);
            if (x >= 8 && x < 40 && y < 20) want ^= 0xFFFFFF;
            if ((b.At(r.left + x, r.top + y) & 0xFFFFFF) != want) wrong++;
        }
    EXPECT_EQ(wrong, 0);
}

// The path is read with a capacity of 127 bytes: 62 characters fit, 63 do
// not, and a file that does not load leaves the built-in bitmap too.
TEST(KeyboardPicture, KeyimageTooLongOrUnreadableGivesTheBuiltInBitmap) {
    Folder dir;
    ASSERT_LT(dir.path.size(), 50u) << "the temp folder's path is too long for the test";
    for (size_t length : {62u, 63u}) {
        std::string bmp = dir.path + "/";
        bmp += std::string(length - bmp.size() - 4, 'k') + ".bmp";
        ASSERT_EQ(bmp.size(), length);
        WriteBmp24(bmp, 240, 240, [](int, int) { return 0x0000FFu; });
        WriteKeyimage(dir.path, bmp);
        HeadlessResult run = RunCalculator("shot " + (dir / "shot.png") + "\n", dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        Picture shot;
        ASSERT_TRUE(ReadPng(dir / "shot.png", &shot));
        const KeyboardRect& r = KeyboardScreenRect();
        uint32_t corner = shot.At(r.left + 20, r.top + 10) & 0xFFFFFF;
        if (length == 62)
            EXPECT_EQ(corner, 0x0000FFu) << "a 62-character path is read";
        else
            ExpectKeyboard(dir / "shot.png", 0, {}, "a 63-character path is not read");
    }
    std::ofstream(dir / "broken.bmp") << "BM this is no bitmap";
    WriteKeyimage(dir.path, dir / "broken.bmp");
    HeadlessResult run = RunCalculator("shot " + (dir / "broken.png") + "\n", dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectKeyboard(dir / "broken.png", 0, {}, "an unreadable file");
}

// A picture of another size is used with the same geometry; what lies
// outside it is never read, and the keys work as ever.
TEST(KeyboardPicture, KeyimageOfAnotherSizeStillWorks) {
    Folder dir;
    WriteBmp24(dir / "small.bmp", 50, 30, [](int, int) { return 0x00FF00u; });
    WriteKeyimage(dir.path, dir / "small.bmp");
    HeadlessResult run =
        RunCalculator(Keys("2ndF 7 9 0 ) =") + "shot " + (dir / "s.png") + "\nprint display 1002\n", dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "display: 1 | D D\n");
    Picture shot;
    ASSERT_TRUE(ReadPng(dir / "s.png", &shot));
    const KeyboardRect& r = KeyboardScreenRect();
    EXPECT_EQ(shot.At(r.left + 10, r.top + 10) & 0xFFFFFF, 0x00FF00u);
}

}   // namespace
