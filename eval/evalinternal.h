// What the pieces of the evaluator share and nothing outside it sees: the
// character classes, the token scans, the two stacks and their entries,
// the operator codes, and the function and constant tables.
//
//   charclass.cpp  the class table and blank skipping
//   lexer.cpp      token kinds, literal and name scans
//   parser.cpp     EvaluateExpression, the operator table, the stacks, the error code
//   operators.cpp  ApplyOperator: what each opcode computes; int32 conversion
//   symbols.cpp    LookupSymbol, MatchName, the variables, the constant table
//   functions.cpp  the function table, the angle mode and its conversions
#pragma once

#include <cstdint>

#include "eval/eval.h"

// ---------------------------------------------------------------- character classes

constexpr unsigned char kClassIdent = 0x02;      // letters, digits, "$", "@", "_"
constexpr unsigned char kClassDigit = 0x04;      // "0" to "9"
constexpr unsigned char kClassOpSecond = 0x08;   // may close a two-character operator
constexpr unsigned char kClassOpFirst = 0x40;    // may open a two-character operator

extern const unsigned char CharClass[256];

inline unsigned char ClassOf(char c) { return CharClass[static_cast<unsigned char>(c)]; }

// The kind of token a character starts: one table lookup decides blanks,
// the end, the literal forms, names and operators.
enum StartKind : unsigned char {
    kStartEnd = 0,        // NUL
    kStartBlank = 1,      // codes 1 to 32 except 26
    kStartDot = 2,        // "."       decimal literal
    kStartDigit = 3,      // a digit   decimal literal
    kStartHash = 4,       // "#"       hexadecimal literal
    kStartDollar = 5,     // "$"       a prefix "$h", "$b", "$o", or a name
    kStartName = 6,       // any other identifier character
    kStartOperator = 7,   // everything else
};

struct TokenStartTable {
    unsigned char kinds[256];
};

extern const TokenStartTable TokenStart;

inline StartKind StartKindOf(char c) { return static_cast<StartKind>(TokenStart.kinds[static_cast<unsigned char>(c)]); }

// The first character at or after text that is not a blank (codes 1 to 32
// except 26).
const char* SkipBlanks(const char* text);

// ---------------------------------------------------------------- tokens

enum TokenKind {
    kTokenDot = 1,         // "."      decimal literal
    kTokenDigit = 2,       // a digit  decimal literal
    kTokenHex = 3,         // "#"
    kTokenHexDollar = 4,   // "$h"
    kTokenBinary = 5,      // "$b"
    kTokenOctal = 6,       // "$o"
    kTokenName = 7,
    kTokenOperator = 8,
};

constexpr int kIdentifierSize = 80;   // a name of up to 79 characters fits

// The kind of the token that starts at text (neither NUL nor a blank),
// from the kind of its first character; after "$" the next character
// decides.
inline int TokenKindAt(StartKind start, const char* text) {
    switch (start) {
    case kStartDot: return kTokenDot;
    case kStartDigit: return kTokenDigit;
    case kStartHash: return kTokenHex;
    case kStartDollar:
        switch (text[1] | 0x20) {
        case 'h': return kTokenHexDollar;
        case 'b': return kTokenBinary;
        case 'o': return kTokenOctal;
        default: return kTokenName;
        }
    case kStartName: return kTokenName;
    default: return kTokenOperator;
    }
}
int TokenKindOf(const char* text);
// Each scan returns the position after what it read.
const char* ScanDecimal(const char* text, double* value);
const char* ScanRadix(const char* text, int kind, double* value);
// Copies the name into identifier (kIdentifierSize bytes, NUL-terminated).
// A longer name is consumed whole and kept cut short, which no symbol
// matches.
const char* ScanName(const char* text, char* identifier);

// ---------------------------------------------------------------- stacks

// An operand: its value, and the slot it is read from, which is a slot of
// the VariableStore for a variable and the entry's own value otherwise, so
// reading an operand is one load whatever it is.
struct ValueEntry {
    double value;
    double* source;
};

struct OperatorEntry {
    uint16_t precedence;
    uint16_t opcode;
    uint32_t functionId;   // the call's symbol id; opcode kOpCall only
};

struct OperatorDef {
    uint16_t key;   // character code, or first * 256 + second; 0 ends the table
    uint8_t precedence;
    uint8_t opcode;
};

constexpr int kStackSize = 40;   // entries, the bottom one included

struct EvaluatorScratch {
    char identifier[kIdentifierSize];
    ValueEntry values[kStackSize];
    OperatorEntry operators[kStackSize];
};

// The one working store of every evaluation; values[0] and operators[0]
// are the bottom entries.
extern EvaluatorScratch g_evalScratch;

// Sets the entry to a value that is no variable.
inline void SetValue(ValueEntry* entry, double value) {
    entry->value = value;
    entry->source = &entry->value;
}

// The variable slot the entry refers to, or null.
inline double* VariableOf(const ValueEntry* entry) { return entry->source == &entry->value ? nullptr : entry->source; }

// The entry's current value: a variable's slot is read now.
inline double ValueOf(const ValueEntry* entry) { return *entry->source; }

// ---------------------------------------------------------------- opcodes

enum Opcode : uint16_t {
    kOpBottom = 0,
    kOpAnd = 1,
    kOpOr = 2,
    kOpXor = 3,
    kOpGreater = 4,
    kOpLess = 5,
    kOpEqual = 6,
    kOpGreaterEqual = 7,
    kOpLessEqual = 8,
    kOpNotEqual = 9,
    kOpShiftRight = 10,
    kOpShiftLeft = 12,
    kOpAdd = 13,
    kOpSubtract = 14,
    kOpRemainder = 15,
    kOpMultiply = 16,
    kOpDivide = 17,
    kOpLogicalAnd = 18,
    kOpLogicalOr = 19,
    kOpComplement = 20,
    kOpLarger = 21,
    kOpSmaller = 22,
    kOpNot = 23,
    kOpPower = 24,
    kOpAndOr = 25,
    kOpNegate = 29,
    kOpOpen = 30,
    kOpClose = 31,
    kOpStoreRight = 38,
    kOpStoreLeft = 39,
    kOpComma = 40,
    kOpCall = 41,
};

constexpr uint16_t kPrecedenceCall = 90;
constexpr uint16_t kPrecedenceClose = 6;

// Applies one operator to the top of the value stack, in place; returns the
// new top. The caller pops the operator entry.
ValueEntry* ApplyOperator(const OperatorEntry* op, ValueEntry* top);

// ---------------------------------------------------------------- symbols

struct FunctionDef {
    const char* name;   // lower-case letters and digits; null ends the table
    uint16_t id;
    uint16_t argCount;   // 1 or 2; 0 for a constant
    double (*unary)(double);
    double (*binary)(double, double);
};

extern const FunctionDef FunctionTable[];
extern const double ConstantTable[];
constexpr int kConstantCount = 1;   // pi
// The first function's id; row N of the FunctionTable is kFunctionIdBase + N.
constexpr uint16_t kFunctionIdBase = 0x100;

// The VariableStore: 32 doubles, slot (name AND 31) - 1.
constexpr int kVariableCount = 32;
double* VariableSlot(int slot);
