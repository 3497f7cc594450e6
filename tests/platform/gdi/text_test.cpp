// Text read back as pixels: alignment, vertical centring, clipping,
// measuring, background modes, line breaking, the font selected in the
// context, and any UTF-16 at all.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/canvas.h"

namespace {

constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER;

int LineHeight(HDC dc) {
    TEXTMETRICW tm = {};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm));
    return tm.tmHeight;
}

TEST(Text, FontFitsAKeyRowAndTheAnswerStrip) {
    Canvas c(10, 10);
    TEXTMETRICW tm = {};
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    EXPECT_GE(tm.tmHeight, 11);
    EXPECT_LE(tm.tmHeight, 18);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    SIZE s = {};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"0", 1, &s));
    EXPECT_GE(s.cx, 5);
    EXPECT_LE(s.cx, 10);
    EXPECT_EQ(s.cy, tm.tmHeight);
}

TEST(Text, DialogFontsBelowNinePointsAreSmallerSharedAndNeverFreed) {
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    for (int points : {9, 10, 12, 72}) EXPECT_EQ(GdiFontForPointSize(points), system) << points;
    HFONT eight = GdiFontForPointSize(8);
    ASSERT_NE(eight, nullptr);
    EXPECT_NE(eight, system);
    EXPECT_EQ(GdiFontForPointSize(8), eight);
    EXPECT_TRUE(DeleteObject(eight));   // shared: stays usable
    // Each size measures and draws with its own metrics; the smallest is
    // still readable.
    const WCHAR* text = u"The VazuVevo2 developers";
    const int length = (int)std::char_traits<char16_t>::length(text);
    int previousHeight = 1000, previousWidth = 100000;
    for (int points : {9, 8, 7, 1, 0, -5}) {
        SCOPED_TRACE(points);
        Canvas c(200, 30);
        ASSERT_NE(SelectObject(c.dc, GdiFontForPointSize(points)), nullptr);
        TEXTMETRICW tm = {};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        SIZE s = {};
        ASSERT_TRUE(GetTextExtentPoint32W(c.dc, text, length, &s));
        EXPECT_EQ(s.cy, tm.tmHeight);
        EXPECT_LE(tm.tmHeight, previousHeight);
        EXPECT_LE(s.cx, previousWidth);
        EXPECT_GE(tm.tmHeight, 9);
        RECT r = {0, 0, 200, 30};
        DrawTextW(c.dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        RECT ink = c.Ink();
        EXPECT_LE(ink.right, s.cx + 1);
        EXPECT_GT(ink.right, s.cx - 4);
        EXPECT_LE(ink.bottom, tm.tmHeight);
        previousHeight = tm.tmHeight;
        previousWidth = s.cx;
    }
    Canvas system11(10, 10), small(10, 10);
    SelectObject(small.dc, eight);
    SIZE a = {}, b = {};
    GetTextExtentPoint32W(system11.dc, text, length, &a);
    GetTextExtentPoint32W(small.dc, text, length, &b);
    EXPECT_LT(b.cx, a.cx);
    EXPECT_LT(LineHeight(small.dc), LineHeight(system11.dc));
}

TEST(Text, RightAlignedEndsAtTheRightEdgeAndLeftAlignedStartsAtTheLeft) {
    Canvas c(160, 24);
    RECT r = {10, 1, 150, 23};
    int h = DrawTextW(c.dc, u"1234.5", -1, &r, kLine | DT_RIGHT);
    EXPECT_GT(h, 0);
    RECT ink = c.Ink();
    SIZE s;
    GetTextExtentPoint32W(c.dc, u"1234.5", 6, &s);
    EXPECT_LE(ink.right, 150);
    EXPECT_GE(ink.right, 150 - 2);
    EXPECT_GE(ink.left, 150 - s.cx);
    EXPECT_LT(ink.left, 150 - s.cx + 3);

    Canvas d(160, 24);
    DrawTextW(d.dc, u"D D", -1, &r, kLine);
    RECT left = d.Ink();
    EXPECT_GE(left.left, 10);
    EXPECT_LE(left.left, 12);
    EXPECT_LT(left.right, 60);
}

TEST(Text, CenteredLiesInTheMiddle) {
    Canvas c(100, 20);
    RECT r = {0, 0, 100, 20};
    DrawTextW(c.dc, u"HH", -1, &r, kLine | DT_CENTER);
    RECT ink = c.Ink();
    EXPECT_LE(std::abs((ink.left + ink.right) - 100), 3);
}

TEST(Text, VerticalCentringMovesByHalfTheExtraHeight) {
    Canvas a(40, 60), b(40, 60);
    RECT tall = {0, 0, 40, 40}, shortRect = {0, 0, 40, 20};
    int ha = DrawTextW(a.dc, u"8", 1, &tall, kLine);
    int hb = DrawTextW(b.dc, u"8", 1, &shortRect, kLine);
    RECT ia = a.Ink(), ib = b.Ink();
    EXPECT_EQ(ia.top - ib.top, 10);
    EXPECT_EQ(ia.bottom - ib.bottom, 10);
    EXPECT_EQ(ha - hb, 10);   // the offset from the top to the bottom of the text
    int line = LineHeight(a.dc);
    EXPECT_EQ(hb, (20 - line) / 2 + line);
    // The text's middle sits at the rectangle's middle, within a pixel of rounding.
    Canvas c(40, 22);
    RECT strip = {0, 1, 40, 21};
    DrawTextW(c.dc, u"8", 1, &strip, kLine);
    int cellTop = 1 + (20 - line) / 2;
    EXPECT_GE(c.Ink().top, cellTop);
    EXPECT_LE(c.Ink().bottom, cellTop + line);
}

TEST(Text, ClipsToTheRectangleUnlessNoClip) {
    const char16_t* longText = u"12345678901234567890";
    Canvas c(120, 20), d(120, 20);
    RECT r = {10, 2, 30, 18};
    DrawTextW(c.dc, longText, -1, &r, kLine);
    RECT ink = c.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);
    EXPECT_GE(ink.top, 2);
    EXPECT_LE(ink.bottom, 18);
    DrawTextW(d.dc, longText, -1, &r, kLine | DT_NOCLIP);
    EXPECT_GT(d.Ink().right, 60);
    // Right-aligned and too long: the end shows, the start is cut off at the left edge.
    Canvas e(120, 20);
    RECT strip = {4, 0, 116, 20};
    DrawTextW(e.dc, u"-1.234567890123456789012345e+300", -1, &strip, kLine | DT_RIGHT);
    EXPECT_GE(e.Ink().left, 4);
    EXPECT_LE(e.Ink().right, 116);
    EXPECT_GE(e.Ink().right, 113);
}

TEST(Text, CalcRectMeasuresWithoutDrawing) {
    Canvas c(100, 60);
    RECT r = {5, 7, 5, 7};
    int h = DrawTextW(c.dc, u"Hello", -1, &r, DT_SINGLELINE | DT_CALCRECT);
    SIZE s;
    GetTextExtentPoint32W(c.dc, u"Hello", 5, &s);
    EXPECT_EQ(r.right - r.left, s.cx);
    EXPECT_EQ(r.bottom - r.top, s.cy);
    EXPECT_EQ(h, s.cy);
    EXPECT_EQ(c.Ink(), (RECT{0, 0, 0, 0}));
    // Line breaks and word breaks.
    int line = LineHeight(c.dc);
    RECT m = {0, 0, 100, 0};
    EXPECT_EQ(DrawTextW(c.dc, u"a\r\nb\nc", -1, &m, DT_CALCRECT), 3 * line);
    RECT w = {0, 0, 0, 0};
    GetTextExtentPoint32W(c.dc, u"aaaa", 4, &s);
    w.right = s.cx + 2;
    EXPECT_EQ(DrawTextW(c.dc, u"aaaa aaaa aaaa", -1, &w, DT_CALCRECT | DT_WORDBREAK), 3 * line);
    EXPECT_LE(w.right, s.cx + 2);
    EXPECT_EQ(DrawTextW(c.dc, u"a\nb", -1, &m, DT_CALCRECT | DT_SINGLELINE), line);
}

// A word wider than the rectangle stays whole and runs past its right edge
// with DT_WORDBREAK; DT_EDITCONTROL breaks it (after its '/' here), and
// both draw the same ink for words that fit.
TEST(Text, EditControlBreaksAWordWiderThanTheRectangle) {
    const WCHAR* path = u"/usr/share/vazuvevo2/device/vazuvevo2.txt";
    SIZE whole = {}, head = {};
    Canvas probe(10, 10);
    GetTextExtentPoint32W(probe.dc, path, lstrlenW(path), &whole);
    GetTextExtentPoint32W(probe.dc, path, 11, &head);   // "/usr/share/"
    const int line = LineHeight(probe.dc), width = whole.cx * 2 / 3;
    ASSERT_GT(width, head.cx);
    for (UINT extra : {0u, (UINT)DT_EDITCONTROL}) {
        SCOPED_TRACE(extra);
        Canvas c(whole.cx + 20, 4 * line);
        RECT r = {0, 0, width, 4 * line};
        RECT measured = r;
        int height = DrawTextW(c.dc, path, -1, &measured, DT_CALCRECT | DT_WORDBREAK | extra);
        DrawTextW(c.dc, path, -1, &r, DT_WORDBREAK | DT_NOCLIP | extra);
        RECT ink = c.Ink();
        if (extra == 0) {
            EXPECT_EQ(height, line);
            EXPECT_GT(ink.right, width);
        } else {
            EXPECT_EQ(height, 2 * line);
            EXPECT_LE(ink.right, width);
            EXPECT_GT(ink.bottom, line);
        }
    }
    Canvas words(200, 2 * LineHeight(probe.dc)), edit(200, 2 * LineHeight(probe.dc));
    RECT r = {0, 0, 60, 40};
    DrawTextW(words.dc, u"one two three four", -1, &r, DT_WORDBREAK);
    DrawTextW(edit.dc, u"one two three four", -1, &r, DT_WORDBREAK | DT_EDITCONTROL);
    for (int y = 0; y < words.height; y++)
        for (int x = 0; x < words.width; x++) ASSERT_EQ(words.At(x, y), edit.At(x, y)) << x << "," << y;
}

TEST(Text, AmpersandMarksAMnemonicUnlessNoPrefix) {
    Canvas c(100, 20);
    auto width = [&](const char16_t* t, UINT extra) {
        RECT r = {0, 0, 0, 0};
        DrawTextW(c.dc, t, -1, &r, DT_SINGLELINE | DT_CALCRECT | extra);
        return r.right;
    };
    EXPECT_EQ(width(u"&ok", 0), width(u"ok", 0));
    EXPECT_EQ(width(u"a&&b", 0), width(u"a&b", DT_NOPREFIX));
    EXPECT_GT(width(u"&ok", DT_NOPREFIX), width(u"ok", 0));
}

TEST(Text, OpaqueFillsTheTextCellTransparentKeepsTheBackground) {
    Canvas c(60, 20), d(60, 20);
    RECT r = {0, 0, 60, 20};
    SetBkColor(c.dc, RGB(255, 0, 0));
    SetTextColor(c.dc, RGB(0, 0, 255));
    DrawTextW(c.dc, u"W", 1, &r, DT_SINGLELINE);
    SIZE s;
    GetTextExtentPoint32W(c.dc, u"W", 1, &s);
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(s.cx - 1, s.cy - 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(s.cx, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.At(0, s.cy), RGB(255, 255, 255));
    bool blue = false;
    for (int y = 0; y < s.cy; y++)
        for (int x = 0; x < s.cx; x++) blue = blue || c.At(x, y) == RGB(0, 0, 255);
    EXPECT_TRUE(blue);
    SetBkMode(d.dc, TRANSPARENT);
    SetBkColor(d.dc, RGB(255, 0, 0));
    DrawTextW(d.dc, u"W", 1, &r, DT_SINGLELINE);
    EXPECT_EQ(d.At(0, 0), RGB(255, 255, 255));
    EXPECT_NE(d.Ink(), (RECT{0, 0, 0, 0}));
}

TEST(Text, AntialiasingBlendsBetweenTextAndBackground) {
    Canvas c(40, 20);
    RECT r = {0, 0, 40, 20};
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkColor(c.dc, RGB(255, 255, 255));
    DrawTextW(c.dc, u"o", 1, &r, DT_SINGLELINE);
    int grey = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) {
            COLORREF p = c.At(x, y);
            EXPECT_TRUE(GetRValue(p) == GetGValue(p) && GetGValue(p) == GetBValue(p));
            grey += GetRValue(p) > 0 && GetRValue(p) < 255;
        }
    EXPECT_GT(grey, 0);
}

TEST(Text, AnyUtf16DrawsWithoutHarm) {
    Canvas c(100, 40);
    RECT r = {0, 0, 100, 40};
    int line = LineHeight(c.dc);
    const std::u16string texts[] = {
        u"",
        std::u16string(1, (char16_t)0xD800),
        std::u16string(1, (char16_t)0xDC00),
        std::u16string{(char16_t)0xDBFF, u'a', (char16_t)0xDFFF, (char16_t)0xD83D},
        u"\U0001F600\U0010FFFF",
        std::u16string{u'a', 0, u'b'},
        u"\uFFFF\uFFFE\u0378\uE000",
        u"\r\n\t\x01\x7F",
        u"&",
        u"&&&",
        std::u16string(3000, u'W'),
    };
    for (const std::u16string& t : texts) {
        for (UINT format : {kLine | DT_RIGHT, (UINT)DT_WORDBREAK, (UINT)DT_CENTER | DT_NOCLIP, (UINT)DT_CALCRECT}) {
            RECT box = r;
            int h = DrawTextW(c.dc, t.data(), (int)t.size(), &box, format);
            EXPECT_GT(h, 0);
            EXPECT_EQ(h % line == 0 || (format & DT_VCENTER), true);
        }
        SIZE s;
        EXPECT_TRUE(GetTextExtentPoint32W(c.dc, t.data(), (int)t.size(), &s));
        EXPECT_TRUE(ExtTextOutW(c.dc, -5, 3, 0, nullptr, t.data(), (UINT)t.size(), nullptr));
    }
    // A lone surrogate measures as one replacement character, a pair as one character.
    SIZE lone, replacement;
    const char16_t loneText[] = {0xD800};
    GetTextExtentPoint32W(c.dc, loneText, 1, &lone);
    GetTextExtentPoint32W(c.dc, u"\uFFFD", 1, &replacement);
    EXPECT_EQ(lone.cx, replacement.cx);
    EXPECT_EQ(DrawTextW(c.dc, nullptr, 5, &r, DT_SINGLELINE), line);
    EXPECT_EQ(DrawTextW(c.dc, u"x", 1, nullptr, DT_SINGLELINE), 0);
    EXPECT_EQ(DrawTextW(nullptr, u"x", 1, &r, DT_SINGLELINE), 0);
}

TEST(Text, ExtTextOutDrawsAtThePointAndFillsItsRectangle) {
    Canvas c(60, 30);
    RECT r = {2, 3, 50, 25};
    SetBkColor(c.dc, RGB(0, 128, 0));
    EXPECT_TRUE(ExtTextOutW(c.dc, 10, 5, 0x0002 | 0x0004, &r, u"Ab", 2, nullptr));
    EXPECT_EQ(c.At(2, 3), RGB(0, 128, 0));
    EXPECT_EQ(c.At(49, 24), RGB(0, 128, 0));
    EXPECT_EQ(c.At(50, 25), RGB(255, 255, 255));
    bool ink = false, stray = false;
    for (int y = 3; y < 25; y++)
        for (int x = 2; x < 50; x++)
            if (c.At(x, y) != RGB(0, 128, 0)) {
                ink = true;
                stray = stray || x < 10 || y < 5;
            }
    EXPECT_TRUE(ink);
    EXPECT_FALSE(stray);
}

}   // namespace
