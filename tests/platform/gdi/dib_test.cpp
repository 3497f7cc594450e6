// The .bmp decoder on its own: each header kind, depth and bit-field layout
// gives the pixels the desktop has always shown for it, and the layouts and
// compressions it does not take are refused. (bitmap_test.cpp covers the
// files around it: truncation, lying sizes, paths, resources.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"

namespace {

// Builds small bitmap files byte by byte and checks what DibDecode makes of them. A DibFile
// describes the header, masks, palette and one row of raw pixel values; Write turns it into bytes,
// and the table kCases pairs each description with the 0x00RRGGBB pixels expected, or with none
// where the decoder must refuse. Raw values and expected pixels are written out separately, so the
// test does not repeat the decoder's conversion. Two further tests cover row order, using two
// rows, and the picture passed in when decoding fails.
constexpr uint32_t kCore = 12, kInfo = 40, kV4 = 108, kV5 = 124, kOs2 = 64;
constexpr uint32_t kRgb = 0, kRle8 = 1, kBitfields = 3;

void Put(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A file of one row of pixels (raw values: palette indices or packed
// pixels) with the given header; masks are written where the header kind
// keeps them (after BITMAPINFOHEADER, inside V4 and V5).
struct DibFile {
    uint32_t header;
    int bits;
    uint32_t compression;
    // Red, green, blue, then alpha; after a 40-byte header just the first three are written.
    uint32_t masks[4];
    std::vector<uint32_t> palette;   // 0x00RRGGBB
    std::vector<uint32_t> row;
    bool topDown;
};

// Repeats the one row for each of the rows asked for, so a test that needs rows to differ must
// patch the bytes afterwards. The header and palette are gathered in info first because the file
// header in front of them needs their length.
std::vector<uint8_t> Write(const DibFile& f, int rows = 1) {
    std::vector<uint8_t> info;
    const int width = static_cast<int>(f.row.size());
    if (f.header == kCore) {
        Put(&info, kCore, 4);
        Put(&info, static_cast<uint32_t>(width), 2);
        Put(&info, static_cast<uint32_t>(rows), 2);
        Put(&info, 1, 2);
        Put(&info, static_cast<uint32_t>(f.bits), 2);
    } else {
        Put(&info, f.header, 4);
        Put(&info, static_cast<uint32_t>(width), 4);
        Put(&info, static_cast<uint32_t>(f.topDown ? -rows : rows), 4);
        Put(&info, 1, 2);
        Put(&info, static_cast<uint32_t>(f.bits), 2);
        Put(&info, f.compression, 4);
        Put(&info, 0, 4);
        Put(&info, 0, 4);
        Put(&info, 0, 4);
        Put(&info, static_cast<uint32_t>(f.palette.size()), 4);
        Put(&info, 0, 4);
        // The fields so far fill 40 bytes. Longer headers hold four masks in bytes 40 to 55 and
        // zeros up to their own size, 108 for V4, and they carry the masks even when the
        // compression is kRgb, which the case of ignored masks relies on.
        if (f.header > kInfo) {
            for (uint32_t m : f.masks) Put(&info, m, 4);
            info.resize(f.header, 0);
        } else if (f.compression == kBitfields) {
            for (int i = 0; i < 3; i++) Put(&info, f.masks[i], 4);
        }
    }
    // Low byte first turns 0x00RRGGBB into blue, green, red, and for the longer headers a fourth
    // zero byte. The palette must come after the masks and padding, since it starts where the
    // header ends.
    for (uint32_t c : f.palette) Put(&info, c, f.header == kCore ? 3 : 4);
    size_t stride = (static_cast<size_t>(width) * f.bits + 31) / 32 * 4;
    std::vector<uint8_t> out = {'B', 'M'};
    Put(&out, static_cast<uint32_t>(14 + info.size() + stride * rows), 4);
    Put(&out, 0, 4);
    Put(&out, static_cast<uint32_t>(14 + info.size()), 4);
    out.insert(out.end(), info.begin(), info.end());
    for (int y = 0; y < rows; y++) {
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < width; x++) {
            if (f.bits < 8) {
                size_t bit = static_cast<size_t>(x) * f.bits;
                // Values are not masked to the depth, so one too large would spill into the pixel
                // on its left. At 2 bits, x = 1 shifts by 8 - 2 - 2 = 4.
                line[bit / 8] |= static_cast<uint8_t>(f.row[x] << (8 - f.bits - bit % 8));
            } else {
                for (int i = 0; i < f.bits / 8; i++)
                    line[x * (f.bits / 8) + i] = static_cast<uint8_t>(f.row[x] >> (8 * i));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

struct Decoded {
    const char* name;
    DibFile file;
    std::vector<uint32_t> pixels;   // empty: refused
};

// Four colours, fewer than 4 or 8 bits can index, so that 4 and 15 fall past the end. Must stay
// above kCases, whose entries copy it during start-up in the order of definition.
const std::vector<uint32_t> kPalette = {0x102030, 0xA0B0C0, 0xFFFFFF, 0x00FF00};

// clang-format off
const Decoded kCases[] = {
    {"core header, 24 bits", {kCore, 24, kRgb, {}, {}, {0x123456, 0xFEDCBA}, false}, {0x123456, 0xFEDCBA}},
    {"core header, 1 bit, three-byte palette", {kCore, 1, kRgb, {}, {0x102030, 0xA0B0C0}, {1, 0, 1}, false},
     {0xA0B0C0, 0x102030, 0xA0B0C0}},
    {"1 bit, whole bytes then part of one", {kInfo, 1, kRgb, {}, {0x102030, 0xA0B0C0}, {1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1}, false},
     {0xA0B0C0, 0x102030, 0xA0B0C0, 0xA0B0C0, 0x102030, 0x102030, 0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0, 0xA0B0C0}},
    {"1 bit, a whole byte naming a colour a one-colour palette lacks, is refused",
     {kInfo, 1, kRgb, {}, {0x102030}, {0, 0, 0, 0, 0, 0, 0, 1, 0}, false}, {}},
    {"1 bit, whole bytes of the one colour a palette has", {kInfo, 1, kRgb, {}, {0x102030}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
     {0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030}},
    {"2 bits through the palette", {kInfo, 2, kRgb, {}, kPalette, {0, 1, 2, 3, 1}, false},
     {0x102030, 0xA0B0C0, 0xFFFFFF, 0x00FF00, 0xA0B0C0}},
    {"4 bits, top-down", {kInfo, 4, kRgb, {}, kPalette, {2, 3}, true}, {0xFFFFFF, 0x00FF00}},
    {"16 bits X1R5G5B5, channels scaled", {kInfo, 16, kRgb, {}, {}, {0x7FFF, 0x4210, 0x8001}, false},
     {0xFFFFFF, 0x838383, 0x000008}},
    {"16 bits R5G6B5, green in halves", {kInfo, 16, kBitfields, {0xF800, 0x07E0, 0x001F}, {}, {0xFFFF, 0x07E0, 0x0020, 0x0300}, false},
     {0xFFFEFF, 0x00FE00, 0x000400, 0x006100}},
    {"16 bits B5G6R5, green scaled", {kInfo, 16, kBitfields, {0x001F, 0x07E0, 0xF800}, {}, {0x07E0, 0x0300}, false},
     {0x00FF00, 0x006100}},
    {"16 bits A4R4G4B4 in a V4 header", {kV4, 16, kBitfields, {0x0F00, 0x00F0, 0x000F, 0xF000}, {}, {0xF1A5}, false},
     {0x11AA55}},
    {"32 bits A8R8G8B8 in a V5 header, alpha ignored", {kV5, 32, kBitfields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, {0x80123456}, false},
     {0x123456}},
    {"32 bits R8G8B8A8", {kV5, 32, kBitfields, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {}, {0x12345678}, false},
     {0x123456}},
    {"32 bits X8B8G8R8 after BITMAPINFOHEADER", {kInfo, 32, kBitfields, {0xFF, 0xFF00, 0xFF0000}, {}, {0x00563412}, false},
     {0x123456}},
    {"a V5 header's masks are ignored for BI_RGB", {kV5, 32, kRgb, {0xFF, 0xFF00, 0xFF0000}, {}, {0xFF123456}, false},
     {0x123456}},
    {"RLE8 is refused", {kInfo, 8, kRle8, {}, kPalette, {0, 1}, false}, {}},
    {"24-bit bit fields are refused", {kInfo, 24, kBitfields, {0xFF0000, 0xFF00, 0xFF}, {}, {0}, false}, {}},
    {"zero masks are refused", {kInfo, 16, kBitfields, {0, 0, 0}, {}, {0}, false}, {}},
    {"an unknown layout is refused", {kInfo, 16, kBitfields, {0x0F00, 0x00F0, 0x000F}, {}, {0}, false}, {}},
    {"an alpha mask its layout lacks is refused", {kV4, 16, kBitfields, {0xF800, 0x07E0, 0x001F, 0x8000}, {}, {0}, false}, {}},
    {"ten-bit channels are refused", {kV4, 32, kBitfields, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, {}, {0}, false}, {}},
    {"the OS/2 2.x header is refused", {kOs2, 24, kRgb, {}, {}, {0}, false}, {}},
    {"an 8-bit index past the palette is refused", {kInfo, 8, kRgb, {}, kPalette, {0, 4}, false}, {}},
    {"a 4-bit index past the palette is refused", {kInfo, 4, kRgb, {}, kPalette, {15}, false}, {}},
    {"a 1-bit index past a one-colour palette is refused", {kInfo, 1, kRgb, {}, {0x123456}, {0, 1}, false}, {}},
};
// clang-format on

TEST(DibDecode, EachLayoutGivesItsPixelsOrIsRefused) {
    for (const Decoded& c : kCases) {
        std::vector<uint8_t> bytes = Write(c.file);
        DibPicture picture = {};
        bool decoded = DibDecode(bytes.data(), bytes.size(), &picture);
        // A wrong verdict ends the whole test, since the pixels could not be compared; wrong
        // pixels alone let the later cases run.
        ASSERT_EQ(decoded, !c.pixels.empty()) << c.name;
        if (!decoded) continue;
        EXPECT_EQ(picture.width, static_cast<int>(c.file.row.size())) << c.name;
        EXPECT_EQ(picture.height, 1) << c.name;
        // Compared exactly, as rounding differs by layout: green 0x07E0 is expected as 0xFE in
        // R5G6B5 but 0xFF in B5G6R5, and 0x4210 in X1R5G5B5 has 16 of 31 in each channel, giving
        // 0x83.
        EXPECT_EQ(picture.pixels, c.pixels) << c.name;
    }
}

// Rows come bottom-up unless the height is negative; the core header's
// unsigned height always means bottom-up.
TEST(DibDecode, RowOrderFollowsTheHeight) {
    for (uint32_t header : {kCore, kInfo})
        for (bool topDown : {false, true}) {
            // Write would ignore topDown here and produce a bottom-up file, and the expectations
            // below would then be the wrong way round.
            if (header == kCore && topDown) continue;
            DibFile f = {header, 24, kRgb, {}, {}, {0x010203}, topDown};
            // One 24-bit pixel is 3 bytes padded to 4, so the last row's blue byte lies 4 from the
            // end and its colour becomes 0x0102EE.
            std::vector<uint8_t> bytes = Write(f, 2);
            // The second row in the file is made different from the first.
            bytes[bytes.size() - 4] = 0xEE;
            DibPicture picture = {};
            ASSERT_TRUE(DibDecode(bytes.data(), bytes.size(), &picture));
            ASSERT_EQ(picture.height, 2);
            const uint32_t second = 0x0102EE, first = 0x010203;
            EXPECT_EQ(picture.pixels[0], topDown ? first : second) << header;
            EXPECT_EQ(picture.pixels[1], topDown ? second : first) << header;
        }
}

TEST(DibDecode, ARefusalLeavesThePictureUntouched) {
    // Distinct non-zero contents make even a reset to zero visible.
    DibPicture picture = {7, 9, {1, 2, 3}};
    std::vector<uint8_t> bytes = Write({kInfo, 8, kRle8, {}, kPalette, {0}, false});
    EXPECT_FALSE(DibDecode(bytes.data(), bytes.size(), &picture));
    EXPECT_FALSE(DibDecode(nullptr, 0, &picture));
    EXPECT_EQ(picture.width, 7);
    EXPECT_EQ(picture.height, 9);
    EXPECT_EQ(picture.pixels, (std::vector<uint32_t>{1, 2, 3}));
}

}   // namespace
