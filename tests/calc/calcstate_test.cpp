// The state record: its initial values, the answer in four bases, the
// error texts, and EvaluateText's road through code page 437.
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "calc/calcstate.h"
#include "tests/eval/eval_cases.h"

namespace {

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }

std::string Narrow(LPCWSTR text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

class CalcStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEvaluator();
        std::memset(&state, 0xAB, sizeof state);
        CalcStateReset(&state);
    }
    CalcState state;
};

TEST_F(CalcStateTest, ResetSetsEveryField) {
    EXPECT_EQ(state.flags, 0u);
    EXPECT_EQ(state.displayBase, kBaseDecimal);
    EXPECT_EQ(state.answer, 0.0);
    EXPECT_EQ(Text(state.answerText), u"0");
    EXPECT_EQ(state.errorText[0], 0);
    for (WCHAR unit : state.history) ASSERT_EQ(unit, 0);
    EXPECT_EQ(state.historyEnd, 0u);
    EXPECT_EQ(state.historyBrowse, 0u);
}

// Without the registry key nothing loads: the initial values stay.
TEST_F(CalcStateTest, InitWithoutStoredSettings) {
    char dir[] = "/tmp/vz_calcstate_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string registry = std::string(dir) + "/registry.reg";
    setenv("VAZUVEVO2_REGISTRY", registry.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    std::memset(&state, 0xAB, sizeof state);
    CalcStateInit(&state);
    EXPECT_EQ(state.flags, 0u);
    EXPECT_EQ(state.displayBase, kBaseDecimal);
    EXPECT_EQ(state.answer, 0.0);
    EXPECT_EQ(Text(state.answerText), u"0");
    EXPECT_EQ(state.historyEnd, 0u);
    EXPECT_EQ(state.history[0], 0);
    EXPECT_EQ(GetAngleMode(), 1);
    EXPECT_EQ(access(registry.c_str(), F_OK), -1);   // nothing written
    std::string cleanup = std::string("rm -rf ") + dir;
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

TEST_F(CalcStateTest, AnswerInEachBase) {
    const struct {
        double answer;
        const char* binary;
        const char* octal;
        const char* decimal;
        const char* hex;
    } cases[] = {
        {255, "$b11111111", "$o377", "255", "#FF"},
        {0, "$b0", "$o0", "0", "#0"},
        {10.75, "$b1010", "$o12", "10.75", "#A"},
        {2147483648.0, "$b10000000000000000000000000000000", "$o20000000000", "2147483648", "#80000000"},
        {4294967295.0, "$b11111111111111111111111111111111", "$o37777777777", "4294967295", "#FFFFFFFF"},
        {-1, "$b11111111111111111111111111111111", "$o37777777777", "-1", "#FFFFFFFF"},
        {-2.5, "$b11111111111111111111111111111110", "$o37777777776", "-2.5", "#FFFFFFFE"},
        {4294967296.0, "$b0", "$o0", "4294967296", "#0"},
        {4294967297.0, "$b1", "$o1", "4294967297", "#1"},
        {0.1 + 0.2, "$b0", "$o0", "0.3", "#0"},
        {1.0 / 3.0, "$b0", "$o0", "0.333333333333333", "#0"},
        {1e15, "$b10100100110001101000000000000000", "$o24461500000", "1e+15", "#A4C68000"},   // wrapped
        {123456789012345.0, "", "", "123456789012345", ""},
        {0.0001, "", "", "0.0001", ""},
        {0.00001, "", "", "1e-05", ""},
        {-0.0, "$b0", "$o0", "-0", "#0"},
        {HUGE_VAL, "$b0", "$o0", "inf", "#0"},
        {-HUGE_VAL, "$b0", "$o0", "-inf", "#0"},
        {NAN, "$b0", "$o0", "nan", "#0"},
        {-NAN, "$b0", "$o0", "nan", "#0"},
        {-1.7976931348623157e308, "", "", "-1.79769313486232e+308", ""},
    };
    for (const auto& c : cases) {
        const char* expected[4] = {c.binary, c.octal, c.decimal, c.hex};
        for (int32_t base = 0; base < 4; ++base) {
            if (expected[base][0] == 0) continue;
            state.displayBase = base;
            LPCWSTR text = SetAnswer(&state, c.answer);
            EXPECT_EQ(text, state.answerText);
            EXPECT_EQ(Narrow(text), expected[base]) << c.answer << " in base " << base;
        }
    }
}

// The values where "%.15g" changes its form or its rounding: the least and
// greatest doubles, denormals, both zeros, every power of ten and its
// neighbours, the 15-digit edges (where rounding carries into a 16th digit
// and the exponent form begins), halves at the 15th digit, the infinities
// and NaN, then many random bit patterns. The answer text in every base is
// the printf text of that base.
std::vector<double> FormattingEdges() {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  DBL_MIN,
                                  -DBL_MIN,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  DBL_TRUE_MIN,
                                  -DBL_TRUE_MIN,
                                  DBL_MIN - DBL_TRUE_MIN,
                                  4.9406564584124654e-322,
                                  2.2250738585072009e-308,
                                  HUGE_VAL,
                                  -HUGE_VAL,
                                  NAN,
                                  -NAN,
                                  DBL_EPSILON,
                                  1.0 - DBL_EPSILON / 2};
    for (int e = -324; e <= 308; ++e) {
        double p = std::pow(10.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), 9.99999999999999 * p,
                         9.999999999999995 * p, 9.9999999999999949 * p, 1.000000000000005 * p, 0.5 * p}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (double v :
         {999999999999999.0, 999999999999999.5, 1e15 - 1, 1e15 + 1, 123456789012345.5, 0.0001, 0.00009999999999999999,
          0.000099999999999999995, 99999.99999999995, 1e-5, 2147483647.5, 4294967295.9, 4294967296.0, -2147483648.5}) {
        values.push_back(v);
        values.push_back(-v);
    }
    std::mt19937_64 random(15);
    for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<double>(random()));
    for (int i = 0; i < 50000; ++i) values.push_back(static_cast<double>(random() % 2000000) / 64.0 - 15625.0);
    return values;
}

TEST_F(CalcStateTest, AnswerTextIsPrintfsText) {
    const char* const formats[4] = {nullptr, "$o%o", "%.15g", "#%X"};
    for (double value : FormattingEdges()) {
        uint32_t u = static_cast<uint32_t>(ToInt32(value));
        for (int32_t base = 0; base < 4; ++base) {
            char expected[128];
            if (base == kBaseBinary) {
                WCHAR binary[40];
                FormatBinary(binary, u);
                std::snprintf(expected, sizeof expected, "%s", Narrow(binary).c_str());
            } else if (base == kBaseDecimal) {
                if (std::isnan(value)) {
                    std::snprintf(expected, sizeof expected, "nan");
                } else {
                    std::snprintf(expected, sizeof expected, formats[base], value);
                }
            } else {
                std::snprintf(expected, sizeof expected, formats[base], u);
            }
            char bytes[kAnswerBytes];
            int length = FormatAnswerBytes(value, base, bytes);
            ASSERT_STREQ(bytes, expected) << std::hexfloat << value << " in base " << base;
            ASSERT_EQ(length, static_cast<int>(std::strlen(expected)));
            state.displayBase = base;
            ASSERT_EQ(Narrow(SetAnswer(&state, value)), expected) << std::hexfloat << value << " in base " << base;
        }
    }
}

TEST_F(CalcStateTest, OtherBasesFormatLikeDecimal) {
    for (int32_t base : {4, 7, -1, 1000}) {
        state.displayBase = base;
        EXPECT_EQ(Narrow(SetAnswer(&state, 10.75)), "10.75") << base;
    }
}

TEST_F(CalcStateTest, FormatAnswerUsesTheCurrentBaseAndAnswer) {
    SetAnswer(&state, 255);
    state.displayBase = kBaseHex;
    EXPECT_EQ(Narrow(state.answerText), "255");   // reformatted only when asked
    EXPECT_EQ(Narrow(FormatAnswer(&state)), "#FF");
    EXPECT_EQ(state.answer, 255.0);
}

TEST(FormatBinaryTest, DigitsWithoutLeadingZeros) {
    const struct {
        uint32_t value;
        const char16_t* text;
    } cases[] = {
        {0, u"$b0"},
        {1, u"$b1"},
        {2, u"$b10"},
        {5, u"$b101"},
        {0x80000000u, u"$b10000000000000000000000000000000"},
        {0xFFFFFFFFu, u"$b11111111111111111111111111111111"},
    };
    for (const auto& c : cases) {
        WCHAR out[40];
        std::fill(std::begin(out), std::end(out), u'x');
        FormatBinary(out, c.value);
        EXPECT_EQ(std::u16string(out), c.text);
    }
    WCHAR exact[35];   // the least room it needs: "$b", 32 digits, NUL
    FormatBinary(exact, 0xFFFFFFFFu);
    EXPECT_EQ(exact[34], 0);
}

TEST_F(CalcStateTest, ErrorTextForEachCode) {
    const struct {
        int32_t code;
        const char16_t* text;
    } cases[] = {
        {1, u"Error:zero divide"},           {2, u"Error:variable"},         {3, u"Error:variable"},
        {4, u"Error:unknown symbol"},        {5, u"Error:unknown operator"}, {6, u"Error:unknown"},
        {7, u"Error:too complex"},           {8, u"Error:unknown"},          {-1, u"Error:unknown"},
        {-2147483647 - 1, u"Error:unknown"}, {2147483647, u"Error:unknown"},
    };
    for (const auto& c : cases) {
        SetEvalError(c.code);
        LPCWSTR text = ErrorText(&state);
        EXPECT_EQ(text, state.errorText);
        EXPECT_EQ(Text(text), c.text) << c.code;
    }
}

TEST_F(CalcStateTest, NoErrorGivesNoTextAndKeepsTheField) {
    SetEvalError(1);
    ErrorText(&state);
    SetEvalError(0);
    EXPECT_EQ(ErrorText(&state), nullptr);
    EXPECT_EQ(Text(state.errorText), u"Error:zero divide");
}

TEST_F(CalcStateTest, EvaluationErrorsReachTheirText) {
    EvaluateText(&state, u"1/0");
    EXPECT_EQ(Text(ErrorText(&state)), u"Error:zero divide");
    std::u16string deep(40, u'(');
    EXPECT_EQ(EvaluateText(&state, deep.c_str()), 0.0);
    EXPECT_EQ(Text(ErrorText(&state)), u"Error:too complex");
    EvaluateText(&state, u"1");
    EXPECT_EQ(ErrorText(&state), nullptr);
}

TEST_F(CalcStateTest, EvaluateTextGoesThroughCodePage437) {
    const struct {
        const char16_t* text;
        double value;
        int32_t code;
    } cases[] = {
        {u"1+2", 3, 0},
        {u"1\n+\t2", 3, 0},
        {u"2*sin 30", 0.9999999999999999, 0},
        {u"\u00fc", 0, kEvalUnknownOperator},     // ü is byte 0x81
        {u"1+\u00e9", 0, kEvalUnknownOperator},   // é is byte 0x82
        {u"1+\u20ac", 0, kEvalUnknownOperator},   // € is not in code page 437: "?"
        {u"1+\xd800", 0, kEvalUnknownOperator},   // a lone surrogate: "?"
        {u"1+\xdc00+1", 0, kEvalUnknownOperator},
        {u"1+\xd83d\xde00", 0, kEvalUnknownOperator},   // a pair is one character: "?"
        {u"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SameValue(EvaluateText(&state, c.text), c.value)) << Narrow(c.text);
        EXPECT_EQ(GetEvalError(), c.code) << Narrow(c.text);
    }
}

TEST_F(CalcStateTest, EvaluateTextLeavesTheRecordAlone) {
    SetAnswer(&state, 42);
    CalcState before = state;
    EXPECT_EQ(EvaluateText(&state, u"a:=7"), 7.0);
    EXPECT_EQ(std::memcmp(&before, &state, sizeof state), 0);
}

// 511 characters are the editor's most; longer text is cut at 511 bytes.
TEST_F(CalcStateTest, EvaluateTextOfTheLongestTexts) {
    std::u16string text = u"1";
    for (int i = 0; i < 255; ++i) text += u"+1";
    ASSERT_EQ(text.size(), 511u);
    EXPECT_EQ(EvaluateText(&state, text.c_str()), 256.0);
    EXPECT_EQ(GetEvalError(), 0);

    std::u16string spaces(510, u' ');
    EXPECT_EQ(EvaluateText(&state, (spaces + u"7").c_str()), 7.0);

    std::u16string longer = text;
    for (int i = 0; i < 300; ++i) longer += u"+1";
    EXPECT_EQ(EvaluateText(&state, longer.c_str()), 256.0);
    EXPECT_EQ(GetEvalError(), 0);
}

}   // namespace
