// Arbitrary bytes to the hive file parser. A text that parses is written
// out again; that must parse to the very same tree, and writing that tree
// must give the same text.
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
    for (const HiveKey& key : hive.keys) {
        if (!HiveKeyExists(again, key.path)) std::abort();
        for (const HiveValue& value : key.values)
            if (HiveFindValue(key, value.name) != &value) std::abort();
    }
    return 0;
}
