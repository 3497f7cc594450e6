// Shared by the evaluator's tests: a table row of text, value and error
// code, the check of one row, and a fixture that starts every test from
// the program's initial evaluator state (variables 0.0, degrees).
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "eval/eval.h"

struct EvalCase {
    const char* text;
    double value;
    int32_t code;
    const char* before = nullptr;   // evaluated first, its outcome ignored
};

inline void ResetEvaluator() {
    std::memset(GetVariableStore(), 0, 256);
    SetAngleMode(1);
    SetEvalError(0);
}

// The value of the variable that a one-character name refers to.
inline double Variable(char name) {
    double value;
    std::memcpy(&value, GetVariableStore() + 8 * ((static_cast<unsigned char>(name) & 31) - 1), sizeof value);
    return value;
}

inline void SetVariable(char name, double value) {
    std::memcpy(GetVariableStore() + 8 * ((static_cast<unsigned char>(name) & 31) - 1), &value, sizeof value);
}

inline uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Equal values, NaN equal to NaN; 0.0 and -0.0 count as the same.
inline ::testing::AssertionResult SameValue(double actual, double expected) {
    if ((std::isnan(actual) && std::isnan(expected)) || actual == expected) return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "%.17g, expected %.17g", actual, expected);
    return ::testing::AssertionFailure() << text;
}

inline void ExpectCase(const EvalCase& c) {
    ResetEvaluator();
    if (c.before) EvaluateExpression(c.before);
    double value = EvaluateExpression(c.text);
    EXPECT_TRUE(SameValue(value, c.value)) << "\"" << c.text << "\"";
    EXPECT_EQ(GetEvalError(), c.code) << "\"" << c.text << "\"";
}

template <size_t N>
void ExpectCases(const EvalCase (&cases)[N]) {
    for (const EvalCase& c : cases) ExpectCase(c);
}

class EvalTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEvaluator(); }
};
