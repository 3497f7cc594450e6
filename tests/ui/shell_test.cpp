// The application shell through the headless host (its menu commands, the
// About box and the accelerators are cases of tests/ui/cases/shell.cases,
// run by editor_test.cpp): the shell requests, shut-down saving the
// editor text and the settings, the message boxes of failures, and the
// single-instance rule with real processes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/headless.h"
#include "tests/ui/script_cases.h"

namespace {

using Lines = std::vector<std::string>;

// Reads from fd into seen until needle appears, the other end closes or the
// time runs out; true when the needle was seen.
bool ReadUntil(int fd, std::string* seen, const std::string& needle, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    char buffer[256];
    while (needle.empty() || seen->find(needle) == std::string::npos) {
        int left =
            (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return false;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return needle.empty();
        seen->append(buffer, (size_t)n);
    }
    return true;
}

TEST(UiShell, ExitStoresTheUnevaluatedExpressionAsTheNewestEntry) {
    RunDir dir;
    ProgramRun first = RunCalculator("type 1+1\nkey RETURN\ntype 7*7\nmenu File/Exit\nprint text 1003\n", dir);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(PrintedLines(first.out), Lines{}) << "the program should have ended at Exit";
    ProgramRun second = RunCalculator("key UP\nprint text 1003\nkey UP\nprint text 1003\n", dir);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(PrintedLines(second.out), (Lines{"text: 7*7", "text: 1+1"})) << second.err;
}

// The end of the script closes the program as the system would (WM_CLOSE),
// the way the desktop window's close button and SIGTERM do.
TEST(UiShell, SystemCloseStoresTheEditorText) {
    RunDir dir;
    ProgramRun first = RunCalculator("type 5*5\n", dir);
    EXPECT_EQ(first.status, 0) << first.err;
    ProgramRun second = RunCalculator("key UP\nprint text 1003\n", dir);
    EXPECT_EQ(PrintedLines(second.out), Lines{"text: 5*5"}) << second.err;
}

TEST(UiShell, SettingsSurviveARestart) {
    RunDir dir;
    // Base H, angle mode R (DRG steps back from degrees), a variable, a history.
    ProgramRun first = RunCalculator("@key 28\n@key 0\n@key 28\ntype A:=10\nkey RETURN\nprint display 1002\n", dir);
    EXPECT_EQ(PrintedLines(first.out), Lines{"display: #A | R H"}) << first.err;
    // The answer text starts as "0" whatever base was stored; sin(90) in
    // radians is below 1, so it shows as "#0".
    ProgramRun second = RunCalculator(
        "print display 1002\ntype A*2\nkey RETURN\nprint display 1002\nkey UP\nkey UP\nprint text 1003\n"
        "menu Edit/Clear\ntype sin(90)\nkey RETURN\nprint display 1002\n",
        dir);
    EXPECT_EQ(PrintedLines(second.out),
              (Lines{"display: 0 | R H", "display: #14 | R H", "text: A:=10", "display: #0 | R H"}))
        << second.err;
}

// New files that copies killed while saving left beside the registry file
// are cleared away when the calculator starts, even when it saves nothing;
// one of a copy that still runs stays.
TEST(UiShell, StartRemovesLeftoverNewFilesOfEndedCopies) {
    RunDir dir;
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    std::string stale = dir.path + "/registry.reg.new-" + std::to_string(static_cast<long>(child)) + "-Ab12Cd";
    std::string live = dir.path + "/registry.reg.new-" + std::to_string(static_cast<long>(getpid())) + "-Ab12Cd";
    for (const std::string& path : {stale, live}) std::ofstream(path) << "half";
    ProgramRun run = RunCalculator("print text 1003\n", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(access(live.c_str(), F_OK), 0);
}

TEST(UiShell, HelpOpensTheManualAndTheHomePage) {
    RunDir dir;
    ProgramRun run = RunCalculator("menu Help/Manual\nprint opened\nmenu Help/Web\nprint opened\n", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string folder = dir.path + "/device/Program Files/vazuvevo2/";
    EXPECT_EQ(PrintedLines(run.out),
              (Lines{"opened: " + folder + "vazuvevo2.txt", "opened: " + folder + "vazuvevo2.html"}))
        << run.err;
}

// Without VAZUVEVO2_DEVICE_DIR the program in the build tree opens the
// build tree's copy of the device folder, which exists.
TEST(UiShell, HelpFindsTheBuildTreesDeviceFolder) {
    RunDir dir;
    HeadlessResult run =
        RunHeadless(VZ_CALCULATOR_PATH, "menu Help/Manual\nprint opened\nmenu Help/Web\nprint opened\n", dir.path,
                    {{"VAZUVEVO2_DEVICE_DIR", ""}});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string folder = std::string(VZ_BUILD_DEVICE_DIR) + "/Program Files/vazuvevo2/";
    EXPECT_EQ(PrintedLines(run.out),
              (Lines{"opened: " + folder + "vazuvevo2.txt", "opened: " + folder + "vazuvevo2.html"}))
        << run.err;
    for (const char* name : {"vazuvevo2.txt", "vazuvevo2.html"})
        EXPECT_EQ(access((folder + name).c_str(), R_OK), 0) << name;
}

// Ctrl+Q from the editor ends the program as File > Exit does, saving the
// editor text; what the accelerators show is a case of shell.cases.
TEST(UiShell, CtrlQFromTheEditorSavesTheEditorText) {
    RunDir dir;
    ProgramRun run = RunCalculator("type 9\nctrl Q\nprint text 1003\n", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PrintedLines(run.out), Lines{}) << "the program should have ended at Ctrl+Q";
    ProgramRun second = RunCalculator("key UP\nprint text 1003\n", dir);
    EXPECT_EQ(PrintedLines(second.out), Lines{"text: 9"}) << second.err;
}

// A failure the user would otherwise never learn of shows in a message box
// with the text of its standard-error line. A manual that cannot be opened
// is named by its path on disk, not by the device path asked for. While
// the box is open, keys and accelerators go nowhere; RETURN, ESCAPE or a
// tap on its OK dismisses it.
TEST(UiShell, ADocumentThatCannotBeOpenedShowsAMessageBox) {
    std::string okTap;
    {
        RunDir dir;
        std::filesystem::remove_all(dir.path + "/device/Program Files");
        ProgramRun probe = RunCalculator("menu Help/Manual\nprint rect 1\n", dir);
        int left, top, right, bottom;
        ASSERT_EQ(std::sscanf(probe.out.c_str(), "rect: %d %d %d %d", &left, &top, &right, &bottom), 4) << probe.out;
        okTap = "tap " + std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2);
    }
    for (const std::string& dismiss : {std::string("key RETURN"), std::string("key ESCAPE"), okTap}) {
        RunDir dir;
        std::filesystem::remove_all(dir.path + "/device/Program Files");
        ProgramRun run = RunCalculator("menu Help/Manual\nprint message\ntype 5\nkey BACK\nctrl Q\nprint text 1003\n" +
                                           dismiss + "\nprint message\ntype 7\nprint text 1003\n",
                                       dir);
        const std::string manual = dir.path + "/device/Program Files/vazuvevo2/vazuvevo2.txt";
        EXPECT_EQ(run.status, 0) << dismiss << run.err;
        EXPECT_EQ(PrintedLines(run.out),
                  (Lines{"message: cannot open " + manual, "text: ", "message: none", "text: 7"}))
            << dismiss << run.err;
        EXPECT_NE(run.err.find("vazuvevo2: cannot open " + manual + "\n"), std::string::npos) << run.err;
    }
}

TEST(UiShell, ADamagedRegistryShowsAMessageBoxOnceTheWindowExists) {
    RunDir dir;
    std::ofstream(dir.path + "/registry.reg") << "not a registry\n";
    ProgramRun run = RunCalculator(
        "print message\nprint title\nkey RETURN\nprint message\ntype 1+1\nkey RETURN\nprint display 1002\n", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    Lines lines = PrintedLines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    std::string said = run.err.substr(0, run.err.find('\n'));
    ASSERT_EQ(said.rfind("vazuvevo2: ", 0), 0u) << run.err;
    EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
    std::string shown = lines[0];
    EXPECT_EQ(shown.substr(0, 9), "message: ") << shown;
    // The box says what the standard-error line says (paths escaped alike).
    EXPECT_EQ(shown.substr(9), said.substr(11)) << run.err;
    EXPECT_EQ(lines[1], "title: DolmCalculator2");
    EXPECT_EQ(lines[2], "message: none");
    EXPECT_EQ(lines[3], "display: 2 | D D");
}

// A save that fails (a registry file name too long for its temporary file
// beside it) shows when the exit was asked for in the window; at the end of
// a script (the system's close) the box is dismissed, so the run ends.
TEST(UiShell, AFailedSaveShowsAMessageBoxAfterAnExitInTheWindow) {
    const char kKeyOnly[] =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n";
    for (const char* exit : {"menu File/Exit", "ctrl Q", ""}) {
        RunDir dir;
        std::string registry = dir.path + "/" + std::string(245, 'r') + ".reg";
        std::ofstream(registry) << kKeyOnly;
        HeadlessResult run = RunHeadless(
            VZ_CALCULATOR_PATH, "type 1\n" + std::string(exit) + "\nprint message\nkey RETURN\nprint message\n",
            dir.path, {{"VAZUVEVO2_REGISTRY", registry}});
        EXPECT_EQ(run.status, 0) << exit << run.err;
        EXPECT_NE(run.err.find("vazuvevo2: could not save the registry file"), std::string::npos) << exit << run.err;
        Lines lines = PrintedLines(run.out);
        if (exit[0] == 0) {
            // No exit in the script: its prints ran before the close.
            EXPECT_EQ(lines, (Lines{"message: none", "message: none"})) << run.err;
            continue;
        }
        // RETURN dismissed the box and the program ended: nothing after.
        ASSERT_EQ(lines.size(), 1u) << exit << run.out;
        EXPECT_EQ(lines[0].rfind("message: could not save the registry file ", 0), 0u) << exit << lines[0];
        EXPECT_NE(lines[0].find("File name too long"), std::string::npos) << lines[0];
    }
}

// A copy started while another runs brings that one forward and ends at once,
// with status 0 and without running its script.
TEST(UiShell, SecondCopyEndsWithoutWindows) {
    signal(SIGPIPE, SIG_IGN);
    RunDir dir;
    // The first copy reads its script from a pipe that the test writes, so it
    // runs for as long as needed.
    std::string fifo = dir.path + "/first-script";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    HeadlessProcess first = HeadlessStart(VZ_CALCULATOR_PATH, "", dir.path, {{"VAZUVEVO2_SCRIPT", fifo}});
    ASSERT_GT(first.pid, 0);
    int script = open(fifo.c_str(), O_RDWR);   // never blocks, whenever the reader opens
    ASSERT_GE(script, 0);

    // Wait until the first copy has its window: it answers a print.
    const std::string ask = "type 4*4\nprint text 1003\n";
    ASSERT_EQ(write(script, ask.data(), ask.size()), (ssize_t)ask.size());
    std::string seen;
    if (!ReadUntil(first.outFd, &seen, "text: 4*4\n", 20000)) {
        kill(first.pid, SIGKILL);
        close(script);
        HeadlessWait(first, 5);
        FAIL() << "the first copy did not answer: " << seen;
    }

    ProgramRun second = RunCalculator("print title\nprint text 1003\n", dir);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(PrintedLines(second.out), Lines{}) << second.out;
    // Nor does one whose own registry file is damaged show a message box
    // (its script would run inside the box and print).
    std::string damaged = dir.path + "/damaged.reg";
    std::ofstream(damaged) << "not a registry\n";
    HeadlessResult aside =
        RunHeadless(VZ_CALCULATOR_PATH, "print message\nprint title\n", dir.path, {{"VAZUVEVO2_REGISTRY", damaged}});
    EXPECT_EQ(aside.status, 0) << aside.err;
    EXPECT_EQ(PrintedLines(aside.out), Lines{}) << aside.out;

    // The first copy is unharmed and closes normally at the end of its script.
    const std::string more = "print text 1003\n";
    ASSERT_EQ(write(script, more.data(), more.size()), (ssize_t)more.size());
    close(script);
    HeadlessResult rest = HeadlessWait(first, 30);
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(PrintedLines(seen + rest.out), (Lines{"text: 4*4", "text: 4*4"})) << seen << rest.out;

    // Its settings were saved by its own shut-down.
    ProgramRun third = RunCalculator("key UP\nprint text 1003\n", dir);
    EXPECT_EQ(PrintedLines(third.out), Lines{"text: 4*4"}) << third.err;
}

// SIGTERM and SIGINT close the calculator as the system's close does: the
// editor text goes into the history and the settings are saved.
TEST(UiShell, TerminationSignalsCloseAndSave) {
    signal(SIGPIPE, SIG_IGN);
    const int kSignals[] = {SIGTERM, SIGINT};
    for (int sig : kSignals) {
        SCOPED_TRACE(sig);
        RunDir dir;
        std::string fifo = dir.path + "/script";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        HeadlessProcess copy = HeadlessStart(VZ_CALCULATOR_PATH, "", dir.path, {{"VAZUVEVO2_SCRIPT", fifo}});
        ASSERT_GT(copy.pid, 0);
        int script = open(fifo.c_str(), O_RDWR);   // stays open: the script never ends by itself
        ASSERT_GE(script, 0);
        const std::string ask = "type 6*7\nkey RETURN\ntype 8*8\nprint text 1003\n";
        ASSERT_EQ(write(script, ask.data(), ask.size()), static_cast<ssize_t>(ask.size()));
        std::string seen;
        bool answered = ReadUntil(copy.outFd, &seen, "text: ", 20000);
        kill(copy.pid, answered ? sig : SIGKILL);
        HeadlessResult rest = HeadlessWait(copy, 20);
        close(script);
        ASSERT_TRUE(answered) << seen;
        EXPECT_EQ(rest.status, 0) << rest.err;

        ProgramRun next = RunCalculator("key UP\nprint text 1003\nkey UP\nprint text 1003\n", dir);
        EXPECT_EQ(PrintedLines(next.out), (Lines{"text: 8*8", "text: 6*7"})) << next.err;
    }
}

// Another program stored a history entry holding a lone surrogate. It is
// made valid when loaded, as the editor makes it, so Up then Enter on it
// finds the newest entry unchanged and adds nothing: the next Up shows it
// once, and the one after that reaches the older entry.
TEST(UiShell, UpAndEnterOnAStoredLoneSurrogateEntryAddsNothing) {
    RunDir dir;
    std::ofstream(dir.path + "/registry.reg")
        << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n"
           "\"History\"=hex(7):37,00,00,00,61,00,00,d8,62,00,00,00,00,00\r\n";
    ProgramRun run =
        RunCalculator("key UP\nprint text 1003\nkey RETURN\nkey UP\nprint text 1003\nkey UP\nprint text 1003\n", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PrintedLines(run.out), (Lines{"text: a\xEF\xBF\xBD"
                                            "b",
                                            "text: a\xEF\xBF\xBD"
                                            "b",
                                            "text: 7"}))
        << run.err;
}

}   // namespace
