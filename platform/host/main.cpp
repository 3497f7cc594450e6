// The process entry: answers --help and --version without opening a
// window, picks the host ($VAZUVEVO2_HOST: "headless", or the desktop
// window by default), sets the layer up and runs the program's WinMain; its
// result is the exit status.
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
    "  VAZUVEVO2_SCALE     1 to 8: the window's scale at start (else the largest that fits the desktop)\n"
    "  VAZUVEVO2_REGISTRY  the settings file (else $XDG_CONFIG_HOME/vazuvevo2/registry.reg)\n"
    "  VAZUVEVO2_HOST      headless: run without a window, from a script\n"
    "  VAZUVEVO2_SCRIPT    the headless host's script (else standard input)\n";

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
    bool headless = host && std::strcmp(host, "headless") == 0;
    if (host && *host && !headless && std::strcmp(host, "sdl") != 0) {
        std::fprintf(stderr, "VAZUVEVO2_HOST: unknown host '%s' (headless or sdl)\n", host);
        return 2;
    }
    if (headless) {
        if (!HeadlessHostStart()) return 2;
    } else if (int status = DesktopHostStart()) {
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
