// What the keyboard shows, read back from screenshots of the headless host:
// the built-in bitmap pixel for pixel, a held key inverted (and only that
// cell), 2ndF inverted over the second layer, and a "Keyimage" bitmap in
// place of the built-in one. The first three run the cases of
// tests/ui/cases/keyboard_pictures.cases; the "Keyimage" ones write a bitmap
// and a registry first, which a script cannot, and stay whole here. At
// the larger scales the keyboard is the picture drawn for that scale (the
// committed ones at 2 to 4, the drawing at 8), and a "Keyimage" bitmap
// enlarged.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "res/keyboard_picture.h"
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

// The keyboard's layer 0 in a shot at a scale: 240 x 120 units from the
// keyboard's top-left corner, scale x scale pixels each; true for black.
std::vector<bool> KeyboardPixels(const Picture& shot, int scale, int* notBlackOrWhite) {
    const KeyboardRect& r = KeyboardScreenRect();
    const int w = 240 * scale, h = 120 * scale;
    std::vector<bool> black((size_t)w * h, false);
    *notBlackOrWhite = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = shot.At(r.left * scale + x, r.top * scale + y) & 0xFFFFFF;
            *notBlackOrWhite += p != 0 && p != 0xFFFFFF;
            black[(size_t)y * w + x] = p == 0;
        }
    return black;
}

// The keyboard at each scale is the picture drawn for it: the committed
// pictures at 2 to 4, what the drawing makes at 8, its first 120 units of
// rows being layer 0.
TEST(KeyboardPicture, AtEachScaleTheKeyboardIsThePictureDrawnForIt) {
    struct Case {
        int scale;
        const char* committed;   // null: the drawing's own picture
    } cases[] = {{2, "keyboard-2x.bmp"}, {3, "keyboard-3x.bmp"}, {4, "keyboard-4x.bmp"}, {8, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        std::vector<unsigned char> bmp;
        if (k.committed) {
            bmp = ReadFileBytes(std::string(VZ_SOURCE_DIR) + "/res/" + k.committed);
        } else {
            bmp.resize(DrawKeyboardPicture(k.scale, nullptr, 0));
            ASSERT_EQ(DrawKeyboardPicture(k.scale, bmp.data(), bmp.size()), bmp.size()) << KeyboardPictureFault();
        }
        int width, height;
        std::vector<bool> picture = MonoBmpPixels(bmp, &width, &height);
        ASSERT_EQ(width, 240 * k.scale);
        ASSERT_EQ(height, 240 * k.scale);
        Folder dir;
        HeadlessResult run =
            RunCalculator("shot " + (dir / "s.png") + "\n", dir.path, {{"VAZUVEVO2_SCALE", std::to_string(k.scale)}});
        ASSERT_EQ(run.status, 0) << run.err;
        Picture shot;
        ASSERT_TRUE(ReadPng(dir / "s.png", &shot));
        ASSERT_EQ(shot.width, 240 * k.scale);
        ASSERT_EQ(shot.height, 320 * k.scale);
        int grey;
        std::vector<bool> keys = KeyboardPixels(shot, k.scale, &grey);
        EXPECT_EQ(grey, 0);
        int wrong = 0;
        for (size_t i = 0; i < keys.size(); i++) wrong += keys[i] != picture[i];
        EXPECT_EQ(wrong, 0) << "pixels unlike the picture for the scale";
    }
}

// At 8 the legends are no enlargement: an enlargement of the picture at 1,
// 2 or 4 by nearest neighbour paints aligned blocks of 2 x 2 pixels one
// colour, and the inside of every cell with a legend has blocks that are
// not.
TEST(KeyboardPicture, AtScale8TheLegendsHaveEdgesNoEnlargementGives) {
    Folder dir;
    HeadlessResult run = RunCalculator("shot " + (dir / "s.png") + "\n", dir.path, {{"VAZUVEVO2_SCALE", "8"}});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture shot;
    ASSERT_TRUE(ReadPng(dir / "s.png", &shot));
    ASSERT_EQ(shot.width, 1920);
    ASSERT_EQ(shot.height, 2560);
    int grey;
    std::vector<bool> keys = KeyboardPixels(shot, 8, &grey);
    auto black = [&](int x, int y) { return keys[(size_t)y * 1920 + x]; };
    for (int index = 0; index < 42; index++) {
        int left = (8 + 32 * (index % 7)) * 8, top = 20 * (index / 7) * 8;
        int mixed = 0;
        for (int y = top + 16; y < top + 144; y += 2)
            for (int x = left + 16; x < left + 240; x += 2) {
                bool b = black(x, y);
                mixed += black(x + 1, y) != b || black(x, y + 1) != b || black(x + 1, y + 1) != b;
            }
        EXPECT_GT(mixed, 0) << "key " << index << " is enlarged";
    }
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
    // The file is one size only: at scale 8 each of its pixels is a block
    // of 8 x 8.
    run = RunCalculator("shot " + (dir / "c.png") + "\n", dir.path, {{"VAZUVEVO2_SCALE", "8"}});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture c;
    ASSERT_TRUE(ReadPng(dir / "c.png", &c));
    ASSERT_EQ(c.width, 1920);
    wrong = 0;
    for (int y = 0; y < 120 * 8; y++)
        for (int x = 0; x < 240 * 8; x++)
            wrong += (c.At(r.left * 8 + x, r.top * 8 + y) & 0xFFFFFF) != Pattern(x / 8, y / 8);
    EXPECT_EQ(wrong, 0) << "at scale 8";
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
