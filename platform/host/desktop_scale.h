// The scale rule both desktop hosts follow, kept free of any window system
// so that it can be tested over tables of desktops:
//  - the start scale: 2 x max(1, round(Xft.dpi / 96)) on X11, 2 without
//    Xft.dpi; on Wayland the window is 480 x 640 logical at start (scale 2)
//    and the compositor's scale decides its pixels;
//  - the scale the user last resized to (window_state) overrides that, and
//    $VAZUVEVO2_SCALE overrides both;
//  - whichever it is, it is reduced to the largest whole scale whose window
//    fits nine tenths of the work area (no reduction when it is unknown);
//  - on Wayland with fractional scale, the buffer is the logical size times
//    the scale, and the picture is drawn into it at the largest whole scale
//    that fits, centred.
#pragma once

#include <cstdint>

// 2 x max(1, round(dpi / 96)), within 1 to kMaxScale; 2 for dpi <= 0.
int DesktopStartScaleFromDpi(double xftDpi);

// The largest scale, at most asked and at least 1, whose 240s x 320s window
// fits nine tenths of a work area of width x height (either <= 0: unknown,
// asked is kept).
int DesktopScaleToFit(int asked, int areaWidth, int areaHeight);

// The start scale: $VAZUVEVO2_SCALE (environment, 0 when unset) over the
// remembered one (remembered, 0 when none) over the desktop's (start); then
// reduced to fit the work area. When a scale asked for by the environment or
// remembered is reduced, one line on standard error says so.
int DesktopChooseScale(int environment, int remembered, int start, int areaWidth, int areaHeight);

// A buffer for a logical window at a fractional scale (wp_fractional_scale_v1:
// scale120 is the scale times 120): the buffer's size, the logical size
// times the scale rounded half away from zero, and the picture in it. An
// odd slack leaves its extra pixel on the right or bottom. A buffer smaller
// than the scale-1 picture has it at its corner, cut, with no margins.
struct FractionalLayout {
    int bufferWidth, bufferHeight;
    int pictureScale;                // the largest whole scale that fits the buffer, 1 at least
    int marginLeft, marginTop;       // the centred picture's corner in the buffer
    int marginRight, marginBottom;   // what is left on the other sides
};
FractionalLayout DesktopFractionalLayout(int logicalWidth, int logicalHeight, uint32_t scale120);
