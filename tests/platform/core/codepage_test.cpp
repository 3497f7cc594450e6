// The layer's code-page calls: code page 437 both ways, UTF-8 both ways,
// lone surrogates and malformed UTF-8, counting and short buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winapi.h"

namespace {

// The length is passed explicitly, so no terminator is converted and the string is built from the
// returned count. A failed call returns 0 and shows up here as an empty string.
std::string ToOem(const std::u16string& text, BOOL* usedDefault = nullptr) {
    char out[64];
    int n = WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), out, sizeof out, nullptr,
                                usedDefault);
    return std::string(out, n > 0 ? n : 0);
}

// Both default-character arguments stay null because the Windows API refuses them for CP_UTF8; a
// lone surrogate becomes U+FFFD instead.
std::string ToUtf8(const std::u16string& text) {
    char out[64];
    int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out, sizeof out, nullptr, nullptr);
    return std::string(out, n > 0 ? n : 0);
}

// The capacity, 64, counts WCHARs and not bytes, so sizeof out would overstate the room here.
std::u16string FromUtf8(const std::string& text) {
    WCHAR out[64];
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out, 64);
    return std::u16string(out, n > 0 ? n : 0);
}

// A surrogate pair is one character and gives a single "?", so "a", pair, "z" becomes "a?z". A low
// half before a high half is no pair: each stands alone and gives its own "?".
TEST(CodePageTest, Oem437Characters) {
    const struct {
        const char16_t* wide;
        const char* oem;
    } cases[] = {
        {u"abc+1", "abc+1"}, {u"\u00fc", "\x81"},        {u"\u00c7", "\x80"},     {u"\u00e9", "\x82"},
        {u"\u00bf", "\xa8"}, {u"\u00f7", "\xf6"},        {u"\u207f", "\xfc"},     {u"\u03c0", "\xe3"},
        {u"\u00a0", "\xff"}, {u"\u2591", "\xb0"},        {u"\u20a7", "\x9e"},     {u"\u20ac", "?"},
        {u"\u00e3", "?"},    {u"\u4e2d", "?"},           {u"\x7f", "\x7f"},       {u"\xd800", "?"},
        {u"\xdfff", "?"},    {u"a\xd83d\xde00z", "a?z"}, {u"\xdc00\xd800", "??"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToOem(c.wide), c.oem);

    // Starting from TRUE proves that the call writes FALSE when every character converts; a call
    // that left the flag alone would fail the first check.
    BOOL used = TRUE;
    ToOem(u"1+2", &used);
    EXPECT_FALSE(used);
    ToOem(u"1+\u20ac", &used);
    EXPECT_TRUE(used);
}

TEST(CodePageTest, EveryOemByteRoundTrips) {
    // The counter is an int because an unsigned char would wrap after 255 and the loop would not
    // end.
    for (int b = 1; b < 256; ++b) {
        char byte = static_cast<char>(b);
        WCHAR wide[2] = {};
        ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, &byte, 1, wide, 2), 1) << b;
        char back = 0;
        ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, wide, 1, &back, 1, nullptr, nullptr), 1) << b;
        // Where char is signed, byte 0x81 reads as -127, so it is cast back to compare equal to
        // 129.
        EXPECT_EQ(static_cast<unsigned char>(back), b);
    }
}

TEST(CodePageTest, Utf8BothWays) {
    const std::u16string texts[] = {u"", u"1+2", u"\u00fc", u"\u20ac", u"\u4e2d\u6587", u"\xd83d\xde00", u"a\x0000b"};
    // The empty text passes because both helpers turn a count of 0 into an empty string.
    for (const std::u16string& text : texts) EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    // A round trip alone would miss an error made the same way in both directions, so the exact
    // bytes are pinned as well.
    EXPECT_EQ(ToUtf8(u"\u00fc"), "\xc3\xbc");
    EXPECT_EQ(ToUtf8(u"\xd83d\xde00"), "\xf0\x9f\x98\x80");
    // A lone surrogate is written as U+FFFD.
    EXPECT_EQ(ToUtf8(u"a\xd800"), "a\xef\xbf\xbd");
    EXPECT_EQ(ToUtf8(u"\xdc00z"), "\xef\xbf\xbdz");
}

// The number of U+FFFD depends on where a sequence goes wrong. A valid start that is cut short,
// such as E2 82, gives one. In ED A0 80 the second byte is already out of range for ED, so each of
// the three bytes is replaced separately. After a broken C3 the "z" is kept, not swallowed.
TEST(CodePageTest, MalformedUtf8ReadsAsReplacementCharacters) {
    const struct {
        const char* utf8;
        const char16_t* wide;
    } cases[] = {
        {"\xc3", u"\xfffd"},
        {"\xc3z", u"\xfffdz"},
        {"\xc0\xaf", u"\xfffd\xfffd"},
        {"\xed\xa0\x80", u"\xfffd\xfffd\xfffd"},
        {"\xf4\x90\x80\x80", u"\xfffd\xfffd\xfffd\xfffd"},
        {"\xff", u"\xfffd"},
        {"\x80", u"\xfffd"},
        {"\xe2\x82", u"\xfffd"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.wide) << c.utf8;
}

TEST(CodePageTest, TerminatorCountingAndShortBuffers) {
    // -1: the text with its NUL, counted in the result.
    EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
    // Two bytes for the letter plus the NUL.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00fc", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xc3\xbc", -1, nullptr, 0), 2);
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"abc", -1, out, 4, nullptr, nullptr), 4);
    EXPECT_STREQ(out, "abc");
    // Too little room: what fits is written, nothing past it, and 0 returned.
    char small[4] = {'x', 'x', 'x', 'x'};
    // The call is told of 3 bytes although the array has 4, so the last "x" reveals a write past
    // the stated capacity.
    EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"abcdef", -1, small, 3, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(small, 4), "abcx");
    char split[3] = {'x', 'x', 'x'};
    // After "a" two bytes are left, but the euro sign needs three.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\u20ac", 2, split, 3, nullptr, nullptr), 0);
    EXPECT_EQ(split[0], 'a');
    EXPECT_EQ(split[1], 'x');   // a character is written whole or not at all
    WCHAR wide[2] = {u'x', u'x'};
    // The character needs a surrogate pair, two units, and only one is offered, so not even the
    // high half may be written.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xf0\x9f\x98\x80", 4, wide, 1), 0);
    EXPECT_EQ(wide[0], u'x');
    // Bad arguments and code pages the layer does not offer.
    EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, nullptr, -1, out, 4, nullptr, nullptr), 0);
    // Of the negative lengths only -1 has a meaning; -2 is refused.
    EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"a", -2, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a", -1, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_OEMCP, 0, nullptr, -1, wide, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 2), 0);
}

// The ASCII runs are copied in the same pass as the other characters are
// converted: at every boundary between the two, with -1 and with a given
// length, and with every capacity, the result is that of converting each
// character alone and joining the pieces, cut at the last character that
// fits (0 returned when one does not).
TEST(CodePageTest, AsciiRunsMeetOtherCharactersAtEveryBoundary) {
    // The literal with the lone high half is split before "a" because a hex escape takes every hex
    // digit that follows. The text with a NUL needs its length given, or it would end at "a".
    const std::u16string texts[] = {
        u"",
        u"a",
        u"sin 90 + #FF",
        u"\u00e9",
        u"a\u00e9b",
        u"\u00fc\u00fcab\u00fc",
        u"1\u20ac2",
        u"x\xd83d\xde00y",
        u"\xd800"
        u"a",
        u"a\xdc00",
        u"ab\xd800",
        std::u16string(u"a\0b", 3),
        u"\u2591\u00b2z",
    };
    for (UINT codePage : {CP_OEMCP, CP_UTF8}) {
        for (const std::u16string& text : texts) {
            // Each code point (a surrogate pair counts as one) converted alone.
            std::vector<std::string> pieces;
            for (size_t i = 0; i < text.size();) {
                // The check on i + 1 comes before the read of the next unit, so a high half at the
                // very end counts as one unit alone.
                size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                            text[i + 1] <= 0xDFFF)
                               ? 2
                               : 1;
                char piece[8];
                int count =
                    WideCharToMultiByte(codePage, 0, text.c_str() + i, static_cast<int>(n), piece, 8, nullptr, nullptr);
                ASSERT_GT(count, 0);
                pieces.emplace_back(piece, count);
                i += n;
            }
            for (bool terminated : {false, true}) {
                std::vector<std::string> all = pieces;
                if (terminated) all.emplace_back(1, '\0');
                std::string whole;
                for (const std::string& p : all) whole += p;
                int length = terminated ? -1 : static_cast<int>(text.size());
                // With -1 the call stops at the first NUL, while the pieces cover the whole text,
                // so a text with a NUL inside is tested only with its length given.
                if (terminated && text.find(u'\0') != std::u16string::npos) continue;
                EXPECT_EQ(WideCharToMultiByte(codePage, 0, text.c_str(), length, nullptr, 0, nullptr, nullptr),
                          static_cast<int>(whole.size()));
                // Capacity 0 would ask for the count instead of converting, so the loop starts at
                // 1. It ends one past the full size to cover a buffer with room to spare.
                for (size_t capacity = 1; capacity <= whole.size() + 1; ++capacity) {
                    // The extra unit beyond the capacity keeps out[fits.size()] a valid guard even
                    // when the pieces fill the capacity exactly.
                    std::string out(capacity + 1, '~');
                    int result = WideCharToMultiByte(codePage, 0, text.c_str(), length, out.data(),
                                                     static_cast<int>(capacity), nullptr, nullptr);
                    std::string fits;
                    for (const std::string& p : all) {
                        // Stops at the first piece that does not fit, even if a later one would.
                        // For "1", euro, "2" in UTF-8 with capacity 3, only "1" is expected: the
                        // euro would end at byte 4, and "2" must not take its place.
                        if (fits.size() + p.size() > capacity) break;
                        fits += p;
                    }
                    bool complete = fits.size() == whole.size();
                    EXPECT_EQ(result, complete ? static_cast<int>(whole.size()) : 0) << capacity;
                    EXPECT_EQ(out.substr(0, fits.size()), fits);
                    EXPECT_EQ(out[fits.size()], '~') << "written past the last whole character";

                    // And back: the bytes to UTF-16, the same way.
                    std::u16string back(capacity + 1, u'~');
                    int units = MultiByteToWideChar(codePage, 0, whole.c_str(), static_cast<int>(whole.size()),
                                                    back.data(), static_cast<int>(capacity));
                    int needed =
                        MultiByteToWideChar(codePage, 0, whole.c_str(), static_cast<int>(whole.size()), nullptr, 0);
                    // The capacity now counts UTF-16 units. The same text is 5 bytes in UTF-8 but
                    // needs 3 units, so capacities 1 and 2 must return 0 and 3 upwards must return
                    // 3.
                    EXPECT_EQ(units, static_cast<int>(capacity) >= needed ? needed : 0);
                }
            }
        }
    }
}

TEST(CodePageTest, AsciiTextBothWaysWithTheTerminator) {
    std::string ascii;
    for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
    // Widening char by char is correct only because every value is below 128.
    std::u16string wide(ascii.begin(), ascii.end());
    for (UINT codePage : {CP_OEMCP, CP_UTF8}) {
        char out[200];
        // 127 characters and the terminator.
        ASSERT_EQ(WideCharToMultiByte(codePage, 0, wide.c_str(), -1, out, 200, nullptr, nullptr), 128);
        // Reading out as a C string also checks that the NUL was written in the right place.
        EXPECT_EQ(std::string(out), ascii);
        WCHAR back[200];
        ASSERT_EQ(MultiByteToWideChar(codePage, 0, ascii.c_str(), -1, back, 200), 128);
        EXPECT_EQ(std::u16string(back), wide);
        // A NUL inside a given length is converted like any character.
        ASSERT_EQ(MultiByteToWideChar(codePage, 0, "a\0b", 3, back, 3), 3);
        EXPECT_EQ(std::u16string(back, 3), std::u16string(u"a\0b", 3));
    }
}

// The caller's "#" takes the place of the usual "?" for the euro sign, which code page 437 lacks.
// The length of 2 leaves out the terminator, so the result is built from the count.
TEST(CodePageTest, DefaultCharacterOfTheCaller) {
    char out[8];
    int n = WideCharToMultiByte(CP_OEMCP, 0, u"1\u20ac", 2, out, 8, "#", nullptr);
    EXPECT_EQ(std::string(out, n), "1#");
}

}   // namespace
