// The precedence parser: binding, the sign, calls without parentheses,
// stores, errors that stop the evaluation, and the fixed stacks.
#include "tests/eval/eval_cases.h"

namespace {

TEST_F(EvalTest, Precedence) {
    const EvalCase cases[] = {
        {"1+2*3", 7, 0},
        {"(1+2)*3", 9, 0},
        {"8-3-2", 3, 0},
        {"2!^3!^2", 64, 0},
        {"", 0, 0},
        {"   ", 0, 0},
        {"()", 0, 0},
        {"2 3", 3, 0},
        {"1, 2", 2, 0},
        {"0+-2!^2", 4, 0},
        {"2--3", 5, 0},
        {"2*-3", -6, 0},
        {"2!^-1", 0.5, 0},
        {"2*+3", 3, 0},
        {"1+--2", -3, 0},
        {"2*int(-3)", -6, 0},
        {"sin 90 + 1", 2, 0},
        {"sin -30", -30, 0},
        {"-sin 30", -0.49999999999999994, 0},
        {"pow(2,3)", 8, 0},
        {"1 << 2 + 1", 8, 0},
        {"1 + 2 < 4", 1, 0},
        {"1 | 2 && 0", 0, 0},
        {"~1+1", -1, 0},
        {"!0*5", 5, 0},
        {"6 & 3 == 3", 0, 0},
    };
    ExpectCases(cases);
}

TEST_F(EvalTest, LeadingMinusIsTheSign) {
    const EvalCase cases[] = {
        {"-2!^2", 4, 0}, {"-2", -2, 0}, {"(-2)!^2", 4, 0}, {"((-3", -3, 0}, {"- 2 * 3", -6, 0},
    };
    ExpectCases(cases);
}

TEST_F(EvalTest, UnknownOperatorKeys) {
    const EvalCase cases[] = {
        {"1 =< 2", 0, kEvalUnknownOperator},
        {"1 <> 2", 0, kEvalUnknownOperator},
        {"2 ; 3", 0, kEvalUnknownOperator},
        {"1 ? 2", 0, kEvalUnknownOperator},
        {"1=-2", 0, 0},   // "=" then a sign
        {"1 :: 2", 0, kEvalUnknownOperator},
        {"1 ,= 2", 0, kEvalUnknownOperator},
        {"!!5", 0, 0},   // "!" has no second-character bit: two operators, and the
                         // second reduces the first, which negates the bottom entry
    };
    ExpectCases(cases);
}

TEST_F(EvalTest, StoresAndVariableReads) {
    const EvalCase cases[] = {
        {"5=:a=:b", 5, 0},
        {"a:=b:=5", 0, kEvalStoreLeft},
        {"a+(a:=3)", 6, 0, "a:=1"},
        {"(a) := 4", 4, 0},
    };
    ExpectCases(cases);

    ResetEvaluator();
    EXPECT_EQ(EvaluateExpression("5=:a=:b"), 5.0);
    EXPECT_EQ(Variable('a'), 5.0);
    EXPECT_EQ(Variable('b'), 5.0);

    ResetEvaluator();
    SetVariable('b', 8);
    EXPECT_EQ(EvaluateExpression("a:=b:=5"), 0.0);
    EXPECT_EQ(GetEvalError(), kEvalStoreLeft);
    EXPECT_EQ(Variable('a'), 8.0);
    EXPECT_EQ(Variable('b'), 8.0);
}

TEST_F(EvalTest, UnknownNamesStopBeforePendingStores) {
    const EvalCase cases[] = {
        {"1/0+zz", 0, kEvalUnknownSymbol},
        {"7/0+5", 5, kEvalZeroDivide},
        {"a:=5+zz", 0, kEvalUnknownSymbol},
    };
    ExpectCases(cases);

    ResetEvaluator();
    EvaluateExpression("a:=5+zz");
    EXPECT_EQ(Variable('a'), 0.0);
    EvaluateExpression("a:=5,zz");
    EXPECT_EQ(GetEvalError(), kEvalUnknownSymbol);
    EXPECT_EQ(Variable('a'), 5.0);
}

TEST_F(EvalTest, ErrorCodeIsResetByEachEvaluation) {
    EvaluateExpression("1/0");
    EXPECT_EQ(GetEvalError(), kEvalZeroDivide);
    EvaluateExpression("1");
    EXPECT_EQ(GetEvalError(), kEvalOk);
}

// A "(" left open is closed at the end of the text.
TEST_F(EvalTest, OpenParenthesisIsClosedAtTheEnd) {
    const EvalCase cases[] = {
        {"(5", 5, 0},      {"2+(3", 5, 0}, {"sin(30", 0.49999999999999994, 0},
        {"((1+2", 3, 0},   {"(((", 0, 0},  {"2*(3+(4", 14, 0},
        {"pow(2,3", 8, 0}, {"(", 0, 0},
    };
    ExpectCases(cases);
}

// A ")" without its "(" reduces what stands before it and is ignored.
TEST_F(EvalTest, UnmatchedCloseParenthesis) {
    const EvalCase cases[] = {
        {"1+2)*3", 9, 0}, {")", 0, 0}, {"))5", 5, 0}, {"2)", 2, 0}, {"(1))+1", 2, 0}, {"-2)!^2", 4, 0},
    };
    ExpectCases(cases);
}

// 39 entries fit above each bottom entry; the 40th ends the evaluation.
TEST_F(EvalTest, StacksHoldThirtyNineEntriesAboveTheirBottom) {
    auto repeat = [](const char* piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    std::string values39, values40;
    for (int i = 1; i <= 39; ++i) values39 += std::to_string(i) + " ";
    values40 = values39 + "40";
    const std::string texts[] = {
        repeat("(", 39) + "7",   // 39 operators
        repeat("(", 40) + "7",
        values39,   // 39 values
        values40,
        repeat("1,", 38) + "1",   // 39 values left by the commas
        repeat("1,", 39) + "1",
        repeat("1+(", 19) + "1",   // 38 operators, 20 values
        repeat("1+(", 20) + "1",   // the 40th operator
    };
    const EvalCase cases[] = {
        {texts[0].c_str(), 7, 0},  {texts[1].c_str(), 0, kEvalTooComplex},
        {texts[2].c_str(), 39, 0}, {texts[3].c_str(), 0, kEvalTooComplex},
        {texts[4].c_str(), 1, 0},  {texts[5].c_str(), 0, kEvalTooComplex},
        {texts[6].c_str(), 20, 0}, {texts[7].c_str(), 0, kEvalTooComplex},
    };
    ExpectCases(cases);
}

TEST_F(EvalTest, TooComplexStopsAtOnceLikeAnUnknownName) {
    std::string text = "a:=5,";
    for (int i = 0; i < 40; ++i) text += "(";
    text += "b:=1";
    EXPECT_EQ(EvaluateExpression(text.c_str()), 0.0);
    EXPECT_EQ(GetEvalError(), kEvalTooComplex);
    EXPECT_EQ(Variable('a'), 5.0);   // reduced before the stack ran out
    EXPECT_EQ(Variable('b'), 0.0);
    // Long runs that reduce as they go never run out: each sign reduces
    // the one before it, so only the last one meets the 3.
    std::string signs(400, '-');
    EXPECT_EQ(EvaluateExpression((signs + "3").c_str()), -3.0);
    EXPECT_EQ(GetEvalError(), kEvalOk);
    std::string calls;
    for (int i = 0; i < 100; ++i) calls += "sin ";
    EXPECT_EQ(EvaluateExpression((calls + "0").c_str()), 0.0);
    EXPECT_EQ(GetEvalError(), kEvalOk);
}

}   // namespace
