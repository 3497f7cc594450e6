// Arbitrary bytes to the hive file parser. A text that parses is written
// out again; that must parse to the very same tree, and writing that tree
// must give the same text. Inputs run to 1 MiB, so the lookups checked for
// every key and value stay few: a slow parse is what the time limit finds.
#include <cstdint>
#include <cstdlib>

#include "platform/core/hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Hive hive;
    HiveParseError error{0, nullptr};
    if (!HiveParse(data, size, &hive, &error)) {
        if (error.what == nullptr) std::abort();
        return 0;
    }
    std::string text = HiveFormat(hive);
    Hive again;
    if (!HiveParse(text.data(), text.size(), &again, &error)) std::abort();
    if (!HiveEqual(hive, again)) std::abort();
    if (HiveFormat(again) != text) std::abort();
    // Each lookup walks the tree; checking a few keeps this linear too.
    constexpr size_t kChecked = 64;
    for (size_t k = 0; k < hive.keys.size() && k < kChecked; k++) {
        const HiveKey& key = hive.keys[k];
        if (!HiveKeyExists(again, key.path)) std::abort();
        for (size_t v = 0; v < key.values.size() && v < kChecked; v++)
            if (HiveFindValue(key, key.values[v].name) != &key.values[v]) std::abort();
    }
    return 0;
}
