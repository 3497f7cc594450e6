// The picture in a desktop window's buffers (see desktop_frame.h): the
// layout of the layer's picture in a buffer of any size, what each of the
// host's buffers still lacks, filling a buffer from the composed screen,
// and the pointer mapped back to device units.
//
// A buffer's pending areas are kept in its own pixels, clipped to it, and
// apart while they are few, as the window manager keeps its changed areas
// (ScreenAreaAdd).
#include "platform/host/desktop_frame.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// The picture's rectangle in the buffer, clipped to it.
RECT PictureInBuffer(const DesktopFrame& frame) {
    RECT picture{frame.offset.x, frame.offset.y, frame.offset.x + kScreenWidth * frame.scale,
                 frame.offset.y + kScreenHeight * frame.scale};
    RECT bounds{0, 0, frame.width, frame.height}, clipped;
    if (!IntersectRect(&clipped, &picture, &bounds)) return RECT{};
    return clipped;
}

void FillRectWith(DesktopBuffer* buffer, const RECT& r, uint32_t colour) {
    for (int y = r.top; y < r.bottom; y++)
        std::fill_n(buffer->pixels + (size_t)y * buffer->stride + r.left, r.right - r.left, colour);
}

// Copies r (buffer pixels, inside the picture) from the composed picture.
void CopyPicture(const DesktopFrame& frame, const uint32_t* picture, DesktopBuffer* buffer, const RECT& r) {
    const size_t from = (size_t)kScreenWidth * frame.scale;
    for (int y = r.top; y < r.bottom; y++)
        std::memcpy(buffer->pixels + (size_t)y * buffer->stride + r.left,
                    picture + (size_t)(y - frame.offset.y) * from + (r.left - frame.offset.x),
                    sizeof(uint32_t) * (r.right - r.left));
}

// A buffer coordinate through the picture's position and scale to a device
// unit, clamped to 0 .. limit - 1.
int DeviceCoordinate(int bufferCoordinate, int offset, int scale, int limit) {
    int from = bufferCoordinate - offset;
    int unit = from >= 0 ? from / scale : -((-from + scale - 1) / scale);
    return std::clamp(unit, 0, limit - 1);
}

}   // namespace

void DesktopFrameLayout(DesktopFrame* frame, int width, int height) {
    assert(width >= 0 && height >= 0);
    int s = std::clamp(std::min(width / kScreenWidth, height / kScreenHeight), 1, kMaxScale);
    if (s != ScreenScale()) ScreenSetScale(s);
    frame->width = width;
    frame->height = height;
    frame->scale = s;
    frame->offset = POINT{std::max(0, (width - kScreenWidth * s) / 2), std::max(0, (height - kScreenHeight * s) / 2)};
}

void DesktopBufferNeedsWhole(DesktopBuffer* buffer) {
    buffer->whole = true;
    buffer->areaCount = 0;
}

void DesktopFrameCollect(const DesktopFrame& frame, DesktopBuffer* buffers, int count) {
    assert(frame.scale == ScreenScale());
    ScreenPixels();   // what waits to be composed is composed, and so taken below
    RECT changed[kScreenChangedAreas];
    int n = ScreenTakeChanged(changed, kScreenChangedAreas);
    const RECT picture = PictureInBuffer(frame);
    const int s = frame.scale;
    for (int i = 0; i < n; i++) {
        const RECT& c = changed[i];
        RECT r{c.left * s + frame.offset.x, c.top * s + frame.offset.y, c.right * s + frame.offset.x,
               c.bottom * s + frame.offset.y};
        if (!IntersectRect(&r, &r, &picture)) continue;
        for (int b = 0; b < count; b++)
            if (!buffers[b].whole) ScreenAreaAdd(buffers[b].areas, &buffers[b].areaCount, kScreenChangedAreas, r);
    }
}

int DesktopFrameFill(const DesktopFrame& frame, DesktopBuffer* buffer, RECT* sent) {
    assert(frame.scale == ScreenScale());
    assert(buffer->stride >= frame.width);
    const uint32_t* picture = ScreenPixels();
    const RECT inside = PictureInBuffer(frame);
    int count = 0;
    if (buffer->whole) {
        // The margins around the picture, then the picture itself; the
        // whole buffer is sent as one rectangle.
        const RECT margins[] = {
            {0, 0, frame.width, inside.top},
            {0, inside.bottom, frame.width, frame.height},
            {0, inside.top, inside.left, inside.bottom},
            {inside.right, inside.top, frame.width, inside.bottom},
        };
        for (const RECT& m : margins)
            if (!IsRectEmpty(&m)) FillRectWith(buffer, m, kDesktopMarginColour);
        if (!IsRectEmpty(&inside)) CopyPicture(frame, picture, buffer, inside);
        buffer->whole = false;
        buffer->areaCount = 0;
        if (frame.width > 0 && frame.height > 0) sent[count++] = RECT{0, 0, frame.width, frame.height};
        return count;
    }
    for (int i = 0; i < buffer->areaCount; i++) {
        RECT r;
        // Pending areas lie in the picture as it was laid out when they came.
        if (!IntersectRect(&r, &buffer->areas[i], &inside)) continue;
        CopyPicture(frame, picture, buffer, r);
        sent[count++] = r;
    }
    buffer->areaCount = 0;
    return count;
}

void DesktopFrameStylus(const DesktopFrame& frame, UINT message, int x, int y) {
    InputStylus(message, DeviceCoordinate(x, frame.offset.x, frame.scale, kScreenWidth),
                DeviceCoordinate(y, frame.offset.y, frame.scale, kScreenHeight));
}
