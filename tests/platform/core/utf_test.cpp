// The layer's UTF-16 pairs and its strict UTF-8 decoder: a table of every
// kind of well-formed and malformed sequence, and the decoder checked over
// every short byte sequence against the encodings of all code points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/utf16.h"
#include "platform/core/utf8.h"

namespace {

constexpr char32_t M = kUtf8Malformed;

struct Step {
    char32_t cp;
    size_t consumed;
};

// Utf8Next over the whole of bytes, one step a call.
std::vector<Step> DecodeSteps(const std::string& bytes) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<Step> steps;
    for (size_t pos = 0; pos < bytes.size();) {
        size_t before = pos;
        char32_t cp = Utf8Next(b, bytes.size(), &pos);
        steps.push_back({cp, pos - before});
    }
    return steps;
}

std::string Encoded(char32_t cp) {
    unsigned char out[4];
    int n = Utf8Encode(cp, out);
    return std::string(reinterpret_cast<const char*>(out), (size_t)n);
}

bool operator==(const Step& a, const Step& b) { return a.cp == b.cp && a.consumed == b.consumed; }

std::string Shown(const std::vector<Step>& steps) {
    std::string out;
    char buffer[32];
    for (const Step& s : steps) {
        if (s.cp == M)
            std::snprintf(buffer, sizeof buffer, "bad/%zu ", s.consumed);
        else
            std::snprintf(buffer, sizeof buffer, "U+%04X/%zu ", (unsigned)s.cp, s.consumed);
        out += buffer;
    }
    return out;
}

TEST(Utf8Decoder, EveryKindOfSequence) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Step> steps;
    } cases[] = {
        // Well-formed, at both ends of each length.
        {"1 byte", "A\x7f", {{'A', 1}, {0x7F, 1}}},
        {"a NUL", std::string(1, '\0'), {{0, 1}}},
        {"2 bytes", "\xc2\x80\xdf\xbf", {{0x80, 2}, {0x7FF, 2}}},
        {"3 bytes", "\xe0\xa0\x80\xef\xbf\xbf", {{0x800, 3}, {0xFFFF, 3}}},
        {"3 bytes around the surrogates", "\xed\x9f\xbf\xee\x80\x80", {{0xD7FF, 3}, {0xE000, 3}}},
        {"a real U+FFFD", "\xef\xbf\xbd", {{0xFFFD, 3}}},
        {"4 bytes", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", {{0x10000, 4}, {0x10FFFF, 4}}},
        {"mixed", "a\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80z", {{'a', 1}, {0xFC, 2}, {0x20AC, 3}, {0x1F600, 4}, {'z', 1}}},
        // Overlong forms: the lead (C0, C1) or the second byte already fails,
        // so each byte reads alone.
        {"overlong 2 bytes", "\xc0\x80\xc1\xbf", {{M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        {"overlong 3 bytes", "\xe0\x80\x80", {{M, 1}, {M, 1}, {M, 1}}},
        {"overlong 3 bytes, highest", "\xe0\x9f\xbf", {{M, 1}, {M, 1}, {M, 1}}},
        {"overlong 4 bytes", "\xf0\x80\x80\x80", {{M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        {"overlong 4 bytes, highest", "\xf0\x8f\xbf\xbf", {{M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        // Surrogates encoded as UTF-8, a pair's halves one by one included.
        {"encoded high half", "\xed\xa0\x80", {{M, 1}, {M, 1}, {M, 1}}},
        {"encoded low half", "\xed\xbf\xbf", {{M, 1}, {M, 1}, {M, 1}}},
        {"encoded pair", "\xed\xa0\xbd\xed\xb8\x80", {{M, 1}, {M, 1}, {M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        // Beyond U+10FFFF, and the old 5- and 6-byte leads.
        {"U+110000", "\xf4\x90\x80\x80", {{M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        {"lead F5", "\xf5\x80\x80\x80", {{M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        {"lead F7", "\xf7\xbf\xbf\xbf", {{M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        {"5-byte form", "\xf8\x88\x80\x80\x80", {{M, 1}, {M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        {"6-byte form", "\xfc\x84\x80\x80\x80\x80", {{M, 1}, {M, 1}, {M, 1}, {M, 1}, {M, 1}, {M, 1}}},
        {"FE and FF", "\xfe\xff", {{M, 1}, {M, 1}}},
        // Cut short at each position: what was read so far is one bad
        // sequence, and the byte that cut it reads again as a lead.
        {"2 bytes cut after 1", "\xc3", {{M, 1}}},
        {"3 bytes cut after 1", "\xe2", {{M, 1}}},
        {"3 bytes cut after 2", "\xe2\x82", {{M, 2}}},
        {"4 bytes cut after 1", "\xf0", {{M, 1}}},
        {"4 bytes cut after 2", "\xf0\x9f", {{M, 2}}},
        {"4 bytes cut after 3", "\xf0\x9f\x98", {{M, 3}}},
        {"cut by ASCII", "\xf0\x9f\x98z", {{M, 3}, {'z', 1}}},
        {"cut by a NUL", std::string("\xe2\x82\0a", 4), {{M, 2}, {0, 1}, {'a', 1}}},
        {"cut by a lead", "\xe2\xe2\x82\xac", {{M, 1}, {0x20AC, 3}}},
        {"cut by a 4-byte lead", "\xf0\x9f\xf0\x9f\x98\x80", {{M, 2}, {0x1F600, 4}}},
        // Continuation bytes with no lead.
        {"stray 80", "\x80", {{M, 1}}},
        {"stray BF",
         "a\xbf"
         "b",
         {{'a', 1}, {M, 1}, {'b', 1}}},
        {"one too many", "\xc3\xbc\xbc", {{0xFC, 2}, {M, 1}}},
        {"a run", "\x80\x81\xbf", {{M, 1}, {M, 1}, {M, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<Step> got = DecodeSteps(c.bytes);
        EXPECT_TRUE(got == c.steps) << c.what << ": got " << Shown(got) << "wanted " << Shown(c.steps);
        // The well-formed ones are what the encoder writes.
        std::string again;
        for (const Step& s : got)
            if (s.cp != M) again += Encoded(s.cp);
        if (std::none_of(got.begin(), got.end(), [](const Step& s) { return s.cp == M; })) {
            EXPECT_EQ(again, c.bytes) << c.what;
        }
    }
}

// Reading stops at the first byte that does not fit, so a text whose end
// is its NUL can say its length is "very long".
TEST(Utf8Decoder, ReadsNothingPastTheByteThatEndsASequence) {
    const unsigned char text[] = {0xF0, 0x9F, 0x00};
    size_t pos = 0;
    EXPECT_EQ(Utf8Next(text, SIZE_MAX, &pos), M);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(Utf8Next(text, SIZE_MAX, &pos), 0u);
}

// Every code point goes to UTF-8 and back; and the starts of its bytes make
// the oracle for all short byte sequences: the decoder takes exactly the
// encodings of code points, and for anything else consumes the longest
// start that some encoding shares (at least one byte).
TEST(Utf8Decoder, AgreesWithTheEncodingsOfAllCodePoints) {
    std::vector<bool> start1(1u << 8), start2(1u << 16), start3(1u << 24);
    std::vector<bool> whole1(1u << 8), whole2(1u << 16), whole3(1u << 24);
    std::vector<uint32_t> whole4;
    for (char32_t cp = 0; cp <= 0x10FFFF; cp++) {
        if (Utf16IsSurrogate(cp)) continue;
        std::string e = Encoded(cp);
        size_t pos = 0;
        ASSERT_EQ(Utf8Next(reinterpret_cast<const unsigned char*>(e.data()), e.size(), &pos), cp);
        ASSERT_EQ(pos, e.size());
        uint32_t v = 0;
        for (size_t n = 1; n <= e.size(); n++) {
            v = v << 8 | (unsigned char)e[n - 1];
            bool whole = n == e.size();
            if (n == 1) start1[v] = true, whole1[v] = whole1[v] || whole;
            if (n == 2) start2[v] = true, whole2[v] = whole2[v] || whole;
            if (n == 3) start3[v] = true, whole3[v] = whole3[v] || whole;
            if (n == 4) whole4.push_back(v);
        }
    }
    std::sort(whole4.begin(), whole4.end());
    auto isStart = [&](uint32_t v, size_t n) {
        return n == 1   ? start1[v]
               : n == 2 ? start2[v]
               : n == 3 ? start3[v]
                        : std::binary_search(whole4.begin(), whole4.end(), v);
    };
    auto isWhole = [&](uint32_t v, size_t n) {
        return n == 1   ? whole1[v]
               : n == 2 ? whole2[v]
               : n == 3 ? whole3[v]
                        : std::binary_search(whole4.begin(), whole4.end(), v);
    };
    size_t failures = 0;
    auto check = [&](const unsigned char* b, size_t k) {
        size_t wantConsumed = 1;
        bool wantWhole = false;
        uint32_t v = 0;
        for (size_t n = 1; n <= k; n++) {
            v = v << 8 | b[n - 1];
            if (!isStart(v, n)) break;
            wantConsumed = n;
            if (isWhole(v, n)) {
                wantWhole = true;
                break;
            }
        }
        size_t pos = 0;
        char32_t cp = Utf8Next(b, k, &pos);
        bool ok = pos == wantConsumed && (cp != M) == wantWhole &&
                  (cp == M || Encoded(cp) == std::string(reinterpret_cast<const char*>(b), pos));
        if (!ok && failures++ < 10) {
            std::string hex;
            for (size_t i = 0; i < k; i++) hex += " " + std::to_string(b[i]);
            ADD_FAILURE() << "bytes" << hex << ": got " << Shown({{cp, pos}}) << "wanted consumed " << wantConsumed
                          << (wantWhole ? " whole" : " bad");
        }
    };
    unsigned char b[4];
    for (unsigned x = 0; x < 256; x++) {
        b[0] = (unsigned char)x;
        check(b, 1);
        for (unsigned y = 0; y < 256; y++) {
            b[1] = (unsigned char)y;
            check(b, 2);
            for (unsigned z = 0; z < 256; z++) {
                b[2] = (unsigned char)z;
                check(b, 3);
            }
        }
    }
    // Four bytes: every lead and second byte, with third and fourth bytes at
    // the edges of the continuation range and outside it.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF4, 0xFF};
    for (unsigned x = 0x80; x < 256; x++)
        for (unsigned y = 0; y < 256; y++)
            for (unsigned char z : edges)
                for (unsigned char w : edges) {
                    b[0] = (unsigned char)x, b[1] = (unsigned char)y, b[2] = z, b[3] = w;
                    check(b, 4);
                }
    EXPECT_EQ(failures, 0u);
}

TEST(Utf16Pairs, ClassesAtTheEdges) {
    const struct {
        char16_t unit;
        bool high, low;
    } cases[] = {
        {0xD7FF, false, false}, {0xD800, true, false},  {0xDBFF, true, false},
        {0xDC00, false, true},  {0xDFFF, false, true},  {0xE000, false, false},
        {u'a', false, false},   {0xFFFD, false, false}, {0xFFFF, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16IsHigh(c.unit), c.high) << std::hex << (unsigned)c.unit;
        EXPECT_EQ(Utf16IsLow(c.unit), c.low) << std::hex << (unsigned)c.unit;
        EXPECT_EQ(Utf16IsSurrogate(c.unit), c.high || c.low) << std::hex << (unsigned)c.unit;
    }
}

// Every code point splits into units that read back as it, and every pair
// of halves is one code point above U+FFFF that splits back into them.
TEST(Utf16Pairs, SplitAndCombineAreInverse) {
    for (char32_t cp = 0; cp <= 0x10FFFF; cp++) {
        if (Utf16IsSurrogate(cp)) continue;
        char16_t units[2];
        int n = Utf16Split(cp, units);
        ASSERT_EQ(n, cp < 0x10000 ? 1 : 2);
        size_t pos = 0;
        ASSERT_EQ(Utf16Next(units, (size_t)n, &pos), cp);
        ASSERT_EQ(pos, (size_t)n);
    }
    for (char32_t high = 0xD800; high <= 0xDBFF; high++)
        for (char32_t low = 0xDC00; low <= 0xDFFF; low++) {
            char32_t cp = Utf16Combine((char16_t)high, (char16_t)low);
            char16_t units[2];
            ASSERT_EQ(Utf16Split(cp, units), 2);
            ASSERT_EQ(units[0], high);
            ASSERT_EQ(units[1], low);
        }
}

TEST(Utf16Pairs, NextCharacterPairAtAndWellFormed) {
    const struct {
        const char* what;
        std::u16string text;
        std::vector<Step> steps;
    } cases[] = {
        {"empty", u"", {}},
        {"plain", u"a\xfffd", {{'a', 1}, {0xFFFD, 1}}},
        {"a pair alone", u"\xd83d\xde00", {{0x1F600, 2}}},
        {"the lowest and highest pairs", u"\xd800\xdc00\xdbff\xdfff", {{0x10000, 2}, {0x10FFFF, 2}}},
        {"pairs at both ends", u"\xd83d\xde00x\xd83d\xde01", {{0x1F600, 2}, {'x', 1}, {0x1F601, 2}}},
        {"a lone high at the end", u"a\xd800", {{'a', 1}, {0xFFFD, 1}}},
        {"a lone high at the start",
         u"\xdbff"
         "a",
         {{0xFFFD, 1}, {'a', 1}}},
        {"two highs, then a low", u"\xd800\xd83d\xde00", {{0xFFFD, 1}, {0x1F600, 2}}},
        {"a lone low", u"\xdc00", {{0xFFFD, 1}}},
        {"a low then a high", u"\xdc00\xd800", {{0xFFFD, 1}, {0xFFFD, 1}}},
        {"a pair then a lone low", u"\xd83d\xde00\xdfff", {{0x1F600, 2}, {0xFFFD, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<Step> got;
        bool pairs = true;
        for (size_t pos = 0; pos < c.text.size();) {
            size_t before = pos;
            char32_t cp = Utf16Next(c.text.data(), c.text.size(), &pos);
            got.push_back({cp, pos - before});
            EXPECT_EQ(Utf16PairAt(c.text, before), pos - before == 2) << c.what << " at " << before;
            if (pos - before == 1 && Utf16IsSurrogate(c.text[before])) pairs = false;
        }
        EXPECT_TRUE(got == c.steps) << c.what << ": got " << Shown(got);
        EXPECT_EQ(Utf16WellFormed(c.text), pairs) << c.what;
        // Never a pair at the last unit.
        if (!c.text.empty()) {
            EXPECT_FALSE(Utf16PairAt(c.text, c.text.size() - 1)) << c.what;
        }
    }
    // A length that ends between the halves leaves a lone high.
    const char16_t pair[] = {0xD83D, 0xDE00};
    size_t pos = 0;
    EXPECT_FALSE(Utf16PairAt(pair, 1, 0));
    EXPECT_EQ(Utf16Next(pair, 1, &pos), 0xFFFDu);
    EXPECT_EQ(pos, 1u);
    EXPECT_FALSE(Utf16PairAt(pair, 2, 1));
}

}   // namespace
