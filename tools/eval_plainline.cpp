// The interactive session's lines without a line editor (eval_line.h), in
// a build without libedit: the prompt, then one line as the terminal's own
// line discipline hands it over. There is no history and no completion,
// and an operator typed first is left as it is.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tools/eval_line.h"

namespace {

// The longest line kept: past the evaluator's 511 characters of up to 4
// bytes, so that a longer line is kept long enough to be refused.
constexpr size_t kPlainLineBytes = 4 * 512 + 2;

char g_line[kPlainLineBytes];

}   // namespace

void LineOpen() {}

LineResult LineGet(const char* prompt, const char** text, size_t* length) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    g_lineInterrupted = 0;
    size_t kept = 0;
    bool any = false;
    for (;;) {
        char byte;
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n < 0 && errno == EINTR) {
            if (!g_lineInterrupted) continue;
            g_lineInterrupted = 0;
            std::fputc('\n', stdout);
            return kLineAbandoned;
        }
        if (n <= 0) {
            if (!any) return kLineEnded;
            break;   // Ctrl+D after some text: that text is the line
        }
        any = true;
        if (byte == '\n') break;
        if (kept < kPlainLineBytes) g_line[kept++] = byte;
    }
    *text = g_line;
    *length = kept;
    return kLineText;
}

void LineSetAnswer(const char*) {}

void LineRemember(const char*, size_t) {}

void LineClose() {}
