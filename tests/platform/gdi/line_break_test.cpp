// Line breaking as a table: texts, a width and a breaking, and the lines
// they make, measured by a stand-in font whose every UTF-16 unit is 1 wide
// ('W' 3), so a surrogate pair is 2 and splitting one would fit where the
// whole pair does not. Every breaking's lines hold the whole text but the
// spaces and line breaks between them, and fit their width unless one
// character alone is wider.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/line_break.h"

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Calls that cut a surrogate pair in two. The context is the whole text
// (NUL-terminated) or null, which skips the check.
int g_splitPairs;

int UnitWidth(void* context, const char16_t* text, int length) {
    const char16_t* whole = static_cast<const char16_t*>(context);
    if (whole && length > 0) {
        bool cutsBefore = text > whole && IsHigh(text[-1]) && IsLow(text[0]);
        bool cutsAfter = IsHigh(text[length - 1]) && IsLow(text[length]);
        g_splitPairs += cutsBefore || cutsAfter;
    }
    int width = 0;
    for (int i = 0; i < length; i++) width += text[i] == u'W' ? 3 : 1;
    return width;
}

const char16_t kSmiley[] = u"\U0001F600";   // a surrogate pair

struct BreakCase {
    const char* what;
    std::u16string text;
    int width;
    LineBreaking breaking;
    std::vector<std::u16string> lines;
};

const BreakCase kCases[] = {
    {"fits", u"abc def", 10, kBreakInsideWords, {u"abc def"}},
    {"exact fit of words", u"abcde fghi", 10, kBreakInsideWords, {u"abcde fghi"}},
    {"exact fit of one word", u"abcdefghij", 10, kBreakInsideWords, {u"abcdefghij"}},
    {"between words, the spaces dropped", u"abc defghij  klm", 10, kBreakInsideWords, {u"abc", u"defghij", u"klm"}},
    {"anywhere", u"abcdefghijk", 10, kBreakInsideWords, {u"abcdefghij", u"k"}},
    {"after /", u"/usr/lib/vazuvevo2/x", 10, kBreakInsideWords, {u"/usr/lib/", u"vazuvevo2/", u"x"}},
    {"after the last of \\ - .", u"ab\\cd-ef.gh.ijklmnop", 10, kBreakInsideWords, {u"ab\\cd-ef.", u"gh.", u"ijklmnop"}},
    {"a path fills the line it meets",
     u"see /usr/lib/vazuvevo2 now",
     12,
     kBreakInsideWords,
     {u"see /usr/", u"lib/", u"vazuvevo2", u"now"}},
    {"no / in the room left: the word's own line",
     u"abcdefgh ijklmnopqrstu/v",
     10,
     kBreakInsideWords,
     {u"abcdefgh", u"ijklmnopqr", u"stu/v"}},
    {"a pair stays whole",
     u"abcdefghi" + std::u16string(kSmiley) + u"x",
     10,
     kBreakInsideWords,
     {u"abcdefghi", std::u16string(kSmiley) + u"x"}},
    {"pairs that fit",
     std::u16string(u"abcdef") + kSmiley + kSmiley + kSmiley,
     10,
     kBreakInsideWords,
     {std::u16string(u"abcdef") + kSmiley + kSmiley, kSmiley}},
    {"a character wider than the line", u"WW", 2, kBreakInsideWords, {u"W", u"W"}},
    {"hard breaks", u"ab\ncd\r\nef\n", 10, kBreakInsideWords, {u"ab", u"cd", u"ef"}},
    {"an empty hard line", u"a\n\nb", 10, kBreakInsideWords, {u"a", u"", u"b"}},
    {"leading spaces of a hard line stay", u"  ab cd", 10, kBreakInsideWords, {u"  ab cd"}},
    {"empty", u"", 10, kBreakInsideWords, {u""}},
    {"between words only: a long word stays whole",
     u"see /usr/lib/vazuvevo2 now",
     12,
     kBreakAtSpaces,
     {u"see", u"/usr/lib/vazuvevo2", u"now"}},
    {"between words only: as inside where words fit",
     u"abc defghij  klm",
     10,
     kBreakAtSpaces,
     {u"abc", u"defghij", u"klm"}},
    {"at line breaks only", u"abc def ghi\nj", 3, kBreakAtNewlines, {u"abc def ghi", u"j"}},
};

TEST(LineBreak, TableOfTexts) {
    for (const BreakCase& c : kCases) {
        SCOPED_TRACE(c.what);
        g_splitPairs = 0;
        std::vector<TextLine> lines;
        BreakTextLines(c.text.data(), (int)c.text.size(), c.width, c.breaking, UnitWidth,
                       const_cast<char16_t*>(c.text.data()), &lines);
        std::vector<std::u16string> shown;
        for (const TextLine& l : lines) shown.push_back(c.text.substr((size_t)l.start, (size_t)l.length));
        EXPECT_EQ(shown, c.lines);
        EXPECT_EQ(g_splitPairs, 0) << "a measure cut a surrogate pair";
        // The lines, in order, are the text but what lies between them:
        // spaces, and one line break at most.
        size_t at = 0;
        for (const TextLine& l : lines) {
            ASSERT_GE((size_t)l.start, at);
            std::u16string between;
            for (char16_t u : c.text.substr(at, (size_t)l.start - at))
                if (u != u' ') between += u;
            EXPECT_TRUE(between.empty() || between == u"\n" || between == u"\r" || between == u"\r\n")
                << "left out between lines: " << std::string(between.begin(), between.end());
            at = (size_t)(l.start + l.length);
            if (l.length > 0 && at < c.text.size()) {
                EXPECT_FALSE(IsHigh(c.text[at - 1]) && IsLow(c.text[at])) << "a pair split between lines";
            }
            const int first = IsHigh(c.text[(size_t)l.start]) ? 2 : 1;
            if (c.breaking == kBreakInsideWords && l.length > first) {
                EXPECT_LE(UnitWidth(nullptr, c.text.data() + l.start, l.length), c.width) << "a line too wide";
            }
        }
        for (size_t i = at; i < c.text.size(); i++)
            EXPECT_TRUE(c.text[i] == u' ' || c.text[i] == u'\r' || c.text[i] == u'\n') << "the text's end left out";
    }
}

// A path of 200 characters with no space, broken to a width of 37: its
// lines, joined, are the path, each ends after a '/' or '.' where one fits.
TEST(LineBreak, APathOf200CharactersIsWholeInItsLines) {
    std::u16string path = u"/home/someone/.config";
    for (int i = 0; path.size() < 196; i++) path += i % 3 ? u"/folder-" : u"/a.much.longer.folder";
    path.resize(196);
    path += u".reg";
    ASSERT_EQ(path.size(), 200u);
    std::vector<TextLine> lines;
    BreakTextLines(path.data(), 200, 37, kBreakInsideWords, UnitWidth, path.data(), &lines);
    std::u16string joined;
    for (const TextLine& l : lines) {
        std::u16string line = path.substr((size_t)l.start, (size_t)l.length);
        EXPECT_LE((int)line.size(), 37) << std::string(line.begin(), line.end());
        if (&l != &lines.back()) {
            char16_t last = line.back();
            EXPECT_TRUE(last == u'/' || last == u'.' || last == u'-') << std::string(line.begin(), line.end());
        }
        joined += line;
    }
    EXPECT_EQ(joined, path);
    EXPECT_GE(lines.size(), 6u);
}

struct JoinCase {
    int maxLines;
    std::u16string joined;
};

// Seven lines in room for fewer: the first and the last stay, the middle
// give way to one ellipsis line, the larger half first.
TEST(LineBreak, TooManyLinesGiveTheirMiddleToAnEllipsis) {
    const std::u16string text = u"a b c d e f g";
    std::vector<TextLine> lines;
    BreakTextLines(text.data(), (int)text.size(), 1, kBreakInsideWords, UnitWidth, nullptr, &lines);
    ASSERT_EQ(lines.size(), 7u);
    const JoinCase cases[] = {
        {7, u"a\nb\nc\nd\ne\nf\ng"},
        {100, u"a\nb\nc\nd\ne\nf\ng"},
        {6, u"a\nb\nc\n\u2026\nf\ng"},
        {5, u"a\nb\n\u2026\nf\ng"},
        {4, u"a\nb\n\u2026\ng"},
        {3, u"a\n\u2026\ng"},
        {2, u"a\n\u2026"},
        {1, u"\u2026"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.maxLines);
        EXPECT_EQ(JoinTextLines(text.data(), lines, c.maxLines, u"\u2026"), c.joined);
    }
    // Empty lines and lines of a broken word come back as they were.
    const std::u16string path = u"x\n\n/usr/lib/vazuvevo2";
    std::vector<TextLine> pathLines;
    BreakTextLines(path.data(), (int)path.size(), 10, kBreakInsideWords, UnitWidth, nullptr, &pathLines);
    EXPECT_EQ(JoinTextLines(path.data(), pathLines, 10, u"\u2026"), u"x\n\n/usr/lib/\nvazuvevo2");
}

}   // namespace
