// Arbitrary bytes as the two small files the desktop hosts read at start
// and on a raise: the window's state ("scale N") and the raise request a
// second copy leaves for the first ("token T" / "startup S" lines). Whatever
// the bytes, a state gives a scale the screen can take or none, and a
// request that is taken gives ids that are short and hold no control
// character, so no id can forge a line or a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/device.h"
#include "platform/host/window_state.h"
#include "platform/host_seam.h"
#include "platform/shell/shellpieces.h"

namespace {

void CheckId(const std::string& id) {
    if (id.size() > 2000) std::abort();
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7f) std::abort();
    (void)StartupIdTime(id);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int scale = WindowStateParse(reinterpret_cast<const char*>(data), size);
    if (scale < 0 || scale > kMaxScale) std::abort();
    std::string request(reinterpret_cast<const char*>(data), size);
    std::string token, startupId;
    if (InstanceParseRaiseRequest(request, &token, &startupId)) {
        CheckId(token);
        CheckId(startupId);
    }
    return 0;
}
