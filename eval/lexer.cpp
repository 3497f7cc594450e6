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

#include "eval/evalinternal.h"

namespace {

constexpr double kTenth = 0.1;   // bits 0x3FB999999999999A

inline double DigitValue(char c) { return static_cast<double>(c & 15); }

inline bool IsDigit(char c) { return (ClassOf(c) & kClassDigit) != 0; }
inline bool IsIdent(char c) { return (ClassOf(c) & kClassIdent) != 0; }

}   // namespace

int TokenKindOf(const char* text) {
    char c = text[0];
    if (c == '.') return kTokenDot;
    if (IsDigit(c)) return kTokenDigit;
    if (c == '#') return kTokenHex;
    if (c == '$') {
        char next = text[1];
        if (next == 'h' || next == 'H') return kTokenHexDollar;
        if (next == 'b' || next == 'B') return kTokenBinary;
        if (next == 'o' || next == 'O') return kTokenOctal;
    }
    if (IsIdent(c)) return kTokenName;
    return kTokenOperator;
}

const char* ScanDecimal(const char* text, double* value) {
    double u = 0.0;
    if (*text != '.') {
        while (IsDigit(*text)) {
            u = u * 10.0;
            u = u + DigitValue(*text);
            ++text;
        }
    }
    if (*text == '.') {
        ++text;
        double t = kTenth;
        while (IsDigit(*text)) {
            u = (DigitValue(*text) * t) + u;
            t = t * kTenth;
            ++text;
        }
    }
    if (*text == 'E' || *text == 'e') {
        ++text;
        double s = 1.0;
        if (*text == '-') {
            s = -1.0;
            ++text;
        } else if (*text == '+') {
            ++text;
        }
        double e = 0.0;
        while (IsDigit(*text)) {
            e = e * 10.0;
            e = e + DigitValue(*text);
            ++text;
        }
        u = std::pow(10.0, e * s) * u;
    }
    *value = u;
    return text;
}

const char* ScanRadix(const char* text, int kind, double* value) {
    int radix = kind == kTokenBinary ? 2 : kind == kTokenOctal ? 8 : 16;
    text += kind == kTokenHex ? 1 : 2;   // "#", or "$" and its letter
    double v = 0.0;
    while (IsIdent(*text)) {
        int ch = static_cast<unsigned char>(*text);
        int digit;
        if (radix == 16) {
            digit = (ch > '9' ? ch - 7 : ch) & 15;
        } else {
            digit = ch & (radix - 1);
        }
        v = v * static_cast<double>(radix);
        v = v + static_cast<double>(digit);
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
