// The keyboard bitmap as the program embeds it (res/keyboard.bmp): its
// format, and the frame lines and blank margins at exactly the places that
// the keyboard's hit test and drawing assume; and the picture the program
// draws for each larger scale, its frames and cells where that scale puts
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "res/keyboard_layout.h"
#include "res/keyboard_picture.h"

namespace {

struct MonoPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> black;   // 1 where the pixel is black
    bool Black(int x, int y) const { return black[(size_t)y * width + x] != 0; }
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | b[at + i];
    return v;
}

// Decodes a 1 bit per pixel .bmp with a two-entry palette; fails the test
// on anything else.
MonoPicture DecodeMonoBmp(const std::vector<uint8_t>& b) {
    MonoPicture p;
    EXPECT_GE(b.size(), 62u);
    if (b.size() < 62) return p;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le(b, 2, 4), b.size());
    EXPECT_EQ(Le(b, 14, 4), 40u);   // BITMAPINFOHEADER
    EXPECT_EQ(Le(b, 28, 2), 1u);    // bits per pixel
    EXPECT_EQ(Le(b, 30, 4), 0u);    // no compression
    uint32_t colours = Le(b, 46, 4);
    EXPECT_TRUE(colours == 2 || colours == 0);
    EXPECT_EQ(Le(b, 54, 4) & 0xFFFFFF, 0x000000u) << "palette entry 0 is black";
    EXPECT_EQ(Le(b, 58, 4) & 0xFFFFFF, 0xFFFFFFu) << "palette entry 1 is white";
    int width = (int)Le(b, 18, 4);
    int height = (int32_t)Le(b, 22, 4);
    bool topDown = height < 0;
    if (topDown) height = -height;
    size_t offset = Le(b, 10, 4);
    size_t stride = ((size_t)width + 31) / 32 * 4;
    EXPECT_GE(b.size(), offset + stride * height);
    if (b.size() < offset + stride * height) return p;
    p.width = width;
    p.height = height;
    p.black.assign((size_t)width * height, 0);
    for (int y = 0; y < height; y++) {
        size_t row = offset + stride * (size_t)(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; x++) p.black[(size_t)y * width + x] = (b[row + x / 8] & (0x80 >> (x % 8))) ? 0 : 1;
    }
    return p;
}

MonoPicture ReadMonoBmp(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return MonoPicture();
    std::vector<uint8_t> b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((uint8_t)c);
    fclose(f);
    return DecodeMonoBmp(b);
}

class KeyboardBitmap : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { picture_ = new MonoPicture(ReadMonoBmp(VZ_KEYBOARD_BMP)); }
    static void TearDownTestSuite() { delete picture_; }
    static MonoPicture* picture_;
};
MonoPicture* KeyboardBitmap::picture_ = nullptr;

TEST_F(KeyboardBitmap, Is240By240) {
    EXPECT_EQ(picture_->width, 240);
    EXPECT_EQ(picture_->height, 240);
}

// Vertical lines at x = 8, 39, 40, ..., 231 and horizontal lines at every row
// 20k and 20k + 19, over the whole grid of both halves.
TEST_F(KeyboardBitmap, FrameLinesWhereTheGridSaysAndNowhereElseAlongThem) {
    const MonoPicture& p = *picture_;
    ASSERT_EQ(p.width, 240);
    std::vector<int> columns;
    for (int k = 0; k < 7; k++) {
        columns.push_back(8 + 32 * k);
        columns.push_back(39 + 32 * k);
    }
    EXPECT_EQ(columns.front(), 8);
    EXPECT_EQ(columns.back(), 231);
    for (int x : columns)
        for (int y = 0; y < 240; y++) EXPECT_TRUE(p.Black(x, y)) << "vertical line x=" << x << " y=" << y;
    for (int k = 0; k < 12; k++)
        for (int y : {20 * k, 20 * k + 19})
            for (int x = 8; x < 232; x++) EXPECT_TRUE(p.Black(x, y)) << "horizontal line y=" << y << " x=" << x;
}

TEST_F(KeyboardBitmap, MarginColumnsAreBlank) {
    const MonoPicture& p = *picture_;
    ASSERT_EQ(p.width, 240);
    for (int y = 0; y < 240; y++)
        for (int x : {0, 1, 2, 3, 4, 5, 6, 7, 232, 233, 234, 235, 236, 237, 238, 239})
            EXPECT_FALSE(p.Black(x, y)) << x << "," << y;
}

// Inside each frame: a ring of white one pixel wide (no legend merges with
// the frame), and ink inside it for every key but the blank cell (layer 1,
// key 35).
TEST_F(KeyboardBitmap, EveryCellHoldsALegendClearOfItsFrame) {
    const MonoPicture& p = *picture_;
    ASSERT_EQ(p.width, 240);
    for (int layer = 0; layer < 2; layer++)
        for (int index = 0; index < 42; index++) {
            int left = 8 + 32 * (index % 7), top = 120 * layer + 20 * (index / 7);
            int ink = 0;
            for (int y = top + 1; y < top + 19; y++)
                for (int x = left + 1; x < left + 31; x++) {
                    bool ring = x == left + 1 || x == left + 30 || y == top + 1 || y == top + 18;
                    if (ring)
                        EXPECT_FALSE(p.Black(x, y)) << "layer " << layer << " key " << index << " at " << x << "," << y;
                    else if (p.Black(x, y))
                        ink++;
                }
            if (layer == 1 && index == 35)
                EXPECT_EQ(ink, 0) << "the blank cell";
            else
                EXPECT_GT(ink, 4) << "layer " << layer << " key " << index << " has no legend";
        }
}

// The two halves differ where the layers differ and agree where they share
// a key (2ndF, the arrows, CL).
TEST_F(KeyboardBitmap, SharedKeysLookTheSameInBothLayers) {
    const MonoPicture& p = *picture_;
    ASSERT_EQ(p.width, 240);
    auto same = [&](int index) {
        int left = 8 + 32 * (index % 7), top = 20 * (index / 7);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 32; x++)
                if (p.Black(left + x, top + y) != p.Black(left + x, top + 120 + y)) return false;
        return true;
    };
    for (int index : {0, 1, 2, 6}) EXPECT_TRUE(same(index)) << index;
    for (int index : {3, 4, 5, 7, 10, 28, 36}) EXPECT_FALSE(same(index)) << index;
}

// ---------------------------------------------------------------- drawn at a scale

// Where the picture drawn at a scale has its frames: the side of the
// picture, the first frame's first column (x = 8 units), the last frame's
// last column (x = 231 units, scale wide) and the first row of layer 1
// (y = 120 units), in pixels.
struct Geometry {
    int scale, side, firstColumn, lastColumn, layer1Top;
};
const Geometry kGeometry[] = {
    {1, 240, 8, 231, 120},    {2, 480, 16, 463, 240},   {3, 720, 24, 695, 360},   {4, 960, 32, 927, 480},
    {5, 1200, 40, 1159, 600}, {6, 1440, 48, 1391, 720}, {7, 1680, 56, 1623, 840}, {8, 1920, 64, 1855, 960},
};

MonoPicture Drawn(int scale) {
    std::vector<uint8_t> bmp(DrawKeyboardPicture(scale, nullptr, 0));
    EXPECT_EQ(DrawKeyboardPicture(scale, bmp.data(), bmp.size()), bmp.size()) << KeyboardPictureFault();
    return DecodeMonoBmp(bmp);
}

class DrawnKeyboard : public ::testing::TestWithParam<Geometry> {};

// Every cell framed by lines scale pixels thick, a ring of scale pixels of
// white inside the frame, ink inside that for every key but the blank one,
// and the margins left and right of the grid white.
TEST_P(DrawnKeyboard, FramesAndCellsLieWhereTheScalePutsThem) {
    const Geometry& g = GetParam();
    const int s = g.scale;
    MonoPicture p = Drawn(s);
    ASSERT_EQ(p.width, g.side);
    ASSERT_EQ(p.height, g.side);
    const int cellWidth = (g.lastColumn + 1 - g.firstColumn) / 7, cellHeight = g.layer1Top / 6;
    EXPECT_EQ(cellWidth, 32 * s);
    EXPECT_EQ(cellHeight, 20 * s);
    int wrong = 0;
    auto expect = [&](int x, int y, bool black, const char* what) {
        if (p.Black(x, y) != black && wrong++ < 10) ADD_FAILURE() << what << " at " << x << "," << y;
    };
    for (int y = 0; y < g.side; y++) {
        for (int x = 0; x < g.firstColumn; x++) expect(x, y, false, "left margin");
        for (int x = g.lastColumn + 1; x < g.side; x++) expect(x, y, false, "right margin");
    }
    for (int layer = 0; layer < 2; layer++)
        for (int index = 0; index < 42; index++) {
            int left = g.firstColumn + cellWidth * (index % 7), top = layer * g.layer1Top + cellHeight * (index / 7);
            int ink = 0;
            for (int y = top; y < top + cellHeight; y++)
                for (int x = left; x < left + cellWidth; x++) {
                    int depth = std::min(std::min(x - left, left + cellWidth - 1 - x),
                                         std::min(y - top, top + cellHeight - 1 - y));   // pixels from the edge
                    if (depth < s)
                        expect(x, y, true, "frame");
                    else if (depth < 2 * s)
                        expect(x, y, false, "white ring");
                    else
                        ink += p.Black(x, y);
                }
            if (layer == 1 && index == 35)
                EXPECT_EQ(ink, 0) << "the blank cell";
            else
                EXPECT_GT(ink, 4 * s * s) << "layer " << layer << " key " << index << " has no legend";
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, DrawnKeyboard, ::testing::ValuesIn(kGeometry),
                         [](const ::testing::TestParamInfo<Geometry>& info) {
                             return "x" + std::to_string(info.param.scale);
                         });

// The plain picture drawn is the one built in.
TEST(DrawnKeyboardAt1, IsTheBuiltInBitmap) {
    MonoPicture drawn = Drawn(1), built = ReadMonoBmp(VZ_KEYBOARD_BMP);
    EXPECT_TRUE(drawn.black == built.black);
}

// The words' common size that the layout names is still the largest at
// which every word fits its key.
TEST(DrawnKeyboardAt1, WordsAreAtTheLargestSizeThatFitsThemAll) {
    EXPECT_EQ(KeyboardPictureWordSize(), kLegendWordSize);
    EXPECT_EQ(KeyboardPictureFault(), nullptr);
}

// The size comes first, the bytes only into room for them; a scale out of
// range draws nothing and says so.
TEST(DrawnKeyboardAt1, SizeFirstAndNothingOutOfRange) {
    const size_t size = DrawKeyboardPicture(8, nullptr, 0);
    EXPECT_EQ(size, 62u + 240u * 1920u);
    std::vector<uint8_t> short_(size - 1, 0xAB);
    EXPECT_EQ(DrawKeyboardPicture(8, short_.data(), short_.size()), size);
    EXPECT_EQ(short_, std::vector<uint8_t>(size - 1, 0xAB)) << "nothing written into too little room";
    for (int scale : {0, 9, -1}) {
        std::vector<uint8_t> room(size);
        EXPECT_EQ(DrawKeyboardPicture(scale, room.data(), room.size()), 0u) << scale;
        ASSERT_NE(KeyboardPictureFault(), nullptr);
        EXPECT_NE(std::string(KeyboardPictureFault()).find("scale"), std::string::npos);
    }
    std::vector<uint8_t> room(size);
    EXPECT_EQ(DrawKeyboardPicture(8, room.data(), room.size()), size);
    EXPECT_EQ(KeyboardPictureFault(), nullptr);
}

}   // namespace
