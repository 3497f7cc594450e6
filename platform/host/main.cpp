// The process entry: answers --help and --version without opening a
// window, picks the host ($VAZUVEVO2_HOST: "x11", "wayland" or "headless";
// unset, the desktop's own), sets the layer up and runs the program's
// WinMain; its result is the exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/registry.h"
#include "platform/host_seam.h"

struct ModuleRecord {
    int unused;
};

namespace {

const char kHelp[] =
    "usage: vazuvevo2 [--help | --version]\n"
    "A pocket expression calculator in a desktop window.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  VAZUVEVO2_HOST      x11 or wayland: the desktop window on that system; headless: run\n"
    "                      without a window, from a script; unset: Wayland when $WAYLAND_DISPLAY\n"
    "                      answers, else X11 when $DISPLAY is set\n"
    "  VAZUVEVO2_SCALE     1 to 8: the window's scale at start (else the scale last resized to,\n"
    "                      else the desktop's); reduced when it does not fit the desktop\n"
    "  VAZUVEVO2_REGISTRY  the settings file (else $XDG_CONFIG_HOME/vazuvevo2/registry.reg)\n"
    "  VAZUVEVO2_SCRIPT    the headless host's script (else standard input)\n"
    "  XDG_STATE_HOME      the window's state is kept in $XDG_STATE_HOME/vazuvevo2/window\n"
    "                      (else ~/.local/state/vazuvevo2/window)\n"
    "  DBUS_SESSION_BUS_ADDRESS  the session bus asked whether accessibility is on, for screen\n"
    "                      readers through AT-SPI (else $XDG_RUNTIME_DIR/bus, else none)\n";

// 0 to go on, else the exit status.
int CommandLine(int argc, char** argv) {
    if (argc < 2) return 0;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? -1 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("vazuvevo2 " VZ_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? -1 : 1;
    }
    std::fprintf(stderr, "vazuvevo2: unknown argument '%s' (try --help)\n", argv[1]);
    return 2;
}

}   // namespace

int main(int argc, char** argv) {
    if (int answered = CommandLine(argc, argv)) return answered < 0 ? 0 : answered;
    const char* host = std::getenv("VAZUVEVO2_HOST");
    if (!host) host = "";
    bool headless = std::strcmp(host, "headless") == 0;
    if (*host && !headless && std::strcmp(host, "x11") != 0 && std::strcmp(host, "wayland") != 0) {
        std::fprintf(stderr, "vazuvevo2: VAZUVEVO2_HOST must be x11, wayland or headless, not '%s'\n", host);
        return 2;
    }
    if (headless) {
        if (!HeadlessHostStart()) return 2;
    } else if (int status = DesktopHostStart(host)) {
        return status;
    }
    PlatformInit();
    // The program, unlike the tools that only read its settings, clears away
    // what copies killed while saving left beside the registry file.
    RegistryRemoveStaleFiles();
    static ModuleRecord module;
    static WCHAR commandLine[1];
    int status = WinMain(&module, nullptr, commandLine, SW_SHOWNORMAL);
    if (!headless) {
        if (int failed = DesktopHostStop()) status = failed;
    }
    std::fflush(stdout);
    return status;
}
