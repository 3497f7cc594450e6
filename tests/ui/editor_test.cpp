// The editor and the answer display as a user meets them, read back through
// the headless host's print verbs: the cases of tests/ui/cases/editor.cases
// and shell.cases, and the screens of pictures.cases and display_pictures.cases
// (whose pixels display_picture_test.cpp checks), whose shots the browser tests compare
// with the page's pixel for pixel.
#include <gtest/gtest.h>

#include "tests/ui/script_cases.h"

// A case shows by its name in the test's messages.
void PrintTo(const ScriptFileCase& c, std::ostream* os) { *os << c.name; }

namespace {

class EditorScript : public testing::TestWithParam<ScriptFileCase> {};

TEST_P(EditorScript, PrintsWhatTheUserSees) {
    const ScriptFileCase& c = GetParam();
    RunDir dir;
    ProgramRun run = RunCalculator(WithShotsIn(c.script, dir), dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PrintedLines(run.out), c.printed) << run.out << run.err;
}

// The cases live in data files that the page's browser tests read too.
std::vector<ScriptFileCase> CasesOf(const char* file) {
    std::vector<ScriptFileCase> cases = ReadScriptCases(std::string(VZ_SOURCE_DIR "/tests/ui/cases/") + file);
    EXPECT_FALSE(cases.empty()) << file;
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ui, EditorScript, testing::ValuesIn(CasesOf("editor.cases")),
                         [](const testing::TestParamInfo<ScriptFileCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Shell, EditorScript, testing::ValuesIn(CasesOf("shell.cases")),
                         [](const testing::TestParamInfo<ScriptFileCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Pictures, EditorScript, testing::ValuesIn(CasesOf("pictures.cases")),
                         [](const testing::TestParamInfo<ScriptFileCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(DisplayPictures, EditorScript, testing::ValuesIn(CasesOf("display_pictures.cases")),
                         [](const testing::TestParamInfo<ScriptFileCase>& info) { return info.param.name; });

}   // namespace
