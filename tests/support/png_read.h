// Reading back the screenshots that the headless host writes, for tests that
// check the picture itself, and writing a picture (reference shots).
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
