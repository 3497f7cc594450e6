// The X11 host: the device screen in a window of an X server reached
// through XCB, on the program's thread. This file owns the connection, the
// window and its properties, the pump that turns the server's events into
// the layer's input, the raise, startup notification and closing; the
// picture goes out through x11_present.cpp, the keys through
// x11_keyboard.cpp and the clipboard through x11_clipboard.cpp.
//
// The start (VzDesktopHostStart) connects, interns every atom in one batch,
// reads Xft.dpi and the work area, chooses the scale and creates the window
// unmapped. The first pump maps it and sends the first frame at once; what
// is not needed for that frame (the keyboard's map, the icon, the Compose
// table) follows it. A copy that only hands over to the one already running
// never pumps, so it never maps a window.
//
// The window's background is the margins' colour, so the server paints the
// margins itself while a resize is under way; the picture is drawn again at
// the whole scale that fits, centred.
//
// Closing the window (WM_DELETE_WINDOW), SIGINT and SIGTERM ask the program
// to close (InputClose; for a signal InputEndSession) once the input that
// came before has been handled. With $VAZUVEVO2_SHOT_ON_EXIT set, the
// window's picture (read back from the server, without the margins) is
// written there as a PNG just before.
#include <limits.h>
#include <unistd.h>
#include <xcb/bigreq.h>

#include <cassert>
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
#include "platform/host/desktop_scale.h"
#include "platform/host/desktop_wait.h"
#include "platform/host/display_failure.h"
#include "platform/host/opener.h"
#include "platform/host/window_state.h"
#include "platform/host/x11_host.h"
#include "platform/host_seam.h"

X11Host g_x11;

namespace {

constexpr const char* kX11AtomNames[kAtomCount] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_PID",
    "_NET_WM_ICON",
    "_NET_ACTIVE_WINDOW",
    "_NET_WORKAREA",
    "_NET_STARTUP_INFO_BEGIN",
    "_NET_STARTUP_INFO",
    "CLIPBOARD",
    "TARGETS",
    "TIMESTAMP",
    "INCR",
    "VAZUVEVO2_SELECTION",
    "AT_SPI_BUS",
};

// ICCCM's WM_SIZE_HINTS flags and WM_HINTS flags.
constexpr uint32_t kSizeHintProgramSize = 1 << 3, kSizeHintMinSize = 1 << 4;
constexpr uint32_t kWmHintInput = 1 << 0, kWmHintState = 1 << 1, kWmStateNormal = 1;
// _NET_ACTIVE_WINDOW's source indication: a normal application.
constexpr uint32_t kActivationFromApplication = 1;

bool g_mapped;               // the first pump mapped the window
bool g_needPresent = true;   // the layer's picture changed, or a buffer waits
bool g_broken;               // the connection to the server is gone
bool g_windowGone;           // the window was destroyed by another client
bool g_keyboardReady;        // the keymap is known
std::string g_startupId;     // $DESKTOP_STARTUP_ID, until the window is shown
std::u16string g_shownTitle = u"\xFFFF";
xcb_window_t g_startupSource;   // the unmapped window that signs startup messages

// Events put aside by X11WaitForEvent, handled first by the pump.
std::vector<xcb_generic_event_t*> g_aside;
size_t g_asideNext;

xcb_generic_event_t* NextEvent() {
    if (g_asideNext < g_aside.size()) {
        xcb_generic_event_t* e = g_aside[g_asideNext++];
        if (g_asideNext == g_aside.size()) g_aside.clear(), g_asideNext = 0;
        return e;
    }
    return xcb_poll_for_event(g_x11.connection);
}

// ---------------------------------------------------------------- start-up reading

// Xft.dpi from the RESOURCE_MANAGER text ("Xft.dpi:\t96" on a line of its own); 0 when absent.
double XftDpiFrom(const char* text, size_t size) {
    constexpr char kKey[] = "Xft.dpi:";
    const std::string resources(text, size);
    for (size_t at = 0; at < resources.size();) {
        size_t end = resources.find('\n', at);
        if (end == std::string::npos) end = resources.size();
        if (resources.compare(at, sizeof kKey - 1, kKey) == 0) {
            std::string value = resources.substr(at + sizeof kKey - 1, end - at - (sizeof kKey - 1));
            return std::strtod(value.c_str(), nullptr);
        }
        at = end + 1;
    }
    return 0;
}

// Every atom in one batch: all the requests go out (AskAtoms), then the
// replies are read (ReadAtoms).
void AskAtoms(xcb_intern_atom_cookie_t* cookies) {
    for (int i = 0; i < kAtomCount; i++)
        cookies[i] = xcb_intern_atom(g_x11.connection, 0, (uint16_t)std::strlen(kX11AtomNames[i]), kX11AtomNames[i]);
}

bool ReadAtoms(const xcb_intern_atom_cookie_t* cookies) {
    bool all = true;
    for (int i = 0; i < kAtomCount; i++) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(g_x11.connection, cookies[i], nullptr);
        g_x11.atoms[i] = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
        all = all && reply;
        std::free(reply);
    }
    return all;
}

// A property's value (up to maxLongs 32-bit units); null when it is absent.
xcb_get_property_reply_t* PropertyOf(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t maxLongs) {
    xcb_get_property_cookie_t cookie = xcb_get_property(g_x11.connection, 0, window, property, type, 0, maxLongs);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(g_x11.connection, cookie, nullptr);
    if (reply && reply->type == XCB_ATOM_NONE) {
        std::free(reply);
        return nullptr;
    }
    return reply;
}

// The first desktop's work area from _NET_WORKAREA; 0 x 0 when unknown.
void WorkArea(int* width, int* height) {
    *width = *height = 0;
    xcb_get_property_reply_t* reply = PropertyOf(g_x11.screen->root, X11AtomOf(kAtomNetWorkarea), XCB_ATOM_CARDINAL, 4);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        const uint32_t* area = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        *width = (int)area[2];
        *height = (int)area[3];
    }
    std::free(reply);
}

// ---------------------------------------------------------------- the window

bool VisualIsPlainTrueColour() {
    const xcb_setup_t* setup = xcb_get_setup(g_x11.connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || g_x11.screen->root_depth != 24) return false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24) return f.data->bits_per_pixel == 32;
    return false;
}

void CreateWindow(int scale) {
    xcb_connection_t* c = g_x11.connection;
    g_x11.window = xcb_generate_id(c);
    const uint32_t values[] = {
        kDesktopMarginColour,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
            XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_BUTTON_1_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE,
    };
    const uint16_t width = (uint16_t)(kScreenWidth * scale), height = (uint16_t)(kScreenHeight * scale);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, g_x11.window, g_x11.screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, g_x11.screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);

    const xcb_atom_t protocols[] = {X11AtomOf(kAtomWmDeleteWindow)};
    X11SetProperty(g_x11.window, X11AtomOf(kAtomWmProtocols), XCB_ATOM_ATOM, 32, 1, protocols);
    static const char kClass[] = "vazuvevo2\0vazuvevo2";
    X11SetProperty(g_x11.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    const uint32_t pid = (uint32_t)getpid();
    X11SetProperty(g_x11.window, X11AtomOf(kAtomNetWmPid), XCB_ATOM_CARDINAL, 32, 1, &pid);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        X11SetProperty(g_x11.window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, (uint32_t)std::strlen(host), host);
    // The size asked for and the screen at scale 1 as the least; no
    // position, so the window manager places it on screen.
    uint32_t sizeHints[18] = {};
    sizeHints[0] = kSizeHintProgramSize | kSizeHintMinSize;
    sizeHints[3] = width;
    sizeHints[4] = height;
    sizeHints[5] = kScreenWidth;
    sizeHints[6] = kScreenHeight;
    X11SetProperty(g_x11.window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
    uint32_t wmHints[9] = {kWmHintInput | kWmHintState, 1, kWmStateNormal};
    X11SetProperty(g_x11.window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
}

void UpdateTitle() {
    std::u16string title = WindowTitleText(ProgramMainWindow());
    if (title == g_shownTitle) return;
    g_shownTitle = title;
    if (title.empty()) title = u"vazuvevo2";
    std::string utf8 = Utf8FromUtf16(title), latin1 = X11Latin1FromUtf16(title);
    X11SetProperty(g_x11.window, X11AtomOf(kAtomNetWmName), X11AtomOf(kAtomUtf8String), 8, (uint32_t)utf8.size(),
                   utf8.data());
    X11SetProperty(g_x11.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, (uint32_t)latin1.size(), latin1.data());
}

// ---------------------------------------------------------------- startup notification and the raise

// A value of a startup-notification message, quoted when it holds a space,
// a quote or a backslash.
std::string StartupValue(const std::string& value) {
    if (value.find_first_of(" \"\\") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// "remove: ID=..." to the root window: the desktop stops showing that the
// program is starting. The text and its closing nul go 20 bytes a message.
void SendStartupRemove(const std::string& id) {
    xcb_connection_t* c = g_x11.connection;
    if (!g_startupSource) {
        g_startupSource = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, g_startupSource, g_x11.screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const std::string message = "remove: ID=" + StartupValue(id);
    const size_t size = message.size() + 1;
    for (size_t at = 0; at < size; at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = g_startupSource;
        event.type = X11AtomOf(at == 0 ? kAtomStartupInfoBegin : kAtomStartupInfo);
        std::memcpy(event.data.data8, message.c_str() + at, size - at < 20 ? size - at : 20);
        xcb_send_event(c, 0, g_x11.screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// Another copy asked this one to come forward: the window is mapped, raised
// and activated through the window manager with the time of the launch the
// other copy was given, so focus-stealing prevention lets it through.
void RaiseWindow() {
    std::string token, startupId;
    InstanceTakeRaiseRequest(&token, &startupId);
    if (!startupId.empty()) SendStartupRemove(startupId);
    const uint32_t time = StartupIdTime(startupId);
    xcb_connection_t* c = g_x11.connection;
    xcb_map_window(c, g_x11.window);
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, g_x11.window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = g_x11.window;
    event.type = X11AtomOf(kAtomNetActiveWindow);
    event.data.data32[0] = kActivationFromApplication;
    event.data.data32[1] = time ? time : XCB_CURRENT_TIME;
    xcb_send_event(c, 0, g_x11.screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// The hook instance.cpp calls from its SIGUSR1 handler: it only wakes the wait.
void RaiseHook() { DesktopWaitWake(); }

// ---------------------------------------------------------------- closing

// The picture as the window shows it, read back from the server.
void SaveShotOnExit() {
    const char* path = EnvironmentValue(EnvName::kVazuvevo2ShotOnExit);
    if (!path || !*path || !g_mapped || g_broken || g_windowGone) return;
    X11PresentNow();
    const DesktopFrame& f = g_x11.frame;
    const int w = kScreenWidth * f.scale, h = kScreenHeight * f.scale;
    xcb_get_image_cookie_t cookie =
        xcb_get_image(g_x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, g_x11.window, (int16_t)f.offset.x,
                      (int16_t)f.offset.y, (uint16_t)w, (uint16_t)h, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(g_x11.connection, cookie, nullptr);
    if (!reply || xcb_get_image_data_length(reply) < w * h * 4) {
        std::fprintf(stderr, "vazuvevo2: cannot read the window back for %s\n", path);
        std::free(reply);
        return;
    }
    std::vector<uint32_t> pixels((size_t)w * h);
    std::memcpy(pixels.data(), xcb_get_image_data(reply), pixels.size() * 4);
    std::free(reply);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    if (!SavePng(path, pixels.data(), w, h)) std::fprintf(stderr, "vazuvevo2: cannot write %s\n", path);
}

// ---------------------------------------------------------------- events

void OnConfigure(const xcb_configure_notify_event_t* e) {
    if (e->window != g_x11.window) return;
    if (e->width == g_x11.frame.width && e->height == g_x11.frame.height) return;
    const int before = g_x11.frame.scale;
    X11PresentResize(e->width, e->height);
    g_needPresent = true;
    // The user resized the window to another scale: that one is the next start's.
    if (g_x11.frame.scale != before) WindowStateSaveScale(g_x11.frame.scale);
}

// The window was destroyed under us (xdotool windowclose, a window
// manager's last resort): nothing can be shown any more, so the program is
// closed as at the end of a session.
void OnDestroy(const xcb_destroy_notify_event_t* e) {
    if (e->window != g_x11.window) return;
    g_windowGone = true;
    DesktopWaitAskToClose(true);
}

void OnClientMessage(const xcb_client_message_event_t* e) {
    if (e->type == X11AtomOf(kAtomWmProtocols) && e->format == 32 &&
        e->data.data32[0] == X11AtomOf(kAtomWmDeleteWindow))
        DesktopWaitAskToClose(false);
}

void Handle(const xcb_generic_event_t* e) {
    switch (e->response_type & 0x7F) {
    case 0: break;   // an error: a requestor's window that went away, and the like
    case XCB_EXPOSE:
        if (reinterpret_cast<const xcb_expose_event_t*>(e)->count == 0) {
            X11PresentExpose();
            g_needPresent = true;
        }
        break;
    case XCB_CONFIGURE_NOTIFY: OnConfigure(reinterpret_cast<const xcb_configure_notify_event_t*>(e)); break;
    case XCB_DESTROY_NOTIFY: OnDestroy(reinterpret_cast<const xcb_destroy_notify_event_t*>(e)); break;
    case XCB_CLIENT_MESSAGE: OnClientMessage(reinterpret_cast<const xcb_client_message_event_t*>(e)); break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
        g_x11.lastTime = k->time;
        if (g_keyboardReady) X11KeyboardKey(k);
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
        g_x11.lastTime = b->time;
        if (b->detail == XCB_BUTTON_INDEX_1)
            DesktopFrameStylus(g_x11.frame,
                               (e->response_type & 0x7F) == XCB_BUTTON_PRESS ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                               b->event_x, b->event_y);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(e);
        g_x11.lastTime = m->time;
        if (m->state & XCB_BUTTON_MASK_1) DesktopFrameStylus(g_x11.frame, WM_MOUSEMOVE, m->event_x, m->event_y);
        break;
    }
    case XCB_FOCUS_OUT:
        if (g_keyboardReady) DesktopKeysReleaseAll();
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == g_x11.screen->root) {
            if (p->atom == X11AtomOf(kAtomAtSpiBus) && p->state == XCB_PROPERTY_NEW_VALUE) DesktopA11yBusOnRoot();
        } else {
            X11ClipboardHandleEvent(e);
        }
        break;
    }
    default:
        if (X11PresentHandleEvent(e)) {
            g_needPresent = true;
        } else if (!X11KeyboardHandleEvent(e)) {
            X11ClipboardHandleEvent(e);
        }
        break;
    }
}

// Handles every event that waits (put aside or read); true when there was one.
bool HandleEvents() {
    bool any = false;
    while (xcb_generic_event_t* e = NextEvent()) {
        Handle(e);
        std::free(e);
        any = true;
    }
    if (!g_broken && xcb_connection_has_error(g_x11.connection)) {
        // The server went away: the session is over for this window.
        g_broken = true;
        DesktopWaitRemove(xcb_get_file_descriptor(g_x11.connection));
        DesktopWaitAskToClose(true);
    }
    return any;
}

void OnDisplayReady(int, short) { HandleEvents(); }

// Where the window lies on the screen, asked of the server when a reader
// wants extents in the screen's coordinates.
bool WindowOrigin(POINT* screen) {
    xcb_translate_coordinates_cookie_t cookie =
        xcb_translate_coordinates(g_x11.connection, g_x11.window, g_x11.screen->root, 0, 0);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(g_x11.connection, cookie, nullptr);
    if (!reply) return false;
    *screen = POINT{reply->dst_x, reply->dst_y};
    std::free(reply);
    return true;
}

// Accessibility is asked for after the first frame: the accessibility
// bus's launcher names its bus on the root window (AT_SPI_BUS), now or
// later, which the root's property changes tell while an answer may still
// come; otherwise the root's changes are not asked for.
void StartAccessibility() {
    xcb_window_t root = g_x11.screen->root;
    uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(g_x11.connection, root, XCB_CW_EVENT_MASK, mask);
    xcb_get_property_reply_t* bus = PropertyOf(root, X11AtomOf(kAtomAtSpiBus), XCB_ATOM_ANY, 0);
    const bool listening = DesktopA11yStart(A11yWindowView{&g_x11.frame, WindowOrigin}, bus != nullptr);
    std::free(bus);
    if (listening) return;
    mask[0] = 0;
    xcb_change_window_attributes(g_x11.connection, root, XCB_CW_EVENT_MASK, mask);
}

// The window is shown and its first frame sent in one go; the rest of the
// start follows once that frame is on its way.
void ShowFirst() {
    g_mapped = true;
    UpdateTitle();
    xcb_map_window(g_x11.connection, g_x11.window);
    X11Present();
    g_needPresent = false;
    xcb_flush(g_x11.connection);
    if (!g_startupId.empty()) SendStartupRemove(g_startupId);
    g_startupId.clear();
    if (X11PresentConfirm()) g_needPresent = true;
    g_keyboardReady = X11KeyboardStart();
    X11SetIcon();
    xcb_flush(g_x11.connection);
    if (g_keyboardReady) DesktopKeysLoadCompose();
    StartAccessibility();
}

void Pump(bool wait) {
    if (DesktopWaitDeliverClose(wait, SaveShotOnExit)) return;
    if (g_broken) {
        DesktopWait(wait, -1);
        return;
    }
    if (!g_mapped) ShowFirst();
    if (g_windowGone) g_needPresent = false;
    UpdateTitle();
    DesktopA11yPump();
    if (DesktopWaitTakeRaise()) RaiseWindow();
    if (g_needPresent) g_needPresent = !X11Present();
    xcb_flush(g_x11.connection);
    bool handled = HandleEvents();
    if (!handled) {
        xcb_flush(g_x11.connection);
        DesktopWait(wait && !DesktopWaitClosePending(), -1);
        HandleEvents();
    }
    if (DesktopWaitTakeCloseSignal()) DesktopWaitAskToClose(true);
    // A raise that woke the wait is acted on now, not after the next input.
    if (DesktopWaitTakeRaise()) RaiseWindow();
    if (g_needPresent) g_needPresent = !X11Present();
    xcb_flush(g_x11.connection);
    // Last, with the pump's work done: the box it may show runs a loop of its own.
    DesktopOpenerReportFailures();
}

void ScreenChanged() {
    g_needPresent = true;
    DesktopA11yScreenChanged();
}

const HostOps kX11Host = {
    "x11", Pump, ScreenChanged, X11GetClipboardText, X11SetClipboardText, RaiseHook, DesktopOpenDocument};

int Start(int askedScale) {
    int screenNumber = 0;
    g_x11.connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(g_x11.connection)) {
        xcb_disconnect(g_x11.connection);
        g_x11.connection = nullptr;
        std::fputs(kCannotOpenDisplay, stderr);
        return 1;
    }
    xcb_connection_t* c = g_x11.connection;
    // The startup id is kept until the window shows, to end the startup.
    std::string token;
    InstanceTakeLaunchIds(&token, &g_startupId);
    // The start's questions go out together and are answered in one round
    // trip: whether the server has BIG-REQUESTS and MIT-SHM, the resources
    // and the atoms. Asking for the largest request length waits only for
    // the first of those answers.
    xcb_prefetch_extension_data(c, &xcb_big_requests_id);
    X11PresentPrefetch();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; i++) xcb_screen_next(&screens);
    g_x11.screen = screens.data;
    if (!g_x11.screen || !VisualIsPlainTrueColour()) {
        std::fputs("vazuvevo2: the display's default visual is not 24-bit true colour\n", stderr);
        return 2;
    }
    xcb_get_property_cookie_t resources =
        xcb_get_property(c, 0, g_x11.screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 16384);
    xcb_intern_atom_cookie_t atoms[kAtomCount];
    AskAtoms(atoms);
    xcb_prefetch_maximum_request_length(c);
    // MIT-SHM's version goes with the work area's request.
    X11PresentAskVersion();
    if (!ReadAtoms(atoms)) {
        std::fputs("vazuvevo2: the display did not answer\n", stderr);
        return 2;
    }
    double dpi = 0;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, resources, nullptr)) {
        if (reply->format == 8)
            dpi = XftDpiFrom(static_cast<const char*>(xcb_get_property_value(reply)),
                             (size_t)xcb_get_property_value_length(reply));
        std::free(reply);
    }
    int areaWidth, areaHeight;
    WorkArea(&areaWidth, &areaHeight);
    const int scale =
        DesktopChooseScale(askedScale, WindowStateLoadScale(), DesktopStartScaleFromDpi(dpi), areaWidth, areaHeight);
    g_x11.maxRequestBytes = xcb_get_maximum_request_length(c) * 4;
    CreateWindow(scale);
    X11PresentStart();
    ScreenSetScale(scale);
    X11PresentResize(kScreenWidth * scale, kScreenHeight * scale);
    DesktopWaitCatchSignals();
    DesktopWaitAdd(xcb_get_file_descriptor(c), POLLIN, OnDisplayReady);
    g_host = &kX11Host;
    // The server makes the window while the program builds its own, and
    // the version's answer waits for the first frame.
    xcb_flush(c);
    return 0;
}

}   // namespace

xcb_generic_event_t* X11WaitForEvent(X11EventMatch match, const void* context, int timeoutMs) {
    xcb_connection_t* c = g_x11.connection;
    xcb_flush(c);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    const int64_t deadline = DesktopNowMs() + timeoutMs;
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if (match(e, context)) return e;
            g_aside.push_back(e);
        }
        const int64_t left = deadline - DesktopNowMs();
        if (xcb_connection_has_error(c) || left <= 0) return nullptr;
        poll(&fd, 1, (int)left);
    }
}

void X11SetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format, uint32_t count,
                    const void* data) {
    xcb_change_property(g_x11.connection, XCB_PROP_MODE_REPLACE, window, property, type, (uint8_t)format, count, data);
}

std::string X11Latin1FromUtf16(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char16_t u = text[i];
        // A surrogate pair is one character, and one '?'.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) i++;
        out += u < 0x100 ? (char)u : '?';
    }
    return out;
}

VZ_DESKTOP_HOST_EXPORT int VzDesktopHostStart(int scale) {
    int status = Start(scale);
    if (status != 0 && g_x11.connection) {
        xcb_disconnect(g_x11.connection);
        g_x11.connection = nullptr;
    }
    return status;
}

VZ_DESKTOP_HOST_EXPORT int VzDesktopHostStop() {
    if (!g_x11.connection) return 0;
    DesktopA11yStop();
    X11PresentStop();
    DesktopWaitRemove(xcb_get_file_descriptor(g_x11.connection));
    for (size_t i = g_asideNext; i < g_aside.size(); i++) std::free(g_aside[i]);
    g_aside.clear();
    g_asideNext = 0;
    xcb_disconnect(g_x11.connection);
    g_x11.connection = nullptr;
    return 0;
}
