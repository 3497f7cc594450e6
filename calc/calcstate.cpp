// The CalcState record's own services: setting it up, formatting the
// answer in the display base, the message for the evaluator's error code,
// and handing a UTF-16 expression to the 8-bit evaluator.
//
// Every text returned is a field of the record, valid until that field is
// next written. Nothing allocates: the digits and the 8-bit expression are
// built in fixed local buffers.
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "calc/calcstate.h"
#include "eval/eval.h"

namespace {

constexpr int kExpressionBytes = 512;

// Copies ASCII text into a UTF-16 field of capacity units, always terminated.
void WidenAscii(LPWSTR out, int capacity, const char* text) {
    int i = 0;
    for (; i < capacity - 1 && text[i] != 0; ++i) out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// The word of each error code; a code without one is "unknown".
const char* const kErrorWords[] = {
    nullptr,              // kEvalOk
    "zero divide",        // kEvalZeroDivide
    "variable",           // kEvalStoreRight
    "variable",           // kEvalStoreLeft
    "unknown symbol",     // kEvalUnknownSymbol
    "unknown operator",   // kEvalUnknownOperator
    nullptr,
    "too complex",   // kEvalTooComplex
};

}   // namespace

void CalcStateReset(CalcState* state) {
    state->displayBase = kBaseDecimal;
    state->flags = 0;
    SetAnswer(state, 0.0);
    state->errorText[0] = 0;
    for (WCHAR& unit : state->history) unit = 0;
    state->historyEnd = 0;
    state->historyBrowse = 0;
}

// The answer is formatted in decimal before the settings load, so it reads
// "0" whatever base was stored, until the next evaluation or base change.
void CalcStateInit(CalcState* state) {
    CalcStateReset(state);
    LoadSettings(state);
}

LPCWSTR SetAnswer(CalcState* state, double answer) {
    state->answer = answer;
    return FormatAnswer(state);
}

// Bases B, O and H show the answer as an unsigned 32-bit value, wrapped
// like int32 (so -1 is "#FFFFFFFF"); the decimal form is "%.15g", with
// "inf", "-inf" and "nan" for the values that are no numbers.
LPCWSTR FormatAnswer(CalcState* state) {
    if (state->displayBase == kBaseBinary) {
        FormatBinary(state->answerText, static_cast<uint32_t>(ToInt32(state->answer)));
        return state->answerText;
    }
    char text[kAnswerBytes];
    FormatAnswerBytes(state->answer, state->displayBase, text);
    WidenAscii(state->answerText, kAnswerTextSize, text);
    return state->answerText;
}

// std::to_chars with chars_format::general and precision 15 writes the
// same text as "%.15g" (it is defined as that conversion), without the
// format string and the locale.
int FormatAnswerBytes(double answer, int32_t displayBase, char* out) {
    uint32_t u = static_cast<uint32_t>(ToInt32(answer));
    int length;
    switch (displayBase) {
    case kBaseBinary: {
        WCHAR binary[kAnswerBytes];
        FormatBinary(binary, u);
        for (length = 0; binary[length] != 0; ++length) out[length] = static_cast<char>(binary[length]);
        break;
    }
    case kBaseOctal: length = std::snprintf(out, kAnswerBytes, "$o%o", u); break;
    case kBaseHex: length = std::snprintf(out, kAnswerBytes, "#%X", u); break;
    default:
        if (std::isnan(answer)) {
            std::memcpy(out, "nan", 3);
            length = 3;
        } else {
            length = static_cast<int>(
                std::to_chars(out, out + kAnswerBytes - 1, answer, std::chars_format::general, 15).ptr - out);
        }
        break;
    }
    assert(length >= 0 && length < kAnswerBytes);
    out[length] = 0;
    return length;
}

void FormatBinary(LPWSTR out, uint32_t value) {
    WCHAR digits[128];
    int pos = 127;
    digits[pos] = 0;
    do {
        digits[--pos] = (value & 1) ? u'1' : u'0';
        value >>= 1;
    } while (value != 0);
    out[0] = u'$';
    out[1] = u'b';
    int i = 2;
    do {
        out[i++] = digits[pos];
    } while (digits[pos++] != 0);
}

LPCWSTR ErrorText(CalcState* state) {
    int32_t code = GetEvalError();
    if (code == kEvalOk) return nullptr;
    const char* word = nullptr;
    if (code > 0 && code < static_cast<int32_t>(sizeof kErrorWords / sizeof kErrorWords[0])) word = kErrorWords[code];
    char text[kErrorTextSize];
    std::snprintf(text, sizeof text, "Error:%s", word ? word : "unknown");
    WidenAscii(state->errorText, kErrorTextSize, text);
    return state->errorText;
}

// The 8-bit form is always terminated within its 512 bytes: a text whose
// OEM form is longer is evaluated as its first 511 bytes.
double EvaluateText(CalcState* state, LPCWSTR expression) {
    char text[kExpressionBytes];
    text[0] = 0;
    WideCharToMultiByte(CP_OEMCP, 0, expression, -1, text, kExpressionBytes, nullptr, nullptr);
    text[kExpressionBytes - 1] = 0;
    return EvaluateExpression(text);
}
