// The Wayland seat: the pointer and the touches as the stylus (the newest
// touch, desktop_touch.h), the keyboard's keymap, keys, modifiers and repeat
// (desktop_keys.h), and the cursor from the theme (wayland-cursor). Devices
// come and go with the seat's capabilities; a compositor with no seat gives
// no input at all.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/environment.h"
#include "platform/host/desktop_keys.h"
#include "platform/host/desktop_touch.h"
#include "platform/host/wayland_host.h"

namespace {

wl_pointer* g_pointer;
wl_keyboard* g_keyboard;
wl_touch* g_touch;
uint32_t g_serial;

// The stylus: the pointer with its left button down, or the newest touch
// (desktop_touch.h).
// The client's pointer also reports on libdecor's frame surfaces: only what
// happens over the window's own surface is the stylus.
double g_pointerX, g_pointerY;   // surface-local, logical pixels
bool g_pointerOnWindow;
bool g_leftDown;
DesktopTouch g_touchStylus;

// The cursor, loaded at the first pointer enter at the window's scale.
wl_cursor_theme* g_cursorTheme;
wl_surface* g_cursorSurface;
int g_cursorScale;
const char* const kCursorNames[] = {"left_ptr", "default"};
constexpr int kCursorSize = 24;

// A logical position on the surface as the stylus on the device screen.
void Stylus(UINT message, double x, double y) {
    if (g_window.logicalWidth <= 0 || g_window.logicalHeight <= 0) return;
    int bx = (int)(x * g_window.bufferWidth / g_window.logicalWidth);
    int by = (int)(y * g_window.bufferHeight / g_window.logicalHeight);
    DesktopFrameStylus(g_window.frame, message, bx, by);
}

// ---------------------------------------------------------------- the cursor

int CursorScale() {
    if (g_window.fractional && g_window.scale120) return (int)((g_window.scale120 + 119) / 120);
    return g_window.outputScale > 0 ? g_window.outputScale : 1;
}

wl_cursor_image* CursorImage(int scale) {
    if (g_cursorTheme && scale != g_cursorScale) {
        wl_cursor_theme_destroy(g_cursorTheme);
        g_cursorTheme = nullptr;
    }
    if (!g_cursorTheme) {
        g_cursorTheme = wl_cursor_theme_load(EnvironmentValue(EnvName::kXcursorTheme), kCursorSize * scale, g_wl.shm);
        g_cursorScale = scale;
    }
    if (!g_cursorTheme) return nullptr;
    for (const char* name : kCursorNames) {
        wl_cursor* cursor = wl_cursor_theme_get_cursor(g_cursorTheme, name);
        if (cursor && cursor->image_count > 0) return cursor->images[0];
    }
    return nullptr;
}

void SetCursor(wl_pointer* pointer, uint32_t serial) {
    int scale = CursorScale();
    wl_cursor_image* image = CursorImage(scale);
    // A buffer scale must divide the image: a theme without the size asked
    // for gives its nearest, which is then shown at scale 1.
    if (image && (image->width % scale || image->height % scale)) image = CursorImage(scale = 1);
    wl_buffer* buffer = image ? wl_cursor_image_get_buffer(image) : nullptr;
    if (!buffer) return;
    if (!g_cursorSurface) g_cursorSurface = wl_compositor_create_surface(g_wl.compositor);
    wl_surface_set_buffer_scale(g_cursorSurface, scale);
    wl_surface_attach(g_cursorSurface, buffer, 0, 0);
    wl_surface_damage_buffer(g_cursorSurface, 0, 0, (int32_t)image->width, (int32_t)image->height);
    wl_surface_commit(g_cursorSurface);
    wl_pointer_set_cursor(pointer, serial, g_cursorSurface, (int32_t)image->hotspot_x / scale,
                          (int32_t)image->hotspot_y / scale);
}

// ---------------------------------------------------------------- the pointer

void OnPointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    g_pointerOnWindow = surface == g_window.surface;
    if (!g_pointerOnWindow) return;
    g_pointerX = wl_fixed_to_double(x);
    g_pointerY = wl_fixed_to_double(y);
    SetCursor(pointer, serial);
}
void OnPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {
    // Observed on weston: a press that starts a move or resize by the
    // compositor ends with a leave and no release. The stylus lifts.
    if (g_pointerOnWindow && g_leftDown) Stylus(WM_LBUTTONUP, g_pointerX, g_pointerY);
    g_pointerOnWindow = false;
    g_leftDown = false;
}
void OnPointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (!g_pointerOnWindow) return;
    g_pointerX = wl_fixed_to_double(x);
    g_pointerY = wl_fixed_to_double(y);
    if (g_leftDown) Stylus(WM_MOUSEMOVE, g_pointerX, g_pointerY);
}
void OnPointerButton(void*, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    if (button != BTN_LEFT || !g_pointerOnWindow) return;
    bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (down) g_serial = serial;
    if (down == g_leftDown) return;
    g_leftDown = down;
    Stylus(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, g_pointerX, g_pointerY);
}
void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void OnPointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {
    OnPointerEnter, OnPointerLeave,      OnPointerMotion,   OnPointerButton,       OnPointerAxis,
    OnPointerFrame, OnPointerAxisSource, OnPointerAxisStop, OnPointerAxisDiscrete, OnPointerAxisValue120};

// ---------------------------------------------------------------- touch

// The steps of one touch event (desktop_touch.h), as the stylus.
void TouchSteps(const DesktopTouchStep* steps, int count) {
    for (int i = 0; i < count; i++) Stylus(steps[i].message, steps[i].x, steps[i].y);
}

void OnTouchDown(void*, wl_touch*, uint32_t serial, uint32_t, wl_surface* surface, int32_t id, wl_fixed_t x,
                 wl_fixed_t y) {
    // A touch on libdecor's frame is the compositor's business, not the stylus.
    if (surface != g_window.surface) return;
    g_serial = serial;
    DesktopTouchStep steps[kDesktopTouchSteps];
    TouchSteps(steps, DesktopTouchDown(&g_touchStylus, id, wl_fixed_to_double(x), wl_fixed_to_double(y), steps));
}
void OnTouchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t id) {
    DesktopTouchStep steps[kDesktopTouchSteps];
    TouchSteps(steps, DesktopTouchUp(&g_touchStylus, id, steps));
}
void OnTouchMotion(void*, wl_touch*, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
    DesktopTouchStep steps[kDesktopTouchSteps];
    TouchSteps(steps, DesktopTouchMotion(&g_touchStylus, id, wl_fixed_to_double(x), wl_fixed_to_double(y), steps));
}
void OnTouchFrame(void*, wl_touch*) {}
void OnTouchCancel(void*, wl_touch*) {
    // The compositor took the touches over (a gesture): the stylus lifts.
    DesktopTouchStep steps[kDesktopTouchSteps];
    TouchSteps(steps, DesktopTouchCancel(&g_touchStylus, steps));
}
void OnTouchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}
const wl_touch_listener kTouchListener = {OnTouchDown,   OnTouchUp,    OnTouchMotion,     OnTouchFrame,
                                          OnTouchCancel, OnTouchShape, OnTouchOrientation};

// ---------------------------------------------------------------- the keyboard

void OnKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    // The compositor shares the keymap read-only: a private mapping.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    const char* chars = static_cast<const char*>(text);
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(DesktopKeysContext(), chars, strnlen(chars, size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
    if (!state) {
        if (keymap) xkb_keymap_unref(keymap);
        return;
    }
    DesktopKeysSetKeymap(keymap, state);
}
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) { g_serial = serial; }
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { DesktopKeysReleaseAll(); }
void OnKey(void*, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    g_serial = serial;
    DesktopKeysKey(key + 8, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    DesktopKeysUpdateMask(depressed, latched, locked, group);
}
void OnRepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delay) { DesktopKeysSetRepeat(rate, delay); }
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

// ---------------------------------------------------------------- the seat

void OnCapabilities(void*, wl_seat* seat, uint32_t caps) {
    bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD,
         touch = caps & WL_SEAT_CAPABILITY_TOUCH;
    if (pointer && !g_pointer) {
        g_pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(g_pointer, &kPointerListener, nullptr);
    } else if (!pointer && g_pointer) {
        wl_pointer_release(g_pointer);
        g_pointer = nullptr;
        g_pointerOnWindow = false;
        g_leftDown = false;
    }
    if (keyboard && !g_keyboard) {
        g_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(g_keyboard, &kKeyboardListener, nullptr);
    } else if (!keyboard && g_keyboard) {
        DesktopKeysReleaseAll();
        wl_keyboard_release(g_keyboard);
        g_keyboard = nullptr;
    }
    if (touch && !g_touch) {
        g_touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(g_touch, &kTouchListener, nullptr);
    } else if (!touch && g_touch) {
        // The device went away with a touch down: the stylus lifts.
        OnTouchCancel(nullptr, g_touch);
        wl_touch_release(g_touch);
        g_touch = nullptr;
    }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

}   // namespace

void WaylandInputStart() {
    if (g_wl.seat) wl_seat_add_listener(g_wl.seat, &kSeatListener, nullptr);
}

uint32_t WaylandInputSerial() { return g_serial; }

void WaylandInputDestroy() {
    if (g_pointer) wl_pointer_release(g_pointer);
    if (g_keyboard) wl_keyboard_release(g_keyboard);
    if (g_touch) wl_touch_release(g_touch);
    if (g_cursorSurface) wl_surface_destroy(g_cursorSurface);
    if (g_cursorTheme) wl_cursor_theme_destroy(g_cursorTheme);
    if (g_wl.seat) wl_seat_release(g_wl.seat);
    g_pointer = nullptr;
    g_keyboard = nullptr;
    g_touch = nullptr;
    g_cursorSurface = nullptr;
    g_cursorTheme = nullptr;
    g_wl.seat = nullptr;
}
