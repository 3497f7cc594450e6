// What each operator computes, the int32 conversion, and operators that
// find no left operand above the bottom entry.
#include <limits>

#include "tests/eval/eval_cases.h"

namespace {

// Evaluates short expressions and compares value and error code, operator by operator, and checks
// ToInt32 directly because the integer operators pass their operands through it. Tables of text,
// value, error and optional set-up text go to ExpectCases. The assignment checks also read the
// variables back, since the value of a store does not show where it went, and they reset the
// evaluator first because variables last between evaluations.
TEST_F(EvalTest, Arithmetic) {
    // A zero divisor gives 0, records the error and lets the evaluation go on, so "7 / 0 + 5" ends
    // as 5 with the error still set. A remainder takes the sign of its left operand and keeps its
    // fraction.
    const EvalCase cases[] = {
        {"7 % 0", 0, kEvalZeroDivide},
        {"7 / 0", 0, kEvalZeroDivide},
        {"7 / 0 + 5", 5, kEvalZeroDivide},
        {"7 / -0", 0, kEvalZeroDivide},
        {"7 % (0*-1)", 0, kEvalZeroDivide},
        {"7 % 3", 1, 0},
        {"-7 % 3", -1, 0},
        {"7 % -3", 1, 0},
        {"7.5 % 2", 1.5, 0},
        {"2 !^ 10", 1024, 0},
        {"(0-8) !^ (1/3)", std::pow(-8.0, 1.0 / 3.0), 0},
        {"10!^400", HUGE_VAL, 0},
        {"1/3", 1.0 / 3.0, 0},
        {"6*7", 42, 0},
        {"1-2-3", -4, 0},
    };
    ExpectCases(cases);
}

TEST_F(EvalTest, IntegerOperators) {
    // Only the low byte of a shift count is used: 256 counts as 0 and 257 as 1, while -1 becomes
    // 255 and shifts every bit out. ">>" copies the sign, so -8 shifted by 40 is -1.
    const EvalCase cases[] = {
        {"1 << 31", -2147483648.0, 0}, {"1 << 32", 0, 0},  {"1 << 40", 0, 0},   {"1 << 256", 1, 0}, {"1 << -1", 0, 0},
        {"3 << 30", -1073741824.0, 0}, {"-8 >> 1", -4, 0}, {"-8 >> 40", -1, 0}, {"8 >> 40", 0, 0},  {"8 >> 257", 4, 0},
        {"-1 >> 31", -1, 0},           {"6 & 3", 2, 0},    {"6 | 3", 7, 0},     {"6 ^ 3", 5, 0},    {"2.9 & 7", 2, 0},
        {"-1 & 255", 255, 0},          {"~0", -1, 0},      {"~5", -6, 0},       {"~-2.9", 1, 0},
    };
    ExpectCases(cases);
}

// int32 truncates toward zero and wraps modulo 2^32; NaN and infinities
// give 0. "int", the bitwise operators and the shift counts all use it.
TEST(ToInt32Test, TruncatesAndWraps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction goes first, then the wrap: -4294967297.5 becomes -4294967297, and adding 2^32
    // gives -1. 1e300 gives 0 because a double that large is a multiple of 2^32.
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {2.7, 2},
        {-2.7, -2},
        {-0.5, 0},
        {2147483647.9, 2147483647},
        {-2147483648.9, -2147483647 - 1},
        {2147483648.0, -2147483647 - 1},
        {4294967295.0, -1},
        {4294967296.0, 0},
        {4294967297.9, 1},
        {-2147483649.0, 2147483647},
        {-4294967297.5, -1},
        {1e20, 1661992960},
        {-2.5e9, 1794967296},
        {1e300, 0},
        {-1e300, 0},
        {HUGE_VAL, 0},
        {-HUGE_VAL, 0},
        {nan, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ToInt32(c.in), c.out) << c.in;
}

TEST_F(EvalTest, IntegerOperatorsWrapOutOfRangeValues) {
    const EvalCase cases[] = {
        {"int(2147483648)", -2147483648.0, 0},
        {"int(4294967296)", 0, 0},
        {"int(-2147483649)", 2147483647, 0},
        {"int(4294967297.9)", 1, 0},
        {"int(exp 1000)", 0, 0},
        {"int(sqrt(-1))", 0, 0},
        {"~(exp 1000)", -1, 0},
        {"4294967295 & 255", 255, 0},
        {"2147483648 | 0", -2147483648.0, 0},
        {"1 << 4294967297", 2, 0},
    };
    ExpectCases(cases);
}

TEST_F(EvalTest, ComparisonsLogicAndSelectors) {
    // "!<" gives the larger operand and "!>" the smaller. For the logic operators any value but 0
    // is true, 0.5 included.
    const EvalCase cases[] = {
        {"3 = 3", 1, 0},
        {"3 == 3", 1, 0},
        {"2 != 2", 0, 0},
        {"2 < 3", 1, 0},
        {"3 > 2", 1, 0},
        {"2 <= 2", 1, 0},
        {"2 >= 3", 0, 0},
        {"!0", 1, 0},
        {"!7", 0, 0},
        {"2 && 0", 0, 0},
        {"0 || 0.5", 1, 0},
        {"0 || 0", 0, 0},
        {"0.5 && -1", 1, 0},
        {"sqrt(-1) == sqrt(-1)", 0, 0},
        {"sqrt(-1) != sqrt(-1)", 1, 0},
        {"5 !< 3", 5, 0},
        {"3 !< 5", 5, 0},
        {"5 !> 3", 3, 0},
        {"3 !> 5", 3, 0},
        {"6 &| 3", 6, 0},   // "&|" keeps its left operand
    };
    ExpectCases(cases);
}

// Both operands are evaluated before "&&" runs, so a store on the right happens even when the left
// is 0.
TEST_F(EvalTest, NoShortCircuit) {
    EXPECT_EQ(EvaluateExpression("0 && (a := 5)"), 0.0);
    EXPECT_EQ(Variable('a'), 5.0);
}

TEST_F(EvalTest, Assignments) {
    // ":=" groups from the left: in "a := b := 3" the first store leaves a value, not a name, and
    // the second has nothing to store into. A variable is read when its operator runs, so "a + (a
    // := 1)" is 1 + 1, although a was 40 at the start.
    const EvalCase cases[] = {
        {"5 =: a", 5, 0},
        {"a := 7", 7, 0},
        {"3 =: a =: b", 3, 0},
        {"5 =: 3", 0, kEvalStoreRight},
        {"3 := 5", 0, kEvalStoreLeft},
        {"a := b := 3", 0, kEvalStoreLeft},
        {"(a := 2) := 3", 0, kEvalStoreLeft},
        {"a + (a := 1)", 2, 0, "a := 40"},
        {"a := 3, b := 4", 4, 0},
        {"pi := 3", 0, kEvalStoreLeft},
    };
    ExpectCases(cases);

    ResetEvaluator();
    EvaluateExpression("3 =: a =: b");
    EXPECT_EQ(Variable('a'), 3.0);
    EXPECT_EQ(Variable('b'), 3.0);
    EvaluateExpression("a := 3, b := 4");
    EXPECT_EQ(Variable('a'), 3.0);
    EXPECT_EQ(Variable('b'), 4.0);
    EvaluateExpression("5 =: 3");
    EvaluateExpression("(a) := 9");
    EXPECT_EQ(Variable('a'), 9.0);
}

// With nothing above the bottom entry, the left operand reads 0.0 and the
// result lands in the bottom entry.
TEST_F(EvalTest, OperatorsWithoutLeftOperand) {
    // "5 + * 2" computes 5 * 2 first; "+" then finds only the 10 and adds it to 0. "hypot(4)" is
    // likewise hypot(0, 4).
    const EvalCase cases[] = {
        {"+", 0, 0},
        {"2**", 0, 0},
        {"*5", 0, 0},
        {"hypot(4)", 4, 0},
        {"cos", 1, 0},
        {"-", 0, 0},
        {"pow(3)", 0, 0},
        {"=:", 0, kEvalStoreRight},
        {":=", 0, kEvalStoreLeft},
        {"&|", 0, 0},
        {"/", 0, kEvalZeroDivide},
        {"!", 1, 0},
        {"~", -1, 0},
        {",", 0, 0},
        {"+ + 2", 2, 0},
        {"2 + +", 2, 0},
        {"5 + * 2", 10, 0},
        {"3 =:", 0, kEvalStoreRight},
    };
    ExpectCases(cases);
}

}   // namespace
