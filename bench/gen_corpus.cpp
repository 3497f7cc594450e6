// gen_corpus: writes a corpus of fresh expressions, one a line, from a
// fixed seed, so that every run of the command-line benchmark and of the
// output guard sees the same texts.
//
//   gen_corpus SEED COUNT OURS MUPARSER [CALLS]
//   gen_corpus --wild SEED COUNT OURS
//
// Plain mode writes each expression twice, in our syntax to OURS and in
// muparser's to MUPARSER: only kinds that both languages read the same way
// (decimal and hexadecimal literals, + - * /, the sign, comparisons in
// parentheses, parentheses, the functions both have in radians, variables
// and whole-line stores). CALLS, when given, lists for each line the
// mathematical functions it calls in radians, as "name:argument-bits":
// the libm work of the line alone, for the floor of
// the in-process benchmark. The generator evaluates each expression as it
// builds it, with the same double operations, and steers clear of what
// would make the two programs print differently: division by (near) zero,
// arguments outside a function's domain, results beyond 1e12, decimal
// literals whose running-factor value is not the nearest double, and the
// shapes that muparser's bytecode optimizer re-associates (a variable
// combined with a constant, combined again with a constant or variable).
//
// --wild writes our syntax only: every token kind the scanner knows, the
// whole operator table, unknown names and operators, blanks of every kind,
// and non-ASCII UTF-8. It guards the evaluator's output, not the peer's.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::mt19937_64 g_random;

// 0 .. n-1, the same on every platform (no distribution object).
int Pick(int n) { return static_cast<int>(g_random() % static_cast<uint64_t>(n)); }
bool Chance(int percent) { return Pick(100) < percent; }

// ---------------------------------------------------------------- plain mode

// What muparser's optimizer makes of a subexpression: a folded constant, a
// bare variable, a variable combined with constants (which it rewrites as
// var * m + c), or anything else.
enum Shape { kConst, kVar, kVarMul, kOther };

struct Node {
    std::string ours;
    std::string mu;
    double value;
    Shape shape;
    bool valid;
    std::string calls;   // the mathematical functions it calls, "name:argument-bits "
};

constexpr const char kVariables[] = "abcxyzuv";
constexpr int kVariableCount = 8;
double g_values[kVariableCount];

// The value our scanner gives a decimal literal: digits times 10, the
// fraction by a running factor of 0.1, the exponent by pow.
double ScanLikeOurs(const char* text) {
    double u = 0.0;
    while (*text >= '0' && *text <= '9') u = u * 10.0 + (*text++ & 15);
    if (*text == '.') {
        ++text;
        double t = 0.1;
        while (*text >= '0' && *text <= '9') {
            u = ((*text++ & 15) * t) + u;
            t = t * 0.1;
        }
    }
    if (*text == 'e') {
        ++text;
        double s = 1.0;
        if (*text == '-') {
            s = -1.0;
            ++text;
        }
        double e = 0.0;
        while (*text >= '0' && *text <= '9') e = e * 10.0 + (*text++ & 15);
        u = std::pow(10.0, e * s) * u;
    }
    return u;
}

std::string Digits(int count, bool leadingNonZero) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + (i == 0 && leadingNonZero ? 1 + Pick(9) : Pick(10)));
    return s;
}

Node Literal() {
    for (;;) {
        int kind = Pick(10);
        if (kind < 2) {   // hexadecimal
            const char* hex = "0123456789ABCDEF";
            int digits = 1 + Pick(4);
            std::string d;
            d += hex[1 + Pick(15)];
            for (int i = 1; i < digits; ++i) d += hex[Pick(16)];
            double v = static_cast<double>(std::strtoul(d.c_str(), nullptr, 16));
            return {(Chance(50) ? "#" : "$h") + d, "0x" + d, v, kConst, true, ""};
        }
        std::string text;
        if (kind < 5) {
            text = Digits(1 + Pick(3), true);
        } else if (kind < 9) {
            // Each draw in a statement of its own, so every compiler makes
            // them in the same order (the order of the recorded corpora).
            int fractionDigits = 1 + Pick(3);
            std::string fraction = Digits(fractionDigits, false);
            bool leadingNonZero = Chance(70);
            int wholeDigits = 1 + Pick(2);
            text = Digits(wholeDigits, leadingNonZero) + "." + fraction;
        } else {
            int exponent = 1 + Pick(6);
            bool negative = Chance(50);
            int fractionDigits = 1 + Pick(2);
            std::string fraction = Digits(fractionDigits, false);
            text = Digits(1, true) + "." + fraction + "e" + (negative ? "-" : "") + std::to_string(exponent);
        }
        double ours = ScanLikeOurs(text.c_str());
        double nearest = std::strtod(text.c_str(), nullptr);
        if (ours != nearest || ours == 0.0) continue;
        return {text, text, ours, kConst, true, ""};
    }
}

Node Variable() {
    int i = Pick(kVariableCount);
    std::string name(1, kVariables[i]);
    return {name, name, g_values[i], kVar, true, ""};
}

Node Expression(int budget);

struct FunctionRow {
    const char* name;
    double (*compute)(double);
    double lowest, highest;   // the argument's allowed range
};

const FunctionRow kFunctions[] = {
    {"sin", std::sin, -1e6, 1e6},     {"cos", std::cos, -1e6, 1e6},    {"tan", std::tan, -1e6, 1e6},
    {"asin", std::asin, -1.0, 1.0},   {"acos", std::acos, -1.0, 1.0},  {"atan", std::atan, -1e12, 1e12},
    {"sinh", std::sinh, -20.0, 20.0}, {"cosh", std::cosh, -20, 20},    {"tanh", std::tanh, -1e12, 1e12},
    {"exp", std::exp, -20.0, 20.0},   {"sqrt", std::sqrt, 1e-9, 1e12}, {"ln", std::log, 1e-9, 1e12},
};
constexpr int kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

// One call of row index on argument, as the calls file lists it.
std::string CallRecord(int index, double argument) {
    char text[32];
    std::snprintf(text, sizeof text, "%s:%016llx ", kFunctions[index].name,
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(argument)));
    return text;
}

Node Call(int budget) {
    int index = Pick(kFunctionCount);
    const FunctionRow& f = kFunctions[index];
    Node arg = Expression(budget);
    if (!arg.valid || arg.value < f.lowest || arg.value > f.highest) {
        // sin and cos bring any argument into the range of the arc functions
        if (f.lowest == -1.0 && arg.valid && std::fabs(arg.value) < 1e6) {
            const char* inner = Chance(50) ? "sin" : "cos";
            int innerIndex = inner[0] == 's' ? 0 : 1;
            arg = {std::string(inner) + "(" + arg.ours + ")",
                   std::string(inner) + "(" + arg.mu + ")",
                   kFunctions[innerIndex].compute(arg.value),
                   arg.shape == kConst ? kConst : kOther,
                   true,
                   arg.calls + CallRecord(innerIndex, arg.value)};
        } else {
            return {"", "", 0.0, kOther, false, ""};
        }
    }
    return {std::string(f.name) + "(" + arg.ours + ")",
            std::string(f.name) + "(" + arg.mu + ")",
            f.compute(arg.value),
            arg.shape == kConst ? kConst : kOther,
            true,
            arg.calls + CallRecord(index, arg.value)};
}

Node Primary(int budget) {
    int kind = Pick(budget > 1 ? 10 : 6);
    Node n;
    if (kind < 3) {
        n = Literal();
    } else if (kind < 6) {
        n = Variable();
    } else if (kind < 8) {
        n = Call(budget - 1);
    } else {
        n = Expression(budget - 1);
        n.ours = "(" + n.ours + ")";
        n.mu = "(" + n.mu + ")";
    }
    if (n.valid && Chance(8)) {
        n.ours = "-" + n.ours;
        n.mu = "-" + n.mu;
        n.value = -n.value;
        if (n.shape == kVar) n.shape = kVarMul;
    }
    return n;
}

// The shape of "left op right" for + - * /, or invalid when muparser's
// optimizer would compute it in another order than we do.
bool Combine(Shape left, Shape right, Shape* out) {
    if (left == kConst && right == kConst) {
        *out = kConst;
        return true;
    }
    bool leftVar = left == kVar || left == kVarMul;
    bool rightVar = right == kVar || right == kVarMul;
    if ((left == kVarMul && right != kOther) || (right == kVarMul && left != kOther)) return false;
    if (leftVar && rightVar) return false;   // a + a and the like are folded to a * 2
    if ((left == kVar && right == kConst) || (left == kConst && right == kVar)) {
        *out = kVarMul;
        return true;
    }
    *out = kOther;
    return true;
}

Node Binary(const Node& left, char op, const Node& right) {
    Node n{"", "", 0.0, kOther, false, ""};
    if (!left.valid || !right.valid) return n;
    switch (op) {
    case '+': n.value = left.value + right.value; break;
    case '-': n.value = left.value - right.value; break;
    case '*': n.value = left.value * right.value; break;
    default:
        if (std::fabs(right.value) < 1e-3) return n;
        n.value = left.value / right.value;
        break;
    }
    if (!(std::fabs(n.value) < 1e12) || n.value == 0.0) return n;
    if (!Combine(left.shape, right.shape, &n.shape)) return n;
    const char* gap = Chance(40) ? " " : "";
    n.ours = left.ours + gap + op + gap + right.ours;
    n.mu = left.mu + gap + op + gap + right.mu;
    n.calls = left.calls + right.calls;
    n.valid = true;
    return n;
}

// One operand and up to two more, joined left to right (like both parsers)
// by the first operator (percent of the time) or the second.
Node Chain(int budget, Node (*operand)(int), char first, char second, int percent) {
    Node n = operand(budget);
    int more = Pick(3);
    for (int i = 0; i < more && n.valid; ++i) {
        char op = Chance(percent) ? first : second;
        Node next;
        for (int tries = 0; tries < 8; ++tries) {
            next = Binary(n, op, operand(budget));
            if (next.valid) break;
        }
        if (!next.valid) break;
        n = next;
    }
    return n;
}

Node Term(int budget) { return Chain(budget, Primary, '*', '/', 60); }
Node Sum(int budget) { return Chain(budget, Term, '+', '-', 50); }

// A sum, or a comparison of two sums in parentheses (its 0 or 1 can take
// part in arithmetic around it).
Node Expression(int budget) {
    if (budget <= 0 || !Chance(12)) return Sum(budget);
    static const char* const kComparisons[] = {"<", ">", "<=", ">=", "==", "!="};
    const char* op = kComparisons[Pick(6)];
    Node left = Sum(budget - 1);
    Node right = Sum(budget - 1);
    if (!left.valid || !right.valid) return {"", "", 0.0, kOther, false, ""};
    double l = left.value, r = right.value;
    bool result = op[0] == '<'   ? (op[1] ? l <= r : l < r)
                  : op[0] == '>' ? (op[1] ? l >= r : l > r)
                  : op[0] == '=' ? l == r
                                 : l != r;
    std::string ours = "(" + left.ours + " " + op + " " + right.ours + ")";
    std::string mu = "(" + left.mu + " " + op + " " + right.mu + ")";
    return {ours,
            mu,
            result ? 1.0 : 0.0,
            left.shape == kConst && right.shape == kConst ? kConst : kOther,
            true,
            left.calls + right.calls};
}

bool PlainLine(std::string* ours, std::string* mu, std::string* calls, long index) {
    if (index < kVariableCount || Chance(5)) {
        int v = index < kVariableCount ? static_cast<int>(index) : Pick(kVariableCount);
        Node value = index < kVariableCount ? Literal() : Sum(2);
        if (!value.valid || std::fabs(value.value) < 1e-3 || std::fabs(value.value) > 1e6) return false;
        g_values[v] = value.value;
        *ours = std::string(1, kVariables[v]) + " := " + value.ours;
        *mu = std::string(1, kVariables[v]) + " = " + value.mu;
        *calls = value.calls;
        return true;
    }
    Node n = Expression(Chance(62) ? 3 : 2);
    if (!n.valid || n.ours.size() < 12 || n.ours.size() > 160) return false;
    *ours = n.ours;
    *mu = n.mu;
    *calls = n.calls;
    return true;
}

// ---------------------------------------------------------------- wild mode

const char* const kWildTokens[] = {
    "0",
    "7",
    "42",
    "3.25",
    ".5",
    "5.",
    ".",
    "1.5e3",
    "2E+2",
    "1e-",
    "2e",
    "0.3",
    "123456789012345678901234",
    "1e308",
    "1e-320",
    "#FF",
    "#ff",
    "$hFF",
    "$HfF",
    "#1G",
    "#",
    "$b101",
    "$B11",
    "$b12",
    "$b",
    "$o17",
    "$o19",
    "$O7",
    "$o",
    "a",
    "B",
    "z",
    "$",
    "_",
    "@",
    "x1",
    "ab",
    "si",
    "sinx",
    "sin90",
    "$x",
    "pi",
    "PI",
    "Pi",
    "sin",
    "COS",
    "Tan",
    "asin",
    "acos",
    "atan",
    "atan2",
    "ln",
    "log",
    "sqrt",
    "ceil",
    "floor",
    "sinh",
    "cosh",
    "tanh",
    "asinh",
    "acosh",
    "atanh",
    "exp",
    "pow",
    "hypot",
    "int",
    "hsin",
    "hcos",
    "htan",
    "hasin",
    "hacos",
    "hatan",
    "averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname",
    "~",
    "!",
    "!^",
    "*",
    "/",
    "%",
    "+",
    "-",
    "<<",
    ">>",
    "=",
    "==",
    "!=",
    "<",
    ">",
    "<=",
    ">=",
    "!<",
    "!>",
    "&",
    "|",
    "^",
    "&|",
    "&&",
    "||",
    "=:",
    ":=",
    ")",
    ",",
    "(",
    "(",
    "(",
    "?",
    ";",
    "\\",
    "\"",
    "'",
    "`",
    "{",
    "}",
    "[",
    "]",
    "\x1a",
    "\t",
    "\r",
    " ",
    "  ",
    "\xc3\xa9",
    "\xe2\x82\xac",
    "\xf0\x9d\x84\x9e",
    "\xc3",
    "\xe2\x82",
    "\xff",
    "\xce\xb1",
    "\xc2\xb2",
};
constexpr int kWildCount = sizeof kWildTokens / sizeof kWildTokens[0];

std::string WildLine() {
    std::string line;
    int tokens = Pick(24);
    for (int i = 0; i < tokens && line.size() < 300; ++i) {
        line += kWildTokens[Pick(kWildCount)];
        if (Chance(30)) line += ' ';
    }
    return line;
}

}   // namespace

int main(int argc, char** argv) {
    bool wild = argc > 1 && std::strcmp(argv[1], "--wild") == 0;
    int first = wild ? 2 : 1;
    int given = argc - first;
    if (wild ? given != 3 : (given != 4 && given != 5)) {
        std::fprintf(stderr,
                     "usage: gen_corpus SEED COUNT OURS MUPARSER [CALLS]\n"
                     "       gen_corpus --wild SEED COUNT OURS\n");
        return 2;
    }
    g_random.seed(std::strtoull(argv[first], nullptr, 10));
    long count = std::strtol(argv[first + 1], nullptr, 10);
    FILE* ours = std::fopen(argv[first + 2], "wb");
    FILE* mu = wild ? nullptr : std::fopen(argv[first + 3], "wb");
    FILE* calls = given == 5 ? std::fopen(argv[first + 4], "wb") : nullptr;
    if (!ours || (!wild && !mu) || (given == 5 && !calls)) {
        std::fprintf(stderr, "gen_corpus: cannot write the corpus\n");
        return 2;
    }
    for (long i = 0; i < count; ++i) {
        if (wild) {
            std::string line = WildLine();
            std::fprintf(ours, "%s\n", line.c_str());
            continue;
        }
        std::string o, m, c;
        while (!PlainLine(&o, &m, &c, i)) {
        }
        std::fprintf(ours, "%s\n", o.c_str());
        std::fprintf(mu, "%s\n", m.c_str());
        if (calls) std::fprintf(calls, "%s\n", c.c_str());
    }
    bool fine = std::fclose(ours) == 0;
    if (mu) fine &= std::fclose(mu) == 0;
    if (calls) fine &= std::fclose(calls) == 0;
    return fine ? 0 : 2;
}
