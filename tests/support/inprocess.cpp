// See inprocess.h.
#include "tests/support/inprocess.h"

#include <cstdlib>

#include "platform/host_seam.h"
#include "tests/support/drain.h"
#include "tests/support/headless.h"
#include "ui/ui.h"

// Values already in the environment are replaced, so the user's own registry file and folders are
// not used. On failure nothing is changed. The folder is left for the caller to remove.
std::string UseFreshFolders() {
    std::string dir = HeadlessMakeDir();
    if (dir.empty()) return dir;
    setenv("VAZUVEVO2_REGISTRY", (dir + "/registry.reg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    return dir;
}

bool MakeCalculatorOnce() {
    static bool made = false;
    if (made) return g_editor != nullptr && g_keyboard != nullptr;
    // Set before the work starts, so a failed first call is not tried again: later calls only
    // report whether both windows exist.
    made = true;
    if (UseFreshFolders().empty()) return false;
    PlatformInit();
    g_calc = (CalcState*)std::calloc(1, sizeof(CalcState));
    if (!g_calc) return false;
    CalcStateInit(g_calc);
    return InitInstance(nullptr, SW_SHOW) && g_editor != nullptr && g_keyboard != nullptr;
}

namespace {

// The editor's keys go to its pre-handler first, as in the program's loop.
bool EditorFirst(MSG* msg) {
    // The window is compared first, so a message for another window does not reach EditPreHandler.
    return msg->hwnd == g_editor && EditPreHandler(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}   // namespace

void DrainCalculatorQueue() { DrainMessages(EditorFirst); }
