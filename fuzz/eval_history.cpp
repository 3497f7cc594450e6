// Arbitrary bytes as the evaluator's history file. Whatever the bytes, a
// text that is taken gives at most kHistoryLines lines, each short and
// without a NUL or a newline; and what a save would write of them is taken
// again as the same lines, so a saved file is never read as damaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/eval_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    HistoryDamage damage = {nullptr, -1};
    if (!HistoryParse(reinterpret_cast<const char*>(data), size, &lines, &damage)) {
        if (damage.why == nullptr || damage.line < 0) std::abort();
        if (!lines.empty()) std::abort();
        return 0;
    }
    if (lines.size() > static_cast<size_t>(kHistoryLines)) std::abort();
    std::string saved;
    for (const std::string& line : lines) {
        if (line.size() > kHistoryLineBytes) std::abort();
        if (line.find('\n') != std::string::npos || line.find('\0') != std::string::npos) std::abort();
        saved += line + '\n';
    }
    std::vector<std::string> again;
    if (!HistoryParse(saved.data(), saved.size(), &again, &damage)) std::abort();
    if (again != lines) std::abort();
    return 0;
}
