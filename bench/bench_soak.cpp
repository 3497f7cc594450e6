// A long random session of the calculator itself (the built program in the
// headless host), to show that memory stays flat with use: 10^6 random
// steps (taps on the keyboard and the screen, held and slid presses, typed
// text, keys, clipboard, the Edit menu, the About box opened and closed),
// the resident set size read after every 10^4 steps. After the first 10^5
// steps it must stay within 2 MiB of its size there. Not part of the test
// suite: it runs for minutes. Run it on the release build:
//
//   bench_soak [STEPS [PROGRAM]]   (PROGRAM: another build of the calculator)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/headless.h"

namespace {

constexpr long kChunk = 10000;       // steps between two readings
constexpr long kSettle = 100000;     // steps before the reference reading
constexpr long kAllowedKiB = 2048;   // drift allowed after it
constexpr unsigned kSeed = 20261220;

struct Area {
    int left, top;
};

// Resident set size of the process in KiB, or -1.
long RssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Reads fd until marker has been seen count times in all.
bool ReadMarkers(int fd, std::string* seen, const std::string& marker, long count, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        long found = 0;
        for (size_t at = seen->find(marker); at != std::string::npos; at = seen->find(marker, at + 1)) found++;
        if (found >= count) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        seen->append(buffer, static_cast<size_t>(got));
        if (seen->size() > (1u << 20)) seen->erase(0, seen->size() - 4096);
    }
}

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

std::string RandomSteps(std::mt19937& rng, long steps, const Area& keyboard) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto key = [&](int index) {
        return Point(keyboard.left + 8 + 32 * (index % 7) + 16, keyboard.top + 20 * (index / 7) + 10);
    };
    auto inKeyboard = [&] { return Point(keyboard.left + pick(240), keyboard.top + pick(120)); };
    static const char* const kKeys[] = {"RETURN", "BACK", "DELETE", "LEFT", "RIGHT", "UP", "DOWN", "HOME", "END"};
    static const char* const kMenus[] = {"Edit/Clear", "Edit/Cut", "Edit/Copy", "Edit/Paste", "Edit/AnsCopy"};
    static const std::string kTyped = "0123456789+-*/%()^!&|<>=:.,#$~ abcdefxyzABCDEF_@";
    static const char* const kWords[] = {"sin", "cos", "pow(", "pi", "#FF", "$b101", "1e300", "\xc3\xa9", "((", "))"};
    std::ostringstream s;
    for (long i = 0; i < steps; i++) {
        int roll = pick(100);
        if (roll < 40) {
            s << "tap " << key(pick(42)) << "\n";
        } else if (roll < 47) {
            s << "down " << key(pick(42)) << "\nmove " << inKeyboard() << "\nup " << inKeyboard() << "\n";
        } else if (roll < 52) {
            s << "tap " << Point(pick(240), 26 + pick(262)) << "\n";   // between the top bar and the menu bar
        } else if (roll < 66) {
            std::string text;
            for (int k = 1 + pick(5); k > 0; k--)
                text += pick(8) ? std::string(1, kTyped[pick(static_cast<int>(kTyped.size()))]) : kWords[pick(10)];
            s << "type " << text << "\n";
        } else if (roll < 84) {
            s << "key " << kKeys[pick(9)] << "\n";
        } else if (roll < 90) {
            s << "menu " << kMenus[pick(5)] << "\n";
        } else if (roll < 95) {
            s << "menu Help/About\ntap 222 13\n";   // and its ok, at the right end of the top bar
        } else if (roll < 97) {
            s << "clip " << (pick(2) ? "12+34" : "sin(30)*pi") << "\n";
        } else {
            s << "key ESCAPE\n";
        }
    }
    return s.str();
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}   // namespace

int main(int argc, char** argv) {
    long steps = argc > 1 ? std::atol(argv[1]) : 1000000;
    const char* program = argc > 2 ? argv[2] : VZ_CALCULATOR_PATH;
    if (steps < kSettle + kChunk) steps = kSettle + kChunk;
    signal(SIGPIPE, SIG_IGN);
    std::string dir = HeadlessMakeDir();
    if (dir.empty()) return 1;
    std::string fifo = dir + "/script";
    if (mkfifo(fifo.c_str(), 0600) != 0) return 1;
    HeadlessProcess copy =
        HeadlessStart(program, "", dir, {{"VAZUVEVO2_SCRIPT", fifo}, {"VAZUVEVO2_DEVICE_DIR", dir + "/device"}});
    int script = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);   // a write fails once the calculator is gone
    std::string seen;
    if (copy.pid <= 0 || script < 0 || !WriteAll(script, "print rect 1004\n") ||
        !ReadMarkers(copy.outFd, &seen, "\n", 1, 20000)) {
        std::fprintf(stderr, "the calculator did not start: %s\n", seen.c_str());
        return 1;
    }
    Area keyboard{0, 0};
    std::sscanf(seen.c_str(), "rect: %d %d", &keyboard.left, &keyboard.top);

    std::mt19937 rng(kSeed);
    long reference = -1, low = 0, high = 0, marks = 0;
    auto started = std::chrono::steady_clock::now();
    std::printf("%10s %10s\n", "steps", "RSS KiB");
    for (long done = 0; done < steps;) {
        long n = std::min(kChunk, steps - done);
        if (!WriteAll(script, RandomSteps(rng, n, keyboard) + "print focus\n") ||
            !ReadMarkers(copy.outFd, &seen, "focus: ", ++marks, 600000)) {
            kill(copy.pid, SIGKILL);
            HeadlessResult end = HeadlessWait(copy, 5);
            std::fprintf(stderr, "the calculator stopped answering after %ld steps (status %d): %s\n", done, end.status,
                         end.err.c_str());
            return 1;
        }
        done += n;
        long rss = RssKiB(copy.pid);
        if (done == kSettle) reference = low = high = rss;
        if (reference >= 0) low = std::min(low, rss), high = std::max(high, rss);
        if (done % (10 * kChunk) == 0 || done == steps) {
            std::printf("%10ld %10ld\n", done, rss);
            std::fflush(stdout);
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    close(script);
    HeadlessResult end = HeadlessWait(copy, 60);
    HeadlessRemoveDir(dir);
    long drift = std::max(high - reference, reference - low);
    std::printf("RSS after %ld steps: %ld KiB; afterwards %ld to %ld KiB, at most %ld KiB away (allowed %ld): %s\n",
                kSettle, reference, low, high, drift, kAllowedKiB, drift <= kAllowedKiB ? "flat" : "GROWS");
    std::printf("%ld steps in %.0f s; exit status %d\n", steps, seconds, end.status);
    return drift <= kAllowedKiB && end.status == 0 ? 0 : 1;
}
