// The queue in-process: precedence of posted messages, input and WM_QUIT;
// input addressed when taken (capture, disabled windows, focus); key state;
// TranslateMessage's characters; accelerators; InputClose; timers.
#include <unistd.h>

#include "tests/platform/wm/wm_fixture.h"

using namespace wmtest;

namespace {

// The key-down and key-up are queued before the command is posted, yet the command is taken first,
// since posted messages go ahead of input. For the same reason the WM_CHAR made while the key-down
// is handled overtakes the key-up already waiting.
TEST_F(WindowTest, CharacterComesBeforeTheKeyUpAndPostedBeforeInput) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    SetFocus(top);
    // Cleared after SetFocus, so that the comparison covers only what the next drain delivers.
    g_log.clear();
    InputKey(WM_KEYDOWN, 'A', u'a');
    InputKey(WM_KEYUP, 'A', 0);
    PostMessageW(top, WM_COMMAND, 9, 0);
    DrainMessages();
    EXPECT_EQ(Log(), "T:command T:keydown T:char T:keyup");
}

// WM_QUIT makes GetMessageW return FALSE but still fills in the message, with the code given to
// PostQuitMessage in wParam.
TEST_F(WindowTest, GetMessageEndsWithQuitAndItsCode) {
    PostQuitMessage(5);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
    // Without a host there is no more input: an empty queue means quit.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
}

TEST_F(WindowTest, PeekWithoutRemoveLeavesTheMessage) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    PostMessageW(top, WM_USER + 1, 1, 2);
    MSG msg;
    // The filter range includes both ends, and PM_NOREMOVE copies the message but leaves it queued
    // for the peeks below.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
    // The range starts one above the waiting message, so even PM_REMOVE finds nothing and must not
    // disturb it.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 5, PM_REMOVE));
    // A range of 0 to 0 means no filter; this call really takes the message, which the last peek
    // then confirms.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 2);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 5, PM_REMOVE));
}

TEST_F(WindowTest, StylusGoesToTheCaptureAndNeverToADisabledWindow) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    HWND pad = Make("P", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 1);
    DrainMessages();
    std::vector<std::pair<WPARAM, LPARAM>> seen;
    // The pad captures the stylus while it handles the down, before the move is taken from the
    // queue. The move to 200, 300 lies outside the 50 by 50 pad, so it arrives there only if the
    // target is chosen when the message is taken, not when the input is queued.
    g_hook = [&](HWND h, UINT m, WPARAM w, LPARAM l, bool*) -> LRESULT {
        if (h == pad && (m == WM_LBUTTONDOWN || m == WM_MOUSEMOVE || m == WM_LBUTTONUP)) seen.push_back({w, l});
        if (h == pad && m == WM_LBUTTONDOWN) SetCapture(pad);
        if (h == pad && m == WM_LBUTTONUP) ReleaseCapture();
        return 0;
    };
    g_log.clear();
    InputStylus(WM_LBUTTONDOWN, 15, 40);
    InputStylus(WM_MOUSEMOVE, 200, 300);
    InputStylus(WM_LBUTTONUP, 200, 300);
    DrainMessages();
    EXPECT_EQ(Log(), "P:down P:mousemove P:up P:capturechanged");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, 1u);   // the button is held
    // Positions are relative to the pad, whose origin on the screen is 0 + 10, 26 + 10: 15, 40
    // becomes 5, 4, and below 200, 300 becomes 190, 264.
    EXPECT_EQ(seen[0].second, MAKELPARAM(5, 4));
    EXPECT_EQ(seen[1].first, 1u);
    EXPECT_EQ(seen[1].second, MAKELPARAM(190, 264));
    EXPECT_EQ(seen[2].first, 0u);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
    // Disabling the parent must cut off the pad too: seen stays at 3 entries. The button state
    // must still end as up, although no window got the release.
    EnableWindow(top, FALSE);
    InputStylus(WM_LBUTTONDOWN, 15, 40);
    InputStylus(WM_LBUTTONUP, 15, 40);
    DrainMessages();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(WindowTest, KeyStateFollowsWhatTheProgramHasTaken) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    InputKey(WM_KEYDOWN, VK_SHIFT, 0);
    // A negative result means the key is held. The key-down is only queued here, so the state must
    // not have changed yet; it changes once the peek below has taken the message.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, top);   // no focus: the foreground window
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    InputKey(WM_KEYUP, VK_SHIFT, 0);
    DrainMessages();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

struct Translation {
    UINT vk;
    char16_t carried;   // what the host says the key-down typed
    bool ctrl;
    int expected;       // WM_CHAR, or -1 for none
    bool alt = false;   // Alt held too
    int system = -1;    // WM_SYSCHAR, or -1 for none
};

class TranslateTest : public WindowTest, public testing::WithParamInterface<Translation> {};

// Modifiers go down before the key, so their state is already set when the key is translated. Both
// results start at -1, the table's value for no character.
TEST_P(TranslateTest, KeyDownTypesItsCharacter) {
    const Translation& t = GetParam();
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    if (t.ctrl) InputKey(WM_KEYDOWN, VK_CONTROL, 0);
    if (t.alt) InputKey(WM_KEYDOWN, VK_MENU, 0);
    InputKey(WM_KEYDOWN, t.vk, t.carried);
    int got = -1, system = -1;
    MSG msg;
    // TranslateMessage queues the character as a message of its own, so a later turn of this same
    // loop picks it up. Nothing is dispatched, as only the queued messages matter here.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_CHAR) got = (int)msg.wParam;
        if (msg.message == WM_SYSCHAR) system = (int)msg.wParam;
        TranslateMessage(&msg);
    }
    // The modifiers are released and drained so that a held Ctrl or Alt does not reach the next
    // case.
    if (t.alt) InputKey(WM_KEYUP, VK_MENU, 0);
    if (t.ctrl) InputKey(WM_KEYUP, VK_CONTROL, 0);
    DrainMessages();
    EXPECT_EQ(got, t.expected);
    EXPECT_EQ(system, t.system);
    (void)top;
}

// Ctrl with a letter gives its place in the alphabet, C being 3 and V 22, even when the host
// carried no character, as with V. Without Ctrl or Alt the carried character wins, so key 1 can
// type an exclamation mark, and with none carried Q falls back to its own lower-case letter. Ctrl
// with the digit 1 types nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, TranslateTest,
    testing::Values(Translation{'A', u'a', false, 'a'}, Translation{'1', u'!', false, '!'},
                    Translation{0xE7, u'\x20AC', false, 0x20AC}, Translation{'C', u'c', true, 3},
                    Translation{'V', 0, true, 22}, Translation{'Z', u'z', true, 26}, Translation{'X', u'x', true, 24},
                    Translation{VK_BACK, 0, false, 8}, Translation{VK_RETURN, 0, false, 13},
                    Translation{VK_RETURN, 0, true, 13}, Translation{VK_TAB, 0, false, 9},
                    Translation{VK_ESCAPE, 0, false, 27}, Translation{VK_LEFT, 0, false, -1},
                    Translation{VK_DELETE, 0, false, -1}, Translation{'1', u'1', true, -1},
                    Translation{'Q', 0, false, 'q'},
                    // Alt with the key's own letter or digit is a mnemonic, never typed;
                    // another character (AltGr, with or without Ctrl) is typed.
                    Translation{'F', u'f', false, -1, true, 'f'}, Translation{'F', 0, false, -1, true, 'f'},
                    Translation{'H', u'H', false, -1, true, 'H'}, Translation{'2', u'2', false, -1, true, '2'},
                    Translation{'Q', u'@', false, '@', true, -1}, Translation{0xDB, u'{', true, '{', true, -1},
                    Translation{'E', u'e', true, 5, true, -1}, Translation{0xE7, u'\x20AC', false, 0x20AC, true, -1}),
    [](const testing::TestParamInfo<Translation>& info) {
        // The index keeps the names unique: the two Alt+F cases differ only in the carried
        // character and would both be vk70_alt without it.
        return "vk" + std::to_string(info.param.vk) + (info.param.ctrl ? "_ctrl" : "") +
               (info.param.alt ? "_alt" : "") + "_" + std::to_string(info.index);
    });

// This message never went through InputKey, so there is no carried character and the K must be
// turned into a lower-case k from the key code alone.
TEST_F(WindowTest, ProgramMadeKeyDownIsTranslatedFromItsKey) {
    HWND top = Make("T", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    MSG msg{};
    msg.hwnd = top;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'K';
    EXPECT_TRUE(TranslateMessage(&msg));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_CHAR);
    EXPECT_EQ(msg.wParam, (WPARAM)'k');
    // Only the message number is changed; a key-up yields no character, so TranslateMessage
    // returns FALSE.
    msg.message = WM_KEYUP;
    EXPECT_FALSE(TranslateMessage(&msg));
}

TEST_F(WindowTest, InputCloseAsksTheFirstTopLevelWindow) {
    HWND first = Make("F", WS_VISIBLE, 0, 26, 240, 294);
    Make("S", WS_VISIBLE | WS_POPUP, 0, 26, 40, 40);
    DrainMessages();
    g_log.clear();
    InputClose();
    DrainMessages();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(g_log.front(), "F:close");
    // F is gone by now, so the search with no class or title finds the remaining window, S, and
    // leaves no top-level window.
    DestroyWindow(WindowFindTopLevel(nullptr, nullptr));
    InputClose();   // nobody left: the program is told to quit
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
}

TEST_F(WindowTest, MessagesForADestroyedWindowAreDropped) {
    HWND a = Make("A", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    PostMessageW(a, WM_USER, 0, 0);
    DestroyWindow(a);
    MSG msg;
    // The filter admits WM_USER alone, so other messages left by the destruction cannot affect the
    // result.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(a, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(WindowTest, TimersPostOneWmTimerAtATimeUntilKilled) {
    HWND a = Make("A", WS_VISIBLE, 0, 26, 240, 294);
    DrainMessages();
    EXPECT_EQ(SetTimer(a, 7, 10, nullptr), 7u);
    EXPECT_GT(TimerMillisecondsToNext(), 0);
    // Three periods of 10 ms pass before each firing, so the timer is due both times, yet just one
    // WM_TIMER may be waiting when the queue is drained.
    usleep(30 * 1000);
    TimersFire();
    usleep(30 * 1000);
    TimersFire();
    g_log.clear();
    DrainMessages();
    EXPECT_EQ(Log(), "A:timer");
    EXPECT_TRUE(KillTimer(a, 7));
    EXPECT_FALSE(KillTimer(a, 7));
    // Waiting well past the old period shows that the killed timer stays silent; -1 below is the
    // answer when no timer is set.
    usleep(30 * 1000);
    TimersFire();
    g_log.clear();
    DrainMessages();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(TimerMillisecondsToNext(), -1);
}

}   // namespace
