// Writing the screen as a PNG file (libpng): 8-bit RGB, rows top to bottom.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// libpng reports errors by longjmp; this frame holds nothing that needs
// destroying, so the jump only has to reach the cleanup below.
bool WriteRows(FILE* file, const std::vector<png_bytep>& rows, int width, int height) {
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
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Shots are made while a user or a test waits; the screen's flat areas
    // pack well at zlib's fastest level with one cheap filter.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}   // namespace

bool SavePng(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !pixels || width <= 0 || height <= 0 || width > 1 << 14 || height > 1 << 14) return false;
    std::vector<png_byte> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < (size_t)width * height; i++) {
        rgb[i * 3] = (png_byte)(pixels[i] >> 16);
        rgb[i * 3 + 1] = (png_byte)(pixels[i] >> 8);
        rgb[i * 3 + 2] = (png_byte)pixels[i];
    }
    std::vector<png_bytep> rows((size_t)height);
    for (int y = 0; y < height; y++) rows[y] = rgb.data() + (size_t)y * width * 3;
    FILE* file = fopen(path, "wb");
    if (!file) return false;
    bool ok = WriteRows(file, rows, width, height);
    ok = fclose(file) == 0 && ok;
    if (!ok) remove(path);
    return ok;
}
