// The desktop keyboard through libxkbcommon, shared by the X11 and Wayland
// hosts: the keymap and its state, the device's virtual keys and the
// characters they type, dead keys and Compose sequences (xkb_compose, from
// the user's locale, loaded after the first frame), and key repeat for a
// host whose server does not repeat for it (Wayland).
//
// A key press becomes InputKey(WM_KEYDOWN, vk, character): the character is
// what the layout types (after Compose; 0 for none). Ctrl with a letter
// carries the lower-case letter, so TranslateMessage makes its control
// code. Text a key types that has no virtual key of its own comes as packet
// keys (0xE7), one UTF-16 unit each.
#pragma once

#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// The context every keymap is made in (created on first use).
struct xkb_context* DesktopKeysContext();

// A new keymap with its state (the keys take both over; the old ones are
// freed). Keys still down are released first.
void DesktopKeysSetKeymap(struct xkb_keymap* keymap, struct xkb_state* state);

// The server's modifier state (Wayland's wl_keyboard.modifiers, X11's XKB
// StateNotify).
void DesktopKeysUpdateMask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

// A key went down or up: keycode is the XKB keycode (evdev code + 8). A
// server that repeats keys itself (X11 with detectable auto-repeat) sends
// the key-down again, and each is sent on; the one key-up ends it. The state
// follows the server's modifiers (DesktopKeysUpdateMask), never the keys.
void DesktopKeysKey(uint32_t keycode, bool down);

// Every key that is down goes up (the window lost the keyboard).
void DesktopKeysReleaseAll();

// The Compose table from the locale, once; call it after the first frame.
void DesktopKeysLoadCompose();

// Repeat done by the host (Wayland): rate keys per second (0: none) after
// delay milliseconds. TimeoutMs is how long until the next repeat is due
// (-1: none); Fire sends those due.
void DesktopKeysSetRepeat(int rate, int delay);
int DesktopKeysRepeatTimeoutMs();
void DesktopKeysRepeatFire();
