// The desktop's opener for ShellExecuteEx (see opener.h): xdg-open started
// with posix_spawnp on an argument vector, so no shell ever sees the
// request and no text in it can run a command. It runs in a session of its
// own with the signals at their defaults and standard input on /dev/null;
// the launch ids the host took out of the environment stay out of its.
//
// Each opener is our child until it ends. A pidfd of it, watched by the
// desktop wait, says when it has: the callback reaps it there and then, so
// the message loop never blocks and no zombie is left. An opener that
// fails at once (xdg-open finds no viewer, the viewer it picks aborts)
// exits non-zero within a few seconds; in its generic mode xdg-open waits
// for the viewer, whose exit, however it ends, says nothing about the
// opening. So only a failure within kFailureWindowMs counts, and it is
// kept for the host's pump, which reports it where a message box may run.
#include "platform/host/opener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

#include "platform/host/desktop_wait.h"
#include "platform/host_seam.h"

extern char** environ;

namespace {

const char kOpener[] = "xdg-open";

struct Opener {
    pid_t pid;   // 0: a free slot
    int pidfd;
    int64_t startedMs;
    std::string target;
};

Opener g_openers[kOpenersAtOnce];
// The failed openings not yet reported, oldest first.
std::string g_failed[kOpenersAtOnce];
int g_failedCount;

void NoteFailure(const std::string& target) {
    if (g_failedCount == kOpenersAtOnce) return;   // as many as can be running: one box each is enough
    g_failed[g_failedCount++] = target;
}

// Reaps the opener if it has ended. While its pidfd is open its pid
// cannot be given to another process, even once it has ended.
void Reap(Opener& o) {
    int status = 0;
    pid_t got;
    do {
        got = waitpid(o.pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return;   // still running
    // Reaped elsewhere (got < 0): its end is not known, so it is no failure.
    bool failed = got == o.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (failed && DesktopNowMs() - o.startedMs < kFailureWindowMs) NoteFailure(o.target);
    if (o.pidfd >= 0) {
        DesktopWaitRemove(o.pidfd);
        close(o.pidfd);
    }
    o = Opener{};
}

// An opener's pidfd is readable: it has ended.
void OnOpenerEnded(int pidfd, short) {
    for (Opener& o : g_openers)
        if (o.pid && o.pidfd == pidfd) return Reap(o);
    DesktopWaitRemove(pidfd);
}

}   // namespace

bool DesktopOpenDocument(const std::string& target) {
    Opener* slot = nullptr;
    for (Opener& o : g_openers)
        if (!o.pid) slot = &o;
    if (!slot) return false;

    char* argv[3] = {const_cast<char*>(kOpener), const_cast<char*>(target.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return false;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    int64_t started = DesktopNowMs();
    // glibc's posix_spawnp reports a failed exec (no opener on PATH) as its
    // own error, not as a child that exits 127.
    int error = posix_spawnp(&child, kOpener, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return false;

    // The pidfd (close-on-exec) by its system call: glibc 2.36 declares
    // pidfd_open without C linkage. Without one that the wait watches (a
    // kernel before 5.3), each pump looks whether the opener has ended.
    int pidfd = (int)syscall(SYS_pidfd_open, child, 0);
    if (pidfd >= 0 && !DesktopWaitAdd(pidfd, POLLIN, OnOpenerEnded)) {
        close(pidfd);
        pidfd = -1;
    }
    *slot = Opener{child, pidfd, started, target};
    return true;
}

int DesktopOpenersRunning() {
    int running = 0;
    for (const Opener& o : g_openers)
        if (o.pid) running++;
    return running;
}

void DesktopOpenerReportFailures() {
    for (Opener& o : g_openers)
        if (o.pid && o.pidfd < 0) Reap(o);
    // A close that waits comes first: the program is ending.
    if (DesktopWaitClosePending()) return;
    // A box runs a loop of its own, whose pump may come here again.
    while (g_failedCount > 0) {
        std::string target = g_failed[0];
        for (int i = 1; i < g_failedCount; i++) g_failed[i - 1] = g_failed[i];
        g_failedCount--;
        ShellOpenFailed(target);
    }
}
