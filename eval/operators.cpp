// ApplyOperator: what each opcode computes, where its result goes, and
// the int32 conversion that the integer operators share.
//
// The right operand is the top value entry, the left one the entry below
// it. When the top is the bottom entry itself there is nothing below it:
// the left operand then reads as 0.0 and the result lands in the bottom
// entry, so the stack never shrinks below its bottom. A binary result
// replaces the left entry (the right one is dropped), a unary result the
// top entry; either way the entry loses its variable reference. Errors
// (codes 1 to 3) give 0.0 and let the evaluation go on.
#include <cassert>
#include <cmath>

#include "eval/evalinternal.h"

int32_t ToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    if (!std::isfinite(value)) return 0;
    double wrapped = std::fmod(std::trunc(value), 4294967296.0);   // exact
    if (wrapped < 0.0) wrapped += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(wrapped));
}

namespace {

double Bool(bool test) { return test ? 1.0 : 0.0; }

// Only the low 8 bits of a count are used; 32 and more shift everything out.
double ShiftLeft(double left, double right) {
    uint32_t n = static_cast<uint32_t>(ToInt32(right)) & 0xFF;
    if (n >= 32) return 0.0;
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(ToInt32(left)) << n));
}

double ShiftRight(double left, double right) {
    uint32_t n = static_cast<uint32_t>(ToInt32(right)) & 0xFF;
    int32_t value = ToInt32(left);
    if (n >= 32) return value < 0 ? -1.0 : 0.0;
    return static_cast<double>(value >> n);
}

// A unary result replaces the top entry.
ValueEntry* SetUnary(ValueEntry* top, double result) {
    SetValue(top, result);
    return top;
}

// The two operands of a binary operator and the entry its result replaces.
struct Operands {
    ValueEntry* leftEntry;
    double left;
    double right;
};

Operands OperandsOf(ValueEntry* top) {
    ValueEntry* bottom = g_evalScratch.values;
    if (top == bottom) return {bottom, 0.0, ValueOf(top)};
    return {top - 1, ValueOf(top - 1), ValueOf(top)};
}

// The opcodes whose computation calls out of line (the int32 conversion,
// the library's functions, the error code), division by zero among them.
// ApplyOperator hands them on here as its last act, so that its own path
// through the arithmetic calls nothing and keeps no registers across a
// call.
[[gnu::noinline]] ValueEntry* ApplyCalling(const OperatorEntry* op, ValueEntry* top) {
    unsigned opcode = op->opcode;
    const FunctionDef* function = nullptr;
    switch (opcode) {
    case kOpComplement: return SetUnary(top, static_cast<double>(~ToInt32(ValueOf(top))));
    case kOpCall:
        function = &FunctionTable[op->functionId & kSymbolRowMask];
        if (function->argCount == 1) return SetUnary(top, function->unary(ValueOf(top)));
        break;
    default: break;
    }

    auto [leftEntry, left, right] = OperandsOf(top);
    double result;
    switch (opcode) {
    case kOpAnd: result = static_cast<double>(ToInt32(left) & ToInt32(right)); break;
    case kOpOr: result = static_cast<double>(ToInt32(left) | ToInt32(right)); break;
    case kOpXor: result = static_cast<double>(ToInt32(left) ^ ToInt32(right)); break;
    case kOpShiftLeft: result = ShiftLeft(left, right); break;
    case kOpShiftRight: result = ShiftRight(left, right); break;
    case kOpDivide:
        if (right != 0.0) {
            result = left / right;
        } else {
            SetEvalError(kEvalZeroDivide);
            result = 0.0;
        }
        break;
    case kOpRemainder:
        if (right != 0.0) {
            result = std::fmod(left, right);
        } else {
            SetEvalError(kEvalZeroDivide);
            result = 0.0;
        }
        break;
    case kOpPower: result = std::pow(left, right); break;
    case kOpStoreRight:
        if (double* variable = VariableOf(top)) {
            *variable = left;
            result = left;
        } else {
            SetEvalError(kEvalStoreRight);
            result = 0.0;
        }
        break;
    case kOpStoreLeft:
        if (double* variable = top == g_evalScratch.values ? nullptr : VariableOf(leftEntry)) {
            *variable = right;
            result = right;
        } else {
            SetEvalError(kEvalStoreLeft);
            result = 0.0;
        }
        break;
    case kOpCall: result = function->argCount == 2 ? function->binary(left, right) : left; break;
    default:
        assert(false);   // ApplyOperator hands on only the opcodes above
        result = left;
        break;
    }
    SetValue(leftEntry, result);
    return leftEntry;
}

}   // namespace

ValueEntry* ApplyOperator(const OperatorEntry* op, ValueEntry* top) {
    // The operators of one operand and the comma decide here, in the same
    // switch that sends every other opcode on to the binary part.
    switch (op->opcode) {
    case kOpComma: return top;
    case kOpNot: return SetUnary(top, Bool(ValueOf(top) == 0.0));
    case kOpNegate: return SetUnary(top, -ValueOf(top));
    case kOpComplement:
    case kOpCall: return ApplyCalling(op, top);
    default: break;
    }

    auto [leftEntry, left, right] = OperandsOf(top);
    double result;
    switch (op->opcode) {
    case kOpGreater: result = Bool(left > right); break;
    case kOpLess: result = Bool(left < right); break;
    case kOpEqual: result = Bool(left == right); break;
    case kOpGreaterEqual: result = Bool(left >= right); break;
    case kOpLessEqual: result = Bool(left <= right); break;
    case kOpNotEqual: result = Bool(left != right); break;
    case kOpAdd: result = left + right; break;
    case kOpSubtract: result = left - right; break;
    case kOpMultiply: result = left * right; break;
    case kOpDivide:
        if (right == 0.0) return ApplyCalling(op, top);
        result = left / right;
        break;
    case kOpLogicalAnd: result = Bool(left != 0.0 && right != 0.0); break;
    case kOpLogicalOr: result = Bool(!(left == 0.0 && right == 0.0)); break;
    case kOpLarger: result = left <= right ? right : left; break;
    case kOpSmaller: result = left >= right ? right : left; break;
    case kOpAnd:
    case kOpOr:
    case kOpXor:
    case kOpShiftLeft:
    case kOpShiftRight:
    case kOpRemainder:
    case kOpPower:
    case kOpStoreRight:
    case kOpStoreLeft: return ApplyCalling(op, top);
    default:   // "&|", an unclosed "(" and every opcode without a computation of its own
        result = left;
        break;
    }
    SetValue(leftEntry, result);
    return leftEntry;
}
