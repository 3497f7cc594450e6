// The process entry: picks the host ($VAZUVEVO2_HOST: "headless", or the
// desktop window by default), sets the layer up and runs the program's
// WinMain; its result is the exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_seam.h"

struct ModuleRecord {
    int unused;
};

int main(int argc, char** argv) {
    const char* host = std::getenv("VAZUVEVO2_HOST");
    bool headless = host && std::strcmp(host, "headless") == 0;
    if (host && *host && !headless && std::strcmp(host, "sdl") != 0) {
        std::fprintf(stderr, "VAZUVEVO2_HOST: unknown host '%s' (headless or sdl)\n", host);
        return 2;
    }
    if (headless ? !HeadlessHostStart() : !DesktopHostStart()) return 2;
    PlatformInit();
    static ModuleRecord module;
    static WCHAR commandLine[1];
    int status = WinMain(&module, nullptr, commandLine, SW_SHOWNORMAL);
    if (!headless) DesktopHostStop();
    std::fflush(stdout);
    return status;
}
