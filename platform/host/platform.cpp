// The layer's start: the classes every program finds registered.
#include "platform/controls/controls.h"
#include "platform/host_seam.h"
#include "platform/shell/shellpieces.h"

void PlatformInit() {
    static bool done;
    if (done) return;
    done = true;
    RegisterStandardControls();
    RegisterShellClasses();
}
