// The program's side of the desktop hosts: which one runs, and loading its
// module (vazuvevo2-x11.so or vazuvevo2-wayland.so), so that a headless run
// never maps a window system's libraries and each desktop run maps only its
// own. The start is plain and runs on the program's thread: check the
// setting, pick the host, load its module, and have it connect, open and
// attach the window (desktop_host.h).
//
// The module is found, checked and loaded by module_load.cpp. It calls
// back into the layer through the program's exported symbols.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/environment.h"
#include "platform/host/desktop_host.h"
#include "platform/host/display_failure.h"
#include "platform/host_seam.h"

namespace {

DesktopHostStopFn g_stop;

// The layer's calls that only the modules make: named here so that a program
// which never looks for another copy of itself (the demo) still links them
// and exports them for its module.
__attribute__((used)) void* const kModuleOnlyCalls[] = {
    reinterpret_cast<void*>(&InstanceTakeLaunchIds),
    reinterpret_cast<void*>(&InstanceTakeRaiseRequest),
    reinterpret_cast<void*>(&StartupIdTime),
    reinterpret_cast<void*>(&DesktopModuleLoad),
};

const char* NonEmpty(EnvName name) {
    const char* value = EnvironmentValue(name);
    return value && *value ? value : nullptr;
}

// A compositor answers at $WAYLAND_DISPLAY: a socket name relative to
// $XDG_RUNTIME_DIR, or an absolute path. Only a connect is tried, so the
// choice costs no library.
bool WaylandAnswers() {
    const char* name = NonEmpty(EnvName::kWaylandDisplay);
    if (!name) return false;
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = NonEmpty(EnvName::kXdgRuntimeDir);
        if (!runtime) return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

}   // namespace

int DesktopHostStart(const char* asked) {
    int scale = ScaleFromEnvironment();
    if (scale < 0) {
        std::fprintf(stderr, "vazuvevo2: VAZUVEVO2_SCALE must be 1 to %d\n", kMaxScale);
        return 2;
    }
    const char* host = asked && *asked ? asked : nullptr;
    if (!host) {
        if (WaylandAnswers())
            host = "wayland";
        else if (NonEmpty(EnvName::kDisplay))
            host = "x11";
    }
    if (!host) {
        std::fputs(kCannotOpenDisplay, stderr);
        return 1;
    }
    std::string why;
    std::string name = std::string("vazuvevo2-") + host + ".so";
    const char* const entryNames[] = {kDesktopHostStartName, kDesktopHostStopName};
    void* entries[2];
    if (!DesktopModuleLoad(name.c_str(), "the desktop host", entryNames, entries, 2, &why)) {
        std::fprintf(stderr, "vazuvevo2: %s\n", why.c_str());
        return 2;
    }
    g_stop = reinterpret_cast<DesktopHostStopFn>(entries[1]);
    return reinterpret_cast<DesktopHostStartFn>(entries[0])(scale);
}

int DesktopHostStop() { return g_stop ? g_stop() : 0; }
