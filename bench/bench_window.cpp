// The calculator's window against the X toolkit's own calculator (xcalc)
// and a raw XCB client that puts one MIT-SHM frame (the floor,
// bench/peers/xcb_shm_window.c), in one X display, in interleaved runs:
//  - first paint: exec to the first grab of the window (XGetImage) that
//    shows two colours or more;
//  - peak RSS (VmHWM) and threads once the window has painted and, where
//    the program answers one, a click;
//  - click -> pixels: an XTEST press to the first grab in which the pixels
//    around the pressed point changed (the calculator and xcalc).
// The root window is made one plain colour first: a window that has no
// background of its own shows what lies under it until its program draws,
// and the server's default root pattern has two colours, which would pass
// for a first paint. Each run of the calculator gets a fresh runtime,
// state, configuration and cache folder and registry file, so that no
// scale remembered from a run before and no lock of the run before
// reaches it.
// Run it inside an X display (bench/window.sh starts one with Xvfb):
//   bench_window CALCULATOR XCB_PEER [RUNS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/interleaved_runs.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Peer {
    const char* name;
    std::vector<std::string> argv;
    const char* wmClass;     // res_name or res_class of its window
    bool clicks;             // whether it answers a press with pixels
    double clickX, clickY;   // where to press, as a fraction of the window's size
};

struct Sample {
    double firstPaintMs = -1, clickMs = -1, peakRssMiB = -1, grabMs = -1;
    int threads = 0;
};

Display* g_display;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Window FindWindow(Window w, const char* wmClass) {
    XClassHint hint{};
    if (XGetClassHint(g_display, w, &hint)) {
        bool match = (hint.res_name && !std::strcmp(hint.res_name, wmClass)) ||
                     (hint.res_class && !std::strcmp(hint.res_class, wmClass));
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        XWindowAttributes a;
        if (match && XGetWindowAttributes(g_display, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(g_display, w, &root, &parent, &children, &n))
        for (unsigned i = 0; i < n && !found; i++) found = FindWindow(children[i], wmClass);
    if (children) XFree(children);
    return found;
}

// The pixels of a part of a window, or empty when it cannot be read.
std::vector<unsigned long> Grab(Window w, int x, int y, int width, int height) {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(g_display, w, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<size_t>(width) * height);
    // A poll of the whole window is one grab, and the next poll waits for
    // it: 32-bit pixels are read straight from the image's rows, since
    // XGetPixel for each of them would make a poll take milliseconds.
    if (image->bits_per_pixel == 32) {
        const unsigned long mask = image->depth >= 32 ? 0xFFFFFFFFul : (1ul << image->depth) - 1;
        for (int j = 0; j < height; j++) {
            const char* row = image->data + static_cast<size_t>(j) * image->bytes_per_line;
            for (int i = 0; i < width; i++) {
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * i, 4);
                out.push_back(pixel & mask);
            }
        }
    } else {
        for (int j = 0; j < height; j++)
            for (int i = 0; i < width; i++) out.push_back(XGetPixel(image, i, j));
    }
    XDestroyImage(image);
    return out;
}

// The first-paint poll reads the whole window through MIT-SHM: the server
// copies the pixels into a segment this process shares, as large as the
// screen, so that a poll costs the server one copy and no transfer over
// the socket, and the measured program waits for the server the least.
XShmSegmentInfo g_shm;
XImage* g_shmImage;   // the segment as a picture of the window's size

bool ShmStart() {
    if (!XShmQueryExtension(g_display)) return false;
    Screen* screen = DefaultScreenOfDisplay(g_display);
    g_shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(screen->width) * screen->height * 4, IPC_CREAT | 0600);
    if (g_shm.shmid < 0) return false;
    g_shm.shmaddr = static_cast<char*>(shmat(g_shm.shmid, nullptr, 0));
    g_shm.readOnly = False;
    bool attached = g_shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(g_display, &g_shm);
    XSync(g_display, False);
    shmctl(g_shm.shmid, IPC_RMID, nullptr);
    return attached;
}

bool TwoColours(const std::vector<unsigned long>& px) {
    return !px.empty() && std::any_of(px.begin(), px.end(), [&](unsigned long p) { return p != px[0]; });
}

// Whether the window shows two colours or more; false while it cannot be
// read (not yet viewable, or partly off the screen).
bool ShowsTwoColours(Window w, int width, int height) {
    if (!g_shm.shmaddr) return TwoColours(Grab(w, 0, 0, width, height));
    Screen* screen = DefaultScreenOfDisplay(g_display);
    if (width > screen->width || height > screen->height) return false;
    if (!g_shmImage || g_shmImage->width != width || g_shmImage->height != height) {
        if (g_shmImage) {
            g_shmImage->data = nullptr;   // the segment is not the picture's to free
            XDestroyImage(g_shmImage);
        }
        g_shmImage = XShmCreateImage(g_display, DefaultVisualOfScreen(screen), DefaultDepthOfScreen(screen), ZPixmap,
                                     g_shm.shmaddr, &g_shm, width, height);
        if (!g_shmImage) return false;
    }
    if (!XShmGetImage(g_display, w, g_shmImage, 0, 0, AllPlanes)) return false;
    assert(g_shmImage->bits_per_pixel == 32);
    const uint32_t mask = g_shmImage->depth >= 32 ? 0xFFFFFFFFu : (1u << g_shmImage->depth) - 1;
    uint32_t first;
    std::memcpy(&first, g_shmImage->data, 4);
    for (int j = 0; j < height; j++) {
        const char* row = g_shmImage->data + static_cast<size_t>(j) * g_shmImage->bytes_per_line;
        for (int i = 0; i < width; i++) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * i, 4);
            if ((pixel ^ first) & mask) return true;
        }
    }
    return false;
}

int ErrorIgnored(Display*, XErrorEvent*) { return 0; }

std::string StatusField(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return line.substr(std::strlen(field));
    return std::string();
}

// The folder of one run: runtime (the mkdtemp folder itself, mode 0700),
// state, configuration, cache and the registry file, all new.
void SetRunEnvironment(const std::string& dir) {
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    setenv("VAZUVEVO2_REGISTRY", (dir + "/registry.reg").c_str(), 1);
    setenv("VAZUVEVO2_HOST", "x11", 1);
    setenv("VAZUVEVO2_SCALE", "2", 1);
    unsetenv("WAYLAND_DISPLAY");
}

// Whether the window still exists; a killed client's windows go when the
// server has seen its connection close, a moment after the process ended.
bool WindowExists(Window w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(g_display, w, &a);
}

Sample RunOnce(const Peer& peer) {
    Sample s;
    char dir[] = "/tmp/vz-bench-window-XXXXXX";
    if (!mkdtemp(dir)) return s;
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        SetRunEnvironment(dir);
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);   // xcalc's font warnings
        std::vector<char*> argv;
        for (const std::string& a : peer.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The moment of the first paint is taken as the middle of the grab that
    // saw it: the server copied the pixels somewhere between the request
    // and the reply.
    Window w = 0;
    XWindowAttributes a{};
    Clock::time_point deadline = start + std::chrono::seconds(10);
    int status;
    bool ended = false;
    while (Clock::now() < deadline && !(ended = waitpid(pid, &status, WNOHANG) == pid)) {
        if (!w) w = FindWindow(DefaultRootWindow(g_display), peer.wmClass);
        if (w && XGetWindowAttributes(g_display, w, &a)) {
            Clock::time_point asked = Clock::now();
            bool painted = ShowsTwoColours(w, a.width, a.height);
            Clock::time_point answered = Clock::now();
            if (painted) {
                s.firstPaintMs = Ms(asked - start) + Ms(answered - asked) / 2;
                s.grabMs = Ms(answered - asked);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (s.firstPaintMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // settle
        if (peer.clicks) {
            int x = static_cast<int>(a.width * peer.clickX), y = static_cast<int>(a.height * peer.clickY);
            int sx, sy;
            Window child;
            XTranslateCoordinates(g_display, w, DefaultRootWindow(g_display), x, y, &sx, &sy, &child);
            XTestFakeMotionEvent(g_display, -1, sx, sy, 0);
            XSync(g_display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const int bw = 24, bh = 16;
            std::vector<unsigned long> before = Grab(w, x - bw / 2, y - bh / 2, bw, bh);
            Clock::time_point pressed = Clock::now();
            XTestFakeButtonEvent(g_display, 1, True, 0);
            XFlush(g_display);
            while (Clock::now() - pressed < std::chrono::seconds(2)) {
                std::vector<unsigned long> now = Grab(w, x - bw / 2, y - bh / 2, bw, bh);
                if (!now.empty() && now != before) {
                    s.clickMs = Ms(Clock::now() - pressed);
                    break;
                }
            }
            XTestFakeButtonEvent(g_display, 1, False, 0);
            XSync(g_display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        s.peakRssMiB = std::atof(StatusField(pid, "VmHWM:").c_str()) / 1024.0;
        s.threads = std::atoi(StatusField(pid, "Threads:").c_str());
    }
    if (!ended) EndProcess(pid);
    for (int i = 0; i < 500 && WindowExists(w); i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
    return s;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_window CALCULATOR XCB_PEER [RUNS]\n");
        return 2;
    }
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "bench_window: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(ErrorIgnored);
    Window root = DefaultRootWindow(g_display);
    XSetWindowBackground(g_display, root, BlackPixel(g_display, DefaultScreen(g_display)));
    XClearWindow(g_display, root);
    XSync(g_display, False);
    if (!ShmStart()) std::printf("no MIT-SHM: the first-paint poll reads the window with plain XGetImage\n");
    int runs = argc > 3 ? std::atoi(argv[3]) : 11;
    // The calculator's "4" key: device point (120, 188) of 240 x 320.
    const Peer peers[] = {
        {"vazuvevo2", {argv[1]}, "vazuvevo2", true, 120.0 / 240, 188.0 / 320},
        {"xcalc", {"xcalc"}, "xcalc", true, 0.5, 0.6},
        {"raw XCB + MIT-SHM", {argv[2]}, "xcb_shm_window", false, 0, 0},
    };
    constexpr int kPeers = sizeof peers / sizeof peers[0];
    std::vector<double> paint[kPeers], click[kPeers], rss[kPeers], threads[kPeers], grab[kPeers];
    // Round 0 warms the page cache and the server and is not counted.
    for (int r = 0; r <= runs; r++)
        for (int p = 0; p < kPeers; p++) {
            Sample s = RunOnce(peers[p]);
            if (r == 0) continue;
            paint[p].push_back(s.firstPaintMs);
            click[p].push_back(s.clickMs);
            rss[p].push_back(s.peakRssMiB);
            threads[p].push_back(s.threads);
            grab[p].push_back(s.grabMs);
        }
    std::printf("%-18s %15s %17s %13s %8s %8s   (medians of %d interleaved runs)\n", "program", "first paint ms",
                "click->pixels ms", "peak RSS MiB", "threads", "grab ms", runs);
    for (int p = 0; p < kPeers; p++) {
        double c = Median(click[p]);
        char clickText[32] = "-";
        if (peers[p].clicks) std::snprintf(clickText, sizeof clickText, "%.2f", c);
        std::printf("%-18s %15.2f %17s %13.2f %8.0f %8.2f\n", peers[p].name, Median(paint[p]), clickText,
                    Median(rss[p]), Median(threads[p]), Median(grab[p]));
    }
    std::printf("(grab ms: one read of the whole window, the step of the first-paint poll)\n");
    PrintRatio("first paint, ours / xcalc:", paint[0], paint[1], 0.8);
    PrintRatio("first paint, ours / raw XCB:", paint[0], paint[2], 2.0);
    double ourRss = Median(rss[0]);
    std::printf("%-34s %5.2f MiB (target <= 8 MiB, %s; accessibility off)\n", "peak RSS of ours, scale 2:", ourRss,
                ourRss > 0 && ourRss <= 8 ? "met" : "missed");
    PrintRatio("click -> pixels, ours / xcalc:", click[0], click[1], 1.2);
    XCloseDisplay(g_display);
    return 0;
}
