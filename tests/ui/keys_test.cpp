// The on-screen keyboard as a user taps it: every key of both layers, the
// 2ndF latch, the twelve commands, the answer continuing through Lans and
// STO>, the base and angle keys, the hit-test edges, and settings of the
// keys surviving a restart. The scripts of one run are the cases of
// tests/ui/cases/keys.cases; the restart needs two runs and stays here.
#include <gtest/gtest.h>

#include "tests/support/keyboard_script.h"
#include "tests/ui/script_cases.h"

// A case shows by its name in the test's messages.
void PrintTo(const ScriptFileCase& c, std::ostream* os) { *os << c.name; }

namespace {

class KeyTaps : public ::testing::TestWithParam<ScriptFileCase> {};

// The whole output is the case's printed lines: nothing else is printed.
TEST_P(KeyTaps, PrintsWhatTheUserWouldSee) {
    const ScriptFileCase& c = GetParam();
    RunDir dir;
    ProgramRun run = RunCalculator(c.script, dir);
    std::string expected;
    for (const std::string& line : c.printed) expected += line + "\n";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << c.script;
}

// The cases live in a data file that the page's browser tests read too.
std::vector<ScriptFileCase> Cases() {
    std::vector<ScriptFileCase> cases = ReadScriptCases(VZ_SOURCE_DIR "/tests/ui/cases/keys.cases");
    EXPECT_FALSE(cases.empty());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyTaps, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ScriptFileCase>& info) { return info.param.name; });

const std::string kDisplay = "print display 1002\n";

// The base and the angle mode chosen on the keyboard are saved at exit and
// come back at the next start (the answer text is "0" until reformatted).
TEST(KeyboardSettings, BaseAndAngleSurviveARestart) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    HeadlessResult first = RunCalculator(Keys("2-16 2:DRG") + kDisplay, dir);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "display: #0 | R H\n");
    HeadlessResult second = RunCalculator(kDisplay + Keys("5 =") + kDisplay, dir);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "display: 0 | R H\ndisplay: #5 | R H\n");
    HeadlessRemoveDir(dir);
}

}   // namespace
