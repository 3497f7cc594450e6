// The expression evaluator's public face: an 8-bit expression text in, a
// double and an error code out, with the variables and the angle mode that
// outlive one evaluation. Everything here is process-wide and
// single-threaded; nothing allocates.
#pragma once

#include <cstdint>

// Error codes of the last evaluation; 0 while none.
enum EvalError : int32_t {
    kEvalOk = 0,
    kEvalZeroDivide = 1,
    kEvalStoreRight = 2,   // "=:" whose right operand is no variable
    kEvalStoreLeft = 3,    // ":=" whose left operand is no variable
    kEvalUnknownSymbol = 4,
    kEvalUnknownOperator = 5,
    kEvalTooComplex = 7,   // the text needs more room than the fixed stacks
};

// Evaluates a NUL-terminated 8-bit text; resets and then sets the error code.
double EvaluateExpression(const char* text);
void SetEvalError(int32_t code);
int32_t GetEvalError();

// int32 of a double: truncated toward zero and wrapped modulo 2^32 into the
// signed range; NaN and the infinities give 0. The integer operators, "int"
// and the answer's unsigned 32-bit forms all convert through it.
int32_t ToInt32(double value);

// Angle mode: an AngleMode, degrees at start. Any value is stored; one
// outside the enumeration converts like radians.
enum AngleMode : int32_t {
    kAngleRadians = 0,
    kAngleDegrees = 1,
    kAngleGrades = 2,   // two hundred units to the full turn
};

void SetAngleMode(int32_t mode);
int32_t GetAngleMode();
double AngleIn(double angle);
double AngleOut(double radians);

// The 32 variables as the 256 bytes they occupy, slot 0 first.
unsigned char* GetVariableStore();

// Name to symbol id, whose range says what the name is: kSymbolUnknown,
// a variable below kSymbolFirstFunction (id - 1 is its slot), a function
// below kSymbolFirstConstant, a constant from there on. The low 8 bits of a
// function's or constant's id are its row in its table. MatchName is 0 when
// a name equals a table name.
constexpr uint16_t kSymbolUnknown = 0;
constexpr uint16_t kSymbolFirstFunction = 0x80;   // variables are 1..127
constexpr uint16_t kSymbolFirstConstant = 0x200;
constexpr uint16_t kSymbolRowMask = 0xFF;
uint16_t LookupSymbol(const char* name);
int MatchName(const char* name, const char* tableName);
