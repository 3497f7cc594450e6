// A copy of "the program" for the single-instance tests, on instance.cpp
// alone: the window manager's part is a stand-in that knows no local
// window, and the host's raise hook counts the requests to come forward.
//
//   instance_probe HOLD_MS RAISES
// prints "first" when it claimed the class, then waits up to HOLD_MS for
// RAISES requests (at most half a second after the first) and prints
// "raised N"; or prints "second OK" (or
// "second FAIL") when it found a running copy and asked it to come forward.
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/host_seam.h"

static volatile sig_atomic_t g_raises = 0;
static void CountRaise() { g_raises = g_raises + 1; }
static const HostOps kProbeHost = {"probe", nullptr, nullptr, nullptr, nullptr, CountRaise, nullptr};
const HostOps* g_host = &kProbeHost;

HWND WindowFindTopLevel(LPCWSTR, LPCWSTR) { return nullptr; }
void WindowBringToFront(HWND) {}
BOOL IsWindow(HWND) { return FALSE; }

int main(int argc, char** argv) {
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
    int sinceFirst = 0;
    for (int waited = 0; waited < holdMs && g_raises < raises && sinceFirst < 500; waited += 5) {
        usleep(5000);
        if (g_raises > 0) sinceFirst += 5;
    }
    std::printf("raised %d\n", (int)g_raises);
    return 0;
}
