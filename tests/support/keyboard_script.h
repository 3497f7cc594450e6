// Driving the on-screen keyboard of the calculator through the headless
// host, by key legend: "7 * 8 =" taps the keys showing 7, ×, 8 and =; a
// legend of the second layer is written "2:sin" and taps 2ndF first.
#pragma once

#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/png_read.h"

// The keyboard window's screen rectangle, asked of the program once.
struct KeyboardRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
const KeyboardRect& KeyboardScreenRect();

// Key index of a legend of one layer ("Up", "Left", "BS", "7", ... and for
// layer 1 "Start", "End", "DEL", "sin", ... "Blank"); -1 when there is none.
int KeyIndex(int layer, const std::string& legend);

// Screen point at the centre of key index, or at (x, y) pixels of the
// keyboard window.
std::string At(int x, int y);
std::string KeyCentre(int index);

// Script lines: "tap" on each key named in the space-separated legends.
std::string Keys(const std::string& legends);

// Runs the calculator with the script, in dir (a fresh folder when empty).
HeadlessResult RunCalculator(const std::string& script, const std::string& dir = "", const HeadlessEnv& env = {});

// The keyboard part of a screenshot: 240 x 120 pixels from the keyboard's
// top-left corner, as black (true) and white (false); false in ok when a
// pixel is neither black nor white.
struct KeyboardShot {
    bool ok = false;
    std::vector<bool> black;   // 240 x 120, rows top to bottom
    bool Black(int x, int y) const { return black[(size_t)y * 240 + x]; }
};
KeyboardShot ReadKeyboardShot(const std::string& png);
// The same from a screen of 240 x 320 pixels 0x00RRGGBB, the keyboard's
// top-left corner at (left, top).
KeyboardShot ShotFromScreen(const uint32_t* screen, int left, int top);

// The bytes of a file (none when it cannot be read).
std::vector<unsigned char> ReadFileBytes(const std::string& path);
// The pixels of a bottom-up 1-bit .bmp whose palette entry 0 is black, true
// for black, rows top to bottom; none (and 0 x 0) when it is no such file.
std::vector<bool> MonoBmpPixels(const std::vector<unsigned char>& bmp, int* width, int* height);

// The built-in bitmap's pixels, true for black: 240 x 240.
const std::vector<bool>& BuiltInBitmap();
inline bool BitmapBlack(int x, int y) { return BuiltInBitmap()[(size_t)y * 240 + x]; }

// Pixels of the shot that differ from the bitmap's layer (0 or 1) with the
// given keys inverted; the first few of them described in where.
int CountMismatches(const KeyboardShot& shot, int layer, const std::vector<int>& invertedKeys, std::string* where);
