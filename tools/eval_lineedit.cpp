// The interactive session's lines through libedit (eval_line.h): Emacs
// editing with the user's ~/.editrc read last, so its bindings win; the
// history of earlier lines, kept in its file (eval_history.h); Tab
// completion of the evaluator's own names; and the calculator editor's
// rule that an operator typed first after an answer puts the answer in
// front of it, on the line, where it can be seen and edited.
//
// Observed of libedit 3.1 (Debian 12): with EL_SIGNAL, its handlers put the
// terminal back on Ctrl+Z and take it again on fg, and hand a SIGINT on to
// the session's handler; as that handler has no SA_RESTART, el_gets then
// returns NULL with count -1 and errno EINTR at once, and el_reset empties
// the line.
#include <histedit.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calc/calcstate.h"
#include "eval/evalinternal.h"
#include "tools/eval_history.h"
#include "tools/eval_line.h"

namespace {

EditLine* g_editor;
History* g_history;
std::string g_historyPath;
char g_prompt[8];
char g_answer[kAnswerBytes];   // empty: the last line gave no answer

// The operators that continue from the answer: the calculator editor's
// thirteen less ":", which begins a command here (and an answer before
// ":=" could only be "Error:variable"). libedit's bind reads "^X" as
// Ctrl+X and a leading "-" as a switch, so those two are written escaped.
const char* const kContinueKeys[] = {"!", "%", "&", "*", "+", "\\-", "/", "<", "=", ">", "\\^", "|"};

const char* PromptText(EditLine*) { return g_prompt; }

// An operator key: on an empty line right after an answer, the answer's
// text first; the operator itself in every case.
unsigned char ContinueFromAnswer(EditLine* editor, int key) {
    const LineInfo* line = el_line(editor);
    if (g_answer[0] != 0 && line->buffer == line->lastchar) el_insertstr(editor, g_answer);
    char typed[2] = {static_cast<char>(key), 0};
    el_insertstr(editor, typed);
    return CC_REFRESH;
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Whether the FunctionTable name starts with the typed characters, case
// aside, as MatchName compares them.
bool NameStartsWith(const char* name, const char* typed, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (name[i] == 0 || name[i] != (typed[i] | 0x20)) return false;
    return true;
}

// What the last Tab that could not add anything saw, so that a second Tab
// on the same line lists the candidates.
std::string g_tabLine;
size_t g_tabCursor = static_cast<size_t>(-1);

// Tab: the name before the cursor completed from the evaluator's function
// table (its functions and "pi") as far as the candidates agree; when they
// agree no further, a second Tab lists them.
unsigned char CompleteName(EditLine* editor, int) {
    const LineInfo* line = el_line(editor);
    const char* start = line->cursor;
    while (start > line->buffer && IsNameCharacter(start[-1])) --start;
    while (start < line->cursor && std::isdigit(static_cast<unsigned char>(*start))) ++start;   // "2sq": sq
    size_t typed = static_cast<size_t>(line->cursor - start);
    if (typed == 0 || !std::isalpha(static_cast<unsigned char>(*start))) return CC_REFRESH_BEEP;
    const char* first = nullptr;
    size_t common = 0;   // the length all candidates share
    int count = 0;
    for (const FunctionDef* row = FunctionTable; row->name != nullptr; ++row) {
        if (!NameStartsWith(row->name, start, typed)) continue;
        if (first == nullptr) {
            first = row->name;
            common = std::strlen(first);
        } else {
            size_t same = 0;
            while (same < common && row->name[same] == first[same]) ++same;
            common = same;
        }
        ++count;
    }
    if (count == 0) return CC_REFRESH_BEEP;
    if (common > typed) {
        std::string rest(first + typed, common - typed);
        el_insertstr(editor, rest.c_str());
        g_tabCursor = static_cast<size_t>(-1);
        return CC_REFRESH;
    }
    if (count == 1) return CC_NORM;   // already whole
    std::string now(line->buffer, static_cast<size_t>(line->lastchar - line->buffer));
    size_t cursor = static_cast<size_t>(line->cursor - line->buffer);
    if (now != g_tabLine || cursor != g_tabCursor) {
        g_tabLine = now;
        g_tabCursor = cursor;
        return CC_REFRESH_BEEP;
    }
    const char* separator = "\n";
    for (const FunctionDef* row = FunctionTable; row->name != nullptr; ++row) {
        if (!NameStartsWith(row->name, start, typed)) continue;
        std::printf("%s%s", separator, row->name);
        separator = "  ";
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return CC_REDISPLAY;
}

std::vector<std::string> HistoryLines() {
    std::vector<std::string> lines;
    HistEvent event;
    // H_LAST is the oldest entry; H_PREV walks towards the newest.
    for (int got = history(g_history, &event, H_LAST); got != -1; got = history(g_history, &event, H_PREV))
        lines.emplace_back(event.str);
    return lines;
}

}   // namespace

void LineOpen() {
    std::setlocale(LC_CTYPE, "");   // libedit's characters: the terminal's UTF-8
    g_history = history_init();
    HistEvent event;
    history(g_history, &event, H_SETSIZE, kHistoryLines);
    history(g_history, &event, H_SETUNIQUE, 1);
    g_historyPath = HistoryFilePath();
    if (!g_historyPath.empty())
        for (const std::string& line : HistoryFileLoad(g_historyPath))
            history(g_history, &event, H_ENTER, line.c_str());

    g_editor = el_init("vazuvevo2-eval", stdin, stdout, stderr);
    el_set(g_editor, EL_EDITOR, "emacs");
    el_set(g_editor, EL_SIGNAL, 1);   // the terminal put back on Ctrl+Z and Ctrl+C
    el_set(g_editor, EL_PROMPT, PromptText);
    el_set(g_editor, EL_HIST, history, g_history);
    // el_wset: the narrow el_set copies a function's name and help into
    // memory that el_end never frees; the wide one keeps these literals.
    el_wset(g_editor, EL_ADDFN, L"vz-continue", L"put the answer in front of an operator typed first",
            ContinueFromAnswer);
    for (const char* key : kContinueKeys) el_set(g_editor, EL_BIND, key, "vz-continue", nullptr);
    el_wset(g_editor, EL_ADDFN, L"vz-complete", L"complete a function name", CompleteName);
    el_set(g_editor, EL_BIND, "^I", "vz-complete", nullptr);
    el_source(g_editor, nullptr);   // $EDITRC, else ~/.editrc
}

LineResult LineGet(const char* prompt, const char** text, size_t* length) {
    std::snprintf(g_prompt, sizeof g_prompt, "%s", prompt);
    g_lineInterrupted = 0;
    g_tabCursor = static_cast<size_t>(-1);
    int count = 0;
    const char* line = el_gets(g_editor, &count);
    if (line == nullptr && count == -1 && errno == EINTR && g_lineInterrupted) {
        g_lineInterrupted = 0;
        el_reset(g_editor);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return kLineAbandoned;
    }
    if (line == nullptr || count <= 0) return kLineEnded;
    size_t kept = static_cast<size_t>(count);
    if (line[kept - 1] == '\n') --kept;
    *text = line;
    *length = kept;
    return kLineText;
}

void LineSetAnswer(const char* answerText) {
    std::snprintf(g_answer, sizeof g_answer, "%s", answerText ? answerText : "");
}

void LineRemember(const char* text, size_t length) {
    HistEvent event;
    std::string line(text, length);
    history(g_history, &event, H_ENTER, line.c_str());
}

void LineClose() {
    if (!g_historyPath.empty()) HistoryFileSave(g_historyPath, HistoryLines());
    el_end(g_editor);
    history_end(g_history);
}
