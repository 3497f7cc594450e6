// EvaluateExpression: one pass over the text with two fixed stacks, values
// and pending operators, reducing by precedence as each operator arrives.
// No syntax tree, no allocation: the EvaluatorScratch is all the working
// storage there is, and nothing is ever read or written outside it.
//
// Invariants of the stacks:
//  - Both start every evaluation with one bottom entry (0.0 without a
//    variable; precedence 0, opcode 0), and neither bottom entry is ever
//    removed. Every operator that reduces has precedence 6 or more, so a
//    reduction stops at an open "(" (5) or at the bottom (0).
//  - A push that would need a 40th entry above a bottom entry ends the
//    evaluation at once with kEvalTooComplex and 0.0.
//  - An unknown name or operator ends the evaluation at once with 0.0;
//    pending operators are not applied.
// The operand-expected flag starts set, so a leading "-" is the sign.
// A "(" still open at the end is closed there, as if its ")" had been
// typed; a ")" without its "(" reduces what stands before it and is
// otherwise ignored.
#include <cassert>

#include "eval/evalinternal.h"

EvaluatorScratch g_evalScratch;

namespace {

int32_t g_evalError = kEvalOk;

constexpr uint16_t Key(char first, char second) {
    return static_cast<uint16_t>(static_cast<unsigned char>(first) * 256 + static_cast<unsigned char>(second));
}

// The operator table: 30 rows and the end row, then two rows that the key
// search never reaches and the parser picks itself.
constexpr OperatorDef kOperators[] = {
    {'~', 80, kOpComplement},
    {'!', 80, kOpNot},
    {Key('!', '^'), 80, kOpPower},
    {'*', 40, kOpMultiply},
    {'/', 40, kOpDivide},
    {'%', 40, kOpRemainder},
    {'+', 30, kOpAdd},
    {'-', 30, kOpSubtract},
    {Key('<', '<'), 25, kOpShiftLeft},
    {Key('>', '>'), 25, kOpShiftRight},
    {'=', 20, kOpEqual},
    {Key('=', '='), 20, kOpEqual},
    {Key('!', '='), 20, kOpNotEqual},
    {'<', 20, kOpLess},
    {'>', 20, kOpGreater},
    {Key('<', '='), 20, kOpLessEqual},
    {Key('>', '='), 20, kOpGreaterEqual},
    {Key('!', '<'), 20, kOpLarger},
    {Key('!', '>'), 20, kOpSmaller},
    {'&', 10, kOpAnd},
    {'|', 10, kOpOr},
    {'^', 10, kOpXor},
    {Key('&', '|'), 10, kOpAndOr},
    {Key('&', '&'), 8, kOpLogicalAnd},
    {Key('|', '|'), 8, kOpLogicalOr},
    {Key('=', ':'), 7, kOpStoreRight},
    {Key(':', '='), 7, kOpStoreLeft},
    {')', kPrecedenceClose, kOpClose},
    {',', kPrecedenceClose, kOpComma},
    {'(', 5, kOpOpen},
    {0, 0, kOpBottom},
    {'-', 82, kOpNegate},                        // the sign: a "-" where an operand is expected
    {Key('f', 'x'), kPrecedenceCall, kOpCall},   // a function name
};
constexpr int kEndRow = 30;
constexpr const OperatorDef* kSignRow = &kOperators[kEndRow + 1];
static_assert(kOperators[kEndRow].key == 0, "the end row closes the 30 searched rows");

// The row with that key among the searched rows, or null.
const OperatorDef* FindOperator(uint16_t key) {
    for (const OperatorDef* row = kOperators; row->key != 0; ++row) {
        if (row->key == key) return row;
    }
    return nullptr;
}

// The working state of one evaluation: the tops of the two stacks as
// indices into the scratch (0 is the bottom entry).
struct Parse {
    int valueTop;
    int operatorTop;
};

// The stacks' invariant (above): both tops inside the scratch, and the two
// bottom entries still where the evaluation put them.
[[maybe_unused]] bool StacksHold(const Parse& parse) {
    return parse.valueTop >= 0 && parse.valueTop < kStackSize && parse.operatorTop >= 0 &&
           parse.operatorTop < kStackSize && g_evalScratch.operators[0].opcode == kOpBottom &&
           g_evalScratch.operators[0].precedence == 0;
}

double Stop(int32_t code) {
    SetEvalError(code);
    return 0.0;
}

bool PushValue(Parse* parse, double value, double* variable) {
    if (parse->valueTop >= kStackSize - 1) return false;
    ValueEntry* entry = &g_evalScratch.values[++parse->valueTop];
    entry->value = value;
    entry->variable = variable;
    assert(StacksHold(*parse));
    return true;
}

bool PushOperator(Parse* parse, uint16_t precedence, uint16_t opcode, uint32_t functionId) {
    if (parse->operatorTop >= kStackSize - 1) return false;
    OperatorEntry* entry = &g_evalScratch.operators[++parse->operatorTop];
    entry->precedence = precedence;
    entry->opcode = opcode;
    entry->functionId = functionId;
    assert(StacksHold(*parse));
    return true;
}

void Reduce(Parse* parse) {
    assert(parse->operatorTop > 0);   // the bottom entry is never applied
    ValueEntry* values = g_evalScratch.values;
    ValueEntry* top = ApplyOperator(&g_evalScratch.operators[parse->operatorTop], &values[parse->valueTop]);
    parse->valueTop = static_cast<int>(top - values);
    --parse->operatorTop;
    assert(StacksHold(*parse));
}

void ReduceDownTo(Parse* parse, uint16_t precedence) {
    while (g_evalScratch.operators[parse->operatorTop].precedence >= precedence) Reduce(parse);
}

}   // namespace

void SetEvalError(int32_t code) { g_evalError = code; }

int32_t GetEvalError() { return g_evalError; }

double ValueOf(ValueEntry* entry) {
    if (entry->variable) entry->value = *entry->variable;
    return entry->value;
}

double EvaluateExpression(const char* text) {
    SetEvalError(kEvalOk);
    Parse parse = {0, 0};
    g_evalScratch.values[0] = {0.0, nullptr};
    g_evalScratch.operators[0] = {0, kOpBottom, 0};
    bool operandExpected = true;

    const char* pos = SkipBlanks(text);
    while (*pos != 0) {
        int kind = TokenKindOf(pos);
        if (kind <= kTokenOctal) {
            double value;
            pos = kind <= kTokenDigit ? ScanDecimal(pos, &value) : ScanRadix(pos, kind, &value);
            if (!PushValue(&parse, value, nullptr)) return Stop(kEvalTooComplex);
            operandExpected = false;
        } else if (kind == kTokenName) {
            pos = ScanName(pos, g_evalScratch.identifier);
            uint16_t id = LookupSymbol(g_evalScratch.identifier);
            if (id == kSymbolUnknown) return Stop(kEvalUnknownSymbol);
            if (id < kSymbolFirstFunction) {
                if (!PushValue(&parse, 0.0, VariableSlot(id - 1))) return Stop(kEvalTooComplex);
                operandExpected = false;
            } else if (id < kSymbolFirstConstant) {
                ReduceDownTo(&parse, kPrecedenceCall);
                if (!PushOperator(&parse, kPrecedenceCall, kOpCall, id)) return Stop(kEvalTooComplex);
                operandExpected = true;
            } else {
                if (!PushValue(&parse, ConstantTable[id & kSymbolRowMask], nullptr)) return Stop(kEvalTooComplex);
                operandExpected = false;
            }
        } else {
            unsigned char first = static_cast<unsigned char>(*pos++);
            uint16_t key = first;
            if ((CharClass[first] & kClassOpFirst) && (ClassOf(*pos) & kClassOpSecond)) {
                key = static_cast<uint16_t>(first * 256 + static_cast<unsigned char>(*pos++));
            }
            const OperatorDef* row = FindOperator(key);
            if (row && operandExpected && row->key == '-') row = kSignRow;
            if (!row) return Stop(kEvalUnknownOperator);
            if (row->opcode == kOpOpen) {
                if (!PushOperator(&parse, row->precedence, kOpOpen, 0)) return Stop(kEvalTooComplex);
            } else {
                operandExpected = true;
                ReduceDownTo(&parse, row->precedence);
                if (row->opcode == kOpClose) {
                    if (parse.operatorTop > 0) --parse.operatorTop;   // the "(" it closes
                    operandExpected = false;
                } else if (!PushOperator(&parse, row->precedence, row->opcode, 0)) {
                    return Stop(kEvalTooComplex);
                }
            }
        }
        pos = SkipBlanks(pos);
    }

    // The end of the text: apply what is pending, closing every open "(".
    while (g_evalScratch.operators[parse.operatorTop].opcode != kOpBottom) {
        if (g_evalScratch.operators[parse.operatorTop].opcode == kOpOpen) {
            --parse.operatorTop;
        } else {
            Reduce(&parse);
        }
    }
    assert(StacksHold(parse) && parse.operatorTop == 0);
    return ValueOf(&g_evalScratch.values[parse.valueTop]);
}
