// Resources in-process: the section's lookups by type and number, strings
// and their truncation, and accelerator tables.
#include "tests/platform/wm/wm_fixture.h"

using namespace wmtest;

namespace {

// Number 0 with null text closes the list, and the sizes given in the table below count that
// closing entry too.
const STRINGRESOURCE kStrings[] = {{1, u"Calculator"}, {104, u"File"}, {0, nullptr}};
const ACCEL kAccels[] = {{FVIRTKEY | FCONTROL, 'A', 40003}, {FVIRTKEY | FCONTROL, 'Q', 1}};
// The array holds 5 bytes with its terminating zero but is entered with size 4, so the size test
// shows that the table's figure is reported.
const char kData[] = "data";

}   // namespace

// A const array has internal linkage by default; extern, and a place outside the unnamed
// namespace, let other translation units link to it.
extern const RESOURCEENTRY g_resourceTable[] = {
    {RT_STRING, 1, kStrings, sizeof kStrings},
    {RT_ACCELERATOR, 3, kAccels, sizeof kAccels},
    {RT_RCDATA, 102, kData, 4},
    {nullptr, 0, nullptr, 0},
};

namespace {

TEST(Resources, FoundByTypeAndNumber) {
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(102), RT_RCDATA);
    ASSERT_TRUE(r);
    // Compares addresses, not contents: locking must give the table's own bytes.
    EXPECT_EQ(LockResource(LoadResource(nullptr, r)), (const void*)kData);
    EXPECT_EQ(SizeofResource(nullptr, r), 4u);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(102), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(103), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, u"named", RT_RCDATA), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST(Resources, StringsAreCutToTheBuffer) {
    WCHAR buffer[5];
    // The capacity counts the terminator, so 5 leaves room for 4 of the 10 characters.
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"Calc");
    WCHAR big[100];
    EXPECT_EQ(LoadStringW(nullptr, 104, big, 100), 4);
    EXPECT_EQ(std::u16string(big), u"File");
    EXPECT_EQ(LoadStringW(nullptr, 2, big, 100), 0);
    // The buffer still held "File", so this shows that a failed lookup empties it.
    EXPECT_EQ(big[0], 0);
    // Capacity 0: the buffer receives a pointer to the text itself.
    LPCWSTR direct = nullptr;
    EXPECT_EQ(LoadStringW(nullptr, 1, (LPWSTR)&direct, 0), 10);
    EXPECT_EQ(direct, kStrings[0].text);
}

TEST_F(WindowTest, AcceleratorSendsCommandToTheWindowGivenOnlyWithCtrl) {
    HACCEL table = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(3));
    ASSERT_TRUE(table);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(4)), nullptr);
    HWND main = Make("M", WS_VISIBLE, 0, 26, 240, 294);
    HWND child = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main, 1);
    WPARAM command = 0;
    g_hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (m == WM_COMMAND) command = w;
        return 0;
    };
    DrainMessages();
    MSG msg{};
    msg.hwnd = child;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'A';
    // The message itself says nothing about Ctrl; the same message succeeds below once the key is
    // down.
    EXPECT_EQ(TranslateAcceleratorW(child, table, &msg), 0);   // Ctrl is not held
    InputKey(WM_KEYDOWN, VK_CONTROL, 0);
    DrainMessages();
    // Drops whatever the Ctrl key press logged, so the log then shows just the command.
    g_log.clear();
    EXPECT_EQ(TranslateAcceleratorW(child, table, &msg), 1);
    EXPECT_EQ(Log(), "C:command");
    EXPECT_EQ(LOWORD(command), 40003);
    msg.wParam = 'B';
    EXPECT_EQ(TranslateAcceleratorW(child, table, &msg), 0);
    // Ctrl+Q is in the table and Ctrl is still down, so the refusal comes from the key-up message.
    msg.wParam = 'Q';
    msg.message = WM_KEYUP;
    EXPECT_EQ(TranslateAcceleratorW(child, table, &msg), 0);
    EXPECT_EQ(TranslateAcceleratorW(child, nullptr, &msg), 0);
    InputKey(WM_KEYUP, VK_CONTROL, 0);
    DrainMessages();
}

}   // namespace
