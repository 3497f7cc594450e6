// The history's appending, refusing, dropping and browsing, checked against
// the exact units of the buffer and its two positions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calc/calcstate.h"

namespace {

// Tests how the calculator's history packs its texts into one fixed buffer of UTF-16 units.
// Entries lie one after another from position 0, each closed by a NUL, and one more NUL at
// historyEnd closes the list. historyBrowse is the start of the entry being browsed, or equals
// historyEnd when none is. The wrapper owns a freshly reset record for each test and passes its
// calls on to the functions under test. Expected positions are therefore plain sums of text
// lengths plus one per entry.
struct History {
    std::unique_ptr<CalcState> state{new CalcState};
    History() { CalcStateReset(state.get()); }
    CalcState* operator->() { return state.get(); }
    bool Add(const std::u16string& text) { return HistoryAdd(state.get(), text.c_str()); }
    std::u16string Previous() { return HistoryPrevious(state.get()); }
    std::u16string Next() { return HistoryNext(state.get()); }
    // The buffer from 0 up to and including the end position.
    std::u16string Used() const { return std::u16string(state->history, state->historyEnd + 1); }
    std::vector<std::u16string> Entries() const {
        std::vector<std::u16string> out;
        // Each step skips a text and its NUL, so the walk ends exactly at historyEnd: for "a" and
        // "bb" it reads at 0 and 2 and stops at 5.
        for (uint32_t p = 0; p < state->historyEnd;) {
            out.emplace_back(state->history + p);
            p += out.back().size() + 1;
        }
        return out;
    }
};

// The explicit length keeps the NULs inside the literal; without it the string would end at the
// first one.
std::u16string Units(const char16_t* text, size_t n) { return std::u16string(text, n); }

// Fills the history with entries of the given length ("a", "b", ... repeated)
// and returns their texts.
std::vector<std::u16string> Fill(History& h, int count, int length) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < count; i++) {
        std::u16string t(length, u'a' + i % 26);
        // The changing digit keeps neighbours different even at length 1, where it replaces the
        // only letter; an entry equal to the newest would be refused and fail the check below. The
        // length must be at least 1.
        t[0] = u'0' + i % 10;
        texts.push_back(t);
        EXPECT_TRUE(h.Add(t));
    }
    return texts;
}

struct AddCase {
    const char* what;
    std::vector<std::u16string> adds;
    // One result per add, in the same order, since the test indexes both lists with one counter.
    std::vector<bool> results;
    std::u16string used;   // the buffer up to and including the end position
};

class HistoryAddTable : public testing::TestWithParam<AddCase> {};

TEST_P(HistoryAddTable, GivesTheBufferAndResults) {
    const AddCase& c = GetParam();
    History h;
    for (size_t i = 0; i < c.adds.size(); i++) EXPECT_EQ(h.Add(c.adds[i]), c.results[i]) << c.what << " #" << i;
    EXPECT_EQ(h.Used(), c.used) << c.what;
    EXPECT_EQ(h->historyBrowse, h->historyEnd) << c.what;
}

// The expected units count the terminators: "1+2" takes 3, its NUL 1 and the closing NUL 1, which
// makes 5 with historyEnd at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryAddTable,
    testing::Values(
        AddCase{"EmptyTextRefused", {u""}, {false}, Units(u"\0", 1)},
        AddCase{"FirstEntry", {u"1+2"}, {true}, Units(u"1+2\0\0", 5)},
        AddCase{"RepeatOfTheNewestRefused", {u"1+2", u"1+2"}, {true, false}, Units(u"1+2\0\0", 5)},
        AddCase{"OlderEqualEntryAppendedAgain", {u"a", u"b", u"a"}, {true, true, true}, Units(u"a\0b\0a\0\0", 7)},
        AddCase{"ComparisonIsCaseSensitive", {u"sin(1)", u"SIN(1)"}, {true, true}, Units(u"sin(1)\0SIN(1)\0\0", 15)}),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.what); });

TEST(History, EmptyTextChangesNothingWhileBrowsing) {
    History h;
    h.Add(u"a");
    h.Add(u"bb");
    h.Previous();
    // "bb" starts at 2 and the end is 5, so a refused text that wrongly ended the browsing would
    // show as a move from 2 to 5.
    uint32_t end = h->historyEnd, browse = h->historyBrowse;
    EXPECT_FALSE(h.Add(u""));
    EXPECT_EQ(h->historyEnd, end);
    EXPECT_EQ(h->historyBrowse, browse);
}

TEST(History, RefusedRepeatEndsBrowsing) {
    History h;
    h.Add(u"1+2");
    h.Add(u"x");
    h.Previous();
    h.Previous();
    EXPECT_EQ(h->historyBrowse, 0u);
    // The refused repeat still takes historyBrowse from 0 to the end at 6, unlike an empty text,
    // which leaves it where it is.
    EXPECT_FALSE(h.Add(u"x"));
    EXPECT_EQ(h->historyBrowse, h->historyEnd);
}

TEST(History, BrowsesBackAndForth) {
    History h;
    h.Add(u"a");
    h.Add(u"bb");
    h.Add(u"c");
    ASSERT_EQ(h->historyEnd, 7u);
    // The position is historyBrowse after the step. Going back at 0 gives the oldest entry again;
    // going forward from the newest, at 5, gives an empty text at the end, 7, and stays there.
    struct Step {
        bool back;
        const char16_t* text;
        uint32_t position;
    } steps[] = {{true, u"c", 5},   {true, u"bb", 2}, {true, u"a", 0}, {true, u"a", 0},
                 {false, u"bb", 2}, {false, u"c", 5}, {false, u"", 7}, {false, u"", 7}};
    for (const Step& s : steps) {
        std::u16string got = s.back ? h.Previous() : h.Next();
        EXPECT_EQ(got, s.text);
        EXPECT_EQ(h->historyBrowse, s.position);
    }
}

TEST(History, BrowsingAnEmptyHistoryStaysAtZero) {
    History h;
    EXPECT_EQ(h.Previous(), u"");
    EXPECT_EQ(h->historyBrowse, 0u);
    EXPECT_EQ(h.Next(), u"");
    EXPECT_EQ(h->historyBrowse, 0u);
}

// Entries of 100 units (101 with the terminator) up to end position 4000,
// then one more of the given length.
struct FitCase {
    // A text of 94 adds 95 units and moves the end from 4000 to 4095, the last index, where the
    // closing NUL goes. A text of 95 would put that NUL at 4096, so an entry has to go.
    int length;
    bool drops;
};

class HistoryFit : public testing::TestWithParam<FitCase> {};

TEST_P(HistoryFit, LastUnitIsTheClosingEmptyString) {
    History h;
    // 39 entries of 101 units and one of 61: end position 4000.
    std::vector<std::u16string> texts = Fill(h, 39, 100);
    std::u16string last(60, u'z');
    ASSERT_TRUE(h.Add(last));
    texts.push_back(last);
    ASSERT_EQ(h->historyEnd, 4000u);
    std::u16string text(GetParam().length, u'q');
    ASSERT_TRUE(h.Add(text));
    texts.push_back(text);
    std::vector<std::u16string> entries = h.Entries();
    EXPECT_EQ(h->history[h->historyEnd], 0);
    EXPECT_LE(h->historyEnd, (uint32_t)kHistorySize - 1);
    if (!GetParam().drops) {
        EXPECT_EQ(h->historyEnd, 4095u);
        EXPECT_EQ(entries, texts);
    } else {
        // The oldest went first, whole, until 97 units were free.
        size_t dropped = texts.size() - entries.size();
        EXPECT_EQ(dropped, 1u);
        EXPECT_EQ(entries, std::vector<std::u16string>(texts.begin() + dropped, texts.end()));
        // The oldest entry's 101 units leave and the 95 new ones come in with their NUL: 3995.
        EXPECT_EQ(h->historyEnd, 4000u - 101u + 96u);
        EXPECT_EQ(h->historyBrowse, h->historyEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryFit, testing::Values(FitCase{94, false}, FitCase{95, true}),
                         [](const testing::TestParamInfo<FitCase>& info) {
                             return "Length" + std::to_string(info.param.length);
                         });

TEST(History, RoomIsMadeFromTheOldestEndWhole) {
    History h;
    std::vector<std::u16string> texts = Fill(h, 80, 50);   // 80 x 51 = 4080 units
    ASSERT_EQ(h->historyEnd, 4080u);
    std::u16string big(511, u'B');
    // Only 16 units are free at this point. Dropping nine entries would leave 475 free, still too
    // few; the tenth makes it 526.
    ASSERT_TRUE(h.Add(big));
    texts.push_back(big);
    // 4096 - end must reach 513: ten entries of 51 go (4080 - 510 = 3570).
    std::vector<std::u16string> entries = h.Entries();
    ASSERT_EQ(entries.size(), texts.size() - 10);
    EXPECT_EQ(entries, std::vector<std::u16string>(texts.begin() + 10, texts.end()));
    EXPECT_EQ(h->historyEnd, 3570u + 512u);
    EXPECT_EQ(h->history[h->historyEnd], 0);
}

TEST(History, LongestTextFillsTheEmptyBufferAndLongerIsRefused) {
    History h;
    h.Add(u"keep");
    std::u16string longest(kHistorySize - 2, u'x');
    std::u16string tooLong(kHistorySize - 1, u'y');
    // One unit too long even for an empty buffer, so it must be refused before anything is
    // dropped, and "keep" survives.
    EXPECT_FALSE(h.Add(tooLong));
    EXPECT_EQ(h.Entries(), std::vector<std::u16string>{u"keep"});
    // The text, its NUL and the closing NUL take the whole buffer, so "keep" has to go.
    EXPECT_TRUE(h.Add(longest));
    EXPECT_EQ(h.Entries(), std::vector<std::u16string>{longest});
    EXPECT_EQ(h->historyEnd, (uint32_t)kHistorySize - 1);
    EXPECT_EQ(h->history[kHistorySize - 1], 0);
    // A far longer text is refused without reading past its first 4095 units.
    std::vector<char16_t> huge(100000, u'h');
    huge.back() = 0;
    EXPECT_FALSE(HistoryAdd(h.state.get(), huge.data()));
    EXPECT_TRUE(h.Add(u"after"));
    EXPECT_EQ(h.Entries(), std::vector<std::u16string>{u"after"});
}

TEST(History, StepsOnlyBetweenEntryStarts) {
    History h;
    Fill(h, 200, 7);   // wraps the buffer several times over
    std::vector<std::u16string> entries = h.Entries();
    // The test comes before the decrement, so the unsigned counter reaches 0 in the body without
    // wrapping. The newest entry is expected first.
    for (size_t i = entries.size(); i-- > 0;) EXPECT_EQ(h.Previous(), entries[i]);
    EXPECT_EQ(h->historyBrowse, 0u);
    // Browsing already stands on entry 0, so the first step forward gives entry 1.
    for (size_t i = 1; i < entries.size(); i++) EXPECT_EQ(h.Next(), entries[i]);
    EXPECT_EQ(h.Next(), u"");
    EXPECT_EQ(h->historyBrowse, h->historyEnd);
}

}   // namespace
