// The calculator itself in the headless host, two copies started at the same
// moment: exactly one keeps running (it answers its script), the other ends
// at once with status 0 and prints nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// One started program and the test's ends of its pipes. There is no destructor: Finish closes the
// descriptors and collects the process, so each started copy needs one call to it.
struct Copy {
    pid_t pid = -1;
    int out = -1;
    int script = -1;   // the write end of its script (a FIFO)
    // Stays -1 while the copy has not been reaped; then it holds the exit code, or 128 plus the
    // signal number.
    int status = -1;
    std::string output;
};

class InstanceProgramTest : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        // The setting survives exec, so the copies start with SIGPIPE ignored as well.
        signal(SIGPIPE, SIG_IGN);
        char pattern[] = "/tmp/vz-copies-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // A copy that waits at the gate, then runs the calculator headless with
    // its script read from a FIFO the test keeps open.
    Copy Start(const fs::path& round, int index, int gate, int gateWrite) {
        Copy c;
        fs::path fifo = round / ("script-" + std::to_string(index));
        // On an early return pid is still -1, which the test catches with ASSERT_GT.
        if (mkfifo(fifo.c_str(), 0600) != 0) return c;
        int out[2];
        if (pipe(out) != 0) return c;
        // Both copies of a round get the same directories and registry, so they compete as one
        // user's programs; only the script differs. The strings must outlive the putenv calls,
        // which store pointers and not copies.
        std::string env[] = {
            "VAZUVEVO2_HOST=headless",
            "VAZUVEVO2_SCRIPT=" + fifo.string(),
            "VAZUVEVO2_REGISTRY=" + (round / "registry.reg").string(),
            "XDG_RUNTIME_DIR=" + (round / "run").string(),
            "XDG_CONFIG_HOME=" + (round / "config").string(),
            "VAZUVEVO2_DEVICE_DIR=" + (round / "device").string(),
        };
        c.pid = fork();
        if (c.pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            // The child inherited this write end. If it kept it, its own read below would never
            // see the end of the pipe.
            close(gateWrite);
            char ch;
            // Nothing is ever written to the gate: read blocks until the last write end is closed
            // and then returns 0 in both children.
            while (read(gate, &ch, 1) > 0) {
            }
            for (std::string& e : env) putenv(e.data());
            execl(VZ_CALCULATOR_PATH, VZ_CALCULATOR_PATH, (char*)nullptr);
            // Leaves without running the test program's exit handlers in the child; 127 marks a
            // failed exec.
            _exit(127);
        }
        // Otherwise the test itself would hold the output pipe open and Drain would not come to an
        // end.
        close(out[1]);
        c.out = out[0];
        // O_RDWR opens the FIFO without waiting for the copy. O_CLOEXEC keeps the other copy from
        // holding this script open after its exec.
        c.script = open(fifo.c_str(), O_RDWR | O_CLOEXEC);   // ours stays open: no end of script yet
        return c;
    }

    static bool Exited(Copy& c) {
        // A process can be reaped only once, so later calls answer from the stored status.
        if (c.status >= 0) return true;
        int status;
        if (waitpid(c.pid, &status, WNOHANG) != c.pid) return false;
        c.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    // Reads the copy's output until it holds want, or the time is up.
    static bool ReadUntil(Copy& c, const std::string& want, int ms) {
        // A fixed deadline: output that arrives in pieces does not extend the wait.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (c.output.find(want) == std::string::npos) {
            int left =
                (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) return false;
            pollfd p{c.out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buffer[256];
            ssize_t got = read(c.out, buffer, sizeof buffer);
            if (got <= 0) return false;
            c.output.append(buffer, (size_t)got);
        }
        return true;
    }

    // Reads to the end of the pipe, so it would block on a copy that is still running; Finish
    // calls it once the process has ended.
    static void Drain(Copy& c) {
        char buffer[256];
        ssize_t got;
        while ((got = read(c.out, buffer, sizeof buffer)) > 0) c.output.append(buffer, (size_t)got);
    }

    static void Finish(Copy& c) {
        if (c.script >= 0) close(c.script);
        c.script = -1;
        // Closing the script is the signal to end. The copy gets about 30 seconds (3000 times 10
        // ms) before it is killed, which then shows as status 137.
        for (int i = 0; i < 3000 && !Exited(c); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Exited(c)) {
            kill(c.pid, SIGKILL);
            int status;
            waitpid(c.pid, &status, 0);
            c.status = 128 + SIGKILL;
        }
        Drain(c);
        close(c.out);
    }
};

TEST_F(InstanceProgramTest, TwoCopiesStartedTogetherLeaveOneRunning) {
    // Which copy wins depends on timing, so the race is run several times, each in fresh
    // directories.
    for (int round = 0; round < 5; round++) {
        fs::path roundDir = dir / ("round-" + std::to_string(round));
        fs::create_directories(roundDir / "run");
        fs::create_directories(roundDir / "config");
        fs::create_directories(roundDir / "device");
        // create_directories follows the umask, while a runtime directory is expected to be
        // private to its user.
        chmod((roundDir / "run").c_str(), 0700);
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        Copy copies[2] = {Start(roundDir, 0, gate[0], gate[1]), Start(roundDir, 1, gate[0], gate[1])};
        close(gate[0]);
        close(gate[1]);   // both go
        ASSERT_GT(copies[0].pid, 0);
        ASSERT_GT(copies[1].pid, 0);

        // One of them ends by itself, at once.
        int ended = -1;
        // Polls both for about 20 seconds, since either may be the one that gives way.
        for (int i = 0; i < 2000 && ended < 0; i++) {
            if (Exited(copies[0]))
                ended = 0;
            else if (Exited(copies[1]))
                ended = 1;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(ended, 0) << "round " << round << ": both copies kept running";
        Copy& gone = copies[ended];
        Copy& running = copies[1 - ended];
        Finish(gone);
        EXPECT_EQ(gone.status, 0) << "round " << round;
        EXPECT_EQ(gone.output, "") << "round " << round;

        // The other runs its script and ends normally with it.
        const std::string ask = "type 2+3\nprint text 1003\nprint title\n";
        // Sent after the other copy has gone, so the answers show that the remaining one still
        // works.
        ASSERT_EQ(write(running.script, ask.data(), ask.size()), (ssize_t)ask.size());
        EXPECT_TRUE(ReadUntil(running, "title: DolmCalculator2\n", 20000)) << running.output;
        // Its script is still held open, so having answered everything must not end it; Finish
        // closes the script.
        EXPECT_FALSE(Exited(running));
        Finish(running);
        EXPECT_EQ(running.status, 0) << "round " << round;
        // Compares the complete output, so any extra line fails as well.
        EXPECT_EQ(running.output, "text: 2+3\ntitle: DolmCalculator2\n") << "round " << round;
    }
}

}   // namespace
