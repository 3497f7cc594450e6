// vazuvevo2-eval as other programs use it: its output lines, --raw, the
// options, the exit statuses, standard input, the 511-character limit and
// the registry. Each test runs the built binary in its own temporary
// folder, which also holds its registry file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/vz_eval_cli_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        registry = folder + "/registry.reg";
    }
    void TearDown() override { std::system(("rm -rf " + Quote(folder)).c_str()); }

    // Runs the program with these arguments; stdin from the file "input"
    // when stdinText is given, else from /dev/null; stdout to the file
    // "out" unless stdoutPath names another.
    Outcome Start(const std::vector<std::string>& args, const std::string* stdinText = nullptr,
                  const std::string& stdinPath = "", const std::string& stdoutPath = "out") {
        std::string command = "cd " + Quote(folder) + " && VAZUVEVO2_REGISTRY=" + Quote(registry) +
                              " XDG_CONFIG_HOME=" + Quote(folder) + " XDG_RUNTIME_DIR=" + Quote(folder) + " " +
                              Quote(VZ_EVAL_CLI);
        for (const std::string& arg : args) command += " " + Quote(arg);
        if (!stdinPath.empty()) {
            command += " < " + Quote(stdinPath);
        } else if (stdinText) {
            WriteFile(folder + "/input", *stdinText);
            command += " < input";
        } else {
            command += " < /dev/null";
        }
        command += " > " + Quote(stdoutPath) + " 2> err";
        int raw = std::system(command.c_str());
        Outcome run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFile(folder + "/out");
        run.err = ReadFile(folder + "/err");
        return run;
    }
    Outcome Stdin(const std::vector<std::string>& args, const std::string& text) { return Start(args, &text); }

    std::string folder;
    std::string registry;
};

TEST_F(CliTest, OneLinePerExpression) {
    const struct {
        std::vector<std::string> args;
        const char* out;
        int status;
    } cases[] = {
        {{"1+2"}, "3\n", 0},
        {{"1+2*3", "sin 90", "0.1+0.2"}, "7\n1\n0.3\n", 0},
        {{"a:=5", "a*2"}, "5\n10\n", 0},   // variables carry
        {{"1/0"}, "Error:zero divide\n", 1},
        {{"1/0", "2"}, "Error:zero divide\n2\n", 1},
        {{"zz", "1+#", "1;2", "5=:3", "3:=5", std::string(40, '(')},
         "Error:unknown symbol\n1\nError:unknown operator\nError:variable\nError:variable\nError:too complex\n",
         1},
        {{"-2!^2"}, "4\n", 0},
        {{"--", "--2", "-1"}, "-2\n-1\n", 0},   // the second sign reduces the first
        {{"2+(3"}, "5\n", 0},
        {{"\xc3\xbc"}, "Error:unknown operator\n", 1},   // ü, byte 0x81 in code page 437
        {{"1+\xe2\x82\xac"}, "Error:unknown operator\n", 1},
        {{"1+\xff"}, "Error:unknown operator\n", 1},   // malformed UTF-8
        {{""}, "0\n", 0},
        {{"exp 1000", "-exp 1000", "sqrt(-1)"}, "inf\n-inf\nnan\n", 0},
        {{"--base", "hex", "255", "-1", "4294967296"}, "#FF\n#FFFFFFFF\n#0\n", 0},
        {{"--base=bin", "5"}, "$b101\n", 0},
        {{"--base", "oct", "8"}, "$o10\n", 0},
        {{"--base", "dec", "10.75"}, "10.75\n", 0},
        {{"--angle", "rad", "acos(-1)"}, "3.14159265358979\n", 0},
        {{"--angle=grad", "sin 50", "acos(-1)"}, "1\n100\n", 0},
        {{"acos(-1)", "--angle", "deg"}, "180\n", 0},
        {{"--version"}, "vazuvevo2-eval 2.0\n", 0},
        {{"1", "--version", "2"}, "vazuvevo2-eval 2.0\n", 0},   // options first, wherever they stand
        {{"--", "--version"}, "Error:unknown symbol\n", 1},     // after "--" an expression
        {{"-v", "-1", "-"}, "-0\n-1\n-0\n", 0},                 // one dash: an expression, no short options
    };
    for (const auto& c : cases) {
        Outcome run = Start(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run.out, c.out) << joined;
        EXPECT_EQ(run.status, c.status) << joined;
        EXPECT_EQ(run.err, "") << joined;
    }
}

TEST_F(CliTest, RawBitsAndCode) {
    Outcome run = Start({"--raw", "1+2", "7/0+5", "zz", "-0", "0.3"});
    EXPECT_EQ(run.out,
              "4008000000000000 0\n"
              "4014000000000000 1\n"
              "0000000000000000 4\n"
              "8000000000000000 0\n"
              "3fd3333333333334 0\n");
    EXPECT_EQ(run.status, 1);
    Outcome clean = Start({"--raw", "--base", "hex", "255"});
    EXPECT_EQ(clean.out, "406fe00000000000 0\n");
    EXPECT_EQ(clean.status, 0);
}

TEST_F(CliTest, UsageErrors) {
    const std::vector<std::string> cases[] = {
        {"--bogus"}, {"--angle"},        {"--angle", "turns", "1"}, {"--base", "dozen", "1"},
        {"--base"},  {"1", "--raw=yes"}, {"--angle=", "1"},
    };
    for (const auto& args : cases) {
        Outcome run = Start(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_NE(run.err, "") << args[0];
    }
}

TEST_F(CliTest, Help) {
    Outcome run = Start({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"--angle", "--base", "--raw", "--registry", "$b101", "!^", "atan2"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

// Output that cannot be written is exit 2 with one line on stderr, whether
// it fails at once (--help, --version) or at the end of the run.
TEST_F(CliTest, WriteErrorIsExitTwo) {
    const struct {
        std::vector<std::string> args;
        const char* input;   // null: stdin from /dev/null
    } cases[] = {
        {{"--help"}, nullptr}, {{"--version"}, nullptr}, {{"1+1"}, nullptr}, {{"1/0"}, nullptr}, {{}, "3\n4\n"},
    };
    for (const auto& c : cases) {
        std::string input = c.input ? c.input : "";
        Outcome run = Start(c.args, c.input ? &input : nullptr, "", "/dev/full");
        std::string what = c.args.empty() ? std::string("stdin") : c.args[0];
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_NE(run.err.find("cannot write standard output"), std::string::npos) << what << ": " << run.err;
    }
}

TEST_F(CliTest, StandardInputLines) {
    Outcome run = Stdin({}, "1+2\r\n\na:=4\n\ta*a \r\n2*3");
    EXPECT_EQ(run.out, "3\n0\n4\n16\n6\n");
    EXPECT_EQ(run.status, 0);

    Outcome errors = Stdin({"--base", "hex"}, "7/0+5\n255\n");
    EXPECT_EQ(errors.out, "Error:zero divide\n#FF\n");
    EXPECT_EQ(errors.status, 1);

    Outcome raw = Stdin({"--raw"}, "1+2\n");
    EXPECT_EQ(raw.out, "4008000000000000 0\n");

    Outcome empty = Stdin({}, "");
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.status, 0);

    // Arguments, when given, are the expressions: stdin is not read.
    Outcome args = Stdin({"5"}, "6\n");
    EXPECT_EQ(args.out, "5\n");
}

TEST_F(CliTest, UnreadableInput) {
    Outcome run = Start({}, nullptr, folder);   // a folder as standard input
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err, "");
}

// 511 characters are evaluated; a longer expression is refused with one
// line on stderr and prints "Error:too long" in its place, so the output
// keeps one line for each line read, and the run goes on.
TEST_F(CliTest, LongestExpression) {
    std::string longest = "1";
    for (int i = 0; i < 255; ++i) longest += "+1";
    ASSERT_EQ(longest.size(), 511u);
    std::string tooLong = longest + " ";

    Outcome run = Start({longest, tooLong, "2"});
    EXPECT_EQ(run.out, "256\nError:too long\n2\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_NE(run.err.find("511"), std::string::npos);

    std::string input = longest + "\n" + tooLong + "\r\n" + std::string(5000, '1') + "\n3\n";
    Outcome lines = Stdin({}, input);
    EXPECT_EQ(lines.out, "256\nError:too long\nError:too long\n3\n");
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(std::count(lines.err.begin(), lines.err.end(), '\n'), 2);
    EXPECT_NE(lines.err.find("line 2:"), std::string::npos);
    EXPECT_NE(lines.err.find("line 3:"), std::string::npos);

    // --raw: zero bits and code 8, arguments and lines alike; the variables
    // are untouched by a refused expression.
    Outcome raw = Start({"--raw", "a:=2", tooLong, "a"});
    EXPECT_EQ(raw.out, "4000000000000000 0\n0000000000000000 8\n4000000000000000 0\n");
    EXPECT_EQ(raw.status, 1);
    Outcome rawLines = Stdin({"--raw"}, input);
    EXPECT_EQ(rawLines.out, "4070000000000000 0\n0000000000000000 8\n0000000000000000 8\n4008000000000000 0\n");
    EXPECT_EQ(rawLines.status, 1);

    // The limit counts characters, not bytes: 511 two-byte ü fit.
    std::string umlauts;
    for (int i = 0; i < 511; ++i) umlauts += "\xc3\xbc";
    Outcome wide = Start({umlauts, umlauts + "\xc3\xbc"});
    EXPECT_EQ(wide.out, "Error:unknown operator\nError:too long\n");
    EXPECT_EQ(std::count(wide.err.begin(), wide.err.end(), '\n'), 1);
}

// The program reading from a pipe and writing into another, the way a
// front end drives it line by line.
struct Piped {
    pid_t pid = -1;
    int in = -1;    // the program's standard input
    int out = -1;   // its standard output
};

Piped StartPiped(const std::vector<std::string>& args, const std::string& registry) {
    int toChild[2], fromChild[2];
    Piped p;
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return p;
    p.pid = fork();
    if (p.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        setenv("VAZUVEVO2_REGISTRY", registry.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(VZ_EVAL_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VZ_EVAL_CLI, argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    p.in = toChild[1];
    p.out = fromChild[0];
    return p;
}

// Reads from fd until the text read ends with a newline or nothing more
// comes for a generous while; the output so far.
std::string ReadAnswerLine(int fd) {
    std::string got;
    while (got.empty() || got.back() != '\n') {
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, 10000) <= 0) break;
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// Through a pipe each answer comes as soon as its line is in, while the
// input stays open: the program does not wait for the end of input.
TEST_F(CliTest, PipeAnswersEachLineAtOnce) {
    const struct {
        std::vector<std::string> args;
        const char* line;
        const char* answer;
        const char* next;   // the answer to a further line "2"
    } cases[] = {
        {{}, "1+2\n", "3\n", "2\n"},
        {{"--base", "hex"}, "255\n", "#FF\n", "#2\n"},
        {{"--raw"}, "1+2\n", "4008000000000000 0\n", "4000000000000000 0\n"},
        {{}, "1/0\r\n", "Error:zero divide\n", "2\n"},
    };
    signal(SIGPIPE, SIG_IGN);
    for (const auto& c : cases) {
        Piped p = StartPiped(c.args, registry);
        ASSERT_GT(p.pid, 0);
        ASSERT_EQ(write(p.in, c.line, std::strlen(c.line)), static_cast<ssize_t>(std::strlen(c.line)));
        EXPECT_EQ(ReadAnswerLine(p.out), c.answer) << c.line;
        ASSERT_EQ(write(p.in, "2\n", 2), 2);   // the same run goes on answering
        EXPECT_EQ(ReadAnswerLine(p.out), c.next) << c.line;
        close(p.in);
        EXPECT_EQ(ReadAnswerLine(p.out), "");
        close(p.out);
        int status = 0;
        waitpid(p.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
    }
}

// An endless line is refused as a long one is, without being held: the
// program's memory stays far below the line's size, its line is "Error:too
// long", and the next line is evaluated.
TEST_F(CliTest, EndlessLineIsNotHeld) {
    constexpr size_t kLineBytes = 96u << 20;
    constexpr long kMostKilobytes = 48 << 10;
    signal(SIGPIPE, SIG_IGN);
    for (const char* ending : {"\n2\n", "\r\n2\n"}) {
        Piped p = StartPiped({}, registry);
        ASSERT_GT(p.pid, 0);
        std::string chunk(1 << 20, '1');
        for (size_t sent = 0; sent < kLineBytes; sent += chunk.size())
            ASSERT_EQ(write(p.in, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        ASSERT_EQ(write(p.in, ending, std::strlen(ending)), static_cast<ssize_t>(std::strlen(ending)));
        close(p.in);
        std::string all;
        for (std::string got; !(got = ReadAnswerLine(p.out)).empty();) all += got;
        EXPECT_EQ(all, "Error:too long\n2\n");
        close(p.out);
        int status = 0;
        struct rusage usage;
        ASSERT_EQ(wait4(p.pid, &status, 0, &usage), p.pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_LT(usage.ru_maxrss, kMostKilobytes);
    }
}

const char kStoredSettings[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n"
    "\"DRG\"=dword:00000000\r\n"
    "\"BASE\"=dword:00000003\r\n"
    "\"Var\"=hex:00,00,00,00,00,00,04,40,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
    "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
    "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
    "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
    "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
    "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
    "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
    "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00\r\n";

// --registry starts from the stored angle mode (radians here), base (hex)
// and variables (a = 2.5); options override them; nothing is written.
TEST_F(CliTest, RegistryIsReadOnlyWhenAsked) {
    WriteFile(registry, kStoredSettings);
    Outcome loaded = Start({"--registry", "a", "acos(-1)", "a:=7"});
    EXPECT_EQ(loaded.out, "#2\n#3\n#7\n");
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.err, "");

    Outcome overridden = Start({"--registry", "--base", "dec", "a", "acos(-1)"});
    EXPECT_EQ(overridden.out, "2.5\n3.14159265358979\n");
    Outcome angle = Start({"--angle", "deg", "--registry", "acos(-1)"});
    EXPECT_EQ(angle.out, "#B4\n");

    EXPECT_EQ(ReadFile(registry), kStoredSettings);   // never written
}

// Every name in a folder with its bytes (and a folder's own listing).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return files;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const auto& [inner, bytes] : Snapshot(path)) files[name + "/" + inner] = bytes;
            files[name + "/"] = "";
        } else {
            files[name] = ReadFile(path);
        }
    }
    closedir(dir);
    return files;
}

// With --registry nothing in the registry's folder is written, moved,
// renamed or removed, whatever lies there; a missing folder stays missing.
TEST_F(CliTest, RegistryOptionLeavesTheFolderAsItIs) {
    const std::string store = folder + "/store";
    const struct {
        const char* name;
        const char* file;                                          // registry file content; null: none
        std::vector<std::pair<std::string, std::string>> beside;   // further files in the folder
        bool makeFolder;
        const char* out;
    } cases[] = {
        {"damaged", "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\broken\r\n", {}, true, "0\n"},
        {"damaged with an old .bad", "REGEDIT4\r\n\"x\"=dword:zz\r\n", {{"registry.reg.bad", "older"}}, true, "0\n"},
        {"stale temporary file", kStoredSettings, {{"registry.reg.new-999999999", "half written"}}, true, "#2\n"},
        {"stale temporary file, no registry", nullptr, {{"registry.reg.new-999999999", "half"}}, true, "0\n"},
        {"missing folder", nullptr, {}, false, "0\n"},
    };
    for (const auto& c : cases) {
        std::system(("rm -rf " + Quote(store)).c_str());
        if (c.makeFolder) mkdir(store.c_str(), 0700);
        registry = store + "/registry.reg";
        if (c.file) WriteFile(registry, c.file);
        for (const auto& [name, bytes] : c.beside) WriteFile(store + "/" + name, bytes);
        auto before = Snapshot(folder + "/");
        before.erase("out");
        before.erase("err");

        Outcome run = Start({"--registry", "a", "a:=4"});
        EXPECT_EQ(run.out, std::string(c.out) + (std::string(c.out) == "#2\n" ? "#4\n" : "4\n")) << c.name;
        auto after = Snapshot(folder + "/");
        after.erase("out");
        after.erase("err");
        EXPECT_EQ(after, before) << c.name;
        if (std::string(c.name).rfind("damaged", 0) == 0) {
            // The registry's report carries this program's name, as its other lines do.
            EXPECT_EQ(run.err.rfind("vazuvevo2-eval: the registry file " + registry + " is damaged", 0), 0u)
                << c.name << ": " << run.err;
        }
        EXPECT_EQ(access(store.c_str(), F_OK) == 0, c.makeFolder) << c.name;
    }
}

TEST_F(CliTest, RegistryIsNotTouchedWithoutTheOption) {
    WriteFile(registry, kStoredSettings);
    Outcome run = Start({"a", "acos(-1)"});
    EXPECT_EQ(run.out, "0\n180\n");
    EXPECT_EQ(ReadFile(registry), kStoredSettings);

    std::remove(registry.c_str());
    Start({"a:=1"});
    Start({"--registry", "a:=1"});
    EXPECT_NE(access(registry.c_str(), F_OK), 0);   // no key: nothing created
}

// Only the calculator clears away what killed saves left: the tool, which
// never writes, leaves the folder as it is.
TEST_F(CliTest, RegistryReadingLeavesLeftoverNewFilesAlone) {
    WriteFile(registry, kStoredSettings);
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    std::string leftover = registry + ".new-" + std::to_string(static_cast<long>(child)) + "-Ab12Cd";
    WriteFile(leftover, "half");
    Outcome loaded = Start({"--registry", "a"});
    EXPECT_EQ(loaded.out, "#2\n");
    EXPECT_EQ(ReadFile(leftover), "half");
}

}   // namespace
