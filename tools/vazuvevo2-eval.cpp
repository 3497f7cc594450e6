// vazuvevo2-eval: the calculator's evaluator on the command line.
//
// Each expression goes the calculator window's own road: UTF-8 to UTF-16,
// then EvaluateText (code page 437, EvaluateExpression), then the answer
// text of SetAnswer in the display base; an ASCII line, the same bytes in
// all three forms, skips the conversions. One evaluator serves the whole
// run, so variables carry from one expression to the next. The registry is touched only with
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
// --raw the 16 hex digits of the result's bits, a space and the code. An
// expression refused for its length gets "Error:too long" (raw: zero bits
// and code 8), so every line read has its line out.
//
// At a terminal with no expression given (and no --raw) the run is an
// interactive session instead (eval_interactive.cpp), which evaluates each
// line through the same EvaluateOne.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/calcstate.h"
#include "eval/eval.h"
#include "platform/core/environment.h"
#include "platform/core/program_name.h"
#include "platform/core/registry.h"
#include "tools/eval_cli.h"
#include "tools/eval_interactive.h"

CalcState g_state;

namespace {

constexpr const char* kVersion = "vazuvevo2-eval 2.0\n";
constexpr int kMaxExpressionUnits = 511;   // the editor's limit
// UTF-8 takes at most 4 bytes a character: a longer text is refused unread.
constexpr size_t kMaxExpressionBytes = 4 * (kMaxExpressionUnits + 1);
// One input line as kept: the longest expression and a carriage return.
constexpr size_t kLineBytes = kMaxExpressionBytes + 1;

const char kUsageHelp[] =
    "Usage: vazuvevo2-eval [OPTION ...] [EXPR ...]\n"
    "Evaluate each EXPR in order, or each line of standard input when no EXPR\n"
    "is given, and print one line for each: the answer in the display base, or\n"
    "the error text (\"Error:zero divide\"); an expression longer than 511\n"
    "characters is not evaluated and prints \"Error:too long\". Variables carry\n"
    "from one expression to the next.\n"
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
    "At a terminal, with no EXPR and without --raw, it runs interactively: a\n"
    "prompt of the angle and base letters (\"D D> \"), line editing, a history\n"
    "of earlier lines, Tab completion of function names, and the commands\n"
    ":base, :angle, :vars, :help and :quit (type :help).\n"
    "\n";

}   // namespace

// Also the interactive session's :help.
const char kExpressionHelp[] =
    "Expressions:\n"
    "  literals   12  1.5e3  .5  #FF  $hFF  $b101  $o17\n"
    "  variables  one letter a-z (case-insensitive), $, _;  a:=5  5=:a\n"
    "  operators  from tightest: function call; sign -; ~ ! !^ (power);\n"
    "             * / %; + -; << >>; = == != < > <= >= !< (larger) !> (smaller);\n"
    "             & | ^; && ||; =: :=; , (comma); all left-associative\n"
    "  functions  sin cos tan asin acos atan atan2 sinh cosh tanh asinh acosh\n"
    "             atanh (also hsin ... hatan) ln log sqrt exp pow hypot ceil\n"
    "             floor int; parentheses optional: \"sin 90 + 1\"\n"
    "  constant   pi\n";

namespace {

const char kExitHelp[] =
    "\n"
    "Exit status: 0 when no expression set an error code, 1 when any did or\n"
    "an expression longer than 511 characters was refused, 2 for a usage error,\n"
    "unreadable input or output that could not be written.\n";

const char kHelpEnvironment[] = "\nEnvironment (each variable, the values it takes, what it does):\n";

int UsageError(const char* message, const char* detail) {
    std::fprintf(stderr, "%s: %s%s\nTry '%s --help'.\n", kProgram, message, detail, kProgram);
    return kExitUsage;
}

// The 16 hex digits of the result's bits, a space and the error code.
int FormatRaw(double value, int32_t code, char* out) {
    static const char kHex[] = "0123456789abcdef";
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 15; i >= 0; --i, bits >>= 4) out[i] = kHex[bits & 15];
    out[16] = ' ';
    char* end = std::to_chars(out + 17, out + 32, code).ptr;
    return static_cast<int>(end - out);
}

// The line of one evaluation into out (at least 4 * kAnswerTextSize bytes),
// with its line feed: the answer text in the display base, or the error
// text, or the raw form.
int FormatLine(double value, bool raw, char* out) {
    int32_t code = GetEvalError();
    int length;
    if (raw) {
        length = FormatRaw(value, code, out);
    } else if (code != kEvalOk) {
        g_state.answer = value;
        length = WideCharToMultiByte(CP_UTF8, 0, ErrorText(&g_state), -1, out, 4 * kAnswerTextSize, nullptr, nullptr);
        length = length > 0 ? length - 1 : 0;   // without the terminator
    } else {
        g_state.answer = value;
        length = FormatAnswerBytes(value, g_state.displayBase, out);
    }
    out[length++] = '\n';
    return length;
}

// Whether no byte has its high bit set, eight bytes at a time.
bool IsAscii(const char* text, size_t length) {
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        high |= word;
    }
    for (; i < length; ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

// The line that stands for an expression refused for its length, so that
// the output still has one line for each one read. Written here, not by the
// evaluator: its error codes end at kEvalTooComplex, and this code, one past
// them, belongs to the command line alone.
constexpr char kTooLongLine[] = "Error:too long\n";
constexpr char kTooLongRawLine[] = "0000000000000000 8\n";

// Says on stderr why the expression was not evaluated, prints its line, and
// is false, like an evaluation that set an error code.
bool Refuse(Source where, bool raw) {
    std::fprintf(stderr, "%s: %s %ld: expression longer than %d characters, not evaluated\n", kProgram, where.kind,
                 where.number, kMaxExpressionUnits);
    if (raw)
        std::fwrite(kTooLongRawLine, 1, sizeof kTooLongRawLine - 1, stdout);
    else
        std::fwrite(kTooLongLine, 1, sizeof kTooLongLine - 1, stdout);
    return false;
}

}   // namespace

// Evaluates one UTF-8 expression and prints its line; false when it set an
// error code or was refused (its line then says so).
//
// An ASCII line (the usual case) is the same text in UTF-8, UTF-16 and code
// page 437, so it is copied once, in the pass that checks it, and handed to
// the evaluator as it is: exactly what EvaluateText would pass on after its
// two conversions. Any other line takes the calculator's road: UTF-16, then
// EvaluateText.
bool EvaluateOne(const char* text, size_t length, bool raw, Source where) {
    char bytes[kMaxExpressionUnits + 1];
    bool ascii = length <= static_cast<size_t>(kMaxExpressionUnits);
    if (ascii) {
        std::memcpy(bytes, text, length);
        ascii = IsAscii(bytes, length);
    }
    double value;
    if (ascii) {
        bytes[length] = 0;
        value = EvaluateExpression(bytes);
    } else {
        if (length > kMaxExpressionBytes) return Refuse(where, raw);
        WCHAR wide[kMaxExpressionUnits + 1];
        int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide, kMaxExpressionUnits);
        if (units == 0) return Refuse(where, raw);   // more than 511 units: no room was enough
        wide[units] = 0;
        value = EvaluateText(&g_state, wide);
    }
    char line[4 * kAnswerTextSize + 2];
    std::fwrite(line, 1, static_cast<size_t>(FormatLine(value, raw, line)), stdout);
    return GetEvalError() == kEvalOk;
}

bool ParseMode(const ModeName* table, int count, const char* name, int32_t* value) {
    for (int32_t i = 0; i < count; ++i) {
        if (std::strcmp(name, table[i].word) == 0) {
            *value = i;
            return true;
        }
    }
    return false;
}

bool OutputWritten(bool flush) {
    if ((flush && std::fflush(stdout) != 0) || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write standard output (%s)\n", kProgram, std::strerror(errno));
        return false;
    }
    return true;
}

namespace {

// Prints fixed texts (--help, --version) and ends the run.
int PrintAndExit(const char* text, const char* more = "", const char* last = "") {
    std::fputs(text, stdout);
    std::fputs(more, stdout);
    std::fputs(last, stdout);
    return OutputWritten(true) ? kExitOk : kExitUsage;
}

// Standard input in blocks, so that a line is cut out with memchr and one
// copy instead of being read a byte at a time.
struct InputBuffer {
    char bytes[1 << 16];
    size_t start;   // the first byte not yet taken
    size_t end;
    bool ended;    // read returned 0: no more input, not asked again
    bool failed;   // read failed
};

InputBuffer g_input;

bool RefillInput() {
    if (g_input.ended || g_input.failed) return false;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, g_input.bytes, sizeof g_input.bytes);
        if (n > 0) {
            g_input.start = 0;
            g_input.end = static_cast<size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            g_input.ended = true;
        } else {
            g_input.failed = true;
        }
        return false;
    }
}

// One line of standard input into line (kLineBytes), without its newline.
// False at the end of input with nothing read. A line longer than the
// buffer is read to its end and dropped: *overlong is set.
bool ReadLine(char* line, size_t* length, bool* overlong) {
    size_t kept = 0;
    bool any = false;
    *overlong = false;
    while (g_input.start < g_input.end || RefillInput()) {
        const char* from = g_input.bytes + g_input.start;
        size_t available = g_input.end - g_input.start;
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', available));
        size_t take = newline ? static_cast<size_t>(newline - from) : available;
        size_t room = kLineBytes - kept;
        size_t copy = take < room ? take : room;
        std::memcpy(line + kept, from, copy);
        kept += copy;
        if (take > room) *overlong = true;
        any = true;
        g_input.start += take + (newline ? 1 : 0);
        if (newline) break;
    }
    *length = kept;
    return any;
}

}   // namespace

int main(int argc, char** argv) {
    SetProgramName(kProgram);   // what the registry reports with --registry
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
            return PrintAndExit(kUsageHelp, kExpressionHelp,
                                (kExitHelp + std::string(kHelpEnvironment) + EnvironmentHelpText(kReadByEval)).c_str());
        } else if (std::strcmp(arg, "--version") == 0) {
            return PrintAndExit(kVersion);
        } else if (std::strcmp(arg, "--raw") == 0) {
            raw = true;
        } else if (std::strcmp(arg, "--registry") == 0) {
            registry = true;
        } else if (std::strncmp(arg, "--angle", 7) == 0 && (arg[7] == 0 || arg[7] == '=')) {
            const char* value = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) return UsageError("--angle needs rad, deg or grad", "");
            if (!ParseMode(kAngleNames, kAngleCount, value, &angle))
                return UsageError("--angle must be rad, deg or grad, not ", value);
        } else if (std::strncmp(arg, "--base", 6) == 0 && (arg[6] == 0 || arg[6] == '=')) {
            const char* value = arg[6] == '=' ? arg + 7 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) return UsageError("--base needs bin, oct, dec or hex", "");
            if (!ParseMode(kBaseNames, kBaseCount, value, &base))
                return UsageError("--base must be bin, oct, dec or hex, not ", value);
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

    if (expressions.empty() && !raw && IsInteractive()) return RunInteractive();

    bool allClean = true;
    if (!expressions.empty()) {
        for (size_t i = 0; i < expressions.size(); ++i) {
            Source where = {"argument", static_cast<long>(i + 1)};
            allClean &= EvaluateOne(expressions[i], std::strlen(expressions[i]), raw, where);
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
            Source where = {"line", number};
            if (overlong)
                allClean &= Refuse(where, raw);
            else
                allClean &= EvaluateOne(line, length, raw, where);
            if (!OutputWritten(eachLine)) return kExitUsage;
        }
        if (g_input.failed) {
            std::fprintf(stderr, "%s: cannot read standard input\n", kProgram);
            std::fflush(stdout);
            return kExitUsage;
        }
    }
    if (!OutputWritten(true)) return kExitUsage;
    return allClean ? kExitOk : kExitEvalError;
}
