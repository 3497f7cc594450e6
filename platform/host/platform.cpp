// The layer's start: the classes every program finds registered, and the
// scale a host is asked for.
#include <cstdlib>
#include <cstring>

#include "platform/controls/controls.h"
#include "platform/core/environment.h"
#include "platform/host_seam.h"
#include "platform/shell/shellpieces.h"

void PlatformInit() {
    static bool done;
    if (done) return;
    done = true;
    RegisterStandardControls();
    RegisterShellClasses();
}

int ScaleFromEnvironment() {
    const char* text = EnvironmentValue(EnvName::kVazuvevo2Scale);
    if (!text || !*text) return 0;
    if (std::strlen(text) != 1 || text[0] < '1' || text[0] > '0' + kMaxScale) return -1;
    return text[0] - '0';
}
