// The scanner: which kind of token a character starts, and the scans of
// the literal forms and of names. Scans read the text once from left to
// right, never change it and never fail: every character sequence that
// begins a literal has a value.
//
// A decimal literal accumulates its fraction with a running factor of 0.1
// rather than by exact conversion, each step one rounded double operation,
// so "0.3" reads as 3 * 0.1. Hexadecimal, binary and octal literals take
// every identifier character as a digit, valued by the digit formula of
// their radix.
#include <cmath>
#include <cstdint>

#include "eval/evalinternal.h"

namespace {

constexpr double kTenth = 0.1;   // bits 0x3FB999999999999A

inline double DigitValue(char c) { return static_cast<double>(c & 15); }

inline bool IsDigit(char c) { return (ClassOf(c) & kClassDigit) != 0; }
inline bool IsIdent(char c) { return (ClassOf(c) & kClassIdent) != 0; }

// 10 to the power of every integer exponent of the table's range, each
// computed by pow itself on first use, so a literal's value keeps the bits
// that pow(10.0, e) gives it. Exponents beyond the range (results of 0 or
// infinity, or exponents of hundreds of digits) go to pow directly.
constexpr int kPowerLimit = 400;

struct PowerTable {
    double values[2 * kPowerLimit + 1];   // values[kPowerLimit + e] is 10^e
};

PowerTable BuildPowersOfTen() {
    PowerTable table;
    for (int e = -kPowerLimit; e <= kPowerLimit; ++e) table.values[kPowerLimit + e] = std::pow(10.0, e);
    return table;
}

// pow(10.0, exponent) for an integer-valued exponent.
double PowerOfTen(double exponent) {
    static const PowerTable table = BuildPowersOfTen();
    if (exponent >= -kPowerLimit && exponent <= kPowerLimit) {
        return table.values[kPowerLimit + static_cast<int>(exponent)];
    }
    return std::pow(10.0, exponent);
}

// A run of decimal digits, each step u := u * 10.0, then u := u + d. While
// the value stays below 2^53 every such step is exact, so the first 15
// digits (10^15 < 2^53) are summed as an integer, converted once, with the
// same bits; any further digit takes the double steps.
constexpr int kExactDecimalDigits = 15;

inline const char* ScanDigits(const char* text, double* value) {
    int64_t whole = 0;
    for (int count = 0; count < kExactDecimalDigits && IsDigit(*text); ++count) whole = whole * 10 + (*text++ & 15);
    double u = static_cast<double>(whole);
    while (IsDigit(*text)) {
        u = u * 10.0;
        u = u + DigitValue(*text);
        ++text;
    }
    *value = u;
    return text;
}

// The exponent part after a mantissa u, from its "E" or "e" on: the value
// is 10^exponent * u. Kept out of ScanDecimal, so the common literal
// without one pays nothing for its call of pow.
[[gnu::noinline]] const char* ScanExponent(const char* text, double u, double* value) {
    ++text;
    double s = 1.0;
    if (*text == '-') {
        s = -1.0;
        ++text;
    } else if (*text == '+') {
        ++text;
    }
    double e;
    text = ScanDigits(text, &e);
    *value = PowerOfTen(e * s) * u;
    return text;
}

}   // namespace

int TokenKindOf(const char* text) { return TokenKindAt(StartKindOf(text[0]), text); }

const char* ScanDecimal(const char* text, double* value) {
    double u = 0.0;
    if (*text != '.') text = ScanDigits(text, &u);
    if (*text == '.') {
        ++text;
        double t = kTenth;
        while (IsDigit(*text)) {
            u = (DigitValue(*text) * t) + u;
            t = t * kTenth;
            ++text;
        }
    }
    if (*text == 'E' || *text == 'e') return ScanExponent(text, u, value);
    *value = u;
    return text;
}

// v := v * r, then v := v + digit, for each digit. As with decimal digits,
// the steps are exact below 2^53, so the digits that fit in 52 bits (13
// hexadecimal, 17 octal, 52 binary) are summed as an integer first.
const char* ScanRadix(const char* text, int kind, double* value) {
    int bits = kind == kTokenBinary ? 1 : kind == kTokenOctal ? 3 : 4;
    int radix = 1 << bits;
    text += kind == kTokenHex ? 1 : 2;   // "#", or "$" and its letter
    uint64_t whole = 0;
    int count = 0;
    double v = 0.0;
    while (IsIdent(*text)) {
        int ch = static_cast<unsigned char>(*text);
        int digit;
        if (radix == 16) {
            digit = (ch > '9' ? ch - 7 : ch) & 15;
        } else {
            digit = ch & (radix - 1);
        }
        if (count < 52 / bits) {
            whole = (whole << bits) + static_cast<uint64_t>(digit);
            v = static_cast<double>(whole);
            ++count;
        } else {
            v = v * static_cast<double>(radix);
            v = v + static_cast<double>(digit);
        }
        ++text;
    }
    *value = v;
    return text;
}

const char* ScanName(const char* text, char* identifier) {
    int length = 0;
    identifier[length++] = *text++;
    while (IsIdent(*text)) {
        if (length < kIdentifierSize - 1) identifier[length++] = *text;
        ++text;
    }
    identifier[length] = 0;
    return text;
}
