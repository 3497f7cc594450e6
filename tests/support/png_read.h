// Reading back the screenshots that the headless host writes, for tests that
// check the picture itself, and writing a picture (reference shots) and
// comparing with one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB, rows top to bottom

    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// False when the file is missing or no PNG.
bool ReadPng(const std::string& path, Picture* picture);
bool WritePng(const std::string& path, const Picture& picture);

// The part of p from pixel (left, top), width x height pixels, all inside p.
Picture CropPicture(const Picture& p, int left, int top, int width, int height);
// How picture differs from the reference shot in the PNG file: "" when
// pixel for pixel the same, else what differs. With update the file is
// written from picture instead ("" when that worked).
std::string UnlikeReference(const Picture& picture, const std::string& reference, bool update);
