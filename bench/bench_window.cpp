// The calculator's window against the X toolkit's own calculator (xcalc)
// and a bare SDL2 window (the floor), in one X display, in interleaved runs:
//  - first paint: exec to the first grab of the window (XGetImage) that
//    shows two colours or more;
//  - peak RSS (VmHWM) and threads once the window has answered a click;
//  - click -> screen: an XTEST press to the first grab in which the pixels
//    around the pressed point changed.
// Run it inside an X display (bench/window.sh starts one with Xvfb):
//   bench_window CALCULATOR BARE_SDL [RUNS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Peer {
    const char* name;
    std::vector<std::string> argv;
    const char* wmClass;      // res_name or res_class of its window
    double clickX, clickY;    // where to press, as a fraction of the window's size
    const char* sessionBus;   // $DBUS_SESSION_BUS_ADDRESS to set, or null to leave it as it is
};

struct Sample {
    double firstPaintMs = -1, clickMs = -1, peakRssMiB = -1;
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

int ErrorIgnored(Display*, XErrorEvent*) { return 0; }

std::string StatusField(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return line.substr(std::strlen(field));
    return std::string();
}

Sample RunOnce(const Peer& peer) {
    Sample s;
    char dir[] = "/tmp/vz-bench-window-XXXXXX";
    if (!mkdtemp(dir)) return s;
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", dir, 1);
        setenv("XDG_CONFIG_HOME", dir, 1);
        setenv("VAZUVEVO2_SCALE", "2", 1);
        if (peer.sessionBus) setenv("DBUS_SESSION_BUS_ADDRESS", peer.sessionBus, 1);
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);   // xcalc's font warnings
        std::vector<char*> argv;
        for (const std::string& a : peer.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Window w = 0;
    XWindowAttributes a{};
    Clock::time_point deadline = start + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (!w) w = FindWindow(DefaultRootWindow(g_display), peer.wmClass);
        if (w && XGetWindowAttributes(g_display, w, &a)) {
            std::vector<unsigned long> px = Grab(w, 0, 0, a.width, a.height);
            if (!px.empty() && std::any_of(px.begin(), px.end(), [&](unsigned long p) { return p != px[0]; })) {
                s.firstPaintMs = Ms(Clock::now() - start);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (s.firstPaintMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // settle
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
        s.peakRssMiB = std::atof(StatusField(pid, "VmHWM:").c_str()) / 1024.0;
        s.threads = std::atoi(StatusField(pid, "Threads:").c_str());
    }
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
    return s;
}

double Median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return d < 0; }), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The median of ours / theirs over the runs in which both were measured:
// a run's two figures come from the same minute, so their ratio drifts less
// than the ratio of two medians does when the machine's speed wanders.
double PairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); i++)
        if (ours[i] > 0 && theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    return Median(ratios);
}

}   // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_window CALCULATOR BARE_SDL [RUNS]\n");
        return 2;
    }
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "bench_window: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(ErrorIgnored);
    int runs = argc > 3 ? std::atoi(argv[3]) : 11;
    // The calculator's "4" key: device point (120, 188) of 240 x 320.
    // Where no session bus runs and no dbus-launch is installed, SDL's start
    // forks to look for one along $PATH, and the calculator skips that
    // search. The last row is the floor without that search, for comparison.
    const Peer peers[] = {
        {"vazuvevo2", {argv[1]}, "vazuvevo2", 120.0 / 240, 188.0 / 320, nullptr},
        {"xcalc", {"xcalc"}, "xcalc", 0.5, 0.6, nullptr},
        {"bare SDL2", {argv[2]}, "bare_sdl_window", 0.5, 0.6, nullptr},
        {"bare, no bus", {argv[2]}, "bare_sdl_window", 0.5, 0.6, "unix:path=/nonexistent/bench-no-session-bus"},
    };
    constexpr int kPeers = sizeof peers / sizeof peers[0];
    std::vector<double> paint[kPeers], click[kPeers], rss[kPeers], threads[kPeers];
    for (int r = 0; r < runs; r++)
        for (int p = 0; p < kPeers; p++) {
            Sample s = RunOnce(peers[p]);
            paint[p].push_back(s.firstPaintMs);
            click[p].push_back(s.clickMs);
            rss[p].push_back(s.peakRssMiB);
            threads[p].push_back(s.threads);
        }
    std::printf("%-12s %16s %16s %14s %8s   (medians of %d interleaved runs)\n", "program", "first paint ms",
                "click->screen ms", "peak RSS MiB", "threads", runs);
    double m[kPeers][3];
    for (int p = 0; p < kPeers; p++) {
        m[p][0] = Median(paint[p]);
        m[p][1] = Median(click[p]);
        m[p][2] = Median(rss[p]);
        std::printf("%-12s %16.1f %16.2f %14.1f %8.0f\n", peers[p].name, m[p][0], m[p][1], m[p][2], Median(threads[p]));
    }
    std::printf(
        "first paint: %.2fx xcalc (target 1.5x), %.2fx the bare SDL2 floor (target 1.1x), %.2fx the floor "
        "without the bus search\n",
        m[0][0] / m[1][0], m[0][0] / m[2][0], m[0][0] / m[3][0]);
    std::printf("click->screen: %.2fx xcalc (target 2x); peak RSS %.1f MiB (target 20)\n", m[0][1] / m[1][1], m[0][2]);
    std::printf(
        "paired, the median of each run's own ratio: first paint %.2fx xcalc, %.2fx the floor, %.2fx the "
        "floor without the bus search; click->screen %.2fx xcalc\n",
        PairedRatio(paint[0], paint[1]), PairedRatio(paint[0], paint[2]), PairedRatio(paint[0], paint[3]),
        PairedRatio(click[0], click[1]));
    XCloseDisplay(g_display);
    return 0;
}
