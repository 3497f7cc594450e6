// The hosts' text edges: UTF-8 <-> UTF-16 and the desktop's "\n" against the
// layer's "\r\n".
#include <gtest/gtest.h>

#include "platform/core/hosttext.h"

namespace {

struct LineBreaks {
    std::u16string desktop;   // what the desktop clipboard holds
    std::u16string layer;     // what the layer gets from it
    std::u16string back;      // what goes back to the desktop
};

TEST(HostText, LineBreaksBetweenDesktopAndLayer) {
    const LineBreaks cases[] = {
        {u"", u"", u""},
        {u"a\nb", u"a\r\nb", u"a\nb"},
        {u"a\r\nb", u"a\r\nb", u"a\nb"},
        {u"\n\n", u"\r\n\r\n", u"\n\n"},
        {u"a\rb", u"a\rb", u"a\rb"},   // a lone "\r" stays
        {u"x\n", u"x\r\n", u"x\n"},
    };
    for (const LineBreaks& c : cases) {
        EXPECT_EQ(CrLfFromLf(c.desktop), c.layer);
        EXPECT_EQ(LfFromCrLf(CrLfFromLf(c.desktop)), c.back);
    }
}

TEST(HostText, Utf8RoundTripsAndBadBytesDoNotVanishSilently) {
    std::u16string text = u"1+\u03C0 \U0001F600";
    EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(text)), text);
    EXPECT_EQ(Utf8FromUtf16(u""), "");
    EXPECT_EQ(Utf16FromUtf8(""), u"");
    std::u16string bad = Utf16FromUtf8(
        "a\xFF"
        "b");
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[0], u'a');
    EXPECT_EQ(bad[2], u'b');
}

}   // namespace
