// The command line's interactive session (eval_interactive.h): the prompt
// of the mode letters, the loop that hands each typed line to the
// evaluation or to a colon command, the commands' table, and the SIGINT
// handler that turns Ctrl+C into an abandoned line.
//
// A line whose first characters are ":" and a letter is a command: no
// expression starts that way, since ":" begins only ":=". Every other line
// is an expression and prints exactly the line a pipe would get. Errors are
// seen where they happen, so the session always ends with status 0.
#include "tools/eval_interactive.h"

#include <unistd.h>

#include <cassert>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "tools/eval_cli.h"
#include "tools/eval_line.h"

volatile sig_atomic_t g_lineInterrupted;

namespace {

enum CommandResult { kCommandDone, kCommandQuit };

CommandResult RunBase(const char* argument);
CommandResult RunAngle(const char* argument);
CommandResult RunVars(const char* argument);
CommandResult RunHelp(const char* argument);
CommandResult RunQuit(const char* argument);

struct CommandDef {
    const char* name;
    const char* argument;   // as :help shows it; nullptr: takes none
    CommandResult (*run)(const char* argument);
    const char* help;
};

const CommandDef kCommands[] = {
    {"base", "bin|oct|dec|hex", RunBase, "display base of the answers"},
    {"angle", "rad|deg|grad", RunAngle, "angle mode of the trigonometric functions"},
    {"vars", nullptr, RunVars, "list the variables that hold a value"},
    {"help", nullptr, RunHelp, "show this text"},
    {"quit", nullptr, RunQuit, "leave (as Ctrl+D on an empty line does)"},
};

// The one-character names of the variables, by slot: slot (code AND 31) - 1,
// so a-z are slots 0-25 and "_" is slot 30; the other slots have no name.
char VariableName(int slot) {
    if (slot < 26) return static_cast<char>('a' + slot);
    return slot == ('_' & 31) - 1 ? '_' : 0;
}

void SayCommandError(const char* what, const char* detail) {
    std::fprintf(stderr, "%s: %s%s\n", kProgram, what, detail);
}

CommandResult RunBase(const char* argument) {
    int32_t base;
    if (ParseMode(kBaseNames, kBaseCount, argument, &base))
        g_state.displayBase = base;
    else
        SayCommandError(":base takes bin, oct, dec or hex, not ", argument);
    return kCommandDone;
}

CommandResult RunAngle(const char* argument) {
    int32_t angle;
    if (ParseMode(kAngleNames, kAngleCount, argument, &angle))
        SetAngleMode(angle);
    else
        SayCommandError(":angle takes rad, deg or grad, not ", argument);
    return kCommandDone;
}

// Each variable that is not 0, as the store that would give it back
// ("a:=5"), in the display base.
CommandResult RunVars(const char*) {
    const unsigned char* store = GetVariableStore();
    bool any = false;
    for (int slot = 0; slot < 32; ++slot) {
        double value;
        std::memcpy(&value, store + 8 * slot, sizeof value);
        char name = VariableName(slot);
        if (name == 0 || value == 0) continue;
        char text[kAnswerBytes];
        FormatAnswerBytes(value, g_state.displayBase, text);
        std::printf("%c:=%s\n", name, text);
        any = true;
    }
    if (!any) std::puts("no variable holds a value");
    return kCommandDone;
}

CommandResult RunHelp(const char*) {
    std::puts(
        "Type an expression and Enter. An operator typed first after an answer\n"
        "continues from it; Up and Down recall earlier lines; Tab completes a\n"
        "function name; Ctrl+C abandons the line; Ctrl+D on an empty line leaves.\n"
        "\n"
        "Commands:");
    for (const CommandDef& c : kCommands) {
        char usage[32];
        std::snprintf(usage, sizeof usage, ":%s %s", c.name, c.argument ? c.argument : "");
        std::printf("  %-22s %s\n", usage, c.help);
    }
    std::printf("\n%s", kExpressionHelp);
    return kCommandDone;
}

CommandResult RunQuit(const char*) { return kCommandQuit; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A command line: ":", the name, and for a command that takes one, one
// argument; blanks around the words are allowed.
CommandResult RunCommand(const char* text, size_t length) {
    char line[64];
    if (length >= sizeof line) {
        SayCommandError("unknown command (:help lists them)", "");
        return kCommandDone;
    }
    std::memcpy(line, text, length);
    line[length] = 0;
    char* name = line + 1;
    char* end = name;
    while (std::isalpha(static_cast<unsigned char>(*end))) ++end;
    char* argument = end;
    while (IsBlank(*argument)) ++argument;
    char* argumentEnd = argument;
    while (*argumentEnd != 0 && !IsBlank(*argumentEnd)) ++argumentEnd;
    char* rest = argumentEnd;
    while (IsBlank(*rest)) ++rest;
    *end = 0;
    *argumentEnd = 0;
    for (const CommandDef& c : kCommands) {
        if (std::strcmp(name, c.name) != 0) continue;
        if (*rest != 0 || (c.argument == nullptr) != (*argument == 0)) {
            char usage[64];
            std::snprintf(usage, sizeof usage, "usage: :%s%s%s", c.name, c.argument ? " " : "",
                          c.argument ? c.argument : "");
            SayCommandError(usage, "");
            return kCommandDone;
        }
        return c.run(argument);
    }
    SayCommandError("unknown command :", name);
    return kCommandDone;
}

bool IsCommand(const char* text, size_t length) {
    return length >= 2 && text[0] == ':' && std::isalpha(static_cast<unsigned char>(text[1]));
}

bool IsBlankLine(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (!IsBlank(text[i]) && text[i] != '\r') return false;
    return true;
}

// The strip's two letters, angle mode then base, and "> ": "D D> ".
void MakePrompt(char* out) {
    int32_t angle = GetAngleMode();
    int32_t base = g_state.displayBase;
    out[0] = angle >= 0 && angle < kAngleCount ? kAngleNames[angle].letter : '?';
    out[1] = ' ';
    out[2] = base >= 0 && base < kBaseCount ? kBaseNames[base].letter : '?';
    std::memcpy(out + 3, "> ", 3);
}

// Ctrl+C while a line is read: the read returns EINTR (no SA_RESTART) and
// the line reader sees the flag.
void OnInterrupt(int) { g_lineInterrupted = 1; }

void CatchInterrupt() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

}   // namespace

bool IsInteractive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

int RunInteractive() {
    CatchInterrupt();
    LineOpen();
    long number = 0;
    int status = kExitOk;
    for (;;) {
        char prompt[8];
        MakePrompt(prompt);
        const char* text;
        size_t length;
        LineResult got = LineGet(prompt, &text, &length);
        if (got == kLineEnded) {
            std::fputc('\n', stdout);   // the shell's prompt on a line of its own
            break;
        }
        if (got == kLineAbandoned) {
            LineSetAnswer(nullptr);
            continue;
        }
        ++number;
        if (length > 0 && text[length - 1] == '\r') --length;
        if (IsBlankLine(text, length)) continue;
        LineRemember(text, length);
        bool quit = false;
        if (IsCommand(text, length)) {
            quit = RunCommand(text, length) == kCommandQuit;
            LineSetAnswer(nullptr);
        } else if (EvaluateOne(text, length, false, Source{"line", number})) {
            char answer[kAnswerBytes];
            FormatAnswerBytes(g_state.answer, g_state.displayBase, answer);
            LineSetAnswer(answer);
        } else {
            LineSetAnswer(nullptr);
        }
        if (!OutputWritten(true)) {
            status = kExitUsage;
            break;
        }
        if (quit) break;
    }
    LineClose();
    std::fflush(stdout);
    return status;
}
