// Names, the function and constant tables, the angle modes with their
// factor bits, and the variable store's bytes.
#include <cmath>

#include "eval/evalinternal.h"
#include "tests/eval/eval_cases.h"

namespace {

// Checks the evaluator's named parts from two sides: directly, through the angle converters, the
// symbol lookup and the tables, and from outside, by evaluating text and comparing the result. A
// name in the text is looked up as an id, which leads to a variable slot, a function row or a
// constant. The angle mode and the variable store last between evaluations, so what one call sets
// is seen by the next.
TEST(AngleModeTest, FactorsHaveTheirExactBits) {
    const struct {
        int32_t mode;
        uint64_t in, out;
    } cases[] = {
        {1, 0x3F91DF46A2529D39u, 0x404CA5DC1A63C1F8u},
        {2, 0x3FA015BF9217271Au, 0x403FD4BBAB8B494Du},
    };
    for (const auto& c : cases) {
        SetAngleMode(c.mode);
        EXPECT_EQ(Bits(AngleIn(1.0)), c.in) << c.mode;
        EXPECT_EQ(Bits(AngleOut(1.0)), c.out) << c.mode;
    }
    // Any other mode converts nothing.
    for (int32_t mode : {0, 3, -1, 1000}) {
        SetAngleMode(mode);
        EXPECT_EQ(GetAngleMode(), mode);
        EXPECT_EQ(AngleIn(1.25), 1.25) << mode;
        EXPECT_EQ(AngleOut(1.25), 1.25) << mode;
    }
    // The loop leaves the mode at 1000, while cases such as "SIN 90" giving 1 need mode 1.
    SetAngleMode(1);
}

struct ModeCase {
    int32_t mode;
    const char* text;
    double value;
};

// Mode 1 counts 180 to the half circle and mode 2 counts 100, so "sin 50" is 1 in mode 2; modes 0
// and 3 stay in radians. The tiny value for "cos 90" is expected as it is, because the converted
// 90 is not exactly a quarter circle and the result is not rounded to 0.
TEST_F(EvalTest, TrigonometryFollowsTheAngleMode) {
    const ModeCase cases[] = {
        {1, "sin 90", 1},
        {1, "cos 90", 6.123233995736766e-17},
        {1, "asin 1", 90},
        {1, "acos(-1)", 180},
        {1, "atan2(1, 0)", 90},
        {1, "atan2(1, -1)", 135},
        {1, "atan2(-1, -1)", -135},
        {1, "tan 45", std::tan(45 * 0.017453292519943295)},
        {2, "sin 50", 1},
        {2, "acos(-1)", 100},
        {2, "asin 1", 50},
        {2, "atan 1", 25},
        {0, "acos(-1)", 3.141592653589793},
        {0, "sin(pi/2)", 1},
        {0, "atan2(1, 0)", std::atan2(1.0, 0.0)},
        {3, "acos(-1)", 3.141592653589793},
    };
    for (const ModeCase& c : cases) {
        SetAngleMode(c.mode);
        EXPECT_TRUE(SameValue(EvaluateExpression(c.text), c.value)) << c.text << " in mode " << c.mode;
        EXPECT_EQ(GetEvalError(), 0) << c.text;
    }
}

// An argument outside a function's domain gives NaN and one at a pole an infinity, both without an
// error code. "cos" without an argument reads 0.0 and gives 1, and "sqrt 16 + 1" gives 5 because a
// call binds tighter than "+".
TEST_F(EvalTest, Functions) {
    // The library's functions at run time, as the evaluator calls them (a
    // compiler may fold a constant call to a differently rounded value).
    volatile double one = 1.0, two = 2.0, half = 0.5;
    const EvalCase cases[] = {
        {"ln(exp(1))", 1, 0},
        {"log 1000", 3, 0},
        {"sqrt 2", 1.4142135623730951, 0},
        {"pow(2, 0.5)", 1.4142135623730951, 0},
        {"hypot(3, 4)", 5, 0},
        {"pow(2, 10)", 1024, 0},
        {"int(-2.7)", -2, 0},
        {"int 2.7", 2, 0},
        {"floor(-2.5)", -3, 0},
        {"ceil(-2.5)", -2, 0},
        {"SIN 90", 1, 0},
        {"Sin 90", 1, 0},
        {"PI", 3.141592653589793, 0},
        {"Pi", 3.141592653589793, 0},
        {"ATAN2(1, 0)", 90, 0},
        {"hsin 1", 1.1752011936438014, 0},
        {"sinh 1", 1.1752011936438014, 0},
        {"hcos 0", 1, 0},
        {"cosh 0", 1, 0},
        {"tanh 1", std::tanh(one), 0},
        {"htan 1", std::tanh(one), 0},
        {"asinh 1", std::asinh(one), 0},
        {"hasin 1", std::asinh(one), 0},
        {"acosh 2", std::acosh(two), 0},
        {"hacos 2", std::acosh(two), 0},
        {"acosh 0.5", NAN, 0},
        {"atanh 0.5", std::atanh(half), 0},
        {"hatan 0.5", std::atanh(half), 0},
        {"atanh 1", HUGE_VAL, 0},
        {"exp 1", std::exp(one), 0},
        {"pi", 3.141592653589793, 0},
        {"cos", 1, 0},
        {"sqrt(-1)", NAN, 0},
        {"ln 0", -HUGE_VAL, 0},
        {"asin 2", NAN, 0},
        {"exp 1000", HUGE_VAL, 0},
        {"pow(2,3)+pow(3,2)", 17, 0},
        {"sqrt 16 + 1", 5, 0},
        {"pow(2, 3) * 2", 16, 0},
    };
    ExpectCases(cases);
}

// A whole run of name characters is looked up as one name, so "sin90" is not "sin" applied to 90,
// and "ab" is unknown though a and b are variables.
TEST_F(EvalTest, UnknownNames) {
    const EvalCase cases[] = {
        {"@", 0, kEvalUnknownSymbol},     {"ab", 0, kEvalUnknownSymbol},   {"x1", 0, kEvalUnknownSymbol},
        {"si", 0, kEvalUnknownSymbol},    {"sinx", 0, kEvalUnknownSymbol}, {"sin90", 0, kEvalUnknownSymbol},
        {"s_n 1", 0, kEvalUnknownSymbol}, {"pi2", 0, kEvalUnknownSymbol},  {"$in 1", 0, kEvalUnknownSymbol},
    };
    ExpectCases(cases);
}

// A one-character name has the id code & 31: "a" and "A" give 1, "$" (0x24) gives 4 like "d", and
// "_" (0x5F) gives 31. "@" (0x40) gives 0, the same id as a name that is not found. Function ids
// start at 0x100, and the constant has 0x200.
TEST(SymbolTest, LookupGivesTheIdOfEachName) {
    const struct {
        const char* name;
        uint16_t id;
    } cases[] = {
        {"a", 1},         {"A", 1},         {"z", 26},      {"Z", 26},        {"$", 4},       {"d", 4},
        {"_", 31},        {"@", 0},         {"sin", 0x100}, {"COS", 0x101},   {"exp", 0x111}, {"pow", 0x112},
        {"atan2", 0x113}, {"hypot", 0x114}, {"int", 0x115}, {"hatan", 0x11B}, {"pi", 0x200},  {"PI", 0x200},
        {"sinh", 0x10B},  {"ab", 0},        {"s", 19},
    };
    for (const auto& c : cases) EXPECT_EQ(LookupSymbol(c.name), c.id) << c.name;
}

TEST(SymbolTest, MatchNameComparesLettersWithoutCaseAndWholeNamesOnly) {
    EXPECT_EQ(MatchName("sin", "sin"), 0);
    EXPECT_EQ(MatchName("SiN", "sin"), 0);
    EXPECT_EQ(MatchName("ATAN2", "atan2"), 0);
    EXPECT_NE(MatchName("si", "sin"), 0);
    EXPECT_NE(MatchName("sinh", "sin"), 0);
    EXPECT_NE(MatchName("sin", "sinh"), 0);
    EXPECT_NE(MatchName("s_n", "sin"), 0);
    EXPECT_LT(MatchName("a", "b"), 0);
}

TEST(SymbolTest, FunctionIdsIndexTheirRows) {
    int rows = 0;
    for (const FunctionDef* row = FunctionTable; row->name; ++row, ++rows) {
        // The row count advances in the loop header, so a skipped row is still counted and each
        // function's id stays 0x100 plus its position.
        if (row->argCount == 0) continue;   // the constant row
        EXPECT_EQ(row->id, 0x100 + rows) << row->name;
        EXPECT_EQ(row->argCount == 1, row->unary != nullptr) << row->name;
        EXPECT_EQ(row->argCount == 2, row->binary != nullptr) << row->name;
        for (const char* c = row->name; *c; ++c) EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'));
    }
    EXPECT_EQ(rows, 29);
    EXPECT_EQ(Bits(ConstantTable[0x200 & 0xFF]), 0x400921FB54442D18u);
}

// A name's slot is its id less one: "$" and "d" share id 4 and so slot 3, and "_" with id 31 has
// slot 30, at byte 240.
TEST_F(EvalTest, VariablesShareSlotsByCodeAndThirtyOne) {
    EvaluateExpression("A := 2");
    EXPECT_EQ(EvaluateExpression("a"), 2.0);
    EvaluateExpression("$ := 5");
    EXPECT_EQ(EvaluateExpression("d"), 5.0);
    EXPECT_EQ(EvaluateExpression("D"), 5.0);
    EvaluateExpression("_ := 1");
    double slot30;
    std::memcpy(&slot30, GetVariableStore() + 30 * 8, 8);
    EXPECT_EQ(slot30, 1.0);
}

TEST_F(EvalTest, VariableStoreIsTheSlotsAsLittleEndianBytes) {
    EvaluateExpression("a := 2.5");
    const unsigned char expected[8] = {0, 0, 0, 0, 0, 0, 0x04, 0x40};
    EXPECT_EQ(std::memcmp(GetVariableStore(), expected, 8), 0);
    // Bytes written into the store are what names read.
    double value = -3.75;
    std::memcpy(GetVariableStore() + 25 * 8, &value, 8);
    EXPECT_EQ(EvaluateExpression("z"), -3.75);
    // Slots without a name keep what they hold.
    std::memcpy(GetVariableStore() + 27 * 8, &value, 8);
    // These stores hit slots 0, 1, 25 and 30, on both sides of slot 27.
    EvaluateExpression("a:=1,b:=2,z:=3,_:=4");
    double kept;
    std::memcpy(&kept, GetVariableStore() + 27 * 8, 8);
    EXPECT_EQ(kept, -3.75);
}

// The mode is applied when a function runs, not when a number is stored: a keeps its 90, which
// mode 0 then takes as radians.
TEST_F(EvalTest, AngleModeChangesOnlyLaterEvaluations) {
    EvaluateExpression("a := 90");
    SetAngleMode(0);
    EXPECT_EQ(Variable('a'), 90.0);
    EXPECT_TRUE(SameValue(EvaluateExpression("sin a"), std::sin(90.0)));
}

}   // namespace
