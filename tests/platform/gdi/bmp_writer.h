// Writes small uncompressed .bmp files (BITMAPINFOHEADER, 1/4/8/24/32 bits
// per pixel) whose every pixel the test knows, and names the offsets of the
// header fields that the lying-file cases overwrite.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi.h"

// Builds test bitmaps in memory, deriving pixels from formulas so that a reader can work out the
// expected colour without decoding the file. WriteTestBmp stores palette indices from PixelIndex
// or packed colours from TestPixel, and TestPixel resolves the same indices through PaletteColour,
// so writer and expectation stay in step. The constants are byte offsets from the start of the
// file, where PutLe can overwrite a field afterwards.
constexpr size_t kBmpWidthAt = 18, kBmpHeightAt = 22, kBmpBitsAt = 28, kBmpColoursUsedAt = 46;
constexpr size_t kBmpDataOffsetAt = 10;

// The colour of pixel (x, y) of the test picture of that depth, 0x00RRGGBB.
inline uint32_t PaletteColour(int bpp, int index) {
    if (bpp == 1) return index ? 0x00FFFFFFu : 0;
    return (uint32_t)((index * 53) & 0xFF) << 16 | (uint32_t)((index * 101) & 0xFF) << 8 |
           (uint32_t)((index * 37 + 9) & 0xFF);
}
// An 8-bit picture has 40 colours, not 256, so the header must state the count, and indices from
// 40 up have no palette entry.
inline int PaletteSize(int bpp) { return bpp == 1 ? 2 : bpp == 4 ? 16 : 40; }
inline int PixelIndex(int bpp, int x, int y) { return (x * 3 + y * 5 + x * y) % PaletteSize(bpp); }
inline uint32_t TestPixel(int bpp, int x, int y) {
    if (bpp <= 8) return PaletteColour(bpp, PixelIndex(bpp, x, y));
    return (uint32_t)((x * 19) & 0xFF) << 16 | (uint32_t)((y * 23) & 0xFF) << 8 | (uint32_t)(((x ^ y) * 11) & 0xFF);
}

inline void PutLe(std::vector<BYTE>* out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) (*out)[at + i] = (BYTE)(value >> (8 * i));
}

inline std::vector<BYTE> WriteTestBmp(int bpp, int width, int height, bool topDown = false) {
    int colours = bpp <= 8 ? PaletteSize(bpp) : 0;
    // Rows are padded to whole 32-bit units: 3 pixels at 24 bits are 72 bits, and (72 + 31) / 32 *
    // 4 = 12 bytes.
    size_t stride = ((size_t)width * bpp + 31) / 32 * 4;
    size_t dataAt = 14 + 40 + 4 * (size_t)colours;
    std::vector<BYTE> out(dataAt + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe(&out, 2, (uint32_t)out.size(), 4);
    PutLe(&out, kBmpDataOffsetAt, (uint32_t)dataAt, 4);
    PutLe(&out, 14, 40, 4);
    PutLe(&out, kBmpWidthAt, (uint32_t)width, 4);
    PutLe(&out, kBmpHeightAt, (uint32_t)(topDown ? -height : height), 4);
    PutLe(&out, 26, 1, 2);
    PutLe(&out, kBmpBitsAt, (uint32_t)bpp, 2);
    PutLe(&out, 34, (uint32_t)(stride * height), 4);
    PutLe(&out, kBmpColoursUsedAt, (uint32_t)colours, 4);
    for (int i = 0; i < colours; i++) PutLe(&out, 54 + 4 * i, PaletteColour(bpp, i), 4);
    for (int y = 0; y < height; y++) {
        size_t row = dataAt + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; x++) {
            if (bpp <= 8) {
                int index = PixelIndex(bpp, x, y);
                size_t bit = (size_t)x * bpp;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0.
                out[row + bit / 8] |= (BYTE)(index << (8 - bpp - bit % 8));
            } else {
                uint32_t p = TestPixel(bpp, x, y);
                PutLe(&out, row + (size_t)x * (bpp / 8), bpp == 32 ? p | 0xFF000000u : p, bpp / 8);
            }
        }
    }
    return out;
}
