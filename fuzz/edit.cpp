// Arbitrary bytes as edit operations, once on the text model alone and once
// as messages to a real edit window: both must keep the invariants (length
// within the limit, selection within the text, no split surrogate pair)
// and never crash.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/platform/controls/edit_ops.h"
#include "tests/support/edit_window_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string failure;
    if (!EditRunOps(data, size, &failure)) {
        std::fprintf(stderr, "edit invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    if (!EditWindowRunOps(data, size, &failure)) {
        std::fprintf(stderr, "edit window invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
