// The X11 host's keyboard: XKB on the connection, the keymap and state of
// the core keyboard device for desktop_keys.cpp, and the server's changes to
// either followed as they come (a new keyboard or a setxkbmap at run time
// brings a new keymap; a state change, the modifiers and group). The server
// repeats keys itself; with detectable auto-repeat it sends a repeat as
// another press without a release between, which the keys take as a repeat.
// xkb.h names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdio>

#include "platform/host/desktop_keys.h"
#include "platform/host/x11_host.h"

namespace {

uint8_t g_xkbEvent;   // the extension's event type
int32_t g_device = -1;

// The modifiers and group as the server's last state change gave them.
struct Mask {
    uint32_t depressed, latched, locked, group;
};
Mask g_mask;

constexpr uint16_t kEvents =
    XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
constexpr uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                               XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                               XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
constexpr uint16_t kStateDetails = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                   XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                   XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;

// The device's keymap and state as the server has them now.
bool LoadKeymap() {
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(DesktopKeysContext(), g_x11.connection, g_device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, g_x11.connection, g_device) : nullptr;
    if (!state) {
        if (keymap) xkb_keymap_unref(keymap);
        std::fputs("vazuvevo2: cannot read the keyboard's map from the display\n", stderr);
        return false;
    }
    DesktopKeysSetKeymap(keymap, state);
    return true;
}

}   // namespace

bool X11KeyboardStart() {
    xcb_connection_t* c = g_x11.connection;
    uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr)) {
        std::fputs("vazuvevo2: the display has no XKB: the keyboard is not read\n", stderr);
        return false;
    }
    g_xkbEvent = firstEvent;
    g_device = xkb_x11_get_core_keyboard_device_id(c);
    if (g_device < 0 || !LoadKeymap()) return false;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = kStateDetails;
    details.stateDetails = kStateDetails;
    xcb_xkb_select_events_aux(c, (xcb_xkb_device_spec_t)g_device, kEvents, 0, 0, kMapParts, kMapParts, &details);
    const uint32_t repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_discard_reply(c,
                      xcb_xkb_per_client_flags(c, (xcb_xkb_device_spec_t)g_device, repeat, repeat, 0, 0, 0).sequence);
    return true;
}

void X11KeyboardKey(const xcb_key_press_event_t* event) {
    const bool down = (event->response_type & 0x7F) == XCB_KEY_PRESS;
    if (!(event->response_type & 0x80)) {
        DesktopKeysKey(event->detail, down);
        return;
    }
    // A key another client sent (SendEvent, as xdotool does for a window it
    // names) changes no state on the server: its own modifiers and group
    // (bits 13 and 14) hold for it alone.
    const uint32_t mods = event->state & 0xFF, group = (event->state >> 13) & 3;
    DesktopKeysUpdateMask(mods, 0, 0, group);
    DesktopKeysKey(event->detail, down);
    DesktopKeysUpdateMask(g_mask.depressed, g_mask.latched, g_mask.locked, g_mask.group);
}

bool X11KeyboardHandleEvent(const xcb_generic_event_t* event) {
    if (!g_xkbEvent || (event->response_type & 0x7F) != g_xkbEvent) return false;
    // Every XKB event begins alike: its own type follows the server's.
    struct Any {
        uint8_t response_type, xkbType;
        uint16_t sequence;
        xcb_timestamp_t time;
        uint8_t deviceID;
    };
    const Any* any = reinterpret_cast<const Any*>(event);
    if (any->deviceID != g_device) return true;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event);
        if (e->changed & XCB_XKB_NKN_DETAIL_KEYCODES) LoadKeymap();
        break;
    }
    case XCB_XKB_MAP_NOTIFY: LoadKeymap(); break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        g_mask = Mask{e->baseMods, e->latchedMods, e->lockedMods, (uint32_t)e->group};
        DesktopKeysUpdateMask(g_mask.depressed, g_mask.latched, g_mask.locked, g_mask.group);
        break;
    }
    }
    return true;
}
