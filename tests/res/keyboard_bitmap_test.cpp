// The keyboard bitmap as the program embeds it (res/keyboard.bmp): its
// format, and the frame lines and blank margins at exactly the places that
// the keyboard's hit test and drawing assume.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Reads a 1 bit per pixel .bmp with a two-entry palette; fails the test
// on anything else.
MonoPicture ReadMonoBmp(const std::string& path) {
    MonoPicture p;
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return p;
    std::vector<uint8_t> b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((uint8_t)c);
    fclose(f);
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

}   // namespace
