// The touches on a desktop window as the one stylus, as a phone's keyboard
// takes them: the newest touch down is the stylus. A touch that lands while
// another is down lifts that one first, at its last point, as a lifted
// stylus would be, and then presses; the lifted touch's later motion and
// lift are no stylus. Keys act on press, so each touch acts once, in the
// order the touches landed. The host turns the steps into stylus messages
// at its own positions (surface-local, in whatever unit it keeps).
#pragma once

#include <cstdint>

#include "platform/host_seam.h"

// The touch that is the stylus, while there is one: its id and last position.
struct DesktopTouch {
    bool down;
    int32_t id;
    double x, y;
};

// One stylus message a touch event gives: WM_LBUTTONDOWN, WM_MOUSEMOVE or
// WM_LBUTTONUP at (x, y).
struct DesktopTouchStep {
    UINT message;
    double x, y;
};

// At most two steps come of one event (a lift, then a press).
constexpr int kDesktopTouchSteps = 2;

// Each takes one event of the window's touch device, updates the stylus
// touch and fills steps with what the stylus does, in order; returns their
// number. Ids are the device's.
int DesktopTouchDown(DesktopTouch* touch, int32_t id, double x, double y, DesktopTouchStep* steps);
int DesktopTouchMotion(DesktopTouch* touch, int32_t id, double x, double y, DesktopTouchStep* steps);
int DesktopTouchUp(DesktopTouch* touch, int32_t id, DesktopTouchStep* steps);
// The device's touches all ended otherwise (taken over by a gesture, or
// the device went away): the stylus lifts where it was.
int DesktopTouchCancel(DesktopTouch* touch, DesktopTouchStep* steps);
