// The touches as the one stylus (desktop_touch.h): the newest touch down.
#include "platform/host/desktop_touch.h"

#include <cassert>

namespace {

int Lift(DesktopTouch* touch, DesktopTouchStep* steps) {
    if (!touch->down) return 0;
    steps[0] = {WM_LBUTTONUP, touch->x, touch->y};
    touch->down = false;
    return 1;
}

}   // namespace

int DesktopTouchDown(DesktopTouch* touch, int32_t id, double x, double y, DesktopTouchStep* steps) {
    int count = Lift(touch, steps);
    *touch = {true, id, x, y};
    steps[count++] = {WM_LBUTTONDOWN, x, y};
    assert(count <= kDesktopTouchSteps);
    return count;
}

int DesktopTouchMotion(DesktopTouch* touch, int32_t id, double x, double y, DesktopTouchStep* steps) {
    if (!touch->down || id != touch->id) return 0;
    touch->x = x;
    touch->y = y;
    steps[0] = {WM_MOUSEMOVE, x, y};
    return 1;
}

int DesktopTouchUp(DesktopTouch* touch, int32_t id, DesktopTouchStep* steps) {
    if (!touch->down || id != touch->id) return 0;
    return Lift(touch, steps);
}

int DesktopTouchCancel(DesktopTouch* touch, DesktopTouchStep* steps) { return Lift(touch, steps); }
