// The .bmp decoder behind SHLoadDIBitmap, LoadBitmapW and LoadIconW: bytes
// of a device-independent bitmap file in, 0x00RRGGBB pixels out. It owns
// the file format only (headers, palettes, row order, bit fields); the
// handles and the drawing stay in bitmap.cpp. The bytes may come from a
// file the user named, so nothing in them is trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture no side of which is longer than this is refused by DibDecode.
constexpr int kDibMaxSide = 4096;

struct DibPicture {
    int width, height;
    std::vector<uint32_t> pixels;   // width x height, rows top to bottom, 0x00RRGGBB
    // A 1-bit picture kept as it is (DibDecodeTwoColour), pixels empty:
    // rows top to bottom of DibBitRowBytes(width) bytes, the leftmost pixel
    // in the highest bit, the bits past the width clear.
    std::vector<uint8_t> bits = {};
    uint32_t colours[2] = {0, 0};   // 0x00RRGGBB of bit 0 and bit 1
};

inline size_t DibBitRowBytes(int width) { return (static_cast<size_t>(width) + 7) / 8; }
// Bit x of such a row: 0 or 1.
inline int DibBitAt(const uint8_t* row, int64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Decode a whole .bmp file: the core header or BITMAPINFOHEADER and its
// later versions; 1, 4 and 8 bits per pixel through the palette, 16, 24 and
// 32 as BI_RGB or (16 and 32) BI_BITFIELDS; rows bottom-up or top-down.
// False, with out untouched, for anything else: compressed rows, a picture
// wider or taller than kDibMaxSide, a pixel naming a colour the palette
// lacks, sizes and offsets that reach past the bytes.
bool DibDecode(const uint8_t* bytes, size_t size, DibPicture* out);
// The same, except that a 1-bit picture comes as its bits and its two
// colours, a thirty-second of its pixels: the same picture, for a holder
// that expands it only where it is drawn. Any other depth comes as pixels.
bool DibDecodeTwoColour(const uint8_t* bytes, size_t size, DibPicture* out);
