// The editor and the answer display as a user meets them: typing, Enter, the
// continuation from the answer, the arrow keys over the history, the
// clipboard, and what the display strip shows, read back through the
// headless host's print verbs. "@key 28" is the keyboard's base key (2-16),
// "@key 0" its 2ndF key, so "@key 0" then "@key 28" is DRG.
#include <gtest/gtest.h>

#include "tests/ui/script_cases.h"

namespace {

struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<std::string> printed;
};

std::ostream& operator<<(std::ostream& os, const ScriptCase& c) { return os << c.name; }

class EditorScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(EditorScript, PrintsWhatTheUserSees) {
    const ScriptCase& c = GetParam();
    RunDir dir;
    ProgramRun run = RunCalculator(c.script, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PrintedLines(run.out), c.printed) << run.out << run.err;
}

const ScriptCase kEditorCases[] = {
    {"StartShowsZeroInDegreesAndDecimal", "print display 1002\nprint text 1003\n", {"display: 0 | D D", "text: "}},
    {"EnterEvaluatesAndSelectsTheExpression",
     "type 1+2\nkey RETURN\nprint display 1002\nprint text 1003\nprint sel 1003\n",
     {"display: 3 | D D", "text: 1+2", "sel: 0 3"}},
    {"OperatorContinuesFromTheAnswer",
     "type 1+2\nkey RETURN\ntype *4\nprint text 1003\nkey RETURN\nprint display 1002\n",
     {"text: 3*4", "display: 12 | D D"}},
    {"DigitReplacesTheEvaluatedExpression", "type 1+2\nkey RETURN\ntype 5\nprint text 1003\n", {"text: 5"}},
    {"EnterOnAnEmptyEditorChangesNothing",
     "key RETURN\nprint display 1002\nkey UP\nprint text 1003\ntype +\nprint text 1003\n",
     {"display: 0 | D D", "text: ", "text: +"}},
    // The 13 continuation characters, the four that are not, and a character
    // above 255 whose low byte is "+" (U+012B).
    {"ContinuationCharacters",
     "type 1+2\nkey RETURN\ntype !\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype %\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype &\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype *\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype +\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype -\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype /\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype :\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype <\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype =\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype >\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype ^\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype |\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype ~\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype ,\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype (\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype )\nprint text 1003\nkey RETURN\n"
     "type 1+2\nkey RETURN\ntype \xC4\xAB\nprint text 1003\n",
     {"text: 3!", "text: 3%", "text: 3&", "text: 3*", "text: 3+", "text: 3-", "text: 3/", "text: 3:", "text: 3<",
      "text: 3=", "text: 3>", "text: 3^", "text: 3|", "text: ~", "text: ,", "text: (", "text: )", "text: 3\xC4\xAB"}},
    // The answer comes back formatted in the base current at the time of
    // typing: the base key after Enter reformats it.
    {"ContinuationInEveryBase",
     "type 255.5\nkey RETURN\ntype +\nprint text 1003\nkey RETURN\n@key 28\n"
     "type 255.5\nkey RETURN\ntype +\nprint text 1003\nkey RETURN\n@key 28\n"
     "type 255.5\nkey RETURN\ntype +\nprint text 1003\nkey RETURN\n@key 28\n"
     "type 255.5\nkey RETURN\ntype +\nprint text 1003\nkey RETURN\n"
     "type 255.5\nkey RETURN\n@key 28\ntype -\nprint text 1003\n",
     {"text: 255.5+", "text: #FF+", "text: $b11111111+", "text: $o377+", "text: 255.5-"}},
    {"LeftAfterEnterKeepsTheCaretAtTheEnd",
     "type 1+2\nkey RETURN\nkey LEFT\nprint sel 1003\ntype *\nprint text 1003\n",
     {"sel: 3 3", "text: 1+2*"}},
    {"RightAfterEnterPutsTheCaretAtTheStart",
     "type 1+2\nkey RETURN\nkey RIGHT\nprint sel 1003\ntype 9\nprint text 1003\n",
     {"sel: 0 0", "text: 91+2"}},
    {"LeftAndRightWithoutEnterMoveTheCaret",
     "type 12\nkey LEFT\nprint sel 1003\nkey RIGHT\nprint sel 1003\n",
     {"sel: 1 1", "sel: 2 2"}},
    {"TapOnTheEditorEndsTheAnswerShown", "type 1+2\nkey RETURN\n@editor\ntype +\nprint text 1003\n", {"text: 1+2+"}},
    {"UpWithAnEmptyHistoryOnlyMovesTheCaret",
     "type 45\nkey HOME\nkey UP\nprint sel 1003\nprint text 1003\n",
     {"sel: 2 2", "text: 45"}},
    // An edit that was never evaluated joins the history when browsing
    // starts. Down past the newest entry ends browsing, so the next Up starts
    // again from the newest, which the saved edit now is.
    {"UpAndDownWithAnUnsavedEdit",
     "type 1+1\nkey RETURN\ntype 2+2\nkey RETURN\ntype 7*7\n"
     "key UP\nprint text 1003\nprint sel 1003\nkey DOWN\nprint text 1003\nkey DOWN\nprint text 1003\n"
     "key UP\nprint text 1003\nkey UP\nprint text 1003\nkey UP\nprint text 1003\nkey UP\nprint text 1003\n",
     {"text: 2+2", "sel: 3 3", "text: 7*7", "text: 7*7", "text: 7*7", "text: 2+2", "text: 1+1", "text: 1+1"}},
    {"UpOnTheNewestEntryAddsNoDuplicate",
     "type 1+1\nkey RETURN\ntype 2+2\nkey RETURN\n"
     "key UP\nprint text 1003\nkey UP\nprint text 1003\nkey DOWN\nprint text 1003\nkey DOWN\nprint text 1003\n",
     {"text: 2+2", "text: 1+1", "text: 2+2", "text: 2+2"}},
    {"UpEndsTheAnswerShown",
     "type 1+1\nkey RETURN\ntype 2+2\nkey RETURN\nkey UP\ntype +\nprint text 1003\n",
     {"text: 2+2+"}},
    {"TypingEndsBrowsing",
     "type 1+1\nkey RETURN\ntype 2+2\nkey RETURN\nkey UP\nkey UP\ntype 0\nkey DOWN\nprint text 1003\n",
     {"text: 1+10"}},
    {"ErrorStaysAcrossABaseChange",
     "type 1/0\nkey RETURN\nprint display 1002\n@key 28\nprint display 1002\n"
     "type 255\nkey RETURN\nprint display 1002\n",
     {"display: Error:zero divide | D D", "display: Error:zero divide | D H", "display: #FF | D H"}},
    {"AnswerInBaseHWithGradians",
     "@key 0\n@key 28\nprint display 1002\n@key 0\n@key 28\n@key 28\ntype 255\nkey RETURN\nprint display 1002\n",
     {"display: 0 | R D", "display: #FF | G H"}},
    // The clipboard receives the answer in the display base; after an error
    // the value the failed evaluation gave. The flag survives the copy.
    {"AnsCopyInTheDisplayBase",
     "@key 28\ntype 255\nkey RETURN\nmenu Edit/AnsCopy\nprint clipboard\n"
     "type 1/0\nkey RETURN\nmenu Edit/AnsCopy\nprint clipboard\ntype +\nprint text 1003\n",
     {"clipboard: #FF", "clipboard: #0", "text: #0+"}},
    {"AnsCopyAfterAnErrorInDecimal", "type 1/0\nkey RETURN\nmenu Edit/AnsCopy\nprint clipboard\n", {"clipboard: 0"}},
    // Cut, copy and paste go straight to the edit control and leave the
    // answer-shown flag as it is.
    {"CutCopyPasteKeepTheAnswerShown",
     "type 12+3\nkey RETURN\nmenu Edit/Copy\nprint clipboard\nmenu Edit/Cut\nprint text 1003\nprint clipboard\n"
     "menu Edit/Paste\nprint text 1003\ntype +\nprint text 1003\n",
     {"clipboard: 12+3", "text: ", "clipboard: 12+3", "text: 12+3", "text: 15+"}},
    {"ClearEmptiesTheEditorAndEndsTheAnswerShown",
     "type 1+2\nkey RETURN\nmenu Edit/Clear\nprint text 1003\ntype +\nprint text 1003\nprint display 1002\n",
     {"text: ", "text: +", "display: 3 | D D"}},
    {"TheEditorHoldsAtMost511Characters",
     "type 1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
     "12345678901234567890\n"
     "key END\nprint sel 1003\n",
     {"sel: 511 511"}},
};

INSTANTIATE_TEST_SUITE_P(Ui, EditorScript, testing::ValuesIn(kEditorCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}   // namespace
