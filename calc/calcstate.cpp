// The CalcState record's own services: setting it up, formatting the
// answer in the display base, the message for the evaluator's error code,
// and handing a UTF-16 expression to the 8-bit evaluator.
//
// Every text returned is a field of the record, valid until that field is
// next written. Nothing allocates: the digits and the 8-bit expression are
// built in fixed local buffers.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../eval/eval.h"
#include "calcstate.h"
#include "platform/core/registryfile.h"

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
// The calculator, unlike the tools that only read its settings, also clears
// away what copies killed while saving left beside the registry file.
void CalcStateInit(CalcState* state) {
    CalcStateReset(state);
    RegistryRemoveStaleFiles();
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
    uint32_t u = static_cast<uint32_t>(ToInt32(state->answer));
    char text[64];
    switch (state->displayBase) {
    case kBaseBinary: FormatBinary(state->answerText, u); return state->answerText;
    case kBaseOctal: std::snprintf(text, sizeof text, "$o%o", u); break;
    case kBaseHex: std::snprintf(text, sizeof text, "#%X", u); break;
    default:
        if (std::isnan(state->answer)) {
            std::strcpy(text, "nan");
        } else {
            std::snprintf(text, sizeof text, "%.15g", state->answer);
        }
        break;
    }
    WidenAscii(state->answerText, kAnswerTextSize, text);
    return state->answerText;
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
