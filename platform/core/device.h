// The device's screen as every part of the layer sees it: its size, the two
// bars the shell keeps along its edges, and the block of pixels that windows
// and drawing share.
//
// Sizes and coordinates are device units (the handheld's 240 x 320 pixels)
// everywhere the program looks. The pixels behind them are physical: the
// screen has kScreenWidth x kScreenHeight device units of scale x scale
// pixels each, as the handheld's high-resolution models had.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr int kTopBarHeight = 26;    // title of the foreground window
constexpr int kMenuBarHeight = 26;   // the menu bar along the bottom
constexpr int kMaxScale = 8;         // physical pixels per device unit, 1 to this

// A block of 32-bit pixels, 0x00RRGGBB, rows top to bottom.
struct Surface {
    uint32_t* pixels;
    int width;
    int height;
    int stride;   // in pixels
};
