// bench_cli: vazuvevo2-eval against its muparser peer, whole process against
// whole process, on the same 200,000 fresh expressions in each one's
// syntax (gen_corpus, fixed seed). Input and output are regular files, so
// nothing is flushed line by line. Before anything is timed, both outputs
// must agree on every line. Runs are interleaved (ours, muparser, floor),
// and the medians of the wall times are printed with the ratio. The floor
// is cat copying the same input to a file: a process that only reads and
// writes the bytes.
//
//   bench_cli [--runs N] [--lines N]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs argv with standard input from input and standard output to output;
// the wall time from fork to the end of wait, or a negative time when the
// program failed to run (exit status 2 or more, or a signal).
double Run(const std::vector<std::string>& args, const std::string& input, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    double start = Now();
    pid_t child = fork();
    if (child == 0) {
        int in = open(input.c_str(), O_RDONLY);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        close(in);
        close(out);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    double seconds = Now() - start;
    bool fine = WIFEXITED(status) && WEXITSTATUS(status) < 2;
    return fine ? seconds : -1.0;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}   // namespace

int main(int argc, char** argv) {
    int runs = 5;
    long lines = 200000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::max(1L, std::atol(argv[i + 1]));
    }
    char folder[] = "/tmp/vz_bench_cli_XXXXXX";
    if (!mkdtemp(folder)) return 2;
    std::string dir = folder;
    std::string ours = dir + "/ours.txt", theirs = dir + "/muparser.txt";
    std::string oursOut = dir + "/ours.out", theirsOut = dir + "/muparser.out", floorOut = dir + "/cat.out";

    std::string count = std::to_string(lines);
    if (Run({VZ_GEN_CORPUS, "1", count, ours, theirs}, "/dev/null", "/dev/null") < 0) {
        std::fprintf(stderr, "bench_cli: gen_corpus failed\n");
        return 2;
    }
    const std::vector<std::string> oursArgs = {VZ_EVAL_CLI, "--angle", "rad"};
    const std::vector<std::string> theirsArgs = {VZ_MUPARSER_EVAL};
    const std::vector<std::string> floorArgs = {"/bin/cat"};

    // Both must print the same value on every line before either is timed.
    Run(oursArgs, ours, oursOut);
    Run(theirsArgs, theirs, theirsOut);
    std::vector<std::string> a = Lines(oursOut), b = Lines(theirsOut);
    long differing = 0;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x == y) continue;
        if (++differing <= 5)
            std::fprintf(stderr, "line %zu: vazuvevo2-eval %s, muparser %s\n", i + 1, x.c_str(), y.c_str());
    }
    if (differing > 0 || a.size() != static_cast<size_t>(lines)) {
        std::fprintf(stderr, "bench_cli: %ld of %ld lines differ\n", differing, lines);
        return 1;
    }

    std::vector<double> oursTimes, theirsTimes, floorTimes;
    for (int r = 0; r < runs; ++r) {
        double o = Run(oursArgs, ours, oursOut);
        double t = Run(theirsArgs, theirs, theirsOut);
        double f = Run(floorArgs, ours, floorOut);
        if (o < 0 || t < 0 || f < 0) {
            std::fprintf(stderr, "bench_cli: a run failed\n");
            return 2;
        }
        oursTimes.push_back(o);
        theirsTimes.push_back(t);
        floorTimes.push_back(f);
    }
    double o = Median(oursTimes), t = Median(theirsTimes), f = Median(floorTimes);
    std::printf("%ld expressions, every line the same in both; medians of %d interleaved runs:\n", lines, runs);
    std::printf("  vazuvevo2-eval --angle rad  %8.1f ms  %7.1f ns/line\n", o * 1e3, o * 1e9 / lines);
    std::printf("  muparser_eval               %8.1f ms  %7.1f ns/line\n", t * 1e3, t * 1e9 / lines);
    std::printf("  floor: cat                  %8.1f ms  %7.1f ns/line\n", f * 1e3, f * 1e9 / lines);
    std::printf("  ratio: vazuvevo2-eval is %.1fx as fast as muparser; %.1fx the floor's time\n", t / o, o / f);
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
