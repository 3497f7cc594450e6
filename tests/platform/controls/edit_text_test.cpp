// The rules of the edit control's text model: selection messages, the
// limit, undo, line breaks, surrogate pairs, Shift selection, wrapping.
#include <gtest/gtest.h>

#include "platform/controls/edit_text.h"

namespace {

constexpr unsigned kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kHome = 0x24, kEnd = 0x23, kDel = 0x2E;
constexpr unsigned kInsert = 0x2D;

EditText Make(const char16_t* text, bool multiline = true) {
    EditText e;
    e.multiline = multiline;
    EditSetText(&e, text, (size_t)-1);
    return e;
}

void Type(EditText* e, const char16_t* text) {
    for (; *text; text++) EditChar(e, *text);
}

// Each character is 10 pixels wide.
int Tens(void*, const char16_t*, size_t) { return 10; }

}   // namespace

TEST(EditSetSel, FollowsThePlatformRules) {
    struct Case {
        long start, end;
        size_t anchor, caret;   // before: anchor 1, caret 3 in "abcdef"
    } cases[] = {
        {0, -1, 0, 6},                    // everything
        {-1, -1, 3, 3},                   // drop the selection, keep the caret
        {-1, 0, 3, 3},  {4, 2, 2, 4},     // start above end is swapped: selection 2..4, caret at the greater
        {6, 0, 0, 6},   {2, 100, 2, 6},   // past the end: the end
        {5, 5, 5, 5},   {9, 9, 6, 6},
    };
    for (const Case& c : cases) {
        EditText e = Make(u"abcdef");
        EditSetSel(&e, 1, 3);
        EditSetSel(&e, c.start, c.end);
        EXPECT_EQ(e.anchor, c.anchor) << c.start << "," << c.end;
        EXPECT_EQ(e.caret, c.caret) << c.start << "," << c.end;
        EXPECT_EQ(EditSelStart(e), std::min(c.anchor, c.caret));
    }
}

TEST(EditSetSel, NeverSplitsASurrogatePair) {
    EditText e = Make(u"a\U0001F600b");   // a, pair at 1..3, b
    EditSetSel(&e, 2, 2);
    EXPECT_EQ(e.caret, 1u);
    EditSetSel(&e, 0, 2);
    EXPECT_EQ(EditSelEnd(e), 3u);
    EditSetSel(&e, 2, 4);
    EXPECT_EQ(EditSelStart(e), 1u);
}

TEST(EditSetText, IgnoresTheLimitAndResetsCaretAndUndo) {
    EditText e = Make(u"");
    EditSetLimit(&e, 3);
    Type(&e, u"ab");
    EditSetText(&e, u"longer than three", (size_t)-1);
    EXPECT_EQ(e.text, u"longer than three");
    EXPECT_EQ(e.caret, 0u);
    EXPECT_FALSE(e.canUndo);
}

TEST(EditLimit, TypingAndPastingStopAtTheLimit) {
    EditText e = Make(u"");
    EditSetLimit(&e, 5);
    Type(&e, u"abcdefg");
    EXPECT_EQ(e.text, u"abcde");
    // A full text still lets a typed character replace the selection.
    EditSetSel(&e, 1, 3);
    Type(&e, u"X");
    EXPECT_EQ(e.text, u"aXde");
    // A paste is cut to what fits, and never to half a pair.
    EditSetSel(&e, 4, 4);
    EXPECT_FALSE(EditReplaceSelection(&e, u"\U0001F600", 2, true) && e.text.size() > 5);
    EXPECT_EQ(e.text, u"aXde");
    EditReplaceSelection(&e, u"12345", 5, true);
    EXPECT_EQ(e.text, u"aXde1");
    // Nothing fits: the selection is left alone.
    EditSetSel(&e, 0, 0);
    EXPECT_FALSE(EditReplaceSelection(&e, u"z", 1, true));
    EXPECT_EQ(e.text, u"aXde1");
}

TEST(EditLimit, ZeroMeansTheLargestAndTheDefaultIsThirtyThousand) {
    EditText e;
    EXPECT_EQ(e.limit, kEditDefaultLimit);
    EXPECT_EQ(kEditDefaultLimit, 30000u);
    EditSetLimit(&e, 0);
    EXPECT_EQ(e.limit, kEditMaximumLimit);
    EditSetLimit(&e, 511);
    EXPECT_EQ(e.limit, 511u);
}

TEST(EditLimit, AFullTextTakesNoPairThatDoesNotFit) {
    EditText e = Make(u"");
    EditSetLimit(&e, 2);
    Type(&e, u"a");
    EditChar(&e, 0xD83D);
    EditChar(&e, 0xDE00);
    EXPECT_EQ(e.text, u"a");
}

TEST(EditChar, EnterBreaksTheLineOnlyInAMultiLineEdit) {
    EditText e = Make(u"12");
    EditSetSel(&e, 1, 1);
    EditChar(&e, 13);
    EXPECT_EQ(e.text, u"1\r\n2");
    EXPECT_EQ(e.caret, 3u);
    EditText single = Make(u"12", false);
    EditChar(&single, 13);
    EXPECT_EQ(single.text, u"12");
}

TEST(EditChar, BackspaceTakesAWholePairOrLineBreakOrTheSelection) {
    EditText e = Make(u"x\U0001F600\r\ny");
    EditSetSel(&e, 6, 6);
    EditChar(&e, 8);
    EXPECT_EQ(e.text, u"x\U0001F600\r\n");
    EditChar(&e, 8);
    EXPECT_EQ(e.text, u"x\U0001F600");
    EditChar(&e, 8);
    EXPECT_EQ(e.text, u"x");
    EditChar(&e, 8);
    EditChar(&e, 8);
    EXPECT_EQ(e.text, u"");
    EditText s = Make(u"abcd");
    EditSetSel(&s, 1, 3);
    EditChar(&s, 8);
    EXPECT_EQ(s.text, u"ad");
    EXPECT_EQ(s.caret, 1u);
}

TEST(EditChar, ControlCodesAskForTheClipboardOrDoNothing) {
    EditText e = Make(u"abc");
    EXPECT_EQ(EditChar(&e, 3), kEditNothing);   // nothing selected to copy
    EditSetSel(&e, 0, 2);
    EXPECT_EQ(EditChar(&e, 3), kEditCopy);
    EXPECT_EQ(EditChar(&e, 24), kEditCut);
    EXPECT_EQ(EditChar(&e, 22), kEditPaste);
    for (char16_t c : {1, 9, 27, 127, 0}) EXPECT_EQ(EditChar(&e, c), kEditNothing) << (int)c;
    EXPECT_EQ(e.text, u"abc");
    EXPECT_EQ(EditSelEnd(e), 2u);
}

TEST(EditChar, ATypedPairNeedsBothHalves) {
    EditText e = Make(u"");
    EditChar(&e, 0xDE00);   // a low half alone: dropped
    EditChar(&e, 0xD83D);   // a high half waits...
    EditChar(&e, u'a');     // ...and is dropped when no low half follows
    EditChar(&e, 0xD83D);
    EditChar(&e, 0xDE00);
    EXPECT_EQ(e.text, u"a\U0001F600");
}

TEST(EditSanitize, LoneSurrogatesBecomeReplacementCharacters) {
    const char16_t in[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, 0xDBFF, 0};
    EXPECT_EQ(EditSanitize(in, (size_t)-1), u"a\uFFFDb\uFFFD\U0001F600\uFFFD");
    const char16_t withNul[] = {u'a', 0, u'b'};
    EXPECT_EQ(EditSanitize(withNul, 3), u"a");
}

TEST(EditUndo, OneLevelTogglesAndATypingRunIsOneStep) {
    EditText e = Make(u"1+");
    EditSetSel(&e, 2, 2);
    Type(&e, u"23");
    EXPECT_EQ(e.text, u"1+23");
    EXPECT_EQ(EditChar(&e, 26), kEditChanged);
    EXPECT_EQ(e.text, u"1+");
    EXPECT_EQ(e.caret, 2u);
    EditChar(&e, 26);   // undo the undo
    EXPECT_EQ(e.text, u"1+23");
    // A paste is its own step.
    EditReplaceSelection(&e, u"*4", 2, true);
    EditUndo(&e);
    EXPECT_EQ(e.text, u"1+23");
    // A move ends a typing run.
    Type(&e, u"5");
    EditKey(&e, kLeft, false, false, nullptr);
    Type(&e, u"6");
    EditUndo(&e);
    EXPECT_EQ(e.text, u"1+235");
    // Replacing without undo empties the buffer.
    EditReplaceSelection(&e, u"7", 1, false);
    EXPECT_FALSE(EditUndo(&e));
}

TEST(EditUndo, ABackspaceRunIsOneStep) {
    EditText e = Make(u"abcd");
    EditSetSel(&e, 4, 4);
    EditChar(&e, 8);
    EditChar(&e, 8);
    EXPECT_EQ(e.text, u"ab");
    EditUndo(&e);
    EXPECT_EQ(e.text, u"abcd");
}

TEST(EditKey, ArrowsCollapseOrExtendTheSelection) {
    EditText e = Make(u"abcdef");
    EditSetSel(&e, 2, 4);
    EditKey(&e, kLeft, false, false, nullptr);
    EXPECT_EQ(e.anchor, 2u);
    EXPECT_EQ(e.caret, 2u);
    EditSetSel(&e, 2, 4);
    EditKey(&e, kRight, false, false, nullptr);
    EXPECT_EQ(e.caret, 4u);
    EXPECT_EQ(e.anchor, 4u);
    EditKey(&e, kRight, true, false, nullptr);
    EditKey(&e, kRight, true, false, nullptr);
    EXPECT_EQ(EditSelectedText(e), u"ef");
    EditKey(&e, kLeft, true, false, nullptr);
    EXPECT_EQ(EditSelectedText(e), u"e");
    EditKey(&e, kHome, true, false, nullptr);
    EXPECT_EQ(EditSelectedText(e), u"abcd");
    EXPECT_EQ(e.caret, 0u);
    EditKey(&e, kEnd, false, false, nullptr);
    EXPECT_EQ(e.caret, 6u);
    EXPECT_FALSE(EditHasSelection(e));
}

TEST(EditKey, ArrowsAndDeleteStepOverPairsAndLineBreaks) {
    EditText e = Make(u"\U0001F600\r\nz");
    EditKey(&e, kRight, false, false, nullptr);
    EXPECT_EQ(e.caret, 2u);
    EditKey(&e, kRight, false, false, nullptr);
    EXPECT_EQ(e.caret, 4u);
    EditKey(&e, kLeft, false, false, nullptr);
    EXPECT_EQ(e.caret, 2u);
    EditKey(&e, kDel, false, false, nullptr);
    EXPECT_EQ(e.text, u"\U0001F600z");
    EditSetSel(&e, 0, 0);
    EditKey(&e, kDel, false, false, nullptr);
    EXPECT_EQ(e.text, u"z");
}

TEST(EditKey, ShiftAndCtrlWithInsertAndDeleteAskForTheClipboard) {
    EditText e = Make(u"abc");
    EXPECT_EQ(EditKey(&e, kInsert, false, true, nullptr), kEditNothing);   // nothing selected to copy
    EXPECT_EQ(EditKey(&e, kDel, true, false, nullptr), kEditNothing);
    EXPECT_EQ(EditKey(&e, kInsert, true, false, nullptr), kEditPaste);
    EditSetSel(&e, 0, 2);
    EXPECT_EQ(EditKey(&e, kInsert, false, true, nullptr), kEditCopy);
    EXPECT_EQ(EditKey(&e, kDel, true, false, nullptr), kEditCut);
    EXPECT_EQ(e.text, u"abc");
    e.readOnly = true;
    EXPECT_EQ(EditKey(&e, kInsert, true, false, nullptr), kEditNothing);
    EXPECT_EQ(EditKey(&e, kInsert, false, true, nullptr), kEditCopy);
}

TEST(EditKey, UpAndDownKeepTheColumn) {
    EditText e = Make(u"abcdef\r\nab\r\nabcdef");
    EditSetSel(&e, 5, 5);
    std::vector<EditLine> lines;
    EditLayout(e.text, 1000, true, Tens, nullptr, &lines);
    ASSERT_EQ(lines.size(), 3u);
    EditView view{&lines, Tens, nullptr, 2};
    EditKey(&e, kDown, false, false, &view);
    EXPECT_EQ(e.caret, 10u);   // the end of the short line
    EditKey(&e, kDown, false, false, &view);
    EXPECT_EQ(e.caret, 17u);   // back in column 5
    EditKey(&e, kUp, true, false, &view);
    EditKey(&e, kUp, true, false, &view);
    EXPECT_EQ(e.caret, 5u);
    EXPECT_EQ(e.anchor, 17u);
}

TEST(EditLayout, WrapsAtSpacesThenCharactersAndBreaksAtCrLf) {
    struct Case {
        const char16_t* text;
        int width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"12+34 56", 50, {u"12+34 ", u"56"}},
        {u"1234567", 30, {u"123", u"456", u"7"}},
        {u"ab\r\n\r\ncd", 100, {u"ab", u"", u"cd"}},
        {u"ab\r\n", 100, {u"ab", u""}},
        {u"", 100, {u""}},
        {u"a     b", 20, {u"a     ", u"b"}},
        {u"abc", 0, {u"a", u"b", u"c"}},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        std::vector<EditLine> lines;
        EditLayout(text, c.width, true, Tens, nullptr, &lines);
        std::vector<std::u16string> got;
        for (const EditLine& l : lines) got.push_back(text.substr(l.start, l.end - l.start));
        EXPECT_EQ(got, c.lines) << std::string(text.begin(), text.end());
    }
}

TEST(EditLayout, ACaretAtAWrapShowsOnTheNextLineAndClicksFindTheNearestGap) {
    std::u16string text = u"123456";
    std::vector<EditLine> lines;
    EditLayout(text, 30, true, Tens, nullptr, &lines);
    EXPECT_EQ(EditLineOf(lines, 3), 1u);
    EXPECT_EQ(EditXOf(text, lines[1], 5, Tens, nullptr), 20);
    EXPECT_EQ(EditPositionAt(text, lines, 1, 14, Tens, nullptr), 4u);
    EXPECT_EQ(EditPositionAt(text, lines, 1, 16, Tens, nullptr), 5u);
    EXPECT_EQ(EditPositionAt(text, lines, 1, 999, Tens, nullptr), 6u);
    // Past the end of a wrapped line: before its last character, so the
    // caret stays on that line.
    EXPECT_EQ(EditPositionAt(text, lines, 0, 999, Tens, nullptr), 2u);
}

// A change laid out again from its line alone gives the layout of the whole
// text: a line before the change that now takes the next word, a "\r\n"
// made where a line was wrapped or by joining its halves, a change inside
// a long wrapped text that the old lines after it take up again, a change
// of the last line and of the whole text.
TEST(EditRelayout, LaysOutTheChangeAndEqualsAWholeLayout) {
    struct Case {
        const char16_t* text;
        size_t start, end;   // the selection replaced
        const char16_t* with;
        int width;
    } cases[] = {
        {u"aaa bbbb", 5, 7, u"", 60},                             // "bb" now fits after "aaa "
        {u"ab cd\r", 6, 6, u"\n", 50},                            // the "\r" that wrapped now ends the line
        {u"ab\rx\ncd", 3, 4, u"", 100},                           // the halves of a "\r\n" joined
        {u"12 45 78 ab de gh jk mn pq rs", 10, 10, u"xyz", 30},   // the lines after it stay
        {u"12 45 78 ab de gh jk mn pq rs", 9, 15, u"", 30},
        {u"ab cd\r\n", 7, 7, u"e", 100},   // typing after a trailing "\r\n"
        {u"ab cd ef", 0, 8, u"g\r\nh", 30},
        {u"", 0, 0, u"12 45 78", 30},
    };
    for (const Case& c : cases) {
        EditText e = Make(c.text);
        std::vector<EditLine> lines, whole;
        EditLayout(e.text, c.width, true, Tens, nullptr, &lines);
        size_t head, tail;
        EditTakeChange(&e, &head, &tail);
        EditSetSel(&e, (long)c.start, (long)c.end);
        ASSERT_TRUE(EditReplaceSelection(&e, c.with, (size_t)-1, true));
        ASSERT_TRUE(EditTakeChange(&e, &head, &tail));
        EXPECT_LE(head, c.start);
        EXPECT_FALSE(EditTakeChange(&e, &head, &tail));   // taken once
        EditRelayout(e.text, head, tail, c.width, true, Tens, nullptr, &lines);
        EditLayout(e.text, c.width, true, Tens, nullptr, &whole);
        EXPECT_EQ(lines, whole) << std::string(e.text.begin(), e.text.end());
    }
}
