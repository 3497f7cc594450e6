// Screenshots back into pixels, and pixels into a file, through libpng's
// simplified reader and writer.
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

bool WritePng(const std::string& path, const Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)picture.width;
    image.height = (png_uint_32)picture.height;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); i++) {
        rgb[i * 3] = (unsigned char)(picture.pixels[i] >> 16);
        rgb[i * 3 + 1] = (unsigned char)(picture.pixels[i] >> 8);
        rgb[i * 3 + 2] = (unsigned char)picture.pixels[i];
    }
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

Picture CropPicture(const Picture& p, int left, int top, int width, int height) {
    Picture out;
    out.width = width;
    out.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) out.pixels.push_back(p.At(left + x, top + y));
    return out;
}

std::string UnlikeReference(const Picture& picture, const std::string& reference, bool update) {
    if (update) return WritePng(reference, picture) ? "" : "cannot write " + reference;
    Picture expected;
    if (!ReadPng(reference, &expected)) return "cannot read " + reference;
    if (expected.width != picture.width || expected.height != picture.height)
        return reference + " is " + std::to_string(expected.width) + "x" + std::to_string(expected.height) +
               ", the picture " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
    int differ = 0;
    for (size_t i = 0; i < expected.pixels.size(); i++) differ += expected.pixels[i] != picture.pixels[i];
    return differ ? std::to_string(differ) + " pixels unlike " + reference : "";
}
