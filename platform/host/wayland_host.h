// What the parts of the Wayland host share (host_wayland.cpp and its
// wayland_*.cpp files): the compositor's globals, the window's sizes and
// scales, and the calls one part makes into another. The module has one
// window and one thread; these are plain process-wide variables.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/desktop_frame.h"

struct wl_display;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_surface;
struct wl_output;
struct wl_data_device_manager;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zxdg_decoration_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct xdg_activation_v1;

// ---------------------------------------------------------------- the connection (host_wayland.cpp)

struct WaylandGlobals {
    wl_display* display;
    wl_compositor* compositor;
    wl_shm* shm;
    xdg_wm_base* wmBase;
    wl_seat* seat;   // null: the compositor has no seat, and no input comes
    wl_data_device_manager* dataDeviceManager;
    zxdg_output_manager_v1* outputManager;
    zxdg_decoration_manager_v1* decorationManager;
    wp_viewporter* viewporter;
    wp_fractional_scale_manager_v1* fractionalScaleManager;
    xdg_activation_v1* activation;
};
extern WaylandGlobals g_wl;

// The outputs the compositor offers, with their integer scale and, through
// xdg-output, their logical size.
struct WaylandOutput {
    wl_output* output;
    zxdg_output_v1* xdgOutput;   // its logical size, where xdg-output is offered
    uint32_t name;               // the registry's name, for global_remove
    int scale;                   // wl_output.scale, 1 until told
    int logicalWidth;            // zxdg_output_v1.logical_size, 0 until told
    int logicalHeight;
    bool entered;   // the window's surface is on it
};
constexpr int kWaylandOutputs = 8;
extern WaylandOutput g_outputs[kWaylandOutputs];

// ---------------------------------------------------------------- the window (host_wayland.cpp)

struct WaylandWindow {
    wl_surface* surface;
    int logicalWidth, logicalHeight;   // the window's content, in logical pixels
    uint32_t scale120;                 // wp_fractional_scale_v1's preferred scale (0: not told)
    int outputScale;                   // the integer scale when there is no fractional scale
    bool fractional;                   // viewporter and fractional scale are both there
    int bufferWidth, bufferHeight;     // the buffer that carries it
    DesktopFrame frame;                // the picture in that buffer
    bool configured;                   // the first configure came and was acknowledged
};
extern WaylandWindow g_window;

// The window's content in logical pixels was set by the compositor (a
// configure: width or height 0 when it leaves the size to us). userResize:
// the user dragged it (not maximised, full screen or tiled), so the scale
// it comes to is remembered.
void WaylandWindowConfigured(int width, int height, bool userResize);
// xdg_toplevel.configure_bounds, before the first configure it belongs to.
void WaylandWindowBounds(int width, int height);
// The compositor or the frame asks the window to close.
void WaylandWindowCloseAsked();
// The surface entered or left an output, or an output's scale changed: the
// integer scale is worked out again.
void WaylandOutputsChanged();

// ---------------------------------------------------------------- the frame (wayland_decor.cpp)

// The toplevel around g_window.surface: plain xdg-shell with the
// compositor's decorations where xdg-decoration is offered, else libdecor.
// Its configure events come back through WaylandWindowConfigured.
bool WaylandDecorCreate(int minWidth, int minHeight);
void WaylandDecorSetTitle(const char* utf8);
void WaylandDecorDestroy();

// ---------------------------------------------------------------- the picture (wayland_present.cpp)

// The buffer size changed (g_window.bufferWidth x bufferHeight): the frame
// is laid out anew and both buffers are remade.
void WaylandPresentResize();
// Sends what changed when a buffer is free and the last frame was shown.
// True when a frame was committed.
bool WaylandPresent();
// Something waits to be sent (the screen changed, or a resize).
void WaylandPresentNeeded();
bool WaylandPresentPending();
void WaylandPresentDestroy();

// ---------------------------------------------------------------- input (wayland_input.cpp)

// The seat's pointer, keyboard and touch, once the seat is bound.
void WaylandInputStart();
void WaylandInputDestroy();
// The serial of the last input event (a key, a button or a touch), which
// the clipboard needs to claim the selection.
uint32_t WaylandInputSerial();

// ---------------------------------------------------------------- the clipboard (wayland_clipboard.cpp)

void WaylandClipboardStart();   // the seat's data device
void WaylandClipboardDestroy();
bool WaylandClipboardGet(std::u16string* text);
bool WaylandClipboardSet(const std::u16string& text);
// Claims the selection for what WaylandClipboardSet was given last (the pump).
void WaylandClipboardClaim();
