// The key messages that reach the edit control from the keyboard's virtual
// keys, recorded by a procedure put in front of the edit control's own: a
// press sends the key-down, the release the key-up with lParam 0x80000000,
// both from the layer the key was pressed in; Enter's key-down evaluates in
// the editor's pre-handler and goes no further. Taps go through the queue,
// so what a step taps is read in the next step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/step_host.h"

namespace {

struct KeyMessage {
    UINT message;
    WPARAM key;
    LPARAM lParam;
    bool operator==(const KeyMessage&) const = default;
};

void PrintTo(const KeyMessage& m, std::ostream* os) {
    *os << (m.message == WM_KEYDOWN ? "down "
            : m.message == WM_KEYUP ? "up "
                                    : "char ")
        << m.key << " 0x" << std::hex << (unsigned long)m.lParam << std::dec;
}

std::vector<KeyMessage> g_seen;
WNDPROC g_editProc;

LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
        g_seen.push_back({message, wParam, (LPARAM)(DWORD)lParam});
    return CallWindowProcW(g_editProc, hwnd, message, wParam, lParam);
}

void Record() {
    g_seen.clear();
    g_editProc = (WNDPROC)SetWindowLongPtrW(g_editor, GWLP_WNDPROC, (LONG_PTR)Recorder);
}

constexpr int kSecond = 0, kBackspace = 5, kDelete = 5, kLeft = 3, kSeven = 10, kEquals = 33;

class KeyboardEditKeys : public CalculatorInProcess {};

// 2ndF goes off only after DEL's own release, so both messages come from
// layer 1; the next tap on the same key is BS again.
TEST_F(KeyboardEditKeys, DeleteSendsItsKeyUpFromLayer1BeforeTheLayerChanges) {
    std::vector<KeyMessage> held, released, after;
    Run({
        [] {
            Record();
            TapKey(kSecond);
            PressKeyAt(kDelete, WM_LBUTTONDOWN);
        },
        [&] {
            held = g_seen;
            PressKeyAt(kDelete, WM_LBUTTONUP);
        },
        [&] {
            released = g_seen;
            g_seen.clear();
            TapKey(kBackspace);
        },
        [&] { after = g_seen; },
    });
    EXPECT_EQ(held, (std::vector<KeyMessage>{{WM_KEYDOWN, VK_DELETE, 0}}));
    EXPECT_EQ(released,
              (std::vector<KeyMessage>{{WM_KEYDOWN, VK_DELETE, 0}, {WM_KEYUP, VK_DELETE, (LPARAM)0x80000000u}}));
    EXPECT_EQ(after, (std::vector<KeyMessage>{{WM_CHAR, VK_BACK, 0}}));
}

// "=" evaluates while the stylus is still down; its key-down never reaches
// the edit control, its key-up does.
TEST_F(KeyboardEditKeys, EqualsEvaluatesOnPressAndPassesItsKeyUpOn) {
    double answerWhileHeld = -1;
    std::vector<KeyMessage> held, released;
    Run({
        [] { TapKey(kSeven); },
        [] {
            Record();
            PressKeyAt(kEquals, WM_LBUTTONDOWN);
        },
        [&] {
            answerWhileHeld = g_calc->answer;
            held = g_seen;
            PressKeyAt(kEquals, WM_LBUTTONUP);
        },
        [&] { released = g_seen; },
    });
    EXPECT_EQ(answerWhileHeld, 7.0);
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(released, (std::vector<KeyMessage>{{WM_KEYUP, VK_RETURN, (LPARAM)0x80000000u}}));
}

// Without an answer shown the arrow passes the pre-handler to the control.
TEST_F(KeyboardEditKeys, LeftArrowReachesTheEditControl) {
    std::vector<KeyMessage> seen;
    Run({
        [] { TapKey(kSeven); },
        [] {
            Record();
            TapKey(kLeft);
        },
        [&] { seen = g_seen; },
    });
    EXPECT_EQ(seen, (std::vector<KeyMessage>{{WM_KEYDOWN, VK_LEFT, 0}, {WM_KEYUP, VK_LEFT, (LPARAM)0x80000000u}}));
}

}   // namespace
