// The desktop keyboard through xkbcommon: keymaps made from layout names,
// keycodes fed as a server would send them (its modifiers after each key),
// and what the program's window then receives through the layer's queue:
// key-downs, the characters TranslateMessage makes of them, key-ups.
#include "platform/host/desktop_keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host_seam.h"
#include "tests/support/drain.h"

namespace {

// evdev codes; the XKB keycode is 8 more.
const std::map<std::string, uint32_t> kCodes = {
    {"esc", 1},    {"1", 2},          {"7", 8},           {"minus", 12}, {"equal", 13}, {"bksp", 14},    {"tab", 15},
    {"q", 16},     {"e", 18},         {"y", 21},          {"o", 24},     {"p", 25},     {"enter", 28},   {"ctrl", 29},
    {"a", 30},     {"semicolon", 39}, {"apostrophe", 40}, {"shift", 42}, {"z", 44},     {"c", 46},       {"slash", 53},
    {"kpmul", 55}, {"alt", 56},       {"space", 57},      {"f6", 64},    {"f10", 68},   {"numlock", 69}, {"kp1", 79},
    {"f12", 88},   {"kpenter", 96},   {"altgr", 100},     {"home", 102}, {"left", 105}, {"delete", 111},
};

// The server's own state of the same keymap, whose modifiers it sends.
xkb_state* g_server;

std::string Hex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

// What reached the focus window: "D41" key-down, "'a'" or "U+E9" the
// character TranslateMessage made, "U41" key-up.
std::string Received() {
    std::string log;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        std::string item;
        // The system keys (Alt, F10 and what Alt holds down) are marked S.
        const bool system = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP || msg.message == WM_SYSCHAR;
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            item = "D" + Hex((unsigned)msg.wParam);
            TranslateMessage(&msg);
        } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
            item = "U" + Hex((unsigned)msg.wParam);
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            unsigned c = (unsigned)msg.wParam;
            item = c >= 0x21 && c < 0x7F ? std::string("'") + (char)c + "'" : "U+" + Hex(c);
        }
        if (system && !item.empty()) item = "S" + item;
        DispatchMessageW(&msg);
        if (!item.empty()) log += (log.empty() ? "" : " ") + item;
    }
    return log;
}

void Key(const std::string& name, bool down) {
    auto it = kCodes.find(name);
    ASSERT_NE(it, kCodes.end()) << name;
    uint32_t keycode = it->second + 8;
    DesktopKeysKey(keycode, down);
    xkb_state_update_key(g_server, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    DesktopKeysUpdateMask(xkb_state_serialize_mods(g_server, XKB_STATE_MODS_DEPRESSED),
                          xkb_state_serialize_mods(g_server, XKB_STATE_MODS_LATCHED),
                          xkb_state_serialize_mods(g_server, XKB_STATE_MODS_LOCKED),
                          xkb_state_serialize_layout(g_server, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Words: "+name" holds a key down, "-name" lets it go, "name" taps it.
void Type(const std::string& keys) {
    std::istringstream in(keys);
    std::string w;
    while (in >> w) {
        if (w[0] == '+')
            Key(w.substr(1), true);
        else if (w[0] == '-')
            Key(w.substr(1), false);
        else {
            Key(w, true);
            Key(w, false);
        }
    }
}

bool UseKeymap(const char* layout, const char* variant, const char* options = "") {
    xkb_rule_names names{"evdev", "pc105", layout, variant, options};
    xkb_keymap* keymap = xkb_keymap_new_from_names(DesktopKeysContext(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    if (g_server) xkb_state_unref(g_server);
    g_server = xkb_state_new(keymap);
    DesktopKeysSetKeymap(keymap, xkb_state_new(keymap));
    DesktopKeysUpdateMask(0, 0, 0, 0);
    return true;
}

class DesktopKeysTest : public testing::Test {
  protected:
    void SetUp() override {
        static bool started;
        if (!started) {
            started = true;
            PlatformInit();
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"VzKeysFocus";
            RegisterClassW(&wc);
        }
        focus_ = CreateWindowExW(0, u"VzKeysFocus", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        SetFocus(focus_);
        DrainMessages();
        DesktopKeysSetRepeat(0, 0);
    }
    void TearDown() override {
        DesktopKeysReleaseAll();
        DrainMessages();
        DestroyWindow(focus_);
        DrainMessages();
    }
    HWND focus_;
};

struct Case {
    const char* layout;
    const char* variant;
    const char* keys;
    const char* received;
};

void Check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.layout << "(" << c.variant << "): " << c.keys);
        ASSERT_TRUE(UseKeymap(c.layout, c.variant));
        Received();
        Type(c.keys);
        EXPECT_EQ(Received(), c.received);
        EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
        EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    }
}

TEST_F(DesktopKeysTest, KeysBecomeVirtualKeysWithTheirCharacters) {
    const Case cases[] = {
        {"us", "", "a", "D41 'a' U41"},
        {"us", "", "+shift a -shift", "D10 D41 'A' U41 U10"},
        {"us", "", "7 +shift 7 -shift", "D37 '7' U37 D10 D37 '&' U37 U10"},
        // TranslateMessage makes the control code of the letter.
        {"us", "", "+ctrl c -ctrl", "D11 D43 U+03 U43 U11"},
        {"us", "", "enter bksp tab esc", "D0D U+0D U0D D08 U+08 U08 D09 U+09 U09 D1B U+1B U1B"},
        {"us", "", "+shift tab -shift", "D10 D09 U+09 U09 U10"},
        {"us", "", "space left home delete", "D20 U+20 U20 D25 U25 D24 U24 D2E U2E"},
        {"us", "", "f6 f10 f12", "D75 U75 SD79 SU79 D7B U7B"},   // F10 is a system key
        {"us", "", "+alt a -alt", "SD12 SD41 S'a' SU41 SU12"},   // Alt+a is for the menus
        {"us", "", "minus equal +shift equal -shift semicolon slash apostrophe",
         "DBD '-' UBD DBB '=' UBB D10 DBB '+' UBB U10 DBA ';' UBA DBF '/' UBF DDE ''' UDE"},
        // The keypad follows NumLock.
        {"us", "", "kp1 kpmul kpenter", "D23 U23 D6A '*' U6A D0D U+0D U0D"},
        {"us", "", "numlock kp1 numlock kp1", "D61 '1' U61 D23 U23"},
        // A German layout: its letters by their own keysym, its punctuation
        // by the key that types it in the US layout, ö and ß as packet keys.
        {"de", "", "y z", "D5A 'z' U5A D59 'y' U59"},
        {"de", "", "+shift 7 -shift", "D10 D37 '/' U37 U10"},
        {"de", "", "semicolon minus", "DE7 U+F6 UE7 DE7 U+DF UE7"},
        {"de", "", "slash +shift slash -shift", "DBD '-' UBD D10 DBD '_' UBD U10"},
        // AltGr only picks a level: AltGr+7 types '{' on the 7 key, with no Alt.
        {"de", "", "+altgr 7 q -altgr", "D37 '{' U37 D51 '@' U51"},
        // Outside the Basic Multilingual Plane: a surrogate pair as packet keys.
        {"hu", "oldhun", "q", "DE7 U+D803 UE7 DE7 U+DCCE UE7"},
    };
    Check(cases, std::size(cases));
}

TEST_F(DesktopKeysTest, AnAltGrCharacterLeavesAltUp) {
    ASSERT_TRUE(UseKeymap("de", ""));
    Key("altgr", true);
    Key("7", true);
    Received();
    EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_NE(GetKeyState('7') & 0x8000, 0);
    Key("7", false);
    Key("altgr", false);
    EXPECT_EQ(Received(), "U37");
}

TEST_F(DesktopKeysTest, ReleasingAllLetsGoOfWhatIsDownOnce) {
    ASSERT_TRUE(UseKeymap("us", ""));
    Key("shift", true);
    Key("a", true);
    EXPECT_EQ(Received(), "D10 D41 'A'");
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    DesktopKeysReleaseAll();
    EXPECT_EQ(Received(), "U41 U10");
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    // The server's key-ups that follow send nothing more.
    Key("a", false);
    Key("shift", false);
    EXPECT_EQ(Received(), "");
    // A new keymap lets go of the keys still down under the old one.
    Key("ctrl", true);
    ASSERT_TRUE(UseKeymap("de", ""));
    EXPECT_EQ(Received(), "D11 U11");
}

// A server that repeats (X11): the key-down again and again, one key-up.
TEST_F(DesktopKeysTest, AServersRepeatSendsEachKeyDownAndOneKeyUp) {
    ASSERT_TRUE(UseKeymap("us", ""));
    Key("a", true);
    Key("a", true);
    Key("a", true);
    Key("a", false);
    EXPECT_EQ(Received(), "D41 'a' D41 'a' D41 'a' U41");
}

TEST_F(DesktopKeysTest, TheHostRepeatsTheLastRepeatingKey) {
    ASSERT_TRUE(UseKeymap("us", ""));
    DesktopKeysSetRepeat(50, 30);
    Key("shift", true);
    EXPECT_EQ(DesktopKeysRepeatTimeoutMs(), -1);   // modifiers do not repeat
    Key("a", true);
    int timeout = DesktopKeysRepeatTimeoutMs();
    EXPECT_GT(timeout, 0);
    EXPECT_LE(timeout, 30);
    DesktopKeysRepeatFire();   // not due yet
    EXPECT_EQ(Received(), "D10 D41 'A'");
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout + 5));
    EXPECT_EQ(DesktopKeysRepeatTimeoutMs(), 0);
    DesktopKeysRepeatFire();
    EXPECT_EQ(Received(), "D41 'A'");
    // The next is due after 1/50 s.
    timeout = DesktopKeysRepeatTimeoutMs();
    EXPECT_GT(timeout, 0);
    EXPECT_LE(timeout, 20);
    // Another key takes the repeat over; its key-up ends it.
    Key("e", true);
    Key("a", false);
    EXPECT_GE(DesktopKeysRepeatTimeoutMs(), 0);
    Key("e", false);
    EXPECT_EQ(DesktopKeysRepeatTimeoutMs(), -1);
    Key("shift", false);
    EXPECT_EQ(Received(), "D45 'E' U41 U45 U10");
    // A rate of 0: no repeat at all.
    DesktopKeysSetRepeat(0, 30);
    Key("a", true);
    EXPECT_EQ(DesktopKeysRepeatTimeoutMs(), -1);
    Key("a", false);
    Received();
}

// The Compose table is loaded once per process: ctest runs each test in a
// process of its own, and run together this one comes before those below.
TEST_F(DesktopKeysTest, WithoutComposeADeadKeyTypesNothing) {
    ASSERT_TRUE(UseKeymap("us", "intl"));
    Type("apostrophe e");
    EXPECT_EQ(Received(), "D45 'e' U45");
}

TEST_F(DesktopKeysTest, ComposeSequencesTypeTheComposedCharacter) {
    setenv("LC_ALL", "C.UTF-8", 1);
    DesktopKeysLoadCompose();
    const Case cases[] = {
        // The dead key types nothing; the key after it types é, as a packet key.
        {"us", "intl", "apostrophe e", "DE7 U+E9 UE7"},
        {"us", "intl", "+shift apostrophe -shift a", "D10 U10 DE7 U+E4 UE7"},
        {"us", "intl", "apostrophe space", "DE7 ''' UE7"},
        // A key the sequence has no entry for cancels it and types nothing.
        {"us", "intl", "apostrophe 1 a", "D41 'a' U41"},
        {"de", "", "equal e", "DE7 U+E9 UE7"},
    };
    Check(cases, std::size(cases));
}

TEST_F(DesktopKeysTest, ComposeKeyResultsOutsideTheBmpComeAsSurrogates) {
    setenv("LC_ALL", "C.UTF-8", 1);
    DesktopKeysLoadCompose();
    ASSERT_TRUE(UseKeymap("us", "", "compose:ralt"));
    Received();
    Type("altgr p o o");
    // U+1F4A9 from the locale's Compose file.
    EXPECT_EQ(Received(), "DE7 U+D83D UE7 DE7 U+DCA9 UE7");
}

}   // namespace
