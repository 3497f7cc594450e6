// See headless.h.
#include "tests/support/headless.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// Returns the new folder, which the caller must remove, or an empty string on failure. An unset or
// empty TMPDIR falls back to /tmp.
std::string HeadlessMakeDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vz-headless-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated copy
    // of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) return "";
    std::string dir = buffer.data();
    if (mkdir((dir + "/run").c_str(), 0700) != 0 || mkdir((dir + "/config").c_str(), 0700) != 0) return "";
    return dir;
}

// An empty name, which HeadlessMakeDir gives on failure, is ignored, and the error code keeps a
// failed removal from throwing.
void HeadlessRemoveDir(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

HeadlessProcess HeadlessStart(const std::string& binary, const std::string& script, const std::string& dir,
                              const HeadlessEnv& env) {
    static std::atomic<int> counter;
    // The process id and counter together keep script names apart when several runs share one
    // folder.
    std::string scriptPath = dir + "/script-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    {
        // The inner scope closes the file, and so flushes it, before the fork; the program could
        // otherwise read an incomplete script.
        std::ofstream file(scriptPath, std::ios::binary);
        file << script;
    }
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return HeadlessProcess{-1, -1, -1, scriptPath};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        // Under the leak checker, its list of suppressions used would end up
        // in the program's standard error, which tests compare.
        if (const char* lsan = std::getenv("LSAN_OPTIONS"))
            setenv("LSAN_OPTIONS", (std::string(lsan) + ":print_suppressions=0").c_str(), 1);
        setenv("VAZUVEVO2_HOST", "headless", 1);
        setenv("VAZUVEVO2_SCRIPT", scriptPath.c_str(), 1);
        setenv("VAZUVEVO2_REGISTRY", (dir + "/registry.reg").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
        // Applied last, so the caller can override the settings above; an empty value removes the
        // variable instead of setting it empty.
        for (const auto& [name, value] : env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
        execv(binary.c_str(), argv);
        // Reached only when execv fails. The message goes into the error pipe, and _exit skips the
        // exit handlers and buffered output copied from the parent.
        std::fprintf(stderr, "cannot run %s: %s\n", binary.c_str(), std::strerror(errno));
        _exit(127);
    }
    // The parent must give up its write ends, or its reads would never see the end of the output
    // and HeadlessWait would not finish.
    close(out[1]);
    close(err[1]);
    return HeadlessProcess{pid, out[0], err[0], scriptPath};
}

// Reads both pipes side by side, so the program cannot block on a full one while the other is
// awaited. Closes both and reaps the process; a process that never started gives status -1.
HeadlessResult HeadlessWait(HeadlessProcess process, int timeoutSeconds) {
    HeadlessResult result{-1, "", ""};
    if (process.pid <= 0) return result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool killed = false;
    pollfd fds[2] = {{process.outFd, POLLIN, 0}, {process.errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        int left =
            (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        // The kill is sent once. The loop then goes on, polling up to a second at a time, to
        // collect what is still in the pipes until both end.
        if (left <= 0 && !killed) {
            kill(process.pid, SIGKILL);
            killed = true;
        }
        int n = poll(fds, 2, left > 0 ? left : 1000);
        if (n < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(buffer, (size_t)got);
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe is no longer watched while
                // the other is read.
                fds[i].fd = -1;
                open--;
            }
        }
    }
    int status = 0;
    while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal is reported as 128 plus its number, so a run killed at the deadline by SIGKILL, 9,
    // gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!process.script.empty()) unlink(process.script.c_str());
    return result;
}

HeadlessResult RunHeadless(const std::string& binary, const std::string& script, const std::string& dir,
                           const HeadlessEnv& env) {
    std::string folder = dir.empty() ? HeadlessMakeDir() : dir;
    if (folder.empty()) return HeadlessResult{-1, "", "cannot make a temporary folder"};
    HeadlessResult result = HeadlessWait(HeadlessStart(binary, script, folder, env));
    // Only a folder made here is removed; one passed in stays, with its registry file, for further
    // runs.
    if (dir.empty()) HeadlessRemoveDir(folder);
    return result;
}

double HeadlessSecondsToFirstLine(const std::string& binary, const std::string& script, const std::string& dir,
                                  const HeadlessEnv& env) {
    auto start = std::chrono::steady_clock::now();
    HeadlessProcess process = HeadlessStart(binary, script, dir, env);
    char c = 0;
    bool got = false;
    pollfd fd = {process.outFd, POLLIN, 0};
    while (!got && poll(&fd, 1, 10000) > 0) {
        // One byte at a time, so nothing after the first newline is consumed and HeadlessWait can
        // read the rest.
        ssize_t n = read(process.outFd, &c, 1);
        if (n <= 0) break;
        got = c == '\n';
    }
    // Taken before the wait, so the program's remaining run and exit do not count. The wait
    // happens even without a line, to reap the process; then, or on a nonzero status, the result
    // is -1.
    auto line = std::chrono::steady_clock::now();
    HeadlessResult result = HeadlessWait(process, 30);
    if (!got || result.status != 0) return -1;
    return std::chrono::duration<double>(line - start).count();
}
