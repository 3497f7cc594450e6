// The calculator in the desktop window (run under Xvfb): from start-up the
// desktop's keyboard types into the editor, and SIGTERM closes the program
// in order, so the editor text joins the saved history. The headless host
// then reads the history back from the same registry file.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/headless.h"
#include "tests/ui/script_cases.h"

namespace {

int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(UiDesktop, TypingGoesToTheEditorAndSigtermSavesIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    RunDir dir;
    HeadlessProcess calculator =
        HeadlessStart(VZ_CALCULATOR_PATH, "", dir.path, {{"VAZUVEVO2_HOST", "x11"}, {"VAZUVEVO2_SCALE", "2"}});
    ASSERT_GT(calculator.pid, 0);
    std::string idFile = dir.path + "/window-id";
    int found = Shell("timeout 20 xdotool search --sync --name DolmCalculator2 > '" + idFile + "'");
    if (found != 0) {
        kill(calculator.pid, SIGKILL);
        HeadlessResult dead = HeadlessWait(calculator, 5);
        FAIL() << "no desktop window: " << dead.err;
    }
    std::string window = "$(head -n 1 '" + idFile + "')";
    Shell("xdotool windowfocus --sync " + window + " 2>/dev/null; sleep 0.3");
    EXPECT_EQ(Shell("xdotool type --delay 20 '6*6+1'"), 0);
    Shell("sleep 0.5");
    kill(calculator.pid, SIGTERM);
    HeadlessResult closed = HeadlessWait(calculator, 20);
    EXPECT_EQ(closed.status, 0) << closed.err;

    ProgramRun after = RunCalculator("key UP\nprint text 1003\n", dir);
    EXPECT_EQ(PrintedLines(after.out), std::vector<std::string>{"text: 6*6+1"}) << after.err;
}

// After SIGTERM nothing is shown, not even a failed save: the program ends
// instead of waiting in a message box nobody asked for.
TEST(UiDesktop, SigtermShowsNoFailedSave) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    RunDir dir;
    // A name too long for the temporary file beside it: the save fails.
    std::string registry = dir.path + "/" + std::string(245, 'r') + ".reg";
    std::ofstream(registry) << "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n";
    HeadlessProcess calculator =
        HeadlessStart(VZ_CALCULATOR_PATH, "", dir.path, {{"VAZUVEVO2_HOST", "x11"}, {"VAZUVEVO2_REGISTRY", registry}});
    ASSERT_GT(calculator.pid, 0);
    int found = Shell("timeout 20 xdotool search --sync --name DolmCalculator2 >/dev/null");
    if (found != 0) {
        kill(calculator.pid, SIGKILL);
        HeadlessResult dead = HeadlessWait(calculator, 5);
        FAIL() << "no desktop window: " << dead.err;
    }
    kill(calculator.pid, SIGTERM);
    HeadlessResult closed = HeadlessWait(calculator, 20);
    EXPECT_EQ(closed.status, 0) << closed.err;
    EXPECT_NE(closed.err.find("could not save the registry file"), std::string::npos) << closed.err;
}

}   // namespace
