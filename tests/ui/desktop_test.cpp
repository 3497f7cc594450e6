// The calculator in the desktop window (run under Xvfb): from start-up the
// desktop's keyboard types into the editor, and SIGTERM closes the program
// in order, so the editor text joins the saved history. The headless host
// then reads the history back from the same registry file. A table of key
// sequences sent with xdotool works the menus (the Alt mnemonics, the
// arrows, Enter, Escape) and the About box from the desktop's keyboard;
// what they left in the editor and in the settings is read back the same
// way.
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

// The window's id once it is mapped, or empty.
std::string WaitForWindow(const RunDir& dir) {
    std::string idFile = dir.path + "/window-id";
    if (Shell("timeout 20 xdotool search --sync --name DolmCalculator2 > '" + idFile + "'") != 0) return "";
    std::ifstream in(idFile);
    std::string id;
    std::getline(in, id);
    return id;
}

struct KeyedSession {
    const char* name;
    const char* keys;    // xdotool's commands, "|" between them
    bool closesItself;   // the keys end the program (File > Exit)
    const char* text;    // the saved editor text, newest in the history
};

const KeyedSession kKeyedSessions[] = {
    // Alt+F opens File and types nothing; Escape gives the focus back.
    {"AltFTypesNothing", "type 12|key --delay 100 alt+f Escape|type 3", false, "text: 123"},
    // Alt+E, Left: File, its Exit highlighted; Enter runs it.
    {"AltELeftEnterExits", "type 7|key --delay 100 alt+e Left Return", true, "text: 7"},
    // Alt+H, Down, Enter: About; Escape closes it and the typing goes on.
    {"AltHDownEnterOpensAboutAndEscapeClosesIt", "type 4|key --delay 100 alt+h Down Return Escape|type 5", false,
     "text: 45"},
    // F10 opens File with Exit highlighted; Enter runs it.
    {"F10ThenEnterExits", "type 7|key --delay 100 F10 Return", true, "text: 7"},
    // F6 moves the focus to the keyboard: down to 2-16, Space presses it,
    // Escape goes back and the typing goes on.
    {"F6SpacePressesAKeyEscapeGoesBack", "type 1|key --delay 100 F6 Down Down Down Down space Escape|type 2", false,
     "text: 12"},
};

void PrintTo(const KeyedSession& k, std::ostream* os) { *os << k.name; }

class DesktopKeys : public testing::TestWithParam<KeyedSession> {};

TEST_P(DesktopKeys, KeysReachMenusBoxesAndTheKeyboard) {
    const KeyedSession& k = GetParam();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    RunDir dir;
    HeadlessProcess calculator =
        HeadlessStart(VZ_CALCULATOR_PATH, "", dir.path, {{"VAZUVEVO2_HOST", "x11"}, {"VAZUVEVO2_SCALE", "2"}});
    ASSERT_GT(calculator.pid, 0);
    std::string window = WaitForWindow(dir);
    if (window.empty()) {
        kill(calculator.pid, SIGKILL);
        HeadlessResult dead = HeadlessWait(calculator, 5);
        FAIL() << "no desktop window: " << dead.err;
    }
    Shell("xdotool windowfocus --sync " + window + " 2>/dev/null; sleep 0.3");
    std::string keys = k.keys;
    for (size_t start = 0, bar; start <= keys.size(); start = bar + 1) {
        bar = keys.find('|', start);
        if (bar == std::string::npos) bar = keys.size();
        EXPECT_EQ(Shell("xdotool " + keys.substr(start, bar - start) + "; sleep 0.2"), 0);
    }
    Shell("sleep 0.5");
    if (!k.closesItself) kill(calculator.pid, SIGTERM);
    HeadlessResult closed = HeadlessWait(calculator, 20);
    EXPECT_EQ(closed.status, 0) << closed.err;

    ProgramRun after = RunCalculator("key UP\nprint text 1003\n", dir);
    EXPECT_EQ(PrintedLines(after.out), std::vector<std::string>{k.text}) << after.err;
}

INSTANTIATE_TEST_SUITE_P(Sessions, DesktopKeys, testing::ValuesIn(kKeyedSessions),
                         [](const testing::TestParamInfo<KeyedSession>& info) { return info.param.name; });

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
