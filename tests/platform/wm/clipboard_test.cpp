// The clipboard's ownership of its block, its one-open-at-a-time rule, and
// the desktop host's clipboard behind it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host_seam.h"

// This test links the clipboard alone: no host, as in a unit test.
const HostOps* g_host = nullptr;

namespace {

// Copies the terminator too: u"1.5" makes a block of (3 + 1) * 2 = 8 bytes. The caller owns the
// block until SetClipboardData accepts it.
HLOCAL Text(const char16_t* text) {
    size_t n = std::char_traits<char16_t>::length(text);
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, (n + 1) * 2);
    std::memcpy(LocalLock(block), text, (n + 1) * 2);
    LocalUnlock(block);
    return block;
}

// Opens and closes the clipboard itself, so a test must call it with the clipboard closed;
// otherwise it gets the busy marker. The text is copied while the block is locked, and the block
// is not freed, since it stays the clipboard's. A missing text gives a marker of its own, distinct
// from an empty text.
std::u16string Read() {
    std::u16string out;
    if (!OpenClipboard(nullptr)) return u"<busy>";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data) out = static_cast<const char16_t*>(LocalLock(static_cast<HLOCAL>(data)));
    if (data) LocalUnlock(static_cast<HLOCAL>(data));
    CloseClipboard();
    return data ? out : u"<none>";
}

std::u16string g_desktop;
bool DesktopGet(std::u16string* text) {
    *text = g_desktop;
    return true;
}
bool DesktopSet(const std::u16string& text) {
    g_desktop = text;
    return true;
}
const HostOps kDesktop = {"test", nullptr, nullptr, DesktopGet, DesktopSet, nullptr, nullptr};

struct Clip : ::testing::Test {
    void SetUp() override {
        g_host = nullptr;
        // The host is cleared first, so this put cannot go through DesktopSet.
        ClipboardPutText(u"");
    }
    void TearDown() override { g_host = nullptr; }
};

}   // namespace

TEST_F(Clip, TheClipboardOwnsTheBlockAndFreesItWhenReplaced) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HLOCAL first = Text(u"1.5");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, first), first);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), first);
    HLOCAL second = Text(u"#FF");
    SetClipboardData(CF_UNICODETEXT, second);
    // LocalFree returns null when it frees and the handle itself when it refuses, so getting first
    // back shows that the second SetClipboardData had already freed it.
    EXPECT_EQ(LocalFree(first), first) << "the replaced block should be gone already";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(Read(), u"#FF");
    EXPECT_EQ(ClipboardPeekText(), u"#FF");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(LocalSize(second), 0u);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(Clip, OnlyOneOpenAtATimeAndNothingWithoutOne) {
    HLOCAL block = Text(u"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    // The clipboard is open here, so it is the format that is refused. As with the refusal while
    // closed, ownership does not move, and the test frees the block at the end.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
    EXPECT_EQ(LocalFree(block), nullptr) << "a refused block stays the caller's";
}

TEST_F(Clip, BlocksAreCheckedBeforeUse) {
    HLOCAL block = LocalAlloc(LPTR, 6);
    EXPECT_EQ(LocalSize(block), 6u);
    auto* bytes = static_cast<unsigned char*>(LocalLock(block));
    EXPECT_EQ(bytes[5], 0);
    EXPECT_FALSE(LocalUnlock(block));   // unlocked now
    EXPECT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalFree(block), block);   // twice: refused, not freed again
    EXPECT_EQ(LocalLock(block), nullptr);
    int local = 0;
    HLOCAL foreign = reinterpret_cast<HLOCAL>(&local);
    EXPECT_EQ(LocalFree(foreign), foreign);
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, (size_t)-1), nullptr);
}

TEST_F(Clip, TextWithoutATerminatorEndsWithItsBlock) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 5);   // two and a half characters
    // Five bytes hold a, b and the low half of a third character, with no terminator. A reader
    // that looked for a zero character would run past the block, so the text must stop at 5 / 2 =
    // 2 characters.
    std::memcpy(LocalLock(block), u"ab\x01", 5);
    LocalUnlock(block);
    OpenClipboard(nullptr);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    EXPECT_EQ(ClipboardPeekText(), u"ab");
}

TEST_F(Clip, ADesktopHostHoldsTheText) {
    g_host = &kDesktop;
    g_desktop = u"from the desktop\r\n";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(Read(), u"from the desktop\r\n");
    g_desktop = u"changed";
    // g_desktop changed with no clipboard call in between, so this read must ask the host again
    // instead of giving back the earlier text.
    EXPECT_EQ(Read(), u"changed");
    OpenClipboard(nullptr);
    EmptyClipboard();
    EXPECT_EQ(g_desktop, u"");
    SetClipboardData(CF_UNICODETEXT, Text(u"3*4"));
    CloseClipboard();
    EXPECT_EQ(g_desktop, u"3*4");
}
