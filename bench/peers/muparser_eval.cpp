// muparser_eval: the command-line peer of vazuvevo2-eval in the whole-process
// benchmark. One muparser parser object serves every line of standard
// input: SetExpr, then Eval, then printf("%.15g\n") to the buffered
// standard output, as a calculator built on muparser would do.
//
// The variables of the corpus (a b c x y z u v) are defined once, starting
// at 0; muparser has no hexadecimal literal of its own, so "0x" literals
// are read by a value recognizer, muparser's documented way to add one. A
// line that muparser rejects prints "error".
#include <muParser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double g_variables[8];

// "0x" followed by hexadecimal digits.
int ReadHex(const char* text, int* position, double* value) {
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
    char* end = nullptr;
    unsigned long long digits = std::strtoull(text + 2, &end, 16);
    if (end == text + 2) return 0;
    *position += static_cast<int>(end - text);
    *value = static_cast<double>(digits);
    return 1;
}

}   // namespace

int main() {
    mu::Parser parser;
    const char* names = "abcxyzuv";
    for (int i = 0; i < 8; ++i) parser.DefineVar(std::string(1, names[i]), &g_variables[i]);
    parser.AddValIdent(ReadHex);

    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    std::string text;
    while ((length = getline(&line, &capacity, stdin)) >= 0) {
        if (length > 0 && line[length - 1] == '\n') --length;
        text.assign(line, static_cast<size_t>(length));
        try {
            parser.SetExpr(text);
            std::printf("%.15g\n", parser.Eval());
        } catch (mu::Parser::exception_type&) {
            std::puts("error");
        }
    }
    std::free(line);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
