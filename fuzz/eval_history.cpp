// Arbitrary bytes as the evaluator's history file. Whatever the bytes, a
// text that is taken gives at most kHistoryLines lines, each short and
// without a NUL or a newline; and what a save would write of them is taken
// again as the same lines, so a saved file is never read as damaged.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/eval_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    HistoryDamage damage = {nullptr, -1};
    if (!HistoryParse(reinterpret_cast<const char*>(data), size, &lines, &damage)) {
        assert(damage.why != nullptr && damage.line >= 0);
        assert(lines.empty());
        return 0;
    }
    assert(lines.size() <= static_cast<size_t>(kHistoryLines));
    std::string saved;
    for (const std::string& line : lines) {
        assert(line.size() <= kHistoryLineBytes);
        assert(line.find('\n') == std::string::npos && line.find('\0') == std::string::npos);
        saved += line + '\n';
    }
    std::vector<std::string> again;
    assert(HistoryParse(saved.data(), saved.size(), &again, &damage));
    assert(again == lines);
    return 0;
}
