// The scale rule of the desktop hosts (desktop_scale.h): the start scale
// from the desktop's resolution, what overrides it, the reduction to fit the
// work area, and the picture in a buffer at a fractional scale. Plain
// arithmetic on numbers the hosts read from their window system.
#include "platform/host/desktop_scale.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "platform/core/device.h"

namespace {

// Nine tenths of the work area, kept in integers: a side of length fits
// when 10 x length <= 9 x area.
bool FitsNineTenths(int length, int area) { return 10LL * length <= 9LL * area; }

// The largest whole scale, 1 to kMaxScale, whose picture fits width x
// height; 0 when even scale 1 does not.
int LargestWholeScale(int width, int height) {
    int scale = 0;
    while (scale < kMaxScale && kScreenWidth * (scale + 1) <= width && kScreenHeight * (scale + 1) <= height) scale++;
    return scale;
}

// A length times scale120 / 120, rounded half away from zero as
// wp_fractional_scale_v1 asks (lengths are never negative here).
int ScaledLength(int length, uint32_t scale120) {
    assert(length >= 0);
    return static_cast<int>((static_cast<int64_t>(length) * scale120 + 60) / 120);
}

}   // namespace

int DesktopStartScaleFromDpi(double xftDpi) {
    if (!(xftDpi > 0) || !std::isfinite(xftDpi)) return 2;
    double steps = std::round(xftDpi / 96.0);   // halves go up, as lround does
    if (steps < 1) steps = 1;
    if (steps > kMaxScale) steps = kMaxScale;
    int scale = 2 * static_cast<int>(steps);
    return scale > kMaxScale ? kMaxScale : scale;
}

int DesktopScaleToFit(int asked, int areaWidth, int areaHeight) {
    assert(asked >= 1 && asked <= kMaxScale);
    if (areaWidth <= 0 || areaHeight <= 0) return asked;
    int scale = asked;
    while (scale > 1 &&
           !(FitsNineTenths(kScreenWidth * scale, areaWidth) && FitsNineTenths(kScreenHeight * scale, areaHeight)))
        scale--;
    return scale;
}

int DesktopChooseScale(int environment, int remembered, int start, int areaWidth, int areaHeight) {
    assert(environment >= 0 && environment <= kMaxScale);
    assert(remembered >= 0 && remembered <= kMaxScale);
    assert(start >= 1 && start <= kMaxScale);
    const char* from = nullptr;   // who asked, when the user did
    int asked = start;
    if (environment > 0) {
        asked = environment;
        from = "from VAZUVEVO2_SCALE";
    } else if (remembered > 0) {
        asked = remembered;
        from = "remembered";
    }
    int scale = DesktopScaleToFit(asked, areaWidth, areaHeight);
    if (scale < asked && from) {
        std::fprintf(stderr,
                     "vazuvevo2: scale %d (%s) reduced to %d: its %d x %d window does not fit nine tenths of the "
                     "%d x %d work area\n",
                     asked, from, scale, kScreenWidth * asked, kScreenHeight * asked, areaWidth, areaHeight);
    }
    return scale;
}

FractionalLayout DesktopFractionalLayout(int logicalWidth, int logicalHeight, uint32_t scale120) {
    assert(logicalWidth >= 0 && logicalHeight >= 0);
    assert(scale120 > 0);
    if (scale120 == 0) scale120 = 120;
    FractionalLayout layout{};
    layout.bufferWidth = ScaledLength(logicalWidth, scale120);
    layout.bufferHeight = ScaledLength(logicalHeight, scale120);
    int scale = LargestWholeScale(layout.bufferWidth, layout.bufferHeight);
    layout.pictureScale = scale > 0 ? scale : 1;
    if (scale == 0) return layout;   // a buffer below scale 1: the picture is cut at the right and bottom
    int slackX = layout.bufferWidth - kScreenWidth * scale;
    int slackY = layout.bufferHeight - kScreenHeight * scale;
    layout.marginLeft = slackX / 2;
    layout.marginTop = slackY / 2;
    layout.marginRight = slackX - layout.marginLeft;
    layout.marginBottom = slackY - layout.marginTop;
    return layout;
}
