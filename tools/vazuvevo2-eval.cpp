// vazuvevo2-eval: the calculator's evaluator on the command line.
//
// Each expression goes the calculator window's own road: UTF-8 to UTF-16,
// then EvaluateText (code page 437, EvaluateExpression), then SetAnswer in
// the display base. One evaluator serves the whole run, so variables carry
// from one expression to the next. The registry is touched only with
// --registry, and then only read: the registry layer runs read-only.
//
// Conventions of a command-line filter: --version, "--" ends the options
// (a single dash starts an expression: there are no short options), a
// failed write on standard output is exit 2, an answer is flushed as soon
// as its line is read unless standard input is a regular file, and input
// lines are read into a fixed buffer, so an endless line is refused without
// being held.
//
// Output, one line per expression, is read by other programs and so fixed:
// the answer text, or the error text when the error code is set; with
// --raw the 16 hex digits of the result's bits, a space and the code.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/calcstate.h"
#include "eval/eval.h"
#include "platform/core/registry.h"

namespace {

constexpr const char* kProgram = "vazuvevo2-eval";
constexpr const char* kVersion = "vazuvevo2-eval 2.0\n";
constexpr int kMaxExpressionUnits = 511;   // the editor's limit
// UTF-8 takes at most 4 bytes a character: a longer text is refused unread.
constexpr size_t kMaxExpressionBytes = 4 * (kMaxExpressionUnits + 1);
// One input line as kept: the longest expression and a carriage return.
constexpr size_t kLineBytes = kMaxExpressionBytes + 1;

constexpr int kExitOk = 0;
constexpr int kExitEvalError = 1;
constexpr int kExitUsage = 2;

CalcState g_state;

const char kHelp[] =
    "Usage: vazuvevo2-eval [OPTION ...] [EXPR ...]\n"
    "Evaluate each EXPR in order, or each line of standard input when no EXPR\n"
    "is given, and print one line for each: the answer in the display base, or\n"
    "the error text (\"Error:zero divide\"). Variables carry from one expression\n"
    "to the next.\n"
    "\n"
    "Options:\n"
    "  --angle rad|deg|grad   angle mode of the trigonometric functions (deg)\n"
    "  --base bin|oct|dec|hex display base of the answer (dec)\n"
    "  --raw                  print the result's IEEE 754 bits as 16 hex digits,\n"
    "                         a space and the error code, e.g. \"4008000000000000 0\"\n"
    "  --registry             start from the calculator's stored angle mode, base\n"
    "                         and variables (never written); options override them\n"
    "  --help                 show this text\n"
    "  --version              show the program's name and version\n"
    "  --                     end of options: what follows are expressions\n"
    "\n"
    "Expressions:\n"
    "  literals   12  1.5e3  .5  #FF  $hFF  $b101  $o17\n"
    "  variables  one letter a-z (case-insensitive), $, _;  a:=5  5=:a\n"
    "  operators  from tightest: function call; sign -; ~ ! !^ (power);\n"
    "             * / %; + -; << >>; = == != < > <= >= !< (larger) !> (smaller);\n"
    "             & | ^; && ||; =: :=; , (comma); all left-associative\n"
    "  functions  sin cos tan asin acos atan atan2 sinh cosh tanh asinh acosh\n"
    "             atanh (also hsin ... hatan) ln log sqrt exp pow hypot ceil\n"
    "             floor int; parentheses optional: \"sin 90 + 1\"\n"
    "  constant   pi\n"
    "\n"
    "Exit status: 0 when no expression set an error code, 1 when any did or\n"
    "an expression longer than 511 characters was refused, 2 for a usage error,\n"
    "unreadable input or output that could not be written.\n";

int UsageError(const char* message, const char* detail) {
    std::fprintf(stderr, "%s: %s%s\nTry '%s --help'.\n", kProgram, message, detail, kProgram);
    return kExitUsage;
}

void PrintWide(LPCWSTR text) {
    char out[4 * kAnswerTextSize];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr) <= 0) out[0] = 0;
    std::fputs(out, stdout);
    std::fputc('\n', stdout);
}

bool Refuse(const char* where) {
    std::fprintf(stderr, "%s: %s: expression longer than %d characters, not evaluated\n", kProgram, where,
                 kMaxExpressionUnits);
    return false;
}

// Evaluates one UTF-8 expression and prints its line; false when it set an
// error code or was refused.
bool EvaluateOne(const char* text, size_t length, bool raw, const char* where) {
    if (length > kMaxExpressionBytes) return Refuse(where);
    int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
    if (units > kMaxExpressionUnits) return Refuse(where);
    WCHAR wide[kMaxExpressionUnits + 1];
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide, units);
    wide[units > 0 ? units : 0] = 0;

    double value = EvaluateText(&g_state, wide);
    int32_t code = GetEvalError();
    if (raw) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::printf("%016" PRIx64 " %" PRId32 "\n", bits, code);
    } else {
        SetAnswer(&g_state, value);
        LPCWSTR error = ErrorText(&g_state);
        PrintWide(error ? error : g_state.answerText);
    }
    return code == kEvalOk;
}

bool ParseAngle(const char* name, int32_t* mode) {
    static const char* const kNames[] = {"rad", "deg", "grad"};
    for (int32_t i = 0; i < 3; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            *mode = i;
            return true;
        }
    }
    return false;
}

bool ParseBase(const char* name, int32_t* base) {
    static const char* const kNames[] = {"bin", "oct", "dec", "hex"};
    for (int32_t i = 0; i < 4; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            *base = i;
            return true;
        }
    }
    return false;
}

// Standard output as it stands: false, with one line on stderr, once a
// write has failed.
bool OutputWritten(bool flush) {
    if ((flush && std::fflush(stdout) != 0) || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write standard output (%s)\n", kProgram, std::strerror(errno));
        return false;
    }
    return true;
}

// Prints a fixed text (--help, --version) and ends the run.
int PrintAndExit(const char* text) {
    std::fputs(text, stdout);
    return OutputWritten(true) ? kExitOk : kExitUsage;
}

// One line of standard input into line (kLineBytes), without its newline.
// False at the end of input with nothing read. A line longer than the
// buffer is read to its end and dropped: *overlong is set.
bool ReadLine(char* line, size_t* length, bool* overlong) {
    size_t kept = 0;
    bool any = false;
    *overlong = false;
    int c;
    while ((c = getc_unlocked(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (kept < kLineBytes)
            line[kept++] = static_cast<char>(c);
        else
            *overlong = true;
    }
    *length = kept;
    return any;
}

}   // namespace

int main(int argc, char** argv) {
    bool raw = false;
    bool registry = false;
    int32_t angle = -1;   // -1: not given
    int32_t base = -1;
    std::vector<const char*> expressions;

    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || std::strncmp(arg, "--", 2) != 0) {
            expressions.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            return PrintAndExit(kHelp);
        } else if (std::strcmp(arg, "--version") == 0) {
            return PrintAndExit(kVersion);
        } else if (std::strcmp(arg, "--raw") == 0) {
            raw = true;
        } else if (std::strcmp(arg, "--registry") == 0) {
            registry = true;
        } else if (std::strncmp(arg, "--angle", 7) == 0 && (arg[7] == 0 || arg[7] == '=')) {
            const char* value = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) return UsageError("--angle needs rad, deg or grad", "");
            if (!ParseAngle(value, &angle)) return UsageError("--angle must be rad, deg or grad, not ", value);
        } else if (std::strncmp(arg, "--base", 6) == 0 && (arg[6] == 0 || arg[6] == '=')) {
            const char* value = arg[6] == '=' ? arg + 7 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) return UsageError("--base needs bin, oct, dec or hex", "");
            if (!ParseBase(value, &base)) return UsageError("--base must be bin, oct, dec or hex, not ", value);
        } else {
            return UsageError("unknown option ", arg);
        }
    }

    CalcStateReset(&g_state);
    if (registry) {
        RegistrySetReadOnly(true);
        LoadSettings(&g_state);
    }
    if (angle >= 0) SetAngleMode(angle);
    if (base >= 0) g_state.displayBase = base;

    bool allClean = true;
    if (!expressions.empty()) {
        for (size_t i = 0; i < expressions.size(); ++i) {
            std::string where = "argument " + std::to_string(i + 1);
            allClean &= EvaluateOne(expressions[i], std::strlen(expressions[i]), raw, where.c_str());
            if (!OutputWritten(false)) return kExitUsage;
        }
    } else {
        // A terminal, a pipe or a FIFO waits for each answer before the
        // next line comes; a file is read through as fast as it goes.
        struct stat input;
        bool eachLine = fstat(STDIN_FILENO, &input) != 0 || !S_ISREG(input.st_mode);
        char line[kLineBytes];
        size_t length;
        bool overlong;
        long number = 0;
        while (ReadLine(line, &length, &overlong)) {
            ++number;
            if (length > 0 && line[length - 1] == '\r') --length;
            std::string where = "line " + std::to_string(number);
            if (overlong)
                allClean &= Refuse(where.c_str());
            else
                allClean &= EvaluateOne(line, length, raw, where.c_str());
            if (!OutputWritten(eachLine)) return kExitUsage;
        }
        if (std::ferror(stdin) != 0) {
            std::fprintf(stderr, "%s: cannot read standard input\n", kProgram);
            std::fflush(stdout);
            return kExitUsage;
        }
    }
    if (!OutputWritten(true)) return kExitUsage;
    return allClean ? kExitOk : kExitEvalError;
}
