// Loading and saving the settings through a real hive file: the missing key,
// the empty key, values missing or too large, out-of-range modes, the exact
// bytes of the stored history and the keyboard picture path.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calc/calcstate.h"
#include "eval/eval.h"
#include "tests/platform/core/temp_registry.h"

namespace {

// Checks what a start reads from the calculator's registry key and what a save writes back. A test
// stores raw values with Set or a whole file with reg.Put, calls Start to load them, and then
// looks at the record and the evaluator; after SaveSettings it reads the result with Stored from
// the parsed hive. The angle mode and the 256 bytes of variables belong to the evaluator and not
// to the record, so they outlive a test and are reset in both SetUp and Start. Values must be in
// place before Start, since loading happens there.
struct Settings : testing::Test {
    TempRegistry reg;
    std::unique_ptr<CalcState> state{new CalcState};
    void SetUp() override {
        SetAngleMode(1);
        std::memset(GetVariableStore(), 0, 256);
    }
    // A fresh start: the record and the evaluator's state as a new run has them.
    void Start() {
        // Resetting first means that any other mode or a nonzero variable after Start came from
        // the registry, not from what the test set earlier.
        SetAngleMode(1);
        std::memset(GetVariableStore(), 0, 256);
        CalcStateInit(state.get());
    }
    void Set(const char16_t* name, DWORD type, const std::string& bytes) {
        HKEY key = nullptr;
        // Opens the key if it exists and creates it otherwise, so several calls add values to one
        // key. A failed ASSERT leaves only this helper; the test itself goes on.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kCalcKey, 0, nullptr, 0, 0, nullptr, &key, nullptr), 0);
        // Type and size are stored as given, so a row can hold an odd byte count or a mode's bytes
        // under REG_BINARY.
        RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), (DWORD)bytes.size());
        RegCloseKey(key);
    }
    std::string Stored(const char16_t* name) {
        std::string bytes;
        // ASSERT cannot be used in a function that returns a value, so a missing value is reported
        // and the test goes on.
        EXPECT_TRUE(StoredValue(reg.Parsed(), name, &bytes)) << "no value";
        return bytes;
    }
    // Keeps the NUL after each entry but leaves out the closing one at historyEnd, so an empty
    // history gives an empty string.
    std::u16string Entries() const { return std::u16string(state->history, state->historyEnd); }
};

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Holds a DRG of 0 under another key: a load that looked there would turn the angle mode from 1 to
// 0.
const std::string kWithoutKey =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"DRG\"=dword:00000000\r\n";

TEST_F(Settings, WithoutTheKeyNothingIsLoadedOrSaved) {
    reg.Put(kWithoutKey);
    Start();
    EXPECT_EQ(GetAngleMode(), 1);
    EXPECT_EQ(state->displayBase, 2);
    EXPECT_EQ(state->historyEnd, 0u);
    // Gives the save something to write, so the unchanged file shows that saving does not create
    // the key.
    HistoryAdd(state.get(), u"1+2");
    SetAngleMode(0);
    SaveSettings(state.get());
    EXPECT_EQ(reg.Bytes(), kWithoutKey);
    WCHAR path[128];
    // A mark that has to be overwritten: with no value to read, the path must come back empty and
    // not untouched.
    path[0] = u'x';
    ReadKeyImagePath(path, 127);
    EXPECT_EQ(path[0], 0);
}

TEST_F(Settings, AnEmptyKeyGetsAllFourValuesAndTheNextStartRestoresThem) {
    Start();   // no file: the device's default registry, with the key and no values
    EXPECT_EQ(GetAngleMode(), 1);
    SetAngleMode(2);
    state->displayBase = 0;
    double x = -2.5;
    // Variables are 8-byte doubles in letter order; x is the 24th letter, so its slot is 23, at
    // byte 184.
    std::memcpy(GetVariableStore() + 8 * 23, &x, 8);
    HistoryAdd(state.get(), u"1+2");
    HistoryAdd(state.get(), u"x:=-2.5");
    SaveSettings(state.get());
    EXPECT_EQ(Stored(u"DRG"), Dword(2));
    EXPECT_EQ(Stored(u"BASE"), Dword(0));
    std::string vars(256, '\0');
    std::memcpy(&vars[8 * 23], &x, 8);
    EXPECT_EQ(Stored(u"Var"), vars);
    // The entries take 3 + 1 + 7 + 1 units and the closing NUL one more, 13 in all. The closing
    // NUL is saved too, while Entries stops before it at 12.
    EXPECT_EQ(Stored(u"History"), Utf16Bytes(std::u16string(u"1+2\0x:=-2.5\0\0", 13)));

    Start();
    EXPECT_EQ(GetAngleMode(), 2);
    EXPECT_EQ(state->displayBase, 0);
    EXPECT_EQ(std::memcmp(GetVariableStore(), vars.data(), 256), 0);
    EXPECT_EQ(Entries(), std::u16string(u"1+2\0x:=-2.5\0", 12));
    EXPECT_EQ(state->historyBrowse, state->historyEnd);
    EXPECT_EQ(std::u16string(state->answerText), u"0");
}

TEST_F(Settings, EightyEntriesSaveTheNewestThirtyOne) {
    Start();
    std::u16string expected;
    for (int i = 0; i < 80; i++) {
        std::u16string t(50, u'a' + i % 26);
        // The two digits number the entry, units first, so entry 37 starts with "73". The letters
        // alone repeat after 26 and would not show which entries were saved.
        t[0] = u'0' + i % 10;
        t[1] = u'0' + i / 10;
        ASSERT_TRUE(HistoryAdd(state.get(), t.c_str()));
        if (i >= 80 - 31) expected += t + u'\0';
    }
    ASSERT_EQ(state->historyEnd, 4080u);
    SaveSettings(state.get());
    std::string history = Stored(u"History");
    // 31 entries of 51 units and the closing NUL are 1582 units, or 3164 bytes.
    EXPECT_EQ(history.size(), 3164u);
    EXPECT_EQ(history, Utf16Bytes(expected + u'\0'));
    EXPECT_EQ(state->historyEnd, 4080u);   // saving leaves memory alone
}

TEST_F(Settings, ShortAndEmptyHistoriesAreSavedWhole) {
    Start();
    SaveSettings(state.get());
    // An empty history is saved as its closing NUL alone, two bytes, and not left out.
    EXPECT_EQ(Stored(u"History"), std::string(2, '\0'));
    // The alternating letters keep an entry from being refused as a repeat of the newest. With the
    // closing NUL the 30 entries make 1531 units, fewer than the 1582 saved in the test above.
    for (int i = 0; i < 30; i++) HistoryAdd(state.get(), std::u16string(50, u'a' + i % 2).c_str());
    SaveSettings(state.get());
    EXPECT_EQ(Stored(u"History"), Utf16Bytes(std::u16string(state->history, state->historyEnd + 1)));
}

// A stored entry longer than the editor allows (written by something else)
// loads; the value saved after it must still be one the next start reads,
// so the newest entries survive and the long one stays out.
TEST_F(Settings, SavedHistoryStaysWithinWhatLoadingReads) {
    // x and y with their NULs and the closing one are 2003 units, 4006 bytes, so they load. With z
    // added the list would be 2515 units, 5030 bytes, over the 4096 that a load accepts; without x
    // it is 1014 units, 2028 bytes.
    std::u16string x(1500, u'x'), y(500, u'y'), z(511, u'z');
    Set(u"History", REG_MULTI_SZ, Utf16Bytes(x + u'\0' + y + u'\0' + u'\0'));
    Start();
    ASSERT_EQ(Entries(), x + u'\0' + y + u'\0');
    ASSERT_TRUE(HistoryAdd(state.get(), z.c_str()));
    SaveSettings(state.get());
    EXPECT_LE(Stored(u"History").size(), 4096u);
    Start();
    EXPECT_EQ(Entries(), y + u'\0' + z + u'\0');
}

struct ModeCase {
    const char* name;
    // The registry value this row stores. The mode it does not store must stay at its default, 1
    // for the angle and 2 for the base.
    const char16_t* value;
    std::string bytes;
    int32_t angle;   // after loading
    int32_t base;
};

class SettingsModes : public Settings, public testing::WithParamInterface<ModeCase> {};

TEST_P(SettingsModes, AreTakenOnlyWhenTheyFitAndAreInRange) {
    const ModeCase& c = GetParam();
    // The rows store their modes as REG_BINARY and valid ones still load, so size and range
    // decide, not the type.
    Set(c.value, REG_BINARY, c.bytes);
    Start();
    EXPECT_EQ(GetAngleMode(), c.angle);
    EXPECT_EQ(state->displayBase, c.base);
}

// Angles 0 to 2 and bases up to 3 are in range; other values leave the defaults. The oversized
// rows are all zero bytes, so a load that took just the first four would show up as 0. A single
// zero byte is shorter than a DWORD but is taken, and gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsModes,
                         testing::Values(ModeCase{"Radians", u"DRG", Dword(0), 0, 2},
                                         ModeCase{"Grads", u"DRG", Dword(2), 2, 2},
                                         ModeCase{"AngleTooHigh", u"DRG", Dword(3), 1, 2},
                                         ModeCase{"AngleNegative", u"DRG", Dword(0xFFFFFFFFu), 1, 2},
                                         ModeCase{"AngleTooLarge", u"DRG", std::string(5, '\0'), 1, 2},
                                         ModeCase{"AngleOneByte", u"DRG", std::string(1, '\0'), 0, 2},
                                         ModeCase{"Octal", u"BASE", Dword(1), 1, 1},
                                         ModeCase{"Hex", u"BASE", Dword(3), 1, 3},
                                         ModeCase{"BaseTooHigh", u"BASE", Dword(4), 1, 2},
                                         ModeCase{"BaseTooLarge", u"BASE", std::string(8, '\0'), 1, 2}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(Settings, AHistoryTooLargeIsNotLoadedWhileTheRestIs) {
    // One unit more than the 4096 bytes that still load. The other values differ from their
    // defaults, so each shows that it was read.
    Set(u"History", REG_MULTI_SZ, std::string(4098, 'a'));
    Set(u"DRG", REG_DWORD, Dword(0));
    Set(u"BASE", REG_DWORD, Dword(3));
    std::string vars(256, '\x11');
    Set(u"Var", REG_BINARY, vars);
    Start();
    EXPECT_EQ(state->historyEnd, 0u);
    EXPECT_EQ(GetAngleMode(), 0);
    EXPECT_EQ(state->displayBase, 3);
    EXPECT_EQ(std::memcmp(GetVariableStore(), vars.data(), 256), 0);
}

TEST_F(Settings, VariablesTooLargeOrMissingKeepTheirValues) {
    // One byte too many. A load that cut the value to 256 bytes would leave 0x22 in the store in
    // place of the zeros from Start.
    Set(u"Var", REG_BINARY, std::string(257, '\x22'));
    Start();
    EXPECT_EQ(std::memcmp(GetVariableStore(), std::string(256, '\0').data(), 256), 0);
}

struct HistoryCase {
    const char* name;
    // The exact bytes of the value, which may lack terminators or be odd in number.
    std::string stored;
    std::u16string entries;   // the units before the end position
};

class SettingsHistory : public Settings, public testing::WithParamInterface<HistoryCase> {};

TEST_P(SettingsHistory, LoadsUpToTheFirstEmptyString) {
    Set(u"History", REG_MULTI_SZ, GetParam().stored);
    Start();
    EXPECT_EQ(Entries(), GetParam().entries);
    EXPECT_EQ(state->historyBrowse, state->historyEnd);
    EXPECT_LE(state->historyEnd, (uint32_t)kHistorySize - 1);
    // Has to hold even for rows whose stored bytes contain no NUL at all.
    EXPECT_EQ(state->history[state->historyEnd], 0);
    // The loaded history goes on working.
    EXPECT_TRUE(HistoryAdd(state.get(), u"next"));
}

// In the first row the empty string after "a" ends the list at 2 and "b" is lost. Missing NULs are
// supplied, so "abc" ends at 4. The odd row's last byte becomes a unit with a zero high byte,
// u'b'. The full row's 4096 bytes make 2048 units of 0x7878, and the added NUL puts the end at
// 2049.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsHistory,
    testing::Values(
        HistoryCase{"EmptyStringEndsIt", Utf16Bytes(std::u16string(u"a\0\0b\0\0", 6)), std::u16string(u"a\0", 2)},
        HistoryCase{"WithoutClosingString", Utf16Bytes(std::u16string(u"ab\0cd\0", 6)), std::u16string(u"ab\0cd\0", 6)},
        HistoryCase{"WithoutAnyTerminator", Utf16Bytes(u"abc"), std::u16string(u"abc\0", 4)},
        HistoryCase{"OddSize", std::string("a\0b", 3), std::u16string(u"ab\0", 3)},
        HistoryCase{"FullLimitWithoutNul", std::string(4096, 'x'), std::u16string(2048, u'\x7878') + u'\0'},
        HistoryCase{"Empty", std::string(), std::u16string()}),
    [](const testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

struct ImageCase {
    const char* name;
    std::string stored;
    std::u16string path;
};

class SettingsKeyImage : public Settings, public testing::WithParamInterface<ImageCase> {};

TEST_P(SettingsKeyImage, IsReadWithTheCallersCapacityInBytes) {
    Set(u"Keyimage", REG_SZ, GetParam().stored);
    WCHAR buffer[128];
    // The fill shows where the call wrote: the unit at index 127 must still hold it afterwards.
    for (WCHAR& u : buffer) u = u'#';
    ReadKeyImagePath(buffer, 127);
    EXPECT_EQ(std::u16string(buffer), GetParam().path);
    EXPECT_EQ(buffer[127], u'#');
}

// The backslash counts towards the n units, so n must be at least 1.
std::u16string Path(int n) { return u"\\" + std::u16string(n - 1, u'p'); }

// The capacity of 127 counts bytes. 62 units and a NUL are 126 bytes and fit; 63 and a NUL are 128
// and do not. Stored without a NUL, 63 units are only 126 bytes, but no room is left to end them,
// so that path comes back empty as well.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsKeyImage,
                         testing::Values(ImageCase{"SixtyTwo", Utf16Bytes(Path(62) + u'\0'), Path(62)},
                                         ImageCase{"SixtyThree", Utf16Bytes(Path(63) + u'\0'), u""},
                                         ImageCase{"SixtyTwoWithoutNul", Utf16Bytes(Path(62)), Path(62)},
                                         ImageCase{"SixtyThreeWithoutNul", Utf16Bytes(Path(63)), u""},
                                         ImageCase{"EmptyValue", std::string(), u""}),
                         [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

}   // namespace

namespace {

// The settings as the registry editor exported them from a device, in both
// of its forms; the foreign values next to them stay through a save.
TEST_F(Settings, LoadFromTheEditorsUtf16Export) {
    std::string original = ReadFileBytes(VZ_FIXTURES "/export_utf16.reg");
    reg.Put(original);
    Start();
    EXPECT_EQ(GetAngleMode(), 0);
    EXPECT_EQ(state->displayBase, 3);
    double first = 0, last = 0;
    std::memcpy(&first, GetVariableStore(), 8);
    // Slot 31 is the last of the 32 doubles, at byte 248, so the two reads cover both ends of the
    // block.
    std::memcpy(&last, GetVariableStore() + 8 * 31, 8);
    EXPECT_EQ(first, 2.5);
    EXPECT_EQ(last, -1e300);
    EXPECT_EQ(Entries(), std::u16string(u"1+2\0sin(x)\0\u00e9\u20ac\0", 14));
    WCHAR path[128];
    ReadKeyImagePath(path, 127);
    EXPECT_EQ(std::u16string(path), u"\\Storage Card\\keys.bmp");

    HistoryAdd(state.get(), u"new");
    SaveSettings(state.get());
    // The expected hive is the original with only History replaced. Comparing parsed hives and not
    // bytes leaves the file's text form out of the check, while a lost or changed foreign value
    // still fails it.
    Hive before, after = reg.Parsed();
    ASSERT_TRUE(HiveParse(original.data(), original.size(), &before, nullptr));
    HiveKey* calc = HiveFindKey(&before, kCalcKeyPath);
    // The 14 units loaded above, then "new", its NUL and the closing NUL: 19.
    std::string history = Utf16Bytes(std::u16string(u"1+2\0sin(x)\0\u00e9\u20ac\0new\0\0", 19));
    HiveSetValue(calc, u"History", REG_MULTI_SZ, reinterpret_cast<const uint8_t*>(history.data()), history.size());
    EXPECT_TRUE(HiveEqual(before, after)) << reg.Bytes();
}

TEST_F(Settings, LoadFromRegedit4) {
    reg.Put(ReadFileBytes(VZ_FIXTURES "/regedit4.reg"));
    Start();
    EXPECT_EQ(GetAngleMode(), 2);
    EXPECT_EQ(Entries(), std::u16string(u"1+2\0x\0", 6));
    WCHAR path[128];
    ReadKeyImagePath(path, 127);
    // REGEDIT4 files hold ANSI text and not UTF-16, so the accented letter has to be converted to
    // the single unit U+00E9.
    EXPECT_EQ(std::u16string(path), u"\\keys\u00e9.bmp");
}

}   // namespace
