// Arbitrary bytes through the evaluator: as a NUL-terminated 8-bit text
// straight into EvaluateExpression, and reinterpreted as UTF-16 through
// EvaluateText, each followed by the answer formatting and the error text.
// Besides the sanitizers' own checks it asserts what every evaluation
// promises: a known error code, 0.0 whenever the evaluation stopped early,
// and texts that stay terminated within their fields.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calc/calcstate.h"
#include "eval/eval.h"

namespace {

CalcState g_state;

void Check(bool holds) {
    if (!holds) std::abort();
}

bool Terminated(const WCHAR* text, int capacity) {
    for (int i = 0; i < capacity; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

void CheckOutcome(double value, size_t size) {
    int32_t code = GetEvalError();
    Check(code >= kEvalOk && code <= kEvalTooComplex && code != 6);
    if (code == kEvalUnknownSymbol || code == kEvalUnknownOperator || code == kEvalTooComplex) {
        Check(value == 0.0 && !std::signbit(value));
    }
    g_state.displayBase = static_cast<int32_t>(size % 5);   // 4 formats like decimal
    SetAnswer(&g_state, value);
    Check(Terminated(g_state.answerText, kAnswerTextSize));
    LPCWSTR error = ErrorText(&g_state);
    Check((error == nullptr) == (code == kEvalOk));
    Check(Terminated(g_state.errorText, kErrorTextSize));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (CalcStateReset(&g_state), true);
    (void)ready;
    // Every input starts from the same variables, so a finding reproduces.
    std::memset(GetVariableStore(), 0, 256);
    SetAngleMode(static_cast<int32_t>(size % 3));

    std::vector<char> text(data, data + size);
    text.push_back(0);
    CheckOutcome(EvaluateExpression(text.data()), size);

    std::vector<WCHAR> wide(size / 2 + 1);
    if (size >= 2) std::memcpy(wide.data(), data, size / 2 * 2);
    wide[size / 2] = 0;
    CheckOutcome(EvaluateText(&g_state, wide.data()), size);
    return 0;
}
