// A copy of "the program" for the single-instance tests, on instance.cpp
// alone: the window manager's part is a stand-in that knows no local
// window, and the host's raise hook counts the requests to come forward.
//
//   instance_probe HOLD_MS RAISES
// prints "first" when it claimed the class, then waits up to HOLD_MS for
// RAISES requests (at most half a second after the first) and prints
// "raised N"; or prints "second OK" (or
// "second FAIL") when it found a running copy and asked it to come forward.
// A second copy hands over $VZ_PROBE_TOKEN and $VZ_PROBE_STARTUP as its
// launch ids. With $VZ_PROBE_REQUESTS set, the first copy takes the request
// after each raise, as a host's pump does, and prints
// "request token=T startup=S" or "no request".
//
//   instance_probe --startup-time ID...
// prints each startup id's time on a line of its own.
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_seam.h"

static volatile sig_atomic_t g_raises = 0;
static void CountRaise() { g_raises = g_raises + 1; }
static const HostOps kProbeHost = {"probe", nullptr, nullptr, nullptr, nullptr, CountRaise, nullptr};
const HostOps* g_host = &kProbeHost;

HWND WindowFindTopLevel(LPCWSTR, LPCWSTR) { return nullptr; }
void WindowBringToFront(HWND) {}
BOOL IsWindow(HWND) { return FALSE; }

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--startup-time") == 0) {
        for (int i = 2; i < argc; i++) std::printf("%u\n", StartupIdTime(argv[i]));
        return 0;
    }
    const char* token = std::getenv("VZ_PROBE_TOKEN");
    const char* startup = std::getenv("VZ_PROBE_STARTUP");
    InstanceSetLaunchIds(token ? token : "", startup ? startup : "");
    bool takeRequests = std::getenv("VZ_PROBE_REQUESTS") != nullptr;
    int holdMs = argc > 1 ? std::atoi(argv[1]) : 0;
    int raises = argc > 2 ? std::atoi(argv[2]) : 1;
    HWND found = FindWindowW(u"VzProbeClass", u"Probe");
    if (found) {
        BOOL ok = SetForegroundWindow((HWND)((uintptr_t)found | 1));
        std::printf("second %s\n", ok ? "OK" : "FAIL");
        return 0;
    }
    std::printf("first\n");
    std::fflush(stdout);
    // Requests sent together may merge into one signal: half a second after
    // the first, the others have had their turn.
    int sinceFirst = 0, handled = 0;
    for (int waited = 0; waited < holdMs && handled < raises && sinceFirst < 500; waited += 5) {
        usleep(5000);
        if (g_raises > 0) sinceFirst += 5;
        for (; handled < g_raises; handled++) {
            if (!takeRequests) continue;
            std::string tokenTaken, startupTaken;
            if (InstanceTakeRaiseRequest(&tokenTaken, &startupTaken))
                std::printf("request token=%s startup=%s\n", tokenTaken.c_str(), startupTaken.c_str());
            else
                std::printf("no request\n");
            std::fflush(stdout);
        }
    }
    std::printf("raised %d\n", (int)g_raises);
    return 0;
}
