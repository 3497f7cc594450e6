// Single instance across real processes: copies started at the same moment
// leave exactly one owner, the others find it and ask it to come forward,
// and the claim ends with the owner's life.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    // env replaces XDG_RUNTIME_DIR and more ("NAME=" unsets NAME); with it,
    // the probe's standard error joins its output.
    Probe Start(int holdMs, int raises, int gate = -1, int gateWrite = -1, std::vector<std::string> env = {}) {
        Probe p;
        int out[2];
        if (pipe(out) != 0) return p;
        std::string hold = std::to_string(holdMs), count = std::to_string(raises);
        bool ownEnv = !env.empty();
        if (!ownEnv) env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        p.pid = fork();
        if (p.pid == 0) {
            dup2(out[1], 1);
            if (ownEnv) dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            if (gate >= 0) {
                close(gateWrite);
                char c;
                while (read(gate, &c, 1) > 0) {
                }
            }
            for (std::string& e : env) {
                if (e.back() == '=')
                    unsetenv(e.substr(0, e.size() - 1).c_str());
                else
                    putenv(e.data());
            }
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
    std::vector<std::string> RunTogether(int n, const std::vector<std::string>& env = {}) {
        int gate[2];
        EXPECT_EQ(pipe(gate), 0);
        std::vector<Probe> probes;
        for (int i = 0; i < n; i++) {
            probes.push_back(Start(n > 1 ? 5000 : 0, n - 1, gate[0], gate[1], env));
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

// The owner's record is written over the one a dead copy left, and what
// remains of a longer one goes: the file holds exactly the new record, and
// a later copy finds the new owner by it.
TEST_F(InstanceTest, RecordOfADeadCopyIsReplacedWhole) {
    fs::path lock = runtime / "vazuvevo2" / "VzProbeClass.lock";
    fs::create_directories(lock.parent_path());
    chmod(lock.parent_path().c_str(), 0700);
    std::ofstream(lock) << "99999999\nA title far longer than the probe's own\n";
    Probe owner = Start(5000, 1);
    ASSERT_EQ(ReadLine(owner), "first");
    std::ifstream in(lock);
    std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(record, std::to_string(owner.pid) + "\nProbe\n");
    Probe second = Start(0, 0);
    Finish(second);
    EXPECT_EQ(second.output, "second OK\n");
    Finish(owner);
    EXPECT_EQ(owner.output, "first\nraised 1\n");
}

// Folders that another user planted where the lock folder would be: a
// runtime folder that is not ours, and the fallback under TMPDIR. The lock
// goes to the user's own cache folder instead, and single instance holds;
// with the cache folder taken too, a private TMPDIR fallback serves; only
// when every one is taken does the copy run unguarded, and it says so.
TEST_F(InstanceTest, FoldersOfAnotherUserCannotSwitchItOff) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's folders needs root";
    const uid_t nobody = 65534;
    auto plant = [&](const fs::path& path) {
        fs::create_directories(path);
        chmod(path.c_str(), 0777);
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    };
    fs::path theirs = runtime / "theirs", tmp = runtime / "tmp", home = runtime / "home";
    std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
    plant(theirs);
    plant(tmp / ("vazuvevo2-" + uid));
    fs::create_directories(home);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + theirs.string(), "XDG_CACHE_HOME=", "HOME=" + home.string(),
                                    "TMPDIR=" + tmp.string()};

    std::vector<std::string> outputs = RunTogether(2, env);
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"first\nraised 1\n", "second OK\n"}));
    struct stat st;
    ASSERT_EQ(lstat((home / ".cache" / "vazuvevo2").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(tmp / ("vazuvevo2-" + uid)));

    // The cache folder taken as well: a TMPDIR of our own still serves.
    fs::remove_all(home / ".cache");
    plant(home / ".cache" / "vazuvevo2");
    fs::path ownTmp = runtime / "own-tmp";
    fs::create_directories(ownTmp);
    env.back() = "TMPDIR=" + ownTmp.string();
    outputs = RunTogether(2, env);
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"first\nraised 1\n", "second OK\n"}));
    EXPECT_TRUE(fs::exists(ownTmp / ("vazuvevo2-" + uid) / "VzProbeClass.lock"));

    // Every folder taken: unguarded, with one line saying so.
    env.back() = "TMPDIR=" + tmp.string();
    outputs = RunTogether(1, env);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_NE(outputs[0].find("running without the check for another copy"), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[0].find("first\n"), std::string::npos) << outputs[0];
}

// The hand-over's data: the ids a second copy was launched with reach the
// owner when it takes the request after the raise, and the request file is
// gone afterwards. An id that could forge a line or is too long stays
// behind.
TEST_F(InstanceTest, SecondCopyHandsItsLaunchIdsToTheOwner) {
    struct Case {
        std::string token, startup, taken;
    } cases[] = {
        {"T-1", "host-12-0_TIME42", "request token=T-1 startup=host-12-0_TIME42"},
        {"T-2", "", "request token=T-2 startup="},
        {"", "s_TIME7", "request token= startup=s_TIME7"},
        {"", "", "no request"},
        {"bad\ttoken", "s2", "request token= startup=s2"},
        {"line\nstartup forged", "", "no request"},
        {std::string(2001, 't'), "", "no request"},
        {std::string(2000, 't'), std::string(2000, 's'),
         "request token=" + std::string(2000, 't') + " startup=" + std::string(2000, 's')},
    };
    fs::path folder = runtime / "vazuvevo2";
    for (const Case& c : cases) {
        std::string what = c.token.substr(0, 12) + "|" + c.startup.substr(0, 12);
        Probe owner = Start(5000, 1, -1, -1, {"XDG_RUNTIME_DIR=" + runtime.string(), "VZ_PROBE_REQUESTS=1"});
        ASSERT_EQ(ReadLine(owner), "first") << what;
        Probe second = Start(
            0, 0, -1, -1,
            {"XDG_RUNTIME_DIR=" + runtime.string(), "VZ_PROBE_TOKEN=" + c.token, "VZ_PROBE_STARTUP=" + c.startup});
        Finish(second);
        EXPECT_EQ(second.output, "second OK\n") << what;
        Finish(owner);
        EXPECT_EQ(owner.output, "first\n" + c.taken + "\nraised 1\n") << what;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename(), "VzProbeClass.lock") << what << ": left behind";
    }
}

// Requests the owner did not get from a copy of ours: each is removed
// unused with one line, and one a former owner left is dropped when the
// class is claimed.
TEST_F(InstanceTest, DamagedOrStaleRaiseRequestIsNotUsed) {
    fs::path folder = runtime / "vazuvevo2";
    fs::path request = folder / "VzProbeClass.raise";
    std::string damaged = "vazuvevo2: ignoring a damaged raise request " + request.string() + "\n";
    struct Case {
        std::string bytes;
        bool link;          // planted as a symbolic link to a file holding bytes
        bool beforeClaim;   // planted before the owner starts
        std::string said;
    } cases[] = {
        {"token a\x01"
         "b\n",
         false, false, damaged},
        {"token a", false, false, damaged},
        {"other x\n", false, false, damaged},
        {"", false, false, damaged},
        {"token " + std::string(5000, 'a') + "\n", false, false, damaged},
        {"token a\n", true, false, damaged},
        {"token stale\n", false, true, ""},
    };
    fs::create_directories(folder);
    chmod(folder.c_str(), 0700);
    for (const Case& c : cases) {
        auto plant = [&] {
            fs::path file = c.link ? runtime / "elsewhere" : request;
            std::ofstream(file, std::ios::binary) << c.bytes;
            if (c.link) fs::create_symlink(file, request);
        };
        if (c.beforeClaim) plant();
        Probe owner = Start(5000, 1, -1, -1, {"XDG_RUNTIME_DIR=" + runtime.string(), "VZ_PROBE_REQUESTS=1"});
        ASSERT_EQ(ReadLine(owner), "first");
        if (!c.beforeClaim) plant();
        Probe second = Start(0, 0);
        Finish(second);
        EXPECT_EQ(second.output, "second OK\n");
        Finish(owner);
        EXPECT_EQ(owner.output, "first\n" + c.said + "no request\nraised 1\n") << c.bytes.substr(0, 12);
        EXPECT_FALSE(fs::exists(fs::symlink_status(request))) << c.bytes.substr(0, 12);
        std::error_code ignored;
        fs::remove(runtime / "elsewhere", ignored);
    }
}

TEST_F(InstanceTest, StartupIdTimeIsTheLastTimeSuffix) {
    struct Case {
        const char* id;
        const char* time;
    } cases[] = {
        {"host-1234-0_TIME42", "42"},
        {"a_TIME1_TIME2", "2"},
        {"_TIME4294967295", "4294967295"},
        {"_TIME4294967296", "0"},   // past 32 bits
        {"x_TIME99999999999999999999999", "0"},
        {"x_TIME", "0"},
        {"x_TIME12abc", "0"},
        {"x_TIME12_TIMEz", "0"},   // the last one decides
        {"x_time12", "0"},
        {"plain-id", "0"},
        {"", "0"},
    };
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<const char*> args = {VZ_INSTANCE_PROBE, "--startup-time"};
        for (const Case& c : cases) args.push_back(c.id);
        args.push_back(nullptr);
        execv(VZ_INSTANCE_PROBE, const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(out[1]);
    Probe p;
    p.pid = pid;
    p.out = out[0];
    for (const Case& c : cases) EXPECT_EQ(ReadLine(p), c.time) << c.id;
    Finish(p);
}

}   // namespace
