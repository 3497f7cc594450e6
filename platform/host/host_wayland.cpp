// The Wayland host: the connection to the compositor and its globals, the
// window's surface and its sizes and scales, the pump and the module's entry
// points. The frame around the window is wayland_decor.cpp's, the buffers
// wayland_present.cpp's, the seat wayland_input.cpp's and the clipboard
// wayland_clipboard.cpp's.
//
// Sizes. A window at scale N is 240N x 320N logical pixels; N comes from
// the scale rule (desktop_scale.h) at the first configure, fitted to
// xdg_toplevel.configure_bounds, else to the first output's xdg-output
// logical size. Where the compositor offers wp_fractional_scale_v1 and
// wp_viewporter, the buffer is the logical size times the preferred scale
// (rounded as the protocol says) at buffer scale 1, and the viewport maps it
// back to the logical size: at 150 % a 480 x 640 window gets a 720 x 960
// buffer holding the scale-3 picture, one buffer pixel to one screen pixel.
// Without them the buffer is the logical size times the largest integer
// scale of the outputs the surface is on (wl_surface.set_buffer_scale). The
// picture lies in the buffer at the largest whole scale that fits, centred
// (desktop_frame.h). A resize by the user is followed, and the scale it
// comes to is remembered for the next start (window_state.h).
//
// The window is mapped at the first pump, so a copy that only hands over to
// the one already running never shows one. Closing the window, SIGINT and
// SIGTERM ask the program to close once the input that came before has been
// handled; with $VAZUVEVO2_SHOT_ON_EXIT set, the picture is written there
// first (without the margins).
//
// Raising. A second copy hands this one the activation token the desktop
// gave it ($XDG_ACTIVATION_TOKEN); the first copy activates its surface with
// it through xdg_activation_v1 and says on standard error
//   vazuvevo2: raise requested with an activation token
// whether or not the compositor offers xdg_activation_v1 (weston 10 does
// not), so that a run can tell the hand-over reached it.
#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <xdg-activation-v1-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/environment.h"
#include "platform/core/hosttext.h"
#include "platform/host/desktop_a11y.h"
#include "platform/host/desktop_host.h"
#include "platform/host/desktop_keys.h"
#include "platform/host/desktop_log.h"
#include "platform/host/desktop_scale.h"
#include "platform/host/desktop_wait.h"
#include "platform/host/display_failure.h"
#include "platform/host/opener.h"
#include "platform/host/wayland_host.h"
#include "platform/host/window_state.h"
#include "platform/host_seam.h"

WaylandGlobals g_wl;
WaylandOutput g_outputs[kWaylandOutputs];
WaylandWindow g_window;

namespace {

constexpr char kRaiseLine[] = "vazuvevo2: raise requested with an activation token\n";
constexpr char kLostLine[] = "vazuvevo2: the compositor closed the connection\n";

wl_registry* g_registry;
wp_viewport* g_viewport;
wp_fractional_scale_v1* g_fractionalScale;

int g_environmentScale;                  // $VAZUVEVO2_SCALE, 0 when unset
int g_windowScale;                       // N: the window is 240N x 320N logical
int g_boundsWidth, g_boundsHeight;       // configure_bounds, 0 until told
int g_floatingWidth, g_floatingHeight;   // the size to go back to from maximised
std::string g_launchToken;               // this copy's own activation token, for its first map
std::u16string g_shownTitle = u"\xFFFF";
bool g_mapped;
bool g_firstFrameShown;
bool g_lost;           // the connection failed
bool g_readPrepared;   // wl_display_prepare_read is in force around the wait

// ---------------------------------------------------------------- the outputs

WaylandOutput* OutputOf(wl_output* output) {
    for (WaylandOutput& o : g_outputs)
        if (o.output == output) return &o;
    return nullptr;
}

void OnOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                      int32_t) {}
void OnOutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void*, wl_output* output, int32_t factor) {
    if (WaylandOutput* o = OutputOf(output)) o->scale = factor > 0 ? factor : 1;
    WaylandOutputsChanged();
}
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

void OnXdgOutputPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void OnXdgOutputSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    WaylandOutput* o = static_cast<WaylandOutput*>(data);
    o->logicalWidth = width;
    o->logicalHeight = height;
}
void OnXdgOutputDone(void*, zxdg_output_v1*) {}
void OnXdgOutputName(void*, zxdg_output_v1*, const char*) {}
void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {OnXdgOutputPosition, OnXdgOutputSize, OnXdgOutputDone,
                                                    OnXdgOutputName, OnXdgOutputDescription};

void WatchLogicalSize(WaylandOutput* o) {
    if (!g_wl.outputManager || !o->output || o->xdgOutput) return;
    o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(g_wl.outputManager, o->output);
    zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o);
}

void AddOutput(uint32_t name, uint32_t version) {
    for (WaylandOutput& o : g_outputs) {
        if (o.output) continue;
        o = WaylandOutput{};
        o.name = name;
        o.scale = 1;
        o.output = static_cast<wl_output*>(
            wl_registry_bind(g_registry, name, &wl_output_interface, version < 2 ? version : 2));
        wl_output_add_listener(o.output, &kOutputListener, nullptr);
        WatchLogicalSize(&o);
        return;
    }
}

// ---------------------------------------------------------------- the registry

void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

template <typename T>
T* Bind(uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(g_registry, name, interface, offered < wanted ? offered : wanted));
}

void OnGlobal(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
        g_wl.compositor = Bind<wl_compositor>(name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        g_wl.shm = Bind<wl_shm>(name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        // Version 4 brings configure_bounds.
        g_wl.wmBase = Bind<xdg_wm_base>(name, &xdg_wm_base_interface, version, 4);
        xdg_wm_base_add_listener(g_wl.wmBase, &kWmBaseListener, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_wl.seat) {
        // Its capabilities come in the next roundtrip: listened to at once.
        g_wl.seat = Bind<wl_seat>(name, &wl_seat_interface, version, 5);
        WaylandInputStart();
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        AddOutput(name, version);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        g_wl.outputManager = Bind<zxdg_output_manager_v1>(name, &zxdg_output_manager_v1_interface, version, 3);
        for (WaylandOutput& o : g_outputs) WatchLogicalSize(&o);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        g_wl.viewporter = Bind<wp_viewporter>(name, &wp_viewporter_interface, version, 1);
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        g_wl.fractionalScaleManager =
            Bind<wp_fractional_scale_manager_v1>(name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        g_wl.decorationManager =
            Bind<zxdg_decoration_manager_v1>(name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        g_wl.activation = Bind<xdg_activation_v1>(name, &xdg_activation_v1_interface, version, 1);
    } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        g_wl.dataDeviceManager = Bind<wl_data_device_manager>(name, &wl_data_device_manager_interface, version, 3);
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
    for (WaylandOutput& o : g_outputs) {
        if (!o.output || o.name != name) continue;
        if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
        wl_output_destroy(o.output);
        o = WaylandOutput{};
        WaylandOutputsChanged();
    }
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// ---------------------------------------------------------------- the surface and its scale

void OnSurfaceEnter(void*, wl_surface*, wl_output* output) {
    if (WaylandOutput* o = OutputOf(output)) o->entered = true;
    WaylandOutputsChanged();
}
void OnSurfaceLeave(void*, wl_surface*, wl_output* output) {
    if (WaylandOutput* o = OutputOf(output)) o->entered = false;
    WaylandOutputsChanged();
}
const wl_surface_listener kSurfaceListener = {OnSurfaceEnter, OnSurfaceLeave};

void OnPreferredScale(void*, wp_fractional_scale_v1*, uint32_t scale120) {
    g_window.scale120 = scale120;
    WaylandOutputsChanged();
}
const wp_fractional_scale_v1_listener kFractionalScaleListener = {OnPreferredScale};

// The largest integer scale of the outputs the surface is on (of all of
// them before it is on any).
int IntegerScale() {
    int entered = 0, any = 1;
    for (const WaylandOutput& o : g_outputs) {
        if (!o.output) continue;
        if (o.scale > any) any = o.scale;
        if (o.entered && o.scale > entered) entered = o.scale;
    }
    return entered > 0 ? entered : any;
}

// The buffer for the logical size at the scale known now, and the surface
// told how it maps.
void UpdateBuffer() {
    if (!g_window.surface || g_window.logicalWidth <= 0) return;
    int width, height;
    if (g_window.fractional) {
        uint32_t scale120 = g_window.scale120 ? g_window.scale120 : (uint32_t)(120 * g_window.outputScale);
        FractionalLayout layout = DesktopFractionalLayout(g_window.logicalWidth, g_window.logicalHeight, scale120);
        width = layout.bufferWidth;
        height = layout.bufferHeight;
        wp_viewport_set_destination(g_viewport, g_window.logicalWidth, g_window.logicalHeight);
    } else {
        width = g_window.logicalWidth * g_window.outputScale;
        height = g_window.logicalHeight * g_window.outputScale;
        wl_surface_set_buffer_scale(g_window.surface, g_window.outputScale);
    }
    if (width != g_window.bufferWidth || height != g_window.bufferHeight) {
        g_window.bufferWidth = width;
        g_window.bufferHeight = height;
        WaylandPresentResize();
    }
    WaylandPresentNeeded();
}

// The area the start scale fits: the compositor's bounds for the window,
// else the logical size of the first output that has one.
void FitArea(int* width, int* height) {
    *width = g_boundsWidth;
    *height = g_boundsHeight;
    if (*width > 0 && *height > 0) return;
    for (const WaylandOutput& o : g_outputs) {
        if (o.output && o.logicalWidth > 0 && o.logicalHeight > 0) {
            *width = o.logicalWidth;
            *height = o.logicalHeight;
            return;
        }
    }
    *width = *height = 0;
}

int ScaleOfLogicalSize(int width, int height) {
    int s = std::min(width / kScreenWidth, height / kScreenHeight);
    return s < 1 ? 1 : s > kMaxScale ? kMaxScale : s;
}

// ---------------------------------------------------------------- the window

void UpdateTitle() {
    std::u16string title = WindowTitleText(ProgramMainWindow());
    if (title == g_shownTitle) return;
    g_shownTitle = title;
    std::string utf8 = Utf8FromUtf16(title);
    WaylandDecorSetTitle(utf8.empty() ? "vazuvevo2" : utf8.c_str());
}

void Activate(const std::string& token) {
    if (g_wl.activation && g_window.surface && !token.empty())
        xdg_activation_v1_activate(g_wl.activation, token.c_str(), g_window.surface);
}

// The surface, its scale objects and its frame; then the first configure
// is waited for, so that the first buffer has the size it was given.
bool MapWindow() {
    g_mapped = true;
    g_window.surface = wl_compositor_create_surface(g_wl.compositor);
    wl_surface_add_listener(g_window.surface, &kSurfaceListener, nullptr);
    g_window.outputScale = IntegerScale();
    g_window.fractional = g_wl.viewporter && g_wl.fractionalScaleManager;
    if (g_window.fractional) {
        g_viewport = wp_viewporter_get_viewport(g_wl.viewporter, g_window.surface);
        g_fractionalScale =
            wp_fractional_scale_manager_v1_get_fractional_scale(g_wl.fractionalScaleManager, g_window.surface);
        wp_fractional_scale_v1_add_listener(g_fractionalScale, &kFractionalScaleListener, nullptr);
    }
    if (!WaylandDecorCreate(kScreenWidth, kScreenHeight)) return false;
    UpdateTitle();
    for (int i = 0; i < 100 && !g_window.configured && !g_lost; i++)
        if (wl_display_roundtrip(g_wl.display) < 0) g_lost = true;
    return g_window.configured;
}

// ---------------------------------------------------------------- the pump

// The picture the window shows (or is about to, when a frame waits for the
// compositor), at its scale and without the margins.
void SaveShotOnExit() {
    const char* path = EnvironmentValue(EnvName::kVazuvevo2ShotOnExit);
    if (!path || !*path || !g_window.configured) return;
    WaylandPresent();
    const int s = g_window.frame.scale, width = kScreenWidth * s, height = kScreenHeight * s;
    const uint32_t* shown = ScreenPixels();
    std::vector<uint32_t> pixels(shown, shown + (size_t)width * height);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    if (!SavePng(path, pixels.data(), width, height)) std::fprintf(stderr, "vazuvevo2: cannot write %s\n", path);
}

void RaiseIfAsked() {
    if (!DesktopWaitTakeRaise()) return;
    std::string token, startupId;
    while (InstanceTakeRaiseRequest(&token, &startupId)) {
        if (token.empty()) continue;
        std::fputs(kRaiseLine, stderr);
        Activate(token);
    }
}

void LoseConnection() {
    if (g_lost) return;
    g_lost = true;
    DesktopWaitRemove(wl_display_get_fd(g_wl.display));
    DesktopWaitAskToClose(true);
}

void OnDisplayReady(int, short revents) {
    if (g_readPrepared) {
        g_readPrepared = false;
        if (wl_display_read_events(g_wl.display) < 0) LoseConnection();
    }
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) LoseConnection();
}

// Dispatches what came, waits for more (the display, the timers, key
// repeat, signals), and dispatches that.
void WaitForEvents(bool wait) {
    wl_display* d = g_wl.display;
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) return LoseConnection();
    g_readPrepared = true;
    if (wl_display_flush(d) < 0 && errno != EAGAIN) LoseConnection();
    DesktopWait(wait && !g_lost, DesktopKeysRepeatTimeoutMs());
    if (g_readPrepared) {
        g_readPrepared = false;
        wl_display_cancel_read(d);
    }
    if (!g_lost && wl_display_dispatch_pending(d) < 0) LoseConnection();
    DesktopKeysRepeatFire();
}

void Pump(bool wait) {
    if (DesktopWaitDeliverClose(wait, SaveShotOnExit)) return;
    if (g_lost) {
        // Nothing more can come from the compositor: the program closes,
        // with its timers and signals still served.
        DesktopWait(wait, -1);
        return;
    }
    if (!g_mapped && !MapWindow()) {
        if (!g_lost) std::fputs("vazuvevo2: the compositor did not configure the window\n", stderr);
        LoseConnection();
        return;
    }
    UpdateTitle();
    RaiseIfAsked();
    WaylandClipboardClaim();
    if (WaylandPresentPending() && WaylandPresent() && !g_firstFrameShown) {
        g_firstFrameShown = true;
        wl_display_flush(g_wl.display);
        Activate(g_launchToken);
        g_launchToken.clear();
        DesktopKeysLoadCompose();
        // Accessibility is asked for after the first frame; Wayland has no
        // root window to name the accessibility bus on, nor screen
        // coordinates.
        DesktopA11yStart(A11yWindowView{&g_window.frame, nullptr}, false);
    }
    DesktopA11yPump();
    WaitForEvents(wait && !DesktopWaitClosePending());
    if (DesktopWaitTakeCloseSignal()) DesktopWaitAskToClose(true);
    // Last, with the pump's work done: the box it may show runs a loop of its own.
    DesktopOpenerReportFailures();
}

void ScreenChanged() {
    WaylandPresentNeeded();
    DesktopA11yScreenChanged();
}

const HostOps kWaylandHost = {
    "wayland", Pump, ScreenChanged, WaylandClipboardGet, WaylandClipboardSet, DesktopWaitWake, DesktopOpenDocument};

void Disconnect() {
    WaylandClipboardDestroy();
    WaylandInputDestroy();
    WaylandPresentDestroy();
    WaylandDecorDestroy();
    if (g_fractionalScale) wp_fractional_scale_v1_destroy(g_fractionalScale);
    if (g_viewport) wp_viewport_destroy(g_viewport);
    if (g_window.surface) wl_surface_destroy(g_window.surface);
    g_fractionalScale = nullptr;
    g_viewport = nullptr;
    g_window.surface = nullptr;
    // The globals' proxies: the connection frees none of them.
    for (WaylandOutput& o : g_outputs) {
        if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
        if (o.output) wl_output_destroy(o.output);
        o = WaylandOutput{};
    }
    if (g_wl.activation) xdg_activation_v1_destroy(g_wl.activation);
    if (g_wl.decorationManager) zxdg_decoration_manager_v1_destroy(g_wl.decorationManager);
    if (g_wl.fractionalScaleManager) wp_fractional_scale_manager_v1_destroy(g_wl.fractionalScaleManager);
    if (g_wl.viewporter) wp_viewporter_destroy(g_wl.viewporter);
    if (g_wl.outputManager) zxdg_output_manager_v1_destroy(g_wl.outputManager);
    if (g_wl.dataDeviceManager) wl_data_device_manager_destroy(g_wl.dataDeviceManager);
    if (g_wl.wmBase) xdg_wm_base_destroy(g_wl.wmBase);
    if (g_wl.shm) wl_shm_destroy(g_wl.shm);
    if (g_wl.compositor) wl_compositor_destroy(g_wl.compositor);
    if (g_registry) wl_registry_destroy(g_registry);
    g_registry = nullptr;
    if (g_wl.display) {
        if (!g_lost) DesktopWaitRemove(wl_display_get_fd(g_wl.display));
        wl_display_disconnect(g_wl.display);
    }
    g_wl = WaylandGlobals{};
}

// What libwayland says of the connection (a protocol error, a lost
// socket), as one of the program's lines.
void LogWayland(const char* format, va_list args) { DesktopLogLibraryLine("wayland", format, args); }

}   // namespace

// ---------------------------------------------------------------- what the parts call

void WaylandWindowBounds(int width, int height) {
    g_boundsWidth = width;
    g_boundsHeight = height;
}

void WaylandWindowConfigured(int width, int height, bool userResize) {
    if (!g_window.configured) {
        int areaWidth, areaHeight;
        FitArea(&areaWidth, &areaHeight);
        g_windowScale = DesktopChooseScale(g_environmentScale, WindowStateLoadScale(), 2, areaWidth, areaHeight);
        g_floatingWidth = kScreenWidth * g_windowScale;
        g_floatingHeight = kScreenHeight * g_windowScale;
        g_window.configured = true;
        userResize = false;
    }
    if (width <= 0 || height <= 0) {
        // The size is left to us: the last one the window had on its own.
        width = g_floatingWidth;
        height = g_floatingHeight;
    } else {
        width = std::max(width, kScreenWidth);
        height = std::max(height, kScreenHeight);
    }
    if (userResize) {
        g_floatingWidth = width;
        g_floatingHeight = height;
        int scale = ScaleOfLogicalSize(width, height);
        if (scale != g_windowScale) {
            g_windowScale = scale;
            WindowStateSaveScale(scale);
        }
    }
    g_window.logicalWidth = width;
    g_window.logicalHeight = height;
    UpdateBuffer();
}

void WaylandWindowCloseAsked() { DesktopWaitAskToClose(false); }

void WaylandOutputsChanged() {
    int scale = IntegerScale();
    if (scale == g_window.outputScale && !g_window.fractional) return;
    g_window.outputScale = scale;
    UpdateBuffer();
}

// ---------------------------------------------------------------- the module's entry points

VZ_DESKTOP_HOST_EXPORT int VzDesktopHostStart(int scale) {
    wl_log_set_handler_client(LogWayland);
    g_wl.display = wl_display_connect(nullptr);
    if (!g_wl.display) {
        std::fputs(kCannotOpenDisplay, stderr);
        return 1;
    }
    g_registry = wl_display_get_registry(g_wl.display);
    wl_registry_add_listener(g_registry, &kRegistryListener, nullptr);
    // The globals, then what they tell at once (the outputs' scales and
    // logical sizes, the seat's capabilities).
    if (wl_display_roundtrip(g_wl.display) < 0 || wl_display_roundtrip(g_wl.display) < 0) {
        std::fputs(kCannotOpenDisplay, stderr);
        Disconnect();
        return 1;
    }
    if (!g_wl.compositor || !g_wl.shm || !g_wl.wmBase) {
        std::fputs("vazuvevo2: the compositor lacks wl_compositor 4, wl_shm or xdg_wm_base\n", stderr);
        Disconnect();
        return 2;
    }
    g_environmentScale = scale;
    // The activation token is kept for this copy's own first map too.
    std::string startupId;
    InstanceTakeLaunchIds(&g_launchToken, &startupId);
    // The picture's scale the window will most likely get, so that the
    // program paints once at it; the first configure settles it.
    int areaWidth, areaHeight;
    FitArea(&areaWidth, &areaHeight);
    int guess = g_environmentScale ? g_environmentScale : WindowStateLoadScale();
    guess = DesktopScaleToFit(guess ? guess : 2, areaWidth, areaHeight);
    FractionalLayout layout =
        DesktopFractionalLayout(kScreenWidth * guess, kScreenHeight * guess, (uint32_t)(120 * IntegerScale()));
    ScreenSetScale(std::min(std::max(layout.pictureScale, 1), kMaxScale));
    WaylandClipboardStart();
    DesktopWaitAdd(wl_display_get_fd(g_wl.display), POLLIN, OnDisplayReady);
    DesktopWaitCatchSignals();
    g_host = &kWaylandHost;
    return 0;
}

VZ_DESKTOP_HOST_EXPORT int VzDesktopHostStop() {
    bool lost = g_lost;
    DesktopA11yStop();
    Disconnect();
    if (lost) {
        std::fputs(kLostLine, stderr);
        return 1;
    }
    return 0;
}
