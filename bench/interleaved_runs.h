// What the benchmarks that start programs themselves, one after the other
// in interleaved runs (bench_window, bench_wayland), share: the end of a
// run's process, and the summary: medians that leave out the runs in which
// a figure could not be measured (a negative number), ratios beside their
// targets, and paired ratios.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Ends a run's program: SIGTERM, and SIGKILL when it is still there two
// seconds later (a program that hangs must not stop the benchmark).
inline void EndProcess(pid_t pid) {
    kill(pid, SIGTERM);
    int status;
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The median of the measured figures (those >= 0), or -1 when there is none.
inline double Median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return d < 0; }), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The median of ours / theirs over the runs in which both were measured:
// a run's two figures come from the same minute, so their ratio drifts less
// than the ratio of two medians does when the machine's speed wanders.
inline double PairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); i++)
        if (ours[i] > 0 && theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    return Median(ratios);
}

// One line: the ratio of the two medians against the largest it may be,
// with the paired ratio beside it. A figure missing on either side prints
// as not measured.
inline void PrintRatio(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs,
                       double target) {
    double a = Median(ours), b = Median(theirs);
    if (a <= 0 || b <= 0) {
        std::printf("%-34s not measured (target <= %.1f, missed)\n", what, target);
        return;
    }
    double ratio = a / b;
    std::printf("%-34s %5.2f (target <= %.1f, %s); paired %.2f\n", what, ratio, target,
                ratio <= target ? "met" : "missed", PairedRatio(ours, theirs));
}
