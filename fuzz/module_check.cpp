// Arbitrary bytes as a desktop module's file: the check reads no byte
// outside the file's opening and, whatever the headers say, an opening it
// accepts stays accepted when more of the file follows it (a longer file
// never puts a segment outside it).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/host/module_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t head = size < kModuleHeadSize ? size : kModuleHeadSize;
    const char* alone = ModuleCheckHead(data, head, size);
    unsigned char padded[kModuleHeadSize] = {};
    std::memcpy(padded, data, head);
    const char* longer =
        ModuleCheckHead(padded, kModuleHeadSize, (size > kModuleHeadSize ? size : kModuleHeadSize) + 65536);
    assert(alone || !longer);
    assert(!alone || *alone);
    return 0;
}
