// Single instance across real processes: copies started at the same moment
// leave exactly one owner, the others find it and ask it to come forward,
// and the claim ends with the owner's life.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Probe {
    pid_t pid = -1;
    int out = -1;
    std::string output;
};

class InstanceTest : public ::testing::Test {
  protected:
    fs::path runtime;

    void SetUp() override {
        char pattern[] = "/tmp/vz-instance-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime = pattern;
        chmod(runtime.c_str(), 0700);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(runtime, ignored);
    }

    // Start a probe that waits for the gate (a pipe) to close before it runs.
    Probe Start(int holdMs, int raises, int gate = -1, int gateWrite = -1) {
        Probe p;
        int out[2];
        if (pipe(out) != 0) return p;
        std::string hold = std::to_string(holdMs), count = std::to_string(raises);
        std::string env = "XDG_RUNTIME_DIR=" + runtime.string();
        p.pid = fork();
        if (p.pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            if (gate >= 0) {
                close(gateWrite);
                char c;
                while (read(gate, &c, 1) > 0) {
                }
            }
            putenv(env.data());
            execl(VZ_INSTANCE_PROBE, VZ_INSTANCE_PROBE, hold.c_str(), count.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        p.out = out[0];
        return p;
    }

    static std::string ReadLine(Probe& p) {
        std::string line;
        char c;
        while (read(p.out, &c, 1) == 1) {
            if (c == '\n') break;
            line += c;
        }
        p.output += line + "\n";
        return line;
    }

    static void Finish(Probe& p) {
        char buffer[256];
        ssize_t got;
        while ((got = read(p.out, buffer, sizeof buffer)) > 0) p.output.append(buffer, (size_t)got);
        close(p.out);
        int status = 0;
        waitpid(p.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << p.output;
    }

    // Start n copies at once; their outputs.
    std::vector<std::string> RunTogether(int n) {
        int gate[2];
        EXPECT_EQ(pipe(gate), 0);
        std::vector<Probe> probes;
        for (int i = 0; i < n; i++) {
            probes.push_back(Start(5000, n - 1, gate[0], gate[1]));
        }
        close(gate[0]);
        close(gate[1]);   // all go
        std::vector<std::string> outputs;
        for (Probe& p : probes) {
            Finish(p);
            outputs.push_back(p.output);
        }
        return outputs;
    }
};

TEST_F(InstanceTest, CopiesStartedTogetherLeaveExactlyOne) {
    for (int round = 0; round < 6; round++) {
        fs::remove_all(runtime / "vazuvevo2");
        int n = round % 2 == 0 ? 2 : 3;
        std::vector<std::string> outputs = RunTogether(n);
        int firsts = 0, seconds = 0;
        for (const std::string& out : outputs) {
            // Signals that arrive together may merge into one request.
            if (out.rfind("first\nraised ", 0) == 0 && out != "first\nraised 0\n") firsts++;
            if (out == "second OK\n") seconds++;
        }
        EXPECT_EQ(firsts, 1) << "round " << round << ": " << outputs[0] << "|" << outputs[1];
        EXPECT_EQ(seconds, n - 1) << "round " << round;
    }
}

TEST_F(InstanceTest, LaterCopyFindsTheRunningOneAndTheClaimEndsWithIt) {
    Probe owner = Start(5000, 1);
    ASSERT_EQ(ReadLine(owner), "first");
    Probe second = Start(0, 0);
    Finish(second);
    EXPECT_EQ(second.output, "second OK\n");
    Finish(owner);
    EXPECT_EQ(owner.output, "first\nraised 1\n");

    // The owner is gone: the next copy owns the class.
    Probe next = Start(0, 0);
    Finish(next);
    EXPECT_EQ(next.output, "first\nraised 0\n");

    struct stat st;
    ASSERT_EQ(stat((runtime / "vazuvevo2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(InstanceTest, LockFileLeftByADeadCopyIsNoObstacle) {
    fs::create_directories(runtime / "vazuvevo2");
    chmod((runtime / "vazuvevo2").c_str(), 0700);
    // A pid that cannot be running (above the kernel's limit) and its title.
    std::ofstream(runtime / "vazuvevo2" / "VzProbeClass.lock") << "99999999\nProbe\n";
    Probe p = Start(0, 0);
    Finish(p);
    EXPECT_EQ(p.output, "first\nraised 0\n");
}

}   // namespace
