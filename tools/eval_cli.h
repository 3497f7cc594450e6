// What the command line's main file lends its interactive session: the one
// calculator state of the run, the evaluation of one expression that prints
// its line, the names of the modes and the help texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calc/calcstate.h"

inline constexpr const char* kProgram = "vazuvevo2-eval";

constexpr int kExitOk = 0;
constexpr int kExitEvalError = 1;
constexpr int kExitUsage = 2;

extern CalcState g_state;

// A mode's word on the command line and its letter in the display strip;
// row N is the mode's value.
struct ModeName {
    const char* word;
    char letter;
};
inline constexpr ModeName kAngleNames[] = {{"rad", 'R'}, {"deg", 'D'}, {"grad", 'G'}};
inline constexpr ModeName kBaseNames[] = {{"bin", 'B'}, {"oct", 'O'}, {"dec", 'D'}, {"hex", 'H'}};
inline constexpr int kAngleCount = sizeof kAngleNames / sizeof kAngleNames[0];
inline constexpr int kBaseCount = sizeof kBaseNames / sizeof kBaseNames[0];

// The row whose word is name, into *value; false when there is none.
bool ParseMode(const ModeName* table, int count, const char* name, int32_t* value);

// Where an expression came from, put into words only when a message needs it.
struct Source {
    const char* kind;   // "argument" or "line"
    long number;        // from 1
};

// Evaluates one UTF-8 expression and prints its line; true when it gave an
// answer (g_state.answer), false when it set an error code or was refused.
bool EvaluateOne(const char* text, size_t length, bool raw, Source where);

// Standard output as it stands: false, with one line on stderr, once a
// write has failed.
bool OutputWritten(bool flush);

extern const char kExpressionHelp[];
