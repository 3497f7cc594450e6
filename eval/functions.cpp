// The FunctionTable, each row's computation, and the AngleMode that the
// trigonometric rows obey.
//
// A function's id is kFunctionIdBase (0x100) plus its row, so (id AND
// kSymbolRowMask) finds the row for a call (a static_assert holds each row
// to it); "pi" is the one constant row and reads entry 0 of the
// ConstantTable. The angle conversions use four fixed factors whose bit
// patterns are part of the results: in degrees cos 90 is
// 6.123233995736766e-17, nothing is rounded or snapped.
#include <bit>
#include <cmath>

#include "eval/evalinternal.h"

namespace {

int32_t g_angleMode = kAngleDegrees;   // until the settings say otherwise

const double kRadiansPerDegree = std::bit_cast<double>(0x3F91DF46A2529D39ull);   // pi/180
const double kRadiansPerGrade = std::bit_cast<double>(0x3FA015BF9217271Aull);    // pi/100
const double kDegreesPerRadian = std::bit_cast<double>(0x404CA5DC1A63C1F8ull);   // 180/pi
const double kGradesPerRadian = std::bit_cast<double>(0x403FD4BBAB8B494Dull);    // 100/pi, 100 * (1/pi)

double Sin(double a) { return std::sin(AngleIn(a)); }
double Cos(double a) { return std::cos(AngleIn(a)); }
double Tan(double a) { return std::tan(AngleIn(a)); }
double Asin(double a) { return AngleOut(std::asin(a)); }
double Acos(double a) { return AngleOut(std::acos(a)); }
double Atan(double a) { return AngleOut(std::atan(a)); }
double Ln(double a) { return std::log(a); }
double Log(double a) { return std::log10(a); }
double Sqrt(double a) { return std::sqrt(a); }
double Ceil(double a) { return std::ceil(a); }
double Floor(double a) { return std::floor(a); }
double Sinh(double a) { return std::sinh(a); }
double Cosh(double a) { return std::cosh(a); }
double Tanh(double a) { return std::tanh(a); }
double Asinh(double a) { return std::asinh(a); }
double Acosh(double a) { return std::acosh(a); }
double Atanh(double a) { return std::atanh(a); }
double Exp(double a) { return std::exp(a); }
double Pow(double a, double b) { return std::pow(a, b); }
double Atan2(double a, double b) { return AngleOut(std::atan2(a, b)); }
double Hypot(double a, double b) { return std::hypot(a, b); }
double Int(double a) { return static_cast<double>(ToInt32(a)); }

}   // namespace

constexpr FunctionDef FunctionTable[] = {
    {"sin", 0x100, 1, Sin, nullptr},     {"cos", 0x101, 1, Cos, nullptr},     {"tan", 0x102, 1, Tan, nullptr},
    {"asin", 0x103, 1, Asin, nullptr},   {"acos", 0x104, 1, Acos, nullptr},   {"atan", 0x105, 1, Atan, nullptr},
    {"ln", 0x106, 1, Ln, nullptr},       {"log", 0x107, 1, Log, nullptr},     {"sqrt", 0x108, 1, Sqrt, nullptr},
    {"ceil", 0x109, 1, Ceil, nullptr},   {"floor", 0x10A, 1, Floor, nullptr}, {"sinh", 0x10B, 1, Sinh, nullptr},
    {"cosh", 0x10C, 1, Cosh, nullptr},   {"tanh", 0x10D, 1, Tanh, nullptr},   {"asinh", 0x10E, 1, Asinh, nullptr},
    {"acosh", 0x10F, 1, Acosh, nullptr}, {"atanh", 0x110, 1, Atanh, nullptr}, {"exp", 0x111, 1, Exp, nullptr},
    {"pow", 0x112, 2, nullptr, Pow},     {"atan2", 0x113, 2, nullptr, Atan2}, {"hypot", 0x114, 2, nullptr, Hypot},
    {"int", 0x115, 1, Int, nullptr},     {"hsin", 0x116, 1, Sinh, nullptr},   {"hcos", 0x117, 1, Cosh, nullptr},
    {"htan", 0x118, 1, Tanh, nullptr},   {"hasin", 0x119, 1, Asinh, nullptr}, {"hacos", 0x11A, 1, Acosh, nullptr},
    {"hatan", 0x11B, 1, Atanh, nullptr}, {"pi", 0x200, 0, nullptr, nullptr},  {nullptr, 0, 0, nullptr, nullptr},
};

namespace {

// A function's id is its row after kFunctionIdBase; a constant's low 8 bits
// are its row in the ConstantTable.
constexpr bool EveryRowMatchesItsId() {
    for (int row = 0; FunctionTable[row].name != nullptr; row++) {
        const FunctionDef& f = FunctionTable[row];
        if (f.id < kSymbolFirstConstant) {
            if (f.id != kFunctionIdBase + row) return false;
            if ((f.argCount == 1) != (f.unary != nullptr) || (f.argCount == 2) != (f.binary != nullptr)) return false;
        } else if ((f.id & kSymbolRowMask) >= kConstantCount || f.argCount != 0) {
            return false;
        }
    }
    return true;
}
static_assert(EveryRowMatchesItsId(), "each FunctionTable row carries the id that leads back to it");

}   // namespace

void SetAngleMode(int32_t mode) { g_angleMode = mode; }

int32_t GetAngleMode() { return g_angleMode; }

double AngleIn(double angle) {
    if (g_angleMode == kAngleDegrees) return angle * kRadiansPerDegree;
    if (g_angleMode == kAngleGrades) return angle * kRadiansPerGrade;
    return angle;
}

double AngleOut(double radians) {
    if (g_angleMode == kAngleDegrees) return radians * kDegreesPerRadian;
    if (g_angleMode == kAngleGrades) return radians * kGradesPerRadian;
    return radians;
}
