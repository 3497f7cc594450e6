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

// The searched rows grouped by their first character, derived from the
// table when compiled: the rows whose key starts with character c are
// rows[start[c]] to rows[start[c + 1] - 1], in the table's order, and
// single[c] is the row of the one-character key c (kEndRow when there is
// none). So a one-character key takes one lookup, and a two-character key
// is compared only with the few rows that share its first character.
struct OperatorIndex {
    uint8_t start[257];
    uint8_t rows[kEndRow];
    uint8_t single[256];
};

constexpr unsigned FirstCharacter(uint16_t key) { return key > 0xFF ? key >> 8 : key; }

constexpr OperatorIndex BuildOperatorIndex() {
    OperatorIndex index{};
    for (int i = 0; i < kEndRow; ++i) ++index.start[FirstCharacter(kOperators[i].key) + 1];
    for (int c = 0; c < 256; ++c) index.start[c + 1] += index.start[c];
    uint8_t filled[256] = {};
    for (int c = 0; c < 256; ++c) index.single[c] = kEndRow;
    for (int i = 0; i < kEndRow; ++i) {
        unsigned c = FirstCharacter(kOperators[i].key);
        index.rows[index.start[c] + filled[c]++] = static_cast<uint8_t>(i);
        if (kOperators[i].key <= 0xFF) index.single[c] = static_cast<uint8_t>(i);
    }
    return index;
}

constexpr OperatorIndex kOperatorIndex = BuildOperatorIndex();
static_assert(kOperatorIndex.start[256] == kEndRow, "every searched row is indexed once");

// The row with that key among the searched rows, or null.
const OperatorDef* FindOperator(uint16_t key) {
    if (key <= 0xFF) {
        unsigned row = kOperatorIndex.single[key];
        return row == kEndRow ? nullptr : &kOperators[row];
    }
    unsigned c = FirstCharacter(key);
    for (unsigned i = kOperatorIndex.start[c]; i < kOperatorIndex.start[c + 1]; ++i) {
        const OperatorDef* row = &kOperators[kOperatorIndex.rows[i]];
        if (row->key == key) return row;
    }
    return nullptr;
}

// The working state of one evaluation: the tops of the two stacks as
// pointers into the scratch (values and operators point at the bottom
// entries), kept as pointers so that the loop holds them in registers.
struct Parse {
    ValueEntry* valueTop;
    OperatorEntry* operatorTop;
    bool operandExpected;   // set at the start and after an operator, so "-" is the sign
};

constexpr ValueEntry* kValueLast = &g_evalScratch.values[kStackSize - 1];
constexpr OperatorEntry* kOperatorLast = &g_evalScratch.operators[kStackSize - 1];

// The stacks' invariant (above): both tops inside the scratch, and the two
// bottom entries still where the evaluation put them.
[[maybe_unused]] bool StacksHold(const Parse& parse) {
    return parse.valueTop >= g_evalScratch.values && parse.valueTop <= kValueLast &&
           parse.operatorTop >= g_evalScratch.operators && parse.operatorTop <= kOperatorLast &&
           g_evalScratch.operators[0].opcode == kOpBottom && g_evalScratch.operators[0].precedence == 0;
}

double Stop(int32_t code) {
    SetEvalError(code);
    return 0.0;
}

bool PushValue(Parse* parse, double value, double* variable) {
    if (parse->valueTop >= kValueLast) return false;
    ValueEntry* entry = ++parse->valueTop;
    SetValue(entry, value);
    if (variable) entry->source = variable;
    assert(StacksHold(*parse));
    return true;
}

bool PushOperator(Parse* parse, uint16_t precedence, uint16_t opcode, uint32_t functionId) {
    if (parse->operatorTop >= kOperatorLast) return false;
    OperatorEntry* entry = ++parse->operatorTop;
    entry->precedence = precedence;
    entry->opcode = opcode;
    entry->functionId = functionId;
    assert(StacksHold(*parse));
    return true;
}

void Reduce(Parse* parse) {
    assert(parse->operatorTop > g_evalScratch.operators);   // the bottom entry is never applied
    parse->valueTop = ApplyOperator(parse->operatorTop, parse->valueTop);
    --parse->operatorTop;
    assert(StacksHold(*parse));
}

void ReduceDownTo(Parse* parse, uint16_t precedence) {
    while (parse->operatorTop->precedence >= precedence) Reduce(parse);
}

// A name: a variable, a function call or a constant; the error code, or 0.
// A one-character name, the commonest, is a variable or unknown whatever it
// is, and is decided here without copying it or looking it up.
int32_t ReadName(Parse* parse, const char** pos) {
    const char* at = *pos;
    uint16_t id;
    if ((ClassOf(at[1]) & kClassIdent) == 0) {
        id = static_cast<uint16_t>(static_cast<unsigned char>(at[0]) & 31);   // as LookupSymbol gives it
        *pos = at + 1;
    } else {
        *pos = ScanName(at, g_evalScratch.identifier);
        id = LookupSymbol(g_evalScratch.identifier);
    }
    if (id == kSymbolUnknown) return kEvalUnknownSymbol;
    if (id < kSymbolFirstFunction) {
        if (!PushValue(parse, 0.0, VariableSlot(id - 1))) return kEvalTooComplex;
        parse->operandExpected = false;
    } else if (id < kSymbolFirstConstant) {
        ReduceDownTo(parse, kPrecedenceCall);
        if (!PushOperator(parse, kPrecedenceCall, kOpCall, id)) return kEvalTooComplex;
        parse->operandExpected = true;
    } else {
        if (!PushValue(parse, ConstantTable[id & kSymbolRowMask], nullptr)) return kEvalTooComplex;
        parse->operandExpected = false;
    }
    return kEvalOk;
}

// An operator of one or two characters; the error code, or 0.
int32_t ReadOperator(Parse* parse, const char** pos) {
    const char* at = *pos;
    // Both characters are read at once: the one after the first is at
    // worst the terminator.
    unsigned first = static_cast<unsigned char>(at[0]);
    unsigned second = static_cast<unsigned char>(at[1]);
    bool pair = (CharClass[first] & kClassOpFirst) != 0 && (CharClass[second] & kClassOpSecond) != 0;
    uint16_t key = static_cast<uint16_t>(pair ? first * 256 + second : first);
    *pos = at + (pair ? 2 : 1);
    // A "-" where an operand is expected is the sign, chosen without a
    // branch.
    bool sign = (key == '-') & parse->operandExpected;
    const OperatorDef* row = FindOperator(key);
    row = sign ? kSignRow : row;
    if (!row) return kEvalUnknownOperator;
    if (row->opcode == kOpOpen) return PushOperator(parse, row->precedence, kOpOpen, 0) ? kEvalOk : kEvalTooComplex;
    parse->operandExpected = true;
    ReduceDownTo(parse, row->precedence);
    if (row->opcode == kOpClose) {
        if (parse->operatorTop > g_evalScratch.operators) --parse->operatorTop;   // the "(" it closes
        parse->operandExpected = false;
        return kEvalOk;
    }
    return PushOperator(parse, row->precedence, row->opcode, 0) ? kEvalOk : kEvalTooComplex;
}

// The end of the text: apply what is pending, closing every open "(".
double Finish(Parse* parse) {
    while (parse->operatorTop->opcode != kOpBottom) {
        if (parse->operatorTop->opcode == kOpOpen) {
            --parse->operatorTop;
        } else {
            Reduce(parse);
        }
    }
    assert(StacksHold(*parse) && parse->operatorTop == g_evalScratch.operators);
    return ValueOf(parse->valueTop);
}

}   // namespace

void SetEvalError(int32_t code) { g_evalError = code; }

int32_t GetEvalError() { return g_evalError; }

double EvaluateExpression(const char* text) {
    SetEvalError(kEvalOk);
    Parse parse = {g_evalScratch.values, g_evalScratch.operators, true};
    SetValue(&g_evalScratch.values[0], 0.0);
    g_evalScratch.operators[0] = {0, kOpBottom, 0};

    // One lookup of the character decides: a blank to skip, the end, or the
    // kind of the token that starts here.
    const char* pos = text;
    for (;;) {
        double value;
        int32_t code;
        int kind;
        // Typed text has one blank between tokens or none: that one is
        // stepped over without a branch, and only a longer run loops.
        pos += StartKindOf(*pos) == kStartBlank;
        StartKind start = StartKindOf(*pos);
        while (start == kStartBlank) start = StartKindOf(*++pos);
        switch (start) {
        case kStartEnd: return Finish(&parse);
        case kStartDot:
        case kStartDigit: pos = ScanDecimal(pos, &value); break;
        case kStartHash: pos = ScanRadix(pos, kTokenHex, &value); break;
        case kStartDollar:
            kind = TokenKindAt(kStartDollar, pos);
            if (kind != kTokenName) {
                pos = ScanRadix(pos, kind, &value);
                break;
            }
            [[fallthrough]];   // "$" alone or before anything else starts a name
        case kStartName:
            code = ReadName(&parse, &pos);
            if (code != kEvalOk) return Stop(code);
            continue;
        default:
            code = ReadOperator(&parse, &pos);
            if (code != kEvalOk) return Stop(code);
            continue;
        }
        // A literal.
        if (!PushValue(&parse, value, nullptr)) return Stop(kEvalTooComplex);
        parse.operandExpected = false;
    }
}
