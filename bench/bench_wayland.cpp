// The calculator's first frame on a Wayland compositor against
// weston-simple-shm's on the same compositor, in interleaved runs: exec to
// the first commit of the toplevel's surface that carries a buffer.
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

// What the trace has shown so far: the toplevel's surface, and the
// surfaces whose pending buffer is not null.
struct Trace {
    unsigned toplevel = 0;
    std::set<unsigned> attached;
};

// Reads one line of the trace; the stamp of the frame's commit, or -1 for a
// line that is not it.
int64_t FrameStamp(const char* line, Trace* trace) {
    unsigned ms, us, id, surface;
    int used = 0;
    if (std::sscanf(line, "[%u.%u]  -> %n", &ms, &us, &used) != 2 || used == 0) return -1;
    const char* request = line + used;
    if (std::sscanf(request, "xdg_wm_base@%*u.get_xdg_surface(new id xdg_surface@%*u, wl_surface@%u)", &surface) == 1)
        trace->toplevel = surface;
    if (std::sscanf(request, "wl_surface@%u.%n", &id, &used) != 1) return -1;
    const char* what = request + used;
    if (std::strncmp(what, "attach(", 7) == 0) {
        if (std::strncmp(what + 7, "nil", 3) == 0)
            trace->attached.erase(id);
        else
            trace->attached.insert(id);
    } else if (std::strncmp(what, "commit()", 8) == 0 && id == trace->toplevel && trace->attached.count(id)) {
        return static_cast<int64_t>(ms) * 1000 + us;
    }
    return -1;
}

// The milliseconds from exec to the first frame, or -1 when none came
// within ten seconds or the program ended first.
double RunOnce(const Peer& peer) {
    char dir[] = "/tmp/vz-bench-wayland-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    int fds[2];
    if (pipe(fds) != 0) return -1;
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
    double ms = -1;
    Trace trace;
    std::string pending;
    char buffer[65536];
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t from = 0;
        for (size_t end; ms < 0 && (end = pending.find('\n', from)) != std::string::npos; from = end + 1) {
            pending[end] = '\0';
            int64_t stamp = FrameStamp(pending.c_str() + from, &trace);
            if (stamp >= 0) ms = static_cast<uint32_t>(static_cast<uint32_t>(stamp) - start) / 1000.0;
        }
        pending.erase(0, from);
        if (ms >= 0) break;
    }
    close(fds[0]);
    EndProcess(pid);
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
    return ms;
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
    std::vector<double> frame[kPeers];
    // Round 0 warms the page cache and the compositor and is not counted.
    for (int r = 0; r <= runs; r++)
        for (int p = 0; p < kPeers; p++) {
            double ms = RunOnce(peers[p]);
            if (r > 0) frame[p].push_back(ms);
        }
    std::printf("%-18s %15s   (medians of %d interleaved runs)\n", "program", "first frame ms", runs);
    for (int p = 0; p < kPeers; p++) std::printf("%-18s %15.2f\n", peers[p].name, Median(frame[p]));
    PrintRatio("first frame, ours / simple-shm:", frame[0], frame[1], 2.0);
    return 0;
}
