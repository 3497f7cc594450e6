// wsprintfW formats and its 1024-character limit; the lstr calls; the
// rectangle rules (empty rectangles meet nothing, outputs may alias inputs).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/platform/gdi/canvas.h"

namespace {

// One row of the table. Each call sits in its own function because the argument lists differ in
// number and type; run fills the buffer and returns the count that wsprintfW reports.
struct FormatCase {
    std::u16string expected;
    std::function<int(LPWSTR)> run;
};

// Cuts each UTF-16 unit to its low byte. That keeps ASCII readable and mangles the rest, which is
// enough for failure messages.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(Wsprintf, Formats) {
    // Width counts the sign, so %05d of -42 gives -0042, while a precision cuts text, so %.2s of
    // "abc" gives "ab". An unknown letter such as %q is copied without its percent sign, and a
    // lone percent sign at the end vanishes.
    const FormatCase cases[] = {
        {u"D H", [](LPWSTR b) { return wsprintfW(b, u"%s %s", u"D", u"H"); }},
        {u"Error:zero divide", [](LPWSTR b) { return wsprintfW(b, u"Error:%s", u"zero divide"); }},
        {u"-5 17", [](LPWSTR b) { return wsprintfW(b, u"%d %i", -5, 17); }},
        {u"-0042|", [](LPWSTR b) { return wsprintfW(b, u"%05d|", -42); }},
        {u"7   |   7|", [](LPWSTR b) { return wsprintfW(b, u"%-4d|%4d|", 7, 7); }},
        {u"-2147483648", [](LPWSTR b) { return wsprintfW(b, u"%d", (int)0x80000000u); }},
        {u"4294967295", [](LPWSTR b) { return wsprintfW(b, u"%u", 0xFFFFFFFFu); }},
        {u"ff FF 0000BEEF 0xff", [](LPWSTR b) { return wsprintfW(b, u"%x %X %08X %#x", 255, 255, 0xBEEF, 255); }},
        {u"Z!", [](LPWSTR b) { return wsprintfW(b, u"%c%c", u'Z', u'!'); }},
        {u"100%", [](LPWSTR b) { return wsprintfW(b, u"%d%%", 100); }},
        {u"   ab|ab   |ab", [](LPWSTR b) { return wsprintfW(b, u"%5s|%-5s|%.2s", u"ab", u"ab", u"abc"); }},
        {u"(null)", [](LPWSTR b) { return wsprintfW(b, u"%s", (LPCWSTR) nullptr); }},
        {u"12 34", [](LPWSTR b) { return wsprintfW(b, u"%ld %lu", (LONG)12, (DWORD)34); }},
        {u"\u00e9\U0001F600", [](LPWSTR b) { return wsprintfW(b, u"%s", u"\u00e9\U0001F600"); }},
        {u"q", [](LPWSTR b) { return wsprintfW(b, u"%q"); }},
        {u"end", [](LPWSTR b) { return wsprintfW(b, u"end%"); }},
    };
    for (const FormatCase& k : cases) {
        WCHAR buffer[1024];
        int n = k.run(buffer);
        EXPECT_EQ(std::u16string(buffer), k.expected) << Narrow(k.expected);
        // The count is in UTF-16 units, not characters: the accented letter with the emoji counts
        // as 3, since the emoji takes a surrogate pair.
        EXPECT_EQ(n, (int)k.expected.size()) << Narrow(k.expected);
    }
}

TEST(Wsprintf, NeverWritesPast1024Characters) {
    std::u16string huge(5000, u'x');
    // Longer than the limit and filled with marks, so a write past index 1023 shows up as a
    // changed mark instead of damaging other memory.
    std::vector<WCHAR> buffer(1100, u'#');
    int n = wsprintfW(buffer.data(), u"%s%s", huge.c_str(), huge.c_str());
    // The two strings ask for 10000 characters; 1023 are kept and the terminator takes index 1023.
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(buffer[1023], 0);
    EXPECT_EQ(buffer[1024], u'#');
    // Here the excess comes from padding rather than from an argument's text, and the same limit
    // must hold.
    n = wsprintfW(buffer.data(), u"%99999d", 1);
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(buffer[1024], u'#');
}

TEST(Lstr, CopyCompareLength) {
    WCHAR buffer[8];
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrcpyW(buffer, u"hello"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"hello");
    // The capacity of 4 includes the terminator, so 3 characters are copied.
    lstrcpynW(buffer, u"abcdefghijk", 4);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    lstrcpynW(buffer, u"ab", 8);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    EXPECT_EQ(lstrcmpW(u"abc", u"abc"), 0);
    // A string that is a prefix of another sorts before it; in the next check the first character
    // decides, whatever the lengths.
    EXPECT_LT(lstrcmpW(u"ab", u"abc"), 0);
    EXPECT_GT(lstrcmpW(u"b", u"abc"), 0);
}

struct IntersectCase {
    RECT a, b;
    BOOL meets;
    RECT out;
};

TEST(Rect, IntersectRect) {
    const IntersectCase cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},   // touching edges do not meet
        {{0, 0, 10, 10}, {0, 10, 10, 20}, FALSE, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}},   // an empty rectangle meets nothing
        {{8, 0, 40, 20}, {0, 0, 240, 120}, TRUE, {8, 0, 40, 20}},
        {{8, 0, 40, 20}, {30, 10, 50, 30}, TRUE, {30, 10, 40, 20}},
        {{5, 5, 1, 1}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}},
    };
    for (const IntersectCase& k : cases) {
        // Starts with values that no case expects, so a failed intersection must write zeros and
        // not just leave the output alone.
        RECT out = {9, 9, 9, 9};
        EXPECT_EQ(IntersectRect(&out, &k.a, &k.b), k.meets) << k.a << " " << k.b;
        EXPECT_EQ(out, k.out) << k.a << " " << k.b;
        // The output is also the first input, so storing an edge before all the inputs are read
        // could spoil the result.
        RECT alias = k.a;
        IntersectRect(&alias, &alias, &k.b);
        EXPECT_EQ(alias, k.out);
    }
}

TEST(Rect, InflateOffsetUnionAndPoints) {
    // The right edge is 938 / 4 = 234 in whole numbers. Negative amounts shrink each side, giving
    // 4, 1, 230, 21.
    RECT r = {0, 0, 134 * 7 / 4, 22};
    InflateRect(&r, -4, -1);
    EXPECT_EQ(r, (RECT{4, 1, 230, 21}));
    InflateRect(&r, 2, 3);
    EXPECT_EQ(r, (RECT{2, -2, 232, 24}));
    OffsetRect(&r, -2, 2);
    EXPECT_EQ(r, (RECT{0, 0, 230, 26}));
    RECT a = {0, 0, 2, 2}, b = {5, 5, 6, 9}, empty = {3, 3, 3, 3}, u;
    EXPECT_TRUE(UnionRect(&u, &a, &b));
    EXPECT_EQ(u, (RECT{0, 0, 6, 9}));
    EXPECT_TRUE(UnionRect(&u, &empty, &b));
    // The empty rectangle is ignored, although its corner lies outside b; counting it would have
    // stretched the result to 3, 3, 6, 9.
    EXPECT_EQ(u, b);
    EXPECT_FALSE(UnionRect(&u, &empty, &empty));
    EXPECT_TRUE(IsRectEmpty(&u));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // The right and bottom edges are outside: x = 2 misses a rectangle that spans 0 to 2, while
    // its corner 0, 0 is inside.
    EXPECT_FALSE(PtInRect(&a, POINT{2, 1}));
    EXPECT_TRUE(EqualRect(&a, &a));
    EXPECT_FALSE(EqualRect(&a, &b));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(IntersectRect(&u, nullptr, &a));
}

}   // namespace
