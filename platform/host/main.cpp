// The process entry: answers --help and --version without opening a
// window, picks the host ($VAZUVEVO2_HOST: "x11", "wayland" or "headless";
// unset, the desktop's own), sets the layer up and runs the program's
// WinMain; its result is the exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/environment.h"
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
    "Environment (each variable, the values it takes, what it does):\n";

// 0 to go on, else the exit status.
int CommandLine(int argc, char** argv) {
    if (argc < 2) return 0;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        std::fputs(EnvironmentHelpText(kReadByCalculator | kReadByEval).c_str(), stdout);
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
    const char* host = EnvironmentValue(EnvName::kVazuvevo2Host);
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
