// The desktop keyboard (see desktop_keys.h): XKB keycodes to the device's
// virtual keys and the characters they type, through the keymap and state
// the host hands over, Compose sequences from the locale's table, the keys
// held down, and the repeat a Wayland host does itself.
//
// A key's virtual key comes from its keysym: keys that do not type (Return,
// the arrows, the modifiers, the function keys) and the keypad by the
// keysym the state gives now, so NumLock decides between KP_1 and KP_End;
// keys that type by the keysym of their first level, as the layout labels
// the key, so Shift+7 is still the 7 key. Letters A to Z are their own
// virtual key, and punctuation takes the key that types it on the usual
// desktop layout (as a '+' anywhere is VK_OEM_PLUS). A layout's other
// letters (ö, a Cyrillic letter) have none.
//
// What a key-down types goes with it, in InputKey. Text without a virtual
// key of its own, a Compose sequence's result and anything outside the
// Basic Multilingual Plane come as packet keys (0xE7) instead, one UTF-16
// unit each, down and up at once; the key that finished them then sends no
// key-down, nor a key-up later.
//
// AltGr (ISO_Level3_Shift) is no virtual key: it only picks a level. Were
// it VK_MENU, the character it makes (AltGr+7 is '{' on a German layout)
// would reach the program as an Alt combination.
#include "platform/host/desktop_keys.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/environment.h"
#include "platform/core/hosttext.h"
#include "platform/core/utf16.h"
#include "platform/host/desktop_log.h"
#include "platform/host/desktop_wait.h"
#include "platform/host_seam.h"

namespace {

constexpr UINT kPacketKey = 0xE7;

struct KeyOfSym {
    xkb_keysym_t sym;
    UINT vk;
};

// Keys that do not type, and the keypad, by the keysym they give now.
const KeyOfSym kCommandKeys[] = {
    {XKB_KEY_Return, VK_RETURN},
    {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_BackSpace, VK_BACK},
    {XKB_KEY_Tab, VK_TAB},
    {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_space, VK_SPACE},
    {XKB_KEY_KP_Space, VK_SPACE},
    {XKB_KEY_Delete, VK_DELETE},
    {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_Insert, VK_INSERT},
    {XKB_KEY_KP_Insert, VK_INSERT},
    {XKB_KEY_Left, VK_LEFT},
    {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_Right, VK_RIGHT},
    {XKB_KEY_KP_Right, VK_RIGHT},
    {XKB_KEY_Up, VK_UP},
    {XKB_KEY_KP_Up, VK_UP},
    {XKB_KEY_Down, VK_DOWN},
    {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_KP_Home, VK_HOME},
    {XKB_KEY_End, VK_END},
    {XKB_KEY_KP_End, VK_END},
    {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_KP_Prior, VK_PRIOR},
    {XKB_KEY_Next, VK_NEXT},
    {XKB_KEY_KP_Next, VK_NEXT},
    {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},
    {XKB_KEY_Control_L, VK_CONTROL},
    {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},
    {XKB_KEY_Meta_L, VK_MENU},
    {XKB_KEY_Meta_R, VK_MENU},
    {XKB_KEY_KP_Multiply, 0x6A},
    {XKB_KEY_KP_Add, 0x6B},
    {XKB_KEY_KP_Separator, 0x6C},
    {XKB_KEY_KP_Subtract, 0x6D},
    {XKB_KEY_KP_Decimal, 0x6E},
    {XKB_KEY_KP_Divide, 0x6F},
    {0, 0},
};

// Punctuation, by either character its key types on the usual desktop
// layout (the keysyms of ASCII are the characters).
const KeyOfSym kPunctuation[] = {
    {';', 0xBA},  {':', 0xBA}, {'=', 0xBB}, {'+', 0xBB}, {',', 0xBC},  {'<', 0xBC}, {'-', 0xBD}, {'_', 0xBD},
    {'.', 0xBE},  {'>', 0xBE}, {'/', 0xBF}, {'?', 0xBF}, {'`', 0xC0},  {'~', 0xC0}, {'[', 0xDB}, {'{', 0xDB},
    {'\\', 0xDC}, {'|', 0xDC}, {']', 0xDD}, {'}', 0xDD}, {'\'', 0xDE}, {'"', 0xDE}, {0, 0},
};

UINT Lookup(const KeyOfSym* table, xkb_keysym_t sym) {
    for (const KeyOfSym* k = table; k->sym; k++)
        if (k->sym == sym) return k->vk;
    return 0;
}

// The keys that type what the layout gives them.
bool Types(UINT vk) {
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE || (vk >= 0x60 && vk <= 0x6F) ||
           (vk >= 0xBA && vk <= 0xDE);
}

// The keys whose character the key itself gives.
char16_t ControlCharacterOf(UINT vk) {
    switch (vk) {
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    }
    return 0;
}

struct xkb_context* g_context;
struct xkb_keymap* g_keymap;
struct xkb_state* g_state;
struct xkb_compose_table* g_composeTable;
struct xkb_compose_state* g_compose;
bool g_composeTried;

// The keys down that sent a key-down, and its virtual key: a key-up sends
// only what went down. A handful at once at most; more go unrecorded.
struct Down {
    uint32_t keycode;
    UINT vk;
};
constexpr int kDownCount = 16;
Down g_down[kDownCount];
int g_downCount;

// What one press sent, to send again when it repeats.
struct Press {
    UINT vk;             // 0: packet keys
    char16_t units[2];   // the character, or the packet keys' units
    int unitCount;
};

int g_repeatRate, g_repeatDelay;   // keys per second (0: none), milliseconds
uint32_t g_repeatKey;              // 0: none
Press g_repeatPress;
int64_t g_repeatDue;   // DesktopNowMs milliseconds

// The virtual key of a key (see the file's comment), 0 for none.
UINT VirtualKeyOf(uint32_t keycode, xkb_keysym_t now) {
    if (now >= XKB_KEY_F1 && now <= XKB_KEY_F12) return 0x70 + (now - XKB_KEY_F1);
    if (now >= XKB_KEY_KP_0 && now <= XKB_KEY_KP_9) return 0x60 + (now - XKB_KEY_KP_0);
    if (UINT vk = Lookup(kCommandKeys, now)) return vk;
    const xkb_keysym_t* syms;
    xkb_layout_index_t layout = xkb_state_key_get_layout(g_state, keycode);
    if (layout == XKB_LAYOUT_INVALID || xkb_keymap_key_get_syms_by_level(g_keymap, keycode, layout, 0, &syms) != 1)
        return 0;
    xkb_keysym_t first = xkb_keysym_to_upper(syms[0]);
    if (first >= XKB_KEY_A && first <= XKB_KEY_Z) return (UINT)first;
    if (first >= XKB_KEY_0 && first <= XKB_KEY_9) return (UINT)first;
    return Lookup(kPunctuation, first);
}

// A code point as UTF-16 units: their number (0 for none or a bad one).
int Utf16Of(uint32_t c, char16_t units[2]) {
    if (c == 0 || Utf16IsSurrogate(c) || c > 0x10FFFF) return 0;
    return Utf16Split(c, units);
}

void Send(const Press& press) {
    if (press.vk) {
        InputKey(WM_KEYDOWN, press.vk, press.unitCount ? press.units[0] : (char16_t)0);
        return;
    }
    for (int i = 0; i < press.unitCount; i++) {
        InputKey(WM_KEYDOWN, kPacketKey, press.units[i]);
        InputKey(WM_KEYUP, kPacketKey, 0);
    }
}

// Text as packet keys: a press with no virtual key.
Press PacketsOf(uint32_t c) {
    Press press{};
    press.unitCount = Utf16Of(c, press.units);
    return press;
}

// What a key-down sends; false when it sends nothing (a dead key, a
// Compose sequence under way or cancelled, a key with nothing to give).
bool PressOf(uint32_t keycode, Press* press) {
    xkb_keysym_t sym = xkb_state_key_get_one_sym(g_state, keycode);
    if (g_compose && xkb_compose_state_feed(g_compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(g_compose)) {
        case XKB_COMPOSE_COMPOSING: return false;
        case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(g_compose); return false;
        case XKB_COMPOSE_COMPOSED: {
            char text[64];
            xkb_compose_state_get_utf8(g_compose, text, sizeof text);
            std::u16string units = Utf16FromUtf8(text);
            if (units.empty()) {
                *press = PacketsOf(xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(g_compose)));
            } else {
                // The first character of the result, one unit or a pair.
                *press = Press{};
                press->unitCount = Utf16PairAt(units, 0) ? 2 : 1;
                for (int i = 0; i < press->unitCount; i++) press->units[i] = units[(size_t)i];
            }
            xkb_compose_state_reset(g_compose);
            return press->unitCount > 0;
        }
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    UINT vk = VirtualKeyOf(keycode, sym);
    uint32_t c = xkb_state_key_get_utf32(g_state, keycode);
    bool ctrl = xkb_state_mod_name_is_active(g_state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    // Delete types no DEL, nor an arrow anything.
    if (vk && !Types(vk)) c = ControlCharacterOf(vk);
    // xkbcommon gives Ctrl+C as 3; the layer makes the control code itself.
    if (ctrl && vk >= 'A' && vk <= 'Z') c = vk + 32;
    if (vk) {
        *press = Press{vk, {0, 0}, 0};
        char16_t units[2];
        int n = Utf16Of(c, units);
        if (n == 1) {
            press->units[0] = units[0];
            press->unitCount = 1;
        } else if (n == 2) {
            *press = PacketsOf(c);
        }
        return true;
    }
    // Ctrl with a key that has no virtual key types nothing, nor do the
    // control characters a keysym may map to.
    if (ctrl || c < 0x20 || c == 0x7F) return false;
    *press = PacketsOf(c);
    return press->unitCount > 0;
}

void NoteDown(uint32_t keycode, UINT vk) {
    for (int i = 0; i < g_downCount; i++)
        if (g_down[i].keycode == keycode) return;
    if (g_downCount < kDownCount) g_down[g_downCount++] = Down{keycode, vk};
}

void StopRepeat() { g_repeatKey = 0; }

// What xkbcommon says of a keymap or a Compose file it cannot read, as one
// of the program's lines.
void LogXkb(struct xkb_context*, enum xkb_log_level, const char* format, va_list args) {
    DesktopLogLibraryLine("xkbcommon", format, args);
}

}   // namespace

struct xkb_context* DesktopKeysContext() {
    if (!g_context) {
        g_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (g_context) xkb_context_set_log_fn(g_context, LogXkb);
    }
    return g_context;
}

void DesktopKeysSetKeymap(struct xkb_keymap* keymap, struct xkb_state* state) {
    DesktopKeysReleaseAll();
    if (g_state) xkb_state_unref(g_state);
    if (g_keymap) xkb_keymap_unref(g_keymap);
    g_keymap = keymap;
    g_state = state;
}

void DesktopKeysUpdateMask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    if (g_state) xkb_state_update_mask(g_state, depressed, latched, locked, 0, 0, group);
}

void DesktopKeysKey(uint32_t keycode, bool down) {
    if (!g_state) return;
    if (!down) {
        if (keycode == g_repeatKey) StopRepeat();
        for (int i = 0; i < g_downCount; i++)
            if (g_down[i].keycode == keycode) {
                InputKey(WM_KEYUP, g_down[i].vk, 0);
                g_down[i] = g_down[--g_downCount];
                return;
            }
        return;
    }
    // A new key that repeats ends the repeat of the one before; a modifier
    // does not.
    bool repeats = xkb_keymap_key_repeats(g_keymap, keycode);
    if (repeats) StopRepeat();
    Press press;
    if (!PressOf(keycode, &press)) return;
    Send(press);
    if (press.vk) NoteDown(keycode, press.vk);
    if (g_repeatRate > 0 && repeats) {
        g_repeatKey = keycode;
        g_repeatPress = press;
        g_repeatDue = DesktopNowMs() + g_repeatDelay;
    }
}

void DesktopKeysReleaseAll() {
    StopRepeat();
    // The last pressed goes up first.
    while (g_downCount > 0) {
        g_downCount--;
        InputKey(WM_KEYUP, g_down[g_downCount].vk, 0);
    }
    if (g_compose) xkb_compose_state_reset(g_compose);
}

void DesktopKeysLoadCompose() {
    if (g_composeTried) return;
    g_composeTried = true;
    const char* locale = nullptr;
    for (EnvName name : {EnvName::kLcAll, EnvName::kLcCtype, EnvName::kLang}) {
        const char* value = EnvironmentValue(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    g_composeTable =
        xkb_compose_table_new_from_locale(DesktopKeysContext(), locale ? locale : "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (g_composeTable) g_compose = xkb_compose_state_new(g_composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

void DesktopKeysSetRepeat(int rate, int delay) {
    assert(rate >= 0 && delay >= 0);
    g_repeatRate = rate;
    g_repeatDelay = delay;
    if (rate == 0) StopRepeat();
}

int DesktopKeysRepeatTimeoutMs() {
    if (!g_repeatKey) return -1;
    int64_t left = g_repeatDue - DesktopNowMs();
    return left > 0 ? (int)left : 0;
}

void DesktopKeysRepeatFire() {
    if (!g_repeatKey) return;
    int64_t now = DesktopNowMs();
    if (now < g_repeatDue) return;
    Send(g_repeatPress);
    // One repeat however late the wait came back, as a server repeats.
    g_repeatDue = now + std::max(1, 1000 / g_repeatRate);
}
