// The calculator's first frame on a Wayland compositor against
// weston-simple-shm's on the same compositor, in interleaved runs: exec to
// the first commit of the toplevel's surface that carries a buffer, and
// beside it, exec to the compositor's "done" for the frame callback that
// commit asked for (the frame drawn; it adds up to one refresh of the
// compositor's output, so the ratio is taken on the commit).
//
// How the frame is seen from outside: each program runs with
// WAYLAND_DEBUG=1, so that its own libwayland-client writes every request
// to standard error, stamped when it is queued:
//   [ 830617.327]  -> xdg_wm_base@6.get_xdg_surface(new id xdg_surface@7, wl_surface@3)
//   [ 830617.709]  -> wl_surface@3.attach(wl_buffer@10, 0, 0)
//   [ 830617.724]  -> wl_surface@3.commit()
// The stamp is CLOCK_REALTIME in microseconds, kept to 32 bits and printed
// as milliseconds (libwayland 1.21; checked against the clock here), so the
// time from exec is that stamp less the clock read before the fork, modulo
// 2^32 microseconds. The surface counted is the one handed to
// get_xdg_surface: a decoration's subsurface (libdecor draws those) shows
// nothing until its parent commits. Both programs pay the same cost for the
// tracing (a line per message), and both flush the commit before they wait
// for events, so its stamp is within microseconds of its sending.
// The other ways were weaker: weston-screenshooter polling needs --debug
// and takes tens of milliseconds a shot, which sets the resolution; the
// compositor's own log of requests (WAYLAND_DEBUG=server) does not say
// which client sent them, and weston's shell clients commit too.
//
// Run it with WAYLAND_DISPLAY naming a compositor (bench/wayland.sh starts
// weston nested in Xvfb):
//   bench_wayland CALCULATOR [RUNS]
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <poll.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/interleaved_runs.h"

namespace {

struct Peer {
    const char* name;
    const char* program;
};

// The clock as WAYLAND_DEBUG stamps it: microseconds, the low 32 bits.
uint32_t StampNow() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000000ull + t.tv_nsec / 1000);
}

timespec Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

int MsSince(const timespec& t) {
    timespec now = Now();
    return static_cast<int>((now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000);
}

// What the trace has shown so far: the toplevel's surface, the surfaces
// whose pending buffer is not null, the frame callback asked for since the
// toplevel's last commit, and the stamps of the first frame's commit and of
// the compositor's answer to its frame callback (-1 until seen).
struct Trace {
    unsigned toplevel = 0;
    std::set<unsigned> attached;
    unsigned pendingCallback = 0, frameCallback = 0;
    int64_t committed = -1, shown = -1;
};

// Reads one line of the trace.
void ReadTraceLine(const char* line, Trace* trace) {
    unsigned ms, us, id, surface, callback;
    int used = 0;
    if (std::sscanf(line, "[%u.%u]%n", &ms, &us, &used) != 2 || used == 0) return;
    const int64_t stamp = static_cast<int64_t>(ms) * 1000 + us;
    const char* message = line + used;
    while (*message == ' ') message++;
    if (std::strncmp(message, "-> ", 3) != 0) {   // an event
        if (trace->frameCallback && std::sscanf(message, "wl_callback@%u.done(", &callback) == 1 &&
            callback == trace->frameCallback && trace->shown < 0)
            trace->shown = stamp;
        return;
    }
    const char* request = message + 3;
    if (std::sscanf(request, "xdg_wm_base@%*u.get_xdg_surface(new id xdg_surface@%*u, wl_surface@%u)", &surface) == 1)
        trace->toplevel = surface;
    if (std::sscanf(request, "wl_surface@%u.%n", &id, &used) != 1 || trace->committed >= 0) return;
    const char* what = request + used;
    if (std::strncmp(what, "attach(", 7) == 0) {
        if (std::strncmp(what + 7, "nil", 3) == 0)
            trace->attached.erase(id);
        else
            trace->attached.insert(id);
    } else if (id == trace->toplevel && std::sscanf(what, "frame(new id wl_callback@%u)", &callback) == 1) {
        trace->pendingCallback = callback;
    } else if (std::strncmp(what, "commit()", 8) == 0 && id == trace->toplevel) {
        if (trace->attached.count(id)) {
            trace->committed = stamp;
            trace->frameCallback = trace->pendingCallback;
        }
        trace->pendingCallback = 0;
    }
}

struct Sample {
    double frameMs = -1, shownMs = -1;
};

// The milliseconds from exec to the first frame and to its being shown;
// -1 for what did not come within ten seconds (twelve for the showing) or
// before the program ended.
Sample RunOnce(const Peer& peer) {
    Sample s;
    char dir[] = "/tmp/vz-bench-wayland-XXXXXX";
    if (!mkdtemp(dir)) return s;
    int fds[2];
    if (pipe(fds) != 0) return s;
    uint32_t start = StampNow();
    pid_t pid = fork();
    if (pid == 0) {
        std::string d = dir;
        setenv("WAYLAND_DEBUG", "1", 1);
        setenv("XDG_RUNTIME_DIR", dir, 1);
        setenv("XDG_STATE_HOME", (d + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (d + "/cache").c_str(), 1);
        setenv("VAZUVEVO2_REGISTRY", (d + "/registry.reg").c_str(), 1);
        setenv("VAZUVEVO2_HOST", "wayland", 1);
        setenv("VAZUVEVO2_SCALE", "2", 1);
        unsetenv("DISPLAY");
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execlp(peer.program, peer.program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Trace trace;
    std::string pending;
    char buffer[65536];
    auto done = [&] { return trace.shown >= 0 || (trace.committed >= 0 && trace.frameCallback == 0); };
    // A program that keeps writing must not keep the run going: the limits
    // are from the start, not from the last line.
    const timespec began = Now();
    while (!done()) {
        pollfd p = {fds[0], POLLIN, 0};
        int left = (trace.committed >= 0 ? 12000 : 10000) - MsSince(began);
        if (left <= 0 || poll(&p, 1, left) <= 0) break;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t from = 0;
        for (size_t end; !done() && (end = pending.find('\n', from)) != std::string::npos; from = end + 1) {
            pending[end] = '\0';
            ReadTraceLine(pending.c_str() + from, &trace);
        }
        pending.erase(0, from);
    }
    close(fds[0]);
    EndProcess(pid);
    auto since = [&](int64_t stamp) {
        return stamp < 0 ? -1.0 : static_cast<uint32_t>(static_cast<uint32_t>(stamp) - start) / 1000.0;
    };
    s.frameMs = since(trace.committed);
    s.shownMs = since(trace.shown);
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
    return s;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "usage: WAYLAND_DISPLAY=SOCKET bench_wayland CALCULATOR [RUNS]\n");
        return 2;
    }
    if (getenv("WAYLAND_DISPLAY")[0] != '/') {
        std::fprintf(stderr,
                     "bench_wayland: WAYLAND_DISPLAY must be the socket's full path (each run has its own "
                     "XDG_RUNTIME_DIR)\n");
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 11;
    const Peer peers[] = {{"vazuvevo2", argv[1]}, {"weston-simple-shm", "weston-simple-shm"}};
    constexpr int kPeers = sizeof peers / sizeof peers[0];
    std::vector<double> frame[kPeers], shown[kPeers];
    // Round 0 warms the page cache and the compositor and is not counted.
    for (int r = 0; r <= runs; r++)
        for (int p = 0; p < kPeers; p++) {
            Sample s = RunOnce(peers[p]);
            if (r == 0) continue;
            frame[p].push_back(s.frameMs);
            shown[p].push_back(s.shownMs);
        }
    std::printf("%-18s %15s %9s   (medians of %d interleaved runs)\n", "program", "first frame ms", "shown ms", runs);
    for (int p = 0; p < kPeers; p++)
        std::printf("%-18s %15.2f %9.2f\n", peers[p].name, Median(frame[p]), Median(shown[p]));
    std::printf("(shown: the compositor's answer to that frame's callback, once it has drawn it; -1: none asked)\n");
    PrintRatio("first frame, ours / simple-shm:", frame[0], frame[1], 2.0);
    return 0;
}
