// layering_check ROOT: the include rules and the rule on reading the
// environment over the whole tree. Prints each refused line and fails when
// there is one, or when no source file was found (a check of nothing
// proves nothing).
#include <cstdio>

#include "tests/layering/layering.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layering_check ROOT\n");
        return 2;
    }
    int files = 0;
    std::vector<std::string> refusals = LayeringCheckTree(argv[1], &files);
    for (const std::string& r : refusals) std::printf("%s\n", r.c_str());
    if (files == 0) {
        std::fprintf(stderr, "layering_check: no source files under %s\n", argv[1]);
        return 1;
    }
    std::printf("layering_check: %d files, %zu refused lines\n", files, refusals.size());
    return refusals.empty() ? 0 : 1;
}
