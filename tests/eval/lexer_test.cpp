// The character classes, blank skipping, the literal forms and names.
#include <cmath>
#include <random>
#include <string>

#include "eval/evalinternal.h"
#include "tests/eval/eval_cases.h"

namespace {

// The class table as its contents are defined, group by group.
TEST(CharClassTest, EveryCodeHasItsClassByte) {
    unsigned char expected[256] = {};
    // Groups share bits: digits, letters and the signs "$", "@" and "_" all carry 0x02, and digits
    // add 0x04. Codes that no line here sets must have class 0, which is what the array starts
    // with.
    for (int c = '0'; c <= '9'; ++c) expected[c] = 0x06;
    for (int c = 'A'; c <= 'Z'; ++c) expected[c] = 0x12;
    for (int c = 'a'; c <= 'z'; ++c) expected[c] = 0x22;
    for (unsigned char c : {'$', '@', '_'}) expected[c] = 0x02;
    for (unsigned char c : {'&', ':', '<', '=', '>', '|'}) expected[c] = 0x48;
    for (int c : {0x21, 0x2C, 0x01, 0x02, 0x81, 0xFC}) expected[c] = 0x40;         // "!", ","
    for (int c : {0x5E, 0xA8, 0xA9, 0xDA, 0xDD, 0xDE, 0xF6}) expected[c] = 0x08;   // "^"
    expected[0x80] = 0x01;
    // 0x81 is left out of this range because it has 0x40 from the list above.
    for (int c = 0x82; c <= 0x9F; ++c) expected[c] = 0x01;
    for (int c = 0xE0; c <= 0xEF; ++c) expected[c] = 0x01;
    for (int c = 0; c < 256; ++c) EXPECT_EQ(CharClass[c], expected[c]) << "code " << c;
}

TEST(CharClassTest, BlanksAreOneToThirtyTwoExceptTwentySix) {
    for (int c = 1; c < 256; ++c) {
        // The "x" stops the skip, so a blank moves the pointer by exactly one. Codes from 128 are
        // negative where char is signed and must still not pass as 32 or less.
        char text[3] = {static_cast<char>(c), 'x', 0};
        bool blank = c <= 32 && c != 26;
        EXPECT_EQ(SkipBlanks(text), blank ? text + 1 : text) << "code " << c;
    }
    const char empty[] = "";
    EXPECT_EQ(SkipBlanks(empty), empty);
    const char run[] = " \t\r\n\x01\x1fz";
    EXPECT_EQ(SkipBlanks(run), run + 6);
}

// Characters past the radix are not refused but cut to their low bits: "$o19" is 1 * 8 + (0x39 &
// 7) = 9. An "e" after a number is taken as its exponent even without digits, so "2e" is 2 * 10^0
// = 2, and "2exp(1)" leaves the unknown name "xp". "$" alone is no prefix but the variable it
// shares with "d", which holds 0 here.
TEST_F(EvalTest, Literals) {
    const EvalCase cases[] = {
        {"#FF", 255, 0},
        {"#ff", 255, 0},
        {"$hFF", 255, 0},
        {"$HfF", 255, 0},
        {"#10", 16, 0},
        {"#G", 0, 0},
        {"#1G", 16, 0},
        {"#", 0, 0},
        {"#Z", 3, 0},
        {"#_", 8, 0},
        {"#@", 9, 0},
        {"#$", 4, 0},
        {"$b101", 5, 0},
        {"$B101", 5, 0},
        {"$b12", 2, 0},
        {"$b", 0, 0},
        {"$o17", 15, 0},
        {"$O17", 15, 0},
        {"$o8", 0, 0},
        {"$o19", 9, 0},
        {"$o", 0, 0},
        {"$h", 0, 0},
        {"#FFFFFFFF", 4294967295.0, 0},
        {"#1FFFFFFFFFFFFF", 9007199254740991.0, 0},
        {"1.5e3", 1500, 0},
        {"1e-3", 0.001, 0},
        {"2E+2", 200, 0},
        {".5", 0.5, 0},
        {"5.", 5, 0},
        {".", 0, 0},
        {"2e", 2, 0},
        {"1e-", 1, 0},
        {"1e400", HUGE_VAL, 0},
        {"0.1", 0.1, 0},
        {"0.2", 0.2, 0},
        {"1.23", 1.23, 0},
        {"0.3", 0.30000000000000004, 0},
        {"0.7", 0.7000000000000001, 0},
        {"0.1+0.2==0.3", 1, 0},
        {"1.2.3", 0.30000000000000004, 0},   // 1.2 then .3; the top value is the result
        {"2exp(1)", 0, kEvalUnknownSymbol},
        {"2*exp(1)", 5.43656365691809, 0},
        {"12ab", 0, kEvalUnknownSymbol},
        {"$x", 0, kEvalUnknownSymbol},
        {"$", 0, 0},
        {"1 + 2", 3, 0},
        {"1\t+\n2\r", 3, 0},
        {" \x01 1+2 ", 3, 0},
        {"1 \x1a+ 2", 0, kEvalUnknownOperator},
        {"1+\x80", 0, kEvalUnknownOperator},
        {"\xff", 0, kEvalUnknownOperator},
        {"\x81", 0, kEvalUnknownOperator},
    };
    ExpectCases(cases);
}

TEST_F(EvalTest, DecimalLiteralsAccumulateWithTheTenthFactor) {
    // 0.3 is 3 * 0.1, one bit above the double nearest 0.3.
    EXPECT_EQ(Bits(EvaluateExpression("0.3")), 0x3FD3333333333334u);
    EXPECT_EQ(Bits(EvaluateExpression("0.1")), 0x3FB999999999999Au);
}

// The literal rules step by step, one double operation at a time, with
// pow(10.0, e) itself: the reference for literals of any length.
double DecimalByTheSteps(const std::string& text) {
    size_t i = 0;
    double u = 0.0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        u = u * 10.0;
        u = u + (text[i] & 15);
    }
    if (i < text.size() && text[i] == '.') {
        // The place value is itself multiplied by 0.1 for each digit, so its rounding error
        // carries along the fraction. Scaling the digits by one power of ten at the end could give
        // other bits.
        double t = 0.1;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            u = ((text[i] & 15) * t) + u;
            t = t * 0.1;
        }
    }
    if (i < text.size() && text[i] == 'e') {
        double s = 1.0, e = 0.0;
        // An "e" at the end of the text reads the string's terminating null here, which is
        // allowed. Only "-" is handled, and the loop below takes all that remains as digits, so a
        // text with "+" or with anything after the exponent must not be passed in.
        if (text[++i] == '-') {
            s = -1.0;
            ++i;
        }
        for (; i < text.size(); ++i) {
            e = e * 10.0;
            e = e + (text[i] & 15);
        }
        u = std::pow(10.0, e * s) * u;
    }
    return u;
}

double RadixByTheSteps(const std::string& digits, int radix) {
    double v = 0.0;
    for (char c : digits) {
        int ch = static_cast<unsigned char>(c);
        // Radix 16 moves the letters next to the digits: "A" is 65 - 7 = 58, whose low four bits
        // are 10, and "a" is 97 - 7 = 90, also 10. "Z" gives 83 and so 3. The other radixes mask
        // the code directly, which needs a power of two.
        int digit = radix == 16 ? (ch > '9' ? ch - 7 : ch) & 15 : ch & (radix - 1);
        v = v * radix;
        v = v + digit;
    }
    return v;
}

// Long digit runs (past 2^53, where the steps start to round), every
// exponent from -420 to 420 and far beyond, and every radix: the value
// keeps the bits of the step-by-step rules.
TEST_F(EvalTest, LiteralsOfAnyLengthKeepTheBitsOfTheSteps) {
    std::mt19937 random(1400);
    auto digits = [&](int count, const char* alphabet) {
        std::string d;
        int n = static_cast<int>(std::strlen(alphabet));
        for (int i = 0; i < count; ++i) d += alphabet[random() % n];
        return d;
    };
    for (int length = 1; length <= 40; ++length) {
        for (int trial = 0; trial < 20; ++trial) {
            std::string whole = digits(length, "0123456789");
            std::string fraction = digits(trial % 6, "0123456789");
            // A trial divisible by 3 gets no point, which drops the drawn fractions of 0 and 3
            // digits; the others have 1, 2, 4 or 5.
            std::string text = whole + (trial % 3 ? "." + fraction : "");
            ASSERT_EQ(Bits(EvaluateExpression(text.c_str())), Bits(DecimalByTheSteps(text))) << text;
        }
        for (const char* alphabet : {"0123456789ABCDEFabcdef", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_@$"}) {
            std::string d = digits(length, alphabet);
            if (d[0] == '$') d[0] = '1';
            ASSERT_EQ(Bits(EvaluateExpression(("#" + d).c_str())), Bits(RadixByTheSteps(d, 16))) << d;
            ASSERT_EQ(Bits(EvaluateExpression(("$o" + d).c_str())), Bits(RadixByTheSteps(d, 8))) << d;
            ASSERT_EQ(Bits(EvaluateExpression(("$b" + d).c_str())), Bits(RadixByTheSteps(d, 2))) << d;
        }
    }
    // The range passes both ends of what a double can hold, so the results run from 0 through the
    // subnormals to infinity.
    for (int e = -420; e <= 420; ++e) {
        for (const char* mantissa : {"1", "7.25", "123456789012345678", "0.3"}) {
            std::string text = std::string(mantissa) + "e" + std::to_string(e);
            ASSERT_EQ(Bits(EvaluateExpression(text.c_str())), Bits(DecimalByTheSteps(text))) << text;
        }
    }
    // The last exponent is too large for 32 bits, so it must be gathered in a way that still ends
    // in infinity and does not wrap.
    for (const char* text :
         {"1e0000000000000000000000000000003", "2e-99999", "3e99999", "1e-0", "5e12345678901234567"}) {
        ASSERT_EQ(Bits(EvaluateExpression(text)), Bits(DecimalByTheSteps(text))) << text;
    }
}

TEST_F(EvalTest, LongNamesAreUnknownAndStayInTheirBuffer) {
    // A single "q" would be a variable, so the lengths start at 2. The result is 0 and not 1
    // because the unknown name ends the evaluation before "+1" counts.
    for (int length : {2, 78, 79, 80, 81, 500}) {
        std::string name(length, 'q');
        EXPECT_EQ(EvaluateExpression((name + "+1").c_str()), 0.0) << length;
        EXPECT_EQ(GetEvalError(), kEvalUnknownSymbol) << length;
    }
    // A name that begins like a function but runs on is no function.
    std::string longSin = "sin" + std::string(200, '0');
    EvaluateExpression(longSin.c_str());
    EXPECT_EQ(GetEvalError(), kEvalUnknownSymbol);
}

}   // namespace
