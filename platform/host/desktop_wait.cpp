// The desktop hosts' one wait (see desktop_wait.h): a small table of
// watched descriptors, the self-pipe that signals and raise requests write
// to, and the layer's timers, all in one poll on the program's thread.
//
// A signal handler only sets its flag and writes a byte to the pipe, so a
// poll that is blocking wakes at once; a signal that comes before the wait
// blocks is seen in its flag, and the wait does not block at all.
#include "platform/host/desktop_wait.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cassert>

#include "platform/host/close_signals.h"
#include "platform/host/opener.h"
#include "platform/host_seam.h"

namespace {

struct Watch {
    int fd;
    short events;
    DesktopReady ready;
};

// The display connection, the accessibility bridge's few descriptors and
// a pidfd for each opener that runs (opener.h).
constexpr int kWatchCount = 8 + kOpenersAtOnce;
Watch g_watches[kWatchCount];
int g_watchCount;

int g_pipe[2] = {-1, -1};   // read end, write end
// The hook's descriptors: GLib's context holds a few (its wake-up, the
// bridge's bus connections).
constexpr int kHookCount = 16;
const DesktopWaitHook* g_hook;

volatile sig_atomic_t g_closeSignal;
bool g_closeAsked;    // a close waits for the input before it
bool g_sessionEnds;   // and it ends the session
volatile sig_atomic_t g_raise;

void OpenPipe() {
    if (g_pipe[0] >= 0) return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
}

// Async-signal-safe: one write, errno kept. A full pipe already wakes the wait.
void Poke() {
    int saved = errno;
    if (g_pipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = write(g_pipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void OnCloseSignal(int) {
    g_closeSignal = 1;
    Poke();
}

void DrainPipe() {
    char bytes[64];
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// The shorter of two time-outs, -1 meaning none.
int Sooner(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

}   // namespace

int64_t DesktopNowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

bool DesktopWaitAdd(int fd, short events, DesktopReady ready) {
    assert(fd >= 0 && ready);
    OpenPipe();
    for (int i = 0; i < g_watchCount; i++)
        if (g_watches[i].fd == fd) {
            g_watches[i] = Watch{fd, events, ready};
            return true;
        }
    if (g_watchCount == kWatchCount) return false;
    g_watches[g_watchCount++] = Watch{fd, events, ready};
    return true;
}

void DesktopWaitRemove(int fd) {
    for (int i = 0; i < g_watchCount; i++)
        if (g_watches[i].fd == fd) {
            g_watches[i] = g_watches[--g_watchCount];
            return;
        }
}

void DesktopWaitSetHook(const DesktopWaitHook* hook) { g_hook = hook; }

void DesktopWaitCatchSignals() {
    OpenPipe();
    CatchCloseSignals(OnCloseSignal);
}

void DesktopWaitWake() {
    g_raise = 1;
    Poke();
}

bool DesktopWaitTakeCloseSignal() {
    if (!g_closeSignal) return false;
    g_closeSignal = 0;
    return true;
}

void DesktopWaitAskToClose(bool sessionEnds) {
    g_closeAsked = true;
    g_sessionEnds = g_sessionEnds || sessionEnds;
}

bool DesktopWaitClosePending() { return g_closeAsked; }

bool DesktopWaitDeliverClose(bool wait, void (*beforeClose)()) {
    if (!g_closeAsked || !wait) return false;
    g_closeAsked = false;
    beforeClose();
    if (g_sessionEnds)
        InputEndSession();
    else
        InputClose();
    return true;
}

bool DesktopWaitTakeRaise() {
    if (!g_raise) return false;
    g_raise = 0;
    return true;
}

void DesktopWait(bool wait, int extraMs) {
    OpenPipe();
    TimersFire();
    int timeout = 0;
    if (wait && !g_closeSignal && !g_raise) timeout = Sooner(TimerMillisecondsToNext(), extraMs);
    // The table as it stands now: a callback may add or remove watches.
    pollfd fds[kWatchCount + 1 + kHookCount];
    Watch polled[kWatchCount];
    const int count = g_watchCount;
    for (int i = 0; i < count; i++) {
        polled[i] = g_watches[i];
        fds[i] = pollfd{polled[i].fd, polled[i].events, 0};
    }
    fds[count] = pollfd{g_pipe[0], POLLIN, 0};
    const DesktopWaitHook* hook = g_hook;
    int hooked = 0;
    if (hook) {
        int hookTimeout = -1;
        hooked = hook->prepare(fds + count + 1, kHookCount, &hookTimeout);
        assert(hooked >= 0 && hooked <= kHookCount);
        if (timeout != 0) timeout = Sooner(timeout, hookTimeout);
    }
    int ready = poll(fds, (nfds_t)(count + 1 + hooked), timeout);
    // A signal that came during the poll may have ended it before the pipe
    // was seen ready.
    if ((ready > 0 && (fds[count].revents & POLLIN)) || (ready < 0 && errno == EINTR)) DrainPipe();
    for (int i = 0; ready > 0 && i < count; i++) {
        if (!fds[i].revents) continue;
        // Only a watch that a callback before it left as it was.
        bool still = false;
        for (int j = 0; j < g_watchCount; j++)
            if (g_watches[j].fd == polled[i].fd && g_watches[j].ready == polled[i].ready) still = true;
        if (still) polled[i].ready(polled[i].fd, fds[i].revents);
    }
    // The hook's own entries, as it prepared them, even when one of the
    // callbacks above replaced it.
    if (hook) {
        if (ready < 0)
            for (int i = 0; i < hooked; i++) fds[count + 1 + i].revents = 0;
        hook->dispatch(fds + count + 1, hooked);
    }
    TimersFire();
}
