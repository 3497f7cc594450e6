// The picture in a desktop window of any size, shared by the X11 and Wayland
// hosts: the layer draws at the largest whole scale whose picture fits the
// buffer, centred, with plain margins around it; the host's buffers receive
// only what changed since each was last sent; a pointer position in the
// buffer maps back through the picture's position to device units.
//
// A frame describes one window buffer size. A host keeps one DesktopFrame
// and one DesktopBuffer for each of its (two, double-buffered) pixel buffers.
#pragma once

#include <cstdint>

#include "platform/host_seam.h"

constexpr uint32_t kDesktopMarginColour = 0x303030;

struct DesktopFrame {
    int width, height;   // the buffer, in its pixels
    int scale;           // the layer's scale, 1 to kMaxScale
    POINT offset;        // the picture's top-left corner in the buffer
};

// What one buffer still lacks: the areas (buffer pixels) that changed since
// it was last filled, or all of it (margins included).
struct DesktopBuffer {
    uint32_t* pixels;   // xRGB, width x height, stride in pixels
    int stride;
    bool whole;
    int areaCount;
    RECT areas[kScreenChangedAreas];
};

// The buffer is width x height now: the scale that fits (ScreenSetScale when
// it changes) and the centred offset, clamped to the buffer's corner when the
// picture is larger. Every buffer then needs filling whole: the host marks
// each (DesktopBufferNeedsWhole) as it makes them at the new size.
void DesktopFrameLayout(DesktopFrame* frame, int width, int height);

// The buffer lost its contents (new, resized, or exposed): the next fill
// writes all of it, margins included.
void DesktopBufferNeedsWhole(DesktopBuffer* buffer);

// Composes what waits (ScreenPixels), takes what the layer composed anew
// (ScreenTakeChanged) and adds it, in buffer pixels clipped to the buffer,
// to each of the count buffers' pending areas. A host collects for all its
// buffers at once, so a change seen while one is busy still reaches it.
void DesktopFrameCollect(const DesktopFrame& frame, DesktopBuffer* buffers, int count);

// Fills one buffer with what it lacks from ScreenPixels (the margins too
// when whole) and empties its pending areas. sent gets the rectangles that
// were written (buffer pixels; at most kScreenChangedAreas, a whole fill is
// one rectangle, the buffer), and their number is returned: the host sends
// or damages just those.
int DesktopFrameFill(const DesktopFrame& frame, DesktopBuffer* buffer, RECT* sent);

// A pointer at (x, y) in buffer pixels, as the stylus (InputStylus),
// clamped to the screen.
void DesktopFrameStylus(const DesktopFrame& frame, UINT message, int x, int y);
