// The on-screen keyboard's picture (bitmap 2001) drawn at a scale, from the
// layout and legends of res/keyboard_layout.h and the two faces the build
// embeds (res/keyboard-sans.ttf, res/keyboard-sans-condensed.ttf). The
// program draws it for every screen scale above 1; mkkeyboard draws the
// same into the .bmp files kept in res/.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kKeyboardPictureMaxScale = 8;

// The picture for a screen of `scale` pixels per unit (1 to
// kKeyboardPictureMaxScale) as the bytes of a 1-bit .bmp, black legends and
// frames on white. Returns the bytes the file takes, and writes them to
// `out` only when `capacity` holds them; 0 when it cannot be drawn (a scale
// out of range, a face that fails to open or lacks a legend's glyph, a
// legend that does not fit its key: KeyboardPictureFault says which).
size_t DrawKeyboardPicture(int scale, uint8_t* out, size_t capacity);

// The largest pixel size from 13 down to 7 at which every word legend
// fits its key at scale 1 (7 when none does; 0 when the faces do not open):
// what kLegendWordSize must be.
int KeyboardPictureWordSize();

// What kept the last drawing from being made, or null when it was made.
const char* KeyboardPictureFault();

// The characters the legends need from each face, as UTF-8: what the
// embedded faces must hold.
const char* KeyboardPictureCharacters(bool condensed);
