// Where the interactive session's lines come from: the line editor (history,
// completion, the answer put in front of an operator) when the program is
// built with libedit, else plain lines read from the terminal. Both build
// the same four calls.
#pragma once

#include <csignal>
#include <cstddef>

enum LineResult {
    kLineText,        // a line was typed: *text, *length, without its newline
    kLineEnded,       // Ctrl+D on an empty line, or the end of input
    kLineAbandoned,   // Ctrl+C: nothing to evaluate, a fresh prompt
};

// Set by the session's SIGINT handler, cleared by whoever reads a line.
extern volatile sig_atomic_t g_lineInterrupted;

void LineOpen();
// One line at this prompt. The text stays valid until the next call.
LineResult LineGet(const char* prompt, const char** text, size_t* length);
// The last answer's text in the display base, or nullptr when the last
// line gave none: an operator typed first on the next line brings it back.
void LineSetAnswer(const char* answerText);
// Adds a typed line to the history, which LineClose saves.
void LineRemember(const char* text, size_t length);
void LineClose();
