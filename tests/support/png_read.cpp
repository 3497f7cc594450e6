// Screenshots back into pixels, through libpng's simplified reader.
#include "tests/support/png_read.h"

#include <png.h>

#include <cstring>

bool ReadPng(const std::string& path, Picture* picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture->width = (int)image.width;
    picture->height = (int)image.height;
    picture->pixels.resize((size_t)picture->width * picture->height);
    for (size_t i = 0; i < picture->pixels.size(); i++) {
        const unsigned char* p = &rgb[i * 3];
        picture->pixels[i] = ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    }
    return true;
}
