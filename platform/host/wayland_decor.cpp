// The Wayland window's frame: the xdg_toplevel around the surface, its title,
// app id and minimum size, and the configure events that size it.
//
// Where the compositor offers xdg-decoration, the toplevel is plain
// xdg-shell and the compositor draws the title bar (server-side mode is
// asked for). Elsewhere (GNOME, weston) libdecor makes the toplevel and
// draws the frame with its plugin; libdecor and its plugin are loaded only
// then (dlopen, so a compositor that draws the frame maps neither libdecor
// nor libdbus and libsystemd, which libdecor pulls in). Either way the
// window's content size goes to the host through WaylandWindowConfigured,
// and the configure is acknowledged before the next buffer is committed.
#include <libdecor.h>
#include <wayland-client.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <dlfcn.h>

#include <cstdio>

#include "platform/host/wayland_host.h"

namespace {

constexpr char kAppId[] = "vazuvevo2";   // res/vazuvevo2.desktop

xdg_surface* g_xdgSurface;
xdg_toplevel* g_toplevel;
zxdg_toplevel_decoration_v1* g_decoration;
libdecor* g_libdecor;
libdecor_frame* g_frame;

// The toplevel's configure, applied when its xdg_surface.configure comes.
int g_pendingWidth, g_pendingHeight;
bool g_pendingFloating;

// ---------------------------------------------------------------- xdg-shell with the compositor's decorations

bool Floating(wl_array* states) {
    const uint32_t* state = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof *state; i++) {
        switch (state[i]) {
        case XDG_TOPLEVEL_STATE_MAXIMIZED:
        case XDG_TOPLEVEL_STATE_FULLSCREEN:
        case XDG_TOPLEVEL_STATE_TILED_LEFT:
        case XDG_TOPLEVEL_STATE_TILED_RIGHT:
        case XDG_TOPLEVEL_STATE_TILED_TOP:
        case XDG_TOPLEVEL_STATE_TILED_BOTTOM: return false;
        }
    }
    return true;
}

void OnToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
    g_pendingWidth = width;
    g_pendingHeight = height;
    g_pendingFloating = Floating(states);
}
void OnToplevelClose(void*, xdg_toplevel*) { WaylandWindowCloseAsked(); }
void OnToplevelBounds(void*, xdg_toplevel*, int32_t width, int32_t height) { WaylandWindowBounds(width, height); }
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, OnToplevelBounds,
                                                 OnToplevelCapabilities};

void OnSurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    WaylandWindowConfigured(g_pendingWidth, g_pendingHeight, g_pendingFloating);
}
const xdg_surface_listener kXdgSurfaceListener = {OnSurfaceConfigure};

void OnDecorationConfigure(void*, zxdg_toplevel_decoration_v1*, uint32_t) {}
const zxdg_toplevel_decoration_v1_listener kDecorationListener = {OnDecorationConfigure};

void CreateXdgToplevel(int minWidth, int minHeight) {
    g_xdgSurface = xdg_wm_base_get_xdg_surface(g_wl.wmBase, g_window.surface);
    xdg_surface_add_listener(g_xdgSurface, &kXdgSurfaceListener, nullptr);
    g_toplevel = xdg_surface_get_toplevel(g_xdgSurface);
    xdg_toplevel_add_listener(g_toplevel, &kToplevelListener, nullptr);
    xdg_toplevel_set_app_id(g_toplevel, kAppId);
    xdg_toplevel_set_min_size(g_toplevel, minWidth, minHeight);
    g_decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(g_wl.decorationManager, g_toplevel);
    zxdg_toplevel_decoration_v1_add_listener(g_decoration, &kDecorationListener, nullptr);
    zxdg_toplevel_decoration_v1_set_mode(g_decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    wl_surface_commit(g_window.surface);
}

// ---------------------------------------------------------------- libdecor

// The soname of the package's libdecor-0-0.
constexpr char kLibdecorLibrary[] = "libdecor-0.so.0";

#define VZ_LIBDECOR_CALLS(X)                   \
    X(libdecor_configuration_get_content_size) \
    X(libdecor_configuration_get_window_state) \
    X(libdecor_decorate)                       \
    X(libdecor_frame_commit)                   \
    X(libdecor_frame_map)                      \
    X(libdecor_frame_set_app_id)               \
    X(libdecor_frame_set_min_content_size)     \
    X(libdecor_frame_set_title)                \
    X(libdecor_frame_unref)                    \
    X(libdecor_new)                            \
    X(libdecor_state_free)                     \
    X(libdecor_state_new)                      \
    X(libdecor_unref)

// Each call is g_decor.libdecor_name, bound by LoadLibdecor.
struct LibdecorCalls {
#define VZ_LIBDECOR_MEMBER(name) decltype(&::name) name;
    VZ_LIBDECOR_CALLS(VZ_LIBDECOR_MEMBER)
#undef VZ_LIBDECOR_MEMBER
};
LibdecorCalls g_decor;

bool LoadLibdecor() {
    void* library = dlopen(kLibdecorLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vazuvevo2: cannot load %s to frame the window: %s\n", kLibdecorLibrary, dlerror());
        return false;
    }
    bool bound = true;
#define VZ_LIBDECOR_BIND(name)                                                      \
    g_decor.name = reinterpret_cast<decltype(g_decor.name)>(dlsym(library, #name)); \
    bound = bound && g_decor.name;
    VZ_LIBDECOR_CALLS(VZ_LIBDECOR_BIND)
#undef VZ_LIBDECOR_BIND
    if (!bound) {
        std::fprintf(stderr, "vazuvevo2: %s lacks a call the window's frame needs\n", kLibdecorLibrary);
        dlclose(library);
    }
    return bound;
}

void OnLibdecorError(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "vazuvevo2: libdecor: %s\n", message);
}
libdecor_interface g_libdecorInterface;

void OnFrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void*) {
    int width = 0, height = 0;
    if (!g_decor.libdecor_configuration_get_content_size(configuration, frame, &width, &height)) width = height = 0;
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    bool floating = true;
    if (g_decor.libdecor_configuration_get_window_state(configuration, &state)) {
        floating = !(state & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN |
                              LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                              LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM));
    }
    WaylandWindowConfigured(width, height, floating);
    libdecor_state* content = g_decor.libdecor_state_new(g_window.logicalWidth, g_window.logicalHeight);
    g_decor.libdecor_frame_commit(frame, content, configuration);
    g_decor.libdecor_state_free(content);
}
void OnFrameClose(libdecor_frame*, void*) { WaylandWindowCloseAsked(); }
void OnFrameCommit(libdecor_frame*, void*) { wl_surface_commit(g_window.surface); }
void OnFrameDismissPopup(libdecor_frame*, const char*, void*) {}
libdecor_frame_interface g_frameInterface;

bool CreateLibdecorFrame(int minWidth, int minHeight) {
    // The interfaces' reserved members stay null.
    g_libdecorInterface.error = OnLibdecorError;
    g_frameInterface.configure = OnFrameConfigure;
    g_frameInterface.close = OnFrameClose;
    g_frameInterface.commit = OnFrameCommit;
    g_frameInterface.dismiss_popup = OnFrameDismissPopup;
    g_libdecor = LoadLibdecor() ? g_decor.libdecor_new(g_wl.display, &g_libdecorInterface) : nullptr;
    g_frame =
        g_libdecor ? g_decor.libdecor_decorate(g_libdecor, g_window.surface, &g_frameInterface, nullptr) : nullptr;
    if (!g_frame) {
        std::fputs("vazuvevo2: libdecor cannot frame the window\n", stderr);
        return false;
    }
    g_decor.libdecor_frame_set_app_id(g_frame, kAppId);
    g_decor.libdecor_frame_set_min_content_size(g_frame, minWidth, minHeight);
    g_decor.libdecor_frame_map(g_frame);
    return true;
}

}   // namespace

bool WaylandDecorCreate(int minWidth, int minHeight) {
    if (g_wl.decorationManager) {
        CreateXdgToplevel(minWidth, minHeight);
        return true;
    }
    return CreateLibdecorFrame(minWidth, minHeight);
}

void WaylandDecorSetTitle(const char* utf8) {
    if (g_toplevel) xdg_toplevel_set_title(g_toplevel, utf8);
    if (g_frame) g_decor.libdecor_frame_set_title(g_frame, utf8);
}

void WaylandDecorDestroy() {
    if (g_decoration) zxdg_toplevel_decoration_v1_destroy(g_decoration);
    if (g_toplevel) xdg_toplevel_destroy(g_toplevel);
    if (g_xdgSurface) xdg_surface_destroy(g_xdgSurface);
    if (g_frame) g_decor.libdecor_frame_unref(g_frame);
    if (g_libdecor) g_decor.libdecor_unref(g_libdecor);
    g_decoration = nullptr;
    g_toplevel = nullptr;
    g_xdgSurface = nullptr;
    g_frame = nullptr;
    g_libdecor = nullptr;
}
