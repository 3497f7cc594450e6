// The hive file form: what the registry editor writes is read, every type
// and name survives a write and a re-read, and a text damaged anywhere is
// refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/hive.h"
#include "tests/platform/core/temp_registry.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

bool Parse(const std::string& text, Hive* hive, HiveParseError* error = nullptr) {
    return HiveParse(text.data(), text.size(), hive, error);
}

const HiveValue* Find(Hive& hive, const char16_t* key, const char16_t* name) {
    HiveKey* k = HiveFindKey(&hive, key);
    return k != nullptr ? HiveFindValue(*k, name) : nullptr;
}

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n";

struct FormCase {
    const char* name;
    std::string line;   // a value line of the key HKEY_CURRENT_USER\Software\T
    DWORD type;
    std::string data;
};

class HiveForms : public testing::TestWithParam<FormCase> {};

TEST_P(HiveForms, ParseToTypeAndBytes) {
    const FormCase& c = GetParam();
    Hive hive;
    HiveParseError error{0, ""};
    ASSERT_TRUE(Parse(kHead + c.line + "\r\n", &hive, &error)) << error.what;
    const HiveValue* v = Find(hive, u"HKEY_CURRENT_USER\\Software\\T", u"v");
    if (v == nullptr) v = Find(hive, u"HKEY_CURRENT_USER\\Software\\T", u"");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->data, Bytes(c.data));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiveForms,
    testing::Values(FormCase{"String", "\"v\"=\"a\\\\b\\\"c\"", REG_SZ, Utf16Bytes(u"a\\b\"c") + std::string(2, '\0')},
                    FormCase{"EmptyString", "\"v\"=\"\"", REG_SZ, std::string(2, '\0')},
                    FormCase{"Utf8String", "\"v\"=\"\xc3\xa9\xe2\x82\xac\"", REG_SZ,
                             Utf16Bytes(u"\u00e9\u20ac") + std::string(2, '\0')},
                    FormCase{"Dword", "\"v\"=dword:0000002a", REG_DWORD, std::string("\x2a\0\0\0", 4)},
                    FormCase{"DwordShortAndUpper", "\"v\"=DWORD:FfFf", REG_DWORD, std::string("\xff\xff\0\0", 4)},
                    FormCase{"Binary", "\"v\"=hex:00,ff,7A", REG_BINARY, std::string("\0\xff\x7a", 3)},
                    FormCase{"EmptyBinary", "\"v\"=hex:", REG_BINARY, ""},
                    FormCase{"MultiString", "\"v\"=hex(7):61,00,00,00,00,00", REG_MULTI_SZ,
                             std::string("a\0\0\0\0\0", 6)},
                    FormCase{"AnyType", "\"v\"=hex(12345678):01", 0x12345678u, "\x01"},
                    FormCase{"NoneType", "\"v\"=hex(0):", REG_NONE, ""},
                    FormCase{"Continued", "\"v\"=hex:01,02,\\\r\n  03,\\\r\n\t04", REG_BINARY, "\x01\x02\x03\x04"},
                    FormCase{"SpacesAroundEquals", "\"v\" = dword:1", REG_DWORD, std::string("\x01\0\0\0", 4)},
                    FormCase{"DefaultValue", "@=\"d\"", REG_SZ, Utf16Bytes(u"d") + std::string(2, '\0')}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    std::string text;
};

class HiveDamaged : public testing::TestWithParam<DamageCase> {};

TEST_P(HiveDamaged, IsRefusedWhole) {
    Hive hive;
    hive.keys.push_back(HiveKey{u"HKEY_CURRENT_USER\\Untouched", {}});
    HiveParseError error{0, nullptr};
    EXPECT_FALSE(Parse(GetParam().text, &hive, &error));
    EXPECT_NE(error.what, nullptr);
    // A refused text leaves the tree as it was.
    ASSERT_EQ(hive.keys.size(), 1u);
    EXPECT_EQ(hive.keys[0].path, u"HKEY_CURRENT_USER\\Untouched");
}

const std::string kGood = kHead + "\"a\"=dword:00000001\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HiveDamaged,
    testing::Values(DamageCase{"Empty", ""}, DamageCase{"NoHeader", "[HKEY_CURRENT_USER\\A]\r\n"},
                    DamageCase{"OtherHeader", "Windows Registry Editor Version 6.00\r\n"},
                    DamageCase{"ValueBeforeKey", "REGEDIT4\r\n\"a\"=dword:1\r\n"},
                    DamageCase{"UnknownRoot", "REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n"},
                    DamageCase{"EmptyKeyPart", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A\\\\B]\r\n"},
                    DamageCase{"KeyWithoutBracket", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A\r\n"},
                    DamageCase{"TextBehindKey", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A] x\r\n"},
                    DamageCase{"UnterminatedString", kGood + "\"b\"=\"abc\r\n"},
                    DamageCase{"UnknownEscape", kGood + "\"b\"=\"a\\nb\"\r\n"},
                    DamageCase{"DwordTooLong", kGood + "\"b\"=dword:000000001\r\n"},
                    DamageCase{"DwordNotHex", kGood + "\"b\"=dword:xyz\r\n"},
                    DamageCase{"OneDigitByte", kGood + "\"b\"=hex:00,0\r\n"},
                    DamageCase{"BytesWithoutComma", kGood + "\"b\"=hex:0001\r\n"},
                    DamageCase{"TrailingComma", kGood + "\"b\"=hex:00,01,\r\n"},
                    DamageCase{"ContinuedPastTheEnd", kGood + "\"b\"=hex:00,01,\\\r\n"},
                    DamageCase{"BadTypePrefix", kGood + "\"b\"=hex(zz):00\r\n"},
                    DamageCase{"UnknownForm", kGood + "\"b\"=qword:1\r\n"},
                    DamageCase{"NoEquals", kGood + "\"b\" dword:1\r\n"}, DamageCase{"StrayLine", kGood + "garbage\r\n"},
                    DamageCase{"NotUtf8", kGood + "\"b\"=\"\xff\"\r\n"},
                    DamageCase{"NulInText", kGood + std::string("\"b\"=\"\0\"\r\n", 9)},
                    DamageCase{"OddUtf16", std::string("\xff\xfe"
                                                       "R\0E\0G\0E\0D\0I\0T\0"
                                                       "4\0\r",
                                                       19)},
                    DamageCase{"DamagedAtTheVeryEnd", kGood + kGood.substr(kHead.size()) + "\"c\"=hex:0"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// One value of each kind the writer must choose a form for.
Hive EveryKind() {
    Hive hive;
    HiveKey* k = HiveAddKey(&hive, u"HKEY_CURRENT_USER\\Software\\Every Kind");
    auto set = [&](const std::u16string& name, DWORD type, const std::string& data) {
        HiveSetValue(k, name, type, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    };
    std::string big;
    for (int i = 0; i < 1000; i++) big.push_back((char)(i * 7));
    set(u"sz", REG_SZ, Utf16Bytes(u"plain \"quoted\" \\ back") + std::string(2, '\0'));
    set(u"sz without terminator", REG_SZ, Utf16Bytes(u"abc"));
    set(u"sz odd length", REG_SZ, std::string("a\0b", 3));
    set(u"sz with line break", REG_SZ, Utf16Bytes(u"one\r\ntwo") + std::string(2, '\0'));
    set(u"sz with inner NUL", REG_SZ, Utf16Bytes(std::u16string(u"a\0b", 3)) + std::string(2, '\0'));
    set(u"sz lone surrogate", REG_SZ, Utf16Bytes(u"x\xD800y") + std::string(2, '\0'));
    set(u"sz empty", REG_SZ, "");
    set(u"expand", REG_EXPAND_SZ, Utf16Bytes(u"%TEMP%") + std::string(2, '\0'));
    set(u"multi", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0bb\0\0", 6)));
    set(u"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4));
    set(u"dword short", REG_DWORD, std::string("\x01\x02", 2));
    set(u"qword", REG_QWORD, std::string("\1\2\3\4\5\6\7\x08", 8));
    set(u"binary", REG_BINARY, big);
    set(u"binary empty", REG_BINARY, "");
    set(u"none", REG_NONE, "\x01");
    set(u"odd type", 0xFFFFFFFFu, "\xAA");
    set(u"", REG_SZ, Utf16Bytes(u"default") + std::string(2, '\0'));
    set(u"name \"with\" \\ and \u00fc\u4e2d\U0001F600", REG_DWORD, std::string(4, '\0'));
    set(u"a name that is long enough to push its bytes onto the next line straight away", REG_BINARY, big);
    HiveAddKey(&hive, u"HKEY_LOCAL_MACHINE\\Empty\\Key [with] brackets");
    HiveKey* root = HiveAddKey(&hive, u"HKEY_USERS");
    HiveSetValue(root, u"at the root", REG_DWORD, reinterpret_cast<const uint8_t*>("\0\0\0\0"), 4);
    return hive;
}

TEST(Hive, EveryKindSurvivesWriteAndReread) {
    Hive hive = EveryKind();
    std::string text = HiveFormat(hive);
    Hive again;
    HiveParseError error{0, ""};
    ASSERT_TRUE(Parse(text, &again, &error)) << "line " << error.line << ": " << error.what << "\n" << text;
    EXPECT_TRUE(HiveEqual(hive, again)) << text;
    EXPECT_EQ(HiveFormat(again), text);
}

TEST(Hive, WritesTheEditorsLayout) {
    std::string text = HiveFormat(EveryKind());
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n[HKEY_CURRENT_USER\\Software\\Every Kind]\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"sz\"=\"plain \\\"quoted\\\" \\\\ back\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"dword\"=dword:12345678\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"multi\"=hex(7):61,00,00,00,62,00,62,00,00,00,00,00\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"dword short\"=hex(4):01,02\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"sz without terminator\"=hex(1):61,00,62,00,63,00\r\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default\"\r\n"), std::string::npos);
    // Long byte lists are wrapped like the editor's, no line over 80 columns.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end - start);
        if (line.rfind("  ", 0) == 0 || (line.find("=hex") != std::string::npos && line.find("=hex") < 60)) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        start = end + 2;
    }
    // Everything written is UTF-8: no byte-order mark, the name's characters as they are.
    EXPECT_NE(text.find("\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80"), std::string::npos);
}

TEST(Hive, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Hive hive;
    ASSERT_TRUE(
        Parse("REGEDIT4\r\n[hkey_current_user\\Software\\MiXed]\r\n\"Name\"=dword:1\r\n"
              "[HKEY_CURRENT_USER\\SOFTWARE\\mixed]\r\n\"NAME\"=dword:2\r\n\"\xc4\"=dword:3\r\n"
              "[HKEY_CURRENT_USER\\software\\mixed\\Sub]\r\n\"\xe4\"=dword:4\r\n",
              &hive));
    ASSERT_EQ(hive.keys.size(), 2u);
    EXPECT_EQ(hive.keys[0].path, u"HKEY_CURRENT_USER\\Software\\MiXed");
    EXPECT_EQ(hive.keys[1].path, u"HKEY_CURRENT_USER\\Software\\MiXed\\Sub");
    ASSERT_EQ(hive.keys[0].values.size(), 2u);
    EXPECT_EQ(hive.keys[0].values[0].name, u"Name");
    EXPECT_EQ(hive.keys[0].values[0].data[0], 2);
    EXPECT_TRUE(HiveNamesEqual(u"\u00c4\u0416", u"\u00e4\u0436"));
    EXPECT_TRUE(HiveKeyExists(hive, u"HKEY_CURRENT_USER\\SOFTWARE"));
    EXPECT_FALSE(HiveKeyExists(hive, u"HKEY_CURRENT_USER\\Soft"));
}

TEST(Hive, DeletionsApplyWhileReading) {
    Hive hive;
    ASSERT_TRUE(Parse(kHead + "\"a\"=dword:1\r\n\"b\"=dword:2\r\n\"a\"=-\r\n"
                              "[HKEY_CURRENT_USER\\Gone\\Sub]\r\n\"x\"=dword:1\r\n[HKEY_CURRENT_USER\\Gone]\r\n"
                              "[-HKEY_CURRENT_USER\\Gone]\r\n; a comment\r\n[HKEY_CURRENT_USER\\Kept]\r\n",
                      &hive));
    ASSERT_EQ(hive.keys.size(), 2u);
    EXPECT_EQ(hive.keys[0].values.size(), 1u);
    EXPECT_EQ(hive.keys[0].values[0].name, u"b");
    EXPECT_EQ(hive.keys[1].path, u"HKEY_CURRENT_USER\\Kept");
    // A value line right after a key deletion belongs to no key.
    EXPECT_FALSE(Parse(kHead + "[-HKEY_CURRENT_USER\\Software\\T]\r\n\"a\"=dword:1\r\n", &hive));
}

// The fixture file as a tree; fails the test when it does not parse.
Hive ParseFixture(const char* name) {
    std::string bytes = ReadFileBytes(std::string(VZ_FIXTURES "/") + name);
    Hive hive;
    HiveParseError error{0, ""};
    EXPECT_TRUE(HiveParse(bytes.data(), bytes.size(), &hive, &error))
        << name << " line " << error.line << ": " << error.what;
    return hive;
}

void ExpectValue(Hive& hive, const char16_t* key, const char16_t* name, DWORD type, const std::string& data) {
    const HiveValue* v = Find(hive, key, name);
    ASSERT_NE(v, nullptr) << "missing value";
    EXPECT_EQ(v->type, type);
    EXPECT_EQ(v->data, Bytes(data));
}

std::string Sz(const std::u16string& text) { return Utf16Bytes(text) + std::string(2, '\0'); }

TEST(Hive, ReadsTheEditorsUtf16Export) {
    ASSERT_EQ(ReadFileBytes(VZ_FIXTURES "/export_utf16.reg").substr(0, 2), "\xff\xfe");
    Hive hive = ParseFixture("export_utf16.reg");
    ASSERT_EQ(hive.keys.size(), 3u);
    ExpectValue(hive, kCalcKeyPath, u"History", REG_MULTI_SZ,
                Utf16Bytes(std::u16string(u"1+2\0sin(x)\0\u00e9\u20ac\0\0", 15)));
    ExpectValue(hive, kCalcKeyPath, u"Keyimage", REG_SZ, Sz(u"\\Storage Card\\keys.bmp"));
    ExpectValue(hive, kCalcKeyPath, u"gr\u00dc\u00dfe \U0001F600", REG_SZ, Sz(u"\u00dcber \u00e0 \u4e2d"));
    ExpectValue(hive, kCalcKeyPath, u"Quad", REG_QWORD, std::string("\xef\xcd\xab\x89\x67\x45\x23\x01", 8));
    std::string counting;
    for (int i = 0; i < 200; i++) counting.push_back((char)i);
    ExpectValue(hive, u"HKEY_CURRENT_USER\\Software\\Other Vendor\\Tool", u"Long binary value with a long name",
                REG_BINARY, counting);
    // The same tree comes back from the UTF-8 form we write.
    Hive again;
    ASSERT_TRUE(Parse(HiveFormat(hive), &again));
    EXPECT_TRUE(HiveEqual(hive, again));
}

TEST(Hive, ReadsRegedit4WithItsEightBitTexts) {
    Hive hive = ParseFixture("regedit4.reg");
    ExpectValue(hive, kCalcKeyPath, u"History", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"1+2\0x\0\0", 7)));
    ExpectValue(hive, kCalcKeyPath, u"Keyimage", REG_SZ, Sz(u"\\keys\u00e9.bmp"));
    ExpectValue(hive, kCalcKeyPath, u"Path", REG_EXPAND_SZ, Sz(u"%TEMP%"));
}

TEST(Hive, ReadsUtf8WithByteOrderMarkAndBigEndianUtf16) {
    Hive a, b;
    std::string text = kHead + "\"v\"=\"\xc3\xa9\"\r\n";
    ASSERT_TRUE(Parse("\xef\xbb\xbf" + text, &a));
    std::string be = "\xfe\xff";
    std::u16string wide = u"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n\"v\"=\"\u00e9\"\r\n";
    for (char16_t c : wide) {
        be.push_back((char)(c >> 8));
        be.push_back((char)c);
    }
    ASSERT_TRUE(Parse(be, &b));
    EXPECT_TRUE(HiveEqual(a, b));
}

// A long text is checked and read in pieces: a character across any cut
// reads as itself, and a fault of the encoding far down is that (line 0),
// refused before any line, while a fault of a line names its line.
TEST(Hive, LongTextsReadAcrossThePiecesTheyAreCheckedIn) {
    std::string euros;
    for (int i = 0; i < 50000; i++) euros += "\xe2\x82\xac";   // 150,000 bytes, cut somewhere inside characters
    std::string text = kHead + "\"v\"=\"" + euros + "\"\r\n\"w\"=dword:1\r\n";
    Hive hive;
    HiveParseError error{0, ""};
    ASSERT_TRUE(Parse(text, &hive, &error)) << error.what;
    const HiveValue* v = Find(hive, u"HKEY_CURRENT_USER\\Software\\T", u"v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data, Bytes(Utf16Bytes(std::u16string(50000, u'\u20ac')) + std::string(2, '\0')));
    ASSERT_NE(Find(hive, u"HKEY_CURRENT_USER\\Software\\T", u"w"), nullptr);

    struct {
        const char* name;
        std::string text;
        int line;
        const char* what;
    } const kFaults[] = {
        {"a stray byte past the first piece", kHead + "\"x\"=hex:00,\r\n" + "\"v\"=\"" + euros + "\xff\"\r\n", 0,
         "text that is not UTF-8"},
        {"a NUL past the first piece", kHead + "\"v\"=\"" + euros + std::string(1, '\0') + "\"\r\n", 0,
         "a NUL character in the text"},
        {"a damaged line past the first piece", text + "garbage\r\n", 6, "a line that is neither key nor value"},
    };
    for (const auto& f : kFaults) {
        Hive refused;
        HiveParseError fault{-1, ""};
        EXPECT_FALSE(Parse(f.text, &refused, &fault)) << f.name;
        EXPECT_EQ(fault.line, f.line) << f.name;
        EXPECT_STREQ(fault.what, f.what) << f.name;
    }
}

}   // namespace
