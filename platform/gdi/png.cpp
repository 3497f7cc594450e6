// Writing the screen as a PNG file (libpng), rows top to bottom: 8-bit
// palette indexes when the picture has at most 256 colours (the screen
// almost always has), else 8-bit RGB. Either reads back as the same pixels.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A picture of up to 256 colours as palette indexes, the palette in the
// order the colours first appear; false for more colours. Most neighbours
// share a colour, so the last one is tried before the table.
bool Palettize(const uint32_t* pixels, size_t count, std::vector<png_color>* palette, std::vector<png_byte>* indexes) {
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;   // no 0x00RRGGBB colour
    constexpr int kSlotBits = 10;
    uint32_t colours[1 << kSlotBits];
    png_byte slotIndex[1 << kSlotBits];
    std::memset(colours, 0xFF, sizeof colours);
    palette->clear();
    indexes->resize(count);
    uint32_t last = kEmpty;
    png_byte lastIndex = 0;
    for (size_t i = 0; i < count; i++) {
        uint32_t p = pixels[i] & 0xFFFFFF;
        if (p != last) {
            uint32_t slot = (p * 2654435761u) >> (32 - kSlotBits);
            while (colours[slot] != p && colours[slot] != kEmpty) slot = (slot + 1) & ((1u << kSlotBits) - 1);
            if (colours[slot] == kEmpty) {
                if (palette->size() == 256) return false;
                colours[slot] = p;
                slotIndex[slot] = static_cast<png_byte>(palette->size());
                palette->push_back(
                    png_color{static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8), static_cast<png_byte>(p)});
            }
            last = p;
            lastIndex = slotIndex[slot];
        }
        (*indexes)[i] = lastIndex;
    }
    return true;
}

// libpng reports errors by longjmp; this frame holds nothing that needs
// destroying, so the jump only has to reach the cleanup below.
// An empty palette writes RGB rows.
bool WriteRows(FILE* file, const std::vector<png_bytep>& rows, int width, int height,
               const std::vector<png_color>& palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8,
                 palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Shots are made while a user or a test waits; the screen's flat areas
    // pack well at zlib's fastest level with one cheap filter, or none for
    // palette indexes (whose differences mean nothing). An 8 KB window
    // (dozens of rows back) and a small hash find the same repeats as
    // zlib's defaults, with a quarter of the memory to set up and touch.
    png_set_compression_level(png, 1);
    png_set_compression_window_bits(png, 13);
    png_set_compression_mem_level(png, 5);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, palette.empty() ? PNG_FILTER_SUB : PNG_FILTER_NONE);
    // Every index is below the palette's size by construction (Palettize):
    // libpng's scan of each row for larger ones is spared.
    png_set_check_for_invalid_index(png, 0);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}   // namespace

bool SavePng(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !pixels || width <= 0 || height <= 0 || width > 1 << 14 || height > 1 << 14) return false;
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<png_color> palette;
    std::vector<png_byte> bytes;
    int bytesPerPixel = 1;
    if (!Palettize(pixels, count, &palette, &bytes)) {
        palette.clear();
        bytesPerPixel = 3;
        bytes.resize(count * 3);
        for (size_t i = 0; i < count; i++) {
            bytes[i * 3] = (png_byte)(pixels[i] >> 16);
            bytes[i * 3 + 1] = (png_byte)(pixels[i] >> 8);
            bytes[i * 3 + 2] = (png_byte)pixels[i];
        }
    }
    std::vector<png_bytep> rows((size_t)height);
    for (int y = 0; y < height; y++) rows[y] = bytes.data() + (size_t)y * width * bytesPerPixel;
    FILE* file = fopen(path, "wb");
    if (!file) return false;
    bool ok = WriteRows(file, rows, width, height, palette);
    ok = fclose(file) == 0 && ok;
    if (!ok) remove(path);
    return ok;
}
