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
};

// Decode a whole .bmp file: the core header or BITMAPINFOHEADER and its
// later versions; 1, 4 and 8 bits per pixel through the palette, 16, 24 and
// 32 as BI_RGB or (16 and 32) BI_BITFIELDS; rows bottom-up or top-down.
// False, with out untouched, for anything else: compressed rows, a picture
// wider or taller than kDibMaxSide, a pixel naming a colour the palette
// lacks, sizes and offsets that reach past the bytes.
bool DibDecode(const uint8_t* bytes, size_t size, DibPicture* out);
