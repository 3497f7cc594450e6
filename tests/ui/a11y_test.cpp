// The accessibility tree as a script reads it (print a11y, act, print
// announcements): the whole tree of the first screen, after 2ndF and with
// About open against the committed trees in tests/ui/cases/a11y_*.txt
// (each file is exactly what "print a11y" prints), the keys pressed
// through the tree's actions, and a failed save's box as an alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/support/headless.h"
#include "tests/ui/script_cases.h"

namespace {

using Lines = std::vector<std::string>;

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Lines LinesOf(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The lines that start so, in order.
Lines Starting(const std::string& out, const std::string& prefix) {
    Lines found;
    for (const std::string& line : LinesOf(out))
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

struct TreeCase {
    const char* file;
    const char* script;
};

// The first screen; 2ndF latched by a tap (the second layer's names, 2ndF
// pressed); About over the disabled frame, its "ok" listed with it.
const TreeCase kTrees[] = {
    {"a11y_first.txt", "print a11y\n"},
    {"a11y_2ndf.txt", "@key 0\nprint a11y\n"},
    {"a11y_about.txt", "menu Help/About\nprint a11y\n"},
};

TEST(A11yTree, PrintsTheCommittedTrees) {
    for (const TreeCase& c : kTrees) {
        RunDir dir;
        ProgramRun run = RunCalculator(c.script, dir);
        EXPECT_EQ(run.status, 0) << c.file << run.err;
        std::string expected = FileText(std::string(VZ_SOURCE_DIR "/tests/ui/cases/") + c.file);
        ASSERT_FALSE(expected.empty()) << c.file;
        EXPECT_EQ(LinesOf(run.out), LinesOf(expected)) << c.file << ", printed:\n" << run.out;
    }
}

// Bounds are device units: at another scale the tree is the same.
TEST(A11yTree, TheTreeDoesNotDependOnTheScale) {
    RunDir dir;
    ProgramRun run = RunCalculatorAtScale("print a11y\n", dir, 3);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesOf(run.out), LinesOf(FileText(VZ_SOURCE_DIR "/tests/ui/cases/a11y_first.txt"))) << run.out;
}

// The menus and About through the tree's actions, as their taps: a menu
// opens and shows its items where the popup draws them, an item runs its
// command whether its menu is open or not, and About closes as its "ok".
TEST(A11yTree, MenusAndAboutWorkThroughTheirActions) {
    struct Case {
        const char* script;
        Lines printed;
    };
    const Case kCases[] = {
        {"act open \"Help\"\nprint a11y",
         {"    menu \"Help\" states=showing bounds=80,294,41,26 actions=close",
          "      menu item \"Web\" states=focusable,showing bounds=82,226,76,22 "
          "actions=press",
          "      menu item \"About\" states=focusable,showing bounds=82,248,76,22 "
          "actions=press",
          "      menu item \"Manual\" states=focusable,showing bounds=82,270,76,22 "
          "actions=press"}},
        {"act open \"Help\"\nact press \"About\"\nprint title", {"title: About dolm2"}},
        {"act press menu item \"About\"\nprint title", {"title: About dolm2"}},
        {"act press menu item \"About\"\nact close dialog \"About dolm2\"\nprint title\ntype 5\nprint text 1003",
         {"title: DolmCalculator2", "text: 5"}},
        {"act press menu item \"About\"\nact press push button \"ok\"\nprint title", {"title: DolmCalculator2"}},
        {"type 6*7\nkey RETURN\nact press menu item \"AnsCopy\"\nprint clipboard", {"clipboard: 42"}},
    };
    for (const Case& c : kCases) {
        RunDir dir;
        ProgramRun run = RunCalculator(c.script, dir);
        EXPECT_EQ(run.status, 0) << c.script << run.err;
        // The print verbs' lines, and of the tree the Help menu and the
        // items that show.
        Lines printed;
        for (const std::string& line : LinesOf(run.out)) {
            bool menu = line.rfind("    menu \"Help", 0) == 0 || line.rfind("      menu item \"", 0) == 0;
            bool shown = line.find("showing") != std::string::npos;
            if (menu ? shown : line.find(": ") != std::string::npos) printed.push_back(line);
        }
        EXPECT_EQ(printed, c.printed) << c.script << "\n" << run.out;
    }
}

// 7 × 6 = through the keys' press actions: the answer node says 42 and one
// polite announcement, modes included, is queued; after DRG (previous
// angle mode) the description and the next announcement say radians.
TEST(A11yTree, KeysPressedThroughTheTreeGiveTheAnnouncedAnswer) {
    RunDir dir;
    ProgramRun run = RunCalculator(
        "act press \"7\"\nact press \"multiply\"\nact press \"6\"\nact press \"evaluate\"\n"
        "print a11y\nprint announcements\nprint announcements\n"
        "act press toggle button \"second function\"\nact press \"angle mode\"\nprint a11y\n"
        "act press \"evaluate\"\nprint announcements\n",
        dir);
    EXPECT_EQ(run.status, 0) << run.err;
    Lines answers = Starting(run.out, "    status bar \"answer\"");
    ASSERT_EQ(answers.size(), 2u) << run.out;
    EXPECT_EQ(
        answers[0].rfind("    status bar \"answer\" description=\"degrees, decimal\" text=\"42\" live=polite ", 0), 0u)
        << answers[0];
    EXPECT_EQ(answers[1].rfind("    status bar \"answer\" description=\"radians, decimal\" text=\"42\" ", 0), 0u)
        << answers[1];
    EXPECT_EQ(Starting(run.out, "announce: "), (Lines{"announce: polite \"42, degrees, decimal\"", "announce: none",
                                                      "announce: polite \"42, radians, decimal\""}))
        << run.out;
    // The editor keeps the expression, selected as an evaluation leaves it.
    Lines editor = Starting(run.out, "    text \"\" ");
    ASSERT_EQ(editor.size(), 2u) << run.out;
    EXPECT_EQ(editor[0],
              "    text \"\" text=\"7*6\" caret=3 sel=0,3 states=focused,focusable,showing bounds=4,55,235,78");
}

// F6 gives the keyboard the focus: the focused key is the focused node (the
// keyboard and the editor are not), and it moves with the arrows; the
// names follow the layer a press of 2ndF by Space shows.
TEST(A11yTree, TheFocusedKeyIsTheFocusedNode) {
    RunDir dir;
    ProgramRun run = RunCalculator("key F6\nkey RIGHT\nprint a11y\nkey LEFT\nkey SPACE\nprint a11y\n", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    Lines focused;
    for (const std::string& line : LinesOf(run.out))
        if (line.find("focused") != std::string::npos) focused.push_back(line);
    EXPECT_EQ(focused, (Lines{"      push button \"history up\" states=focused,focusable,showing bounds=40,138,32,20 "
                              "actions=press",
                              "      toggle button \"second function\" states=focused,focusable,pressed,showing "
                              "bounds=8,138,32,20 actions=press"}))
        << run.out;
    EXPECT_EQ(Starting(run.out, "      push button \"to start\"").size(), 1u) << run.out;
}

// What screen readers are told, in order (print events): the editor's new
// text and moved caret, the focus through the keys and back, a menu's
// popup, About's start and end; a new answer is a new value and one live
// change, and the editor's text selected whole.
TEST(A11yTree, TheQueueHoldsTheEventsReadersListenFor) {
    struct Step {
        const char* script;
        Lines events;
    };
    const Step kSteps[] = {
        {"type 1\nkey LEFT", {"event: value 1003 0", "event: selection 1003 0"}},
        {"key F6\nkey RIGHT\nkey ESCAPE",
         {"event: focus 1004 0", "event: focus 1004 1", "event: focus 1004 2", "event: focus 1003 0"}},
        {"act open \"Edit\"\nact close \"Edit\"",
         {"event: focus 0 0", "event: menu start 0 3", "event: menu end 0 3", "event: focus 1003 0"}},
        {"menu Help/About\n@ok",
         {"event: focus 0 0", "event: menu start 0 9", "event: menu end 0 9", "event: focus 1003 0", "event: focus 0 0",
          "event: dialog start 0 0", "event: dialog end 0 0", "event: focus 1003 0"}},
        {"key RETURN", {"event: value 1002 0", "event: live 1002 0", "event: selection 1003 0"}},
    };
    std::string script = "print events\n";   // what the start queued
    Lines expected;
    for (const Step& step : kSteps) {
        script += std::string(step.script) + "\nprint events\n";
        expected.insert(expected.end(), step.events.begin(), step.events.end());
    }
    RunDir dir;
    ProgramRun run = RunCalculator(script, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    Lines events = Starting(run.out, "event: ");
    ASSERT_FALSE(events.empty()) << run.out;
    events.erase(events.begin(), std::find(events.begin(), events.end(), "event: focus 1003 0") + 1);
    EXPECT_EQ(events, expected) << run.out;
}

// An action is refused where a tap would do nothing: the keys behind the
// About box are disabled.
TEST(A11yTree, ActionsOfDisabledNodesAreRefused) {
    RunDir dir;
    ProgramRun run = RunCalculator("menu Help/About\nact press \"7\"\n", dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("vazuvevo2: script: line 2: cannot press \"7\" now"), std::string::npos) << run.err;
}

// A save that fails (a registry file name too long for its temporary file)
// shows its box when File/Exit ends the program: an alert named by the
// program's title whose description is the text, with the text as a label
// and the OK button; pressing OK through the tree ends it.
TEST(A11yTree, AFailedSavesBoxIsAnAlertWithItsText) {
    const char kKeyOnly[] =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n";
    RunDir dir;
    std::string registry = dir.path + "/" + std::string(245, 'r') + ".reg";
    std::ofstream(registry) << kKeyOnly;
    HeadlessResult run = RunHeadless(
        VZ_CALCULATOR_PATH, "type 1\nmenu File/Exit\nprint message\nprint a11y\nact press push button \"OK\"\n",
        dir.path, {{"VAZUVEVO2_REGISTRY", registry}});
    EXPECT_EQ(run.status, 0) << run.err;
    Lines message = Starting(run.out, "message: ");
    ASSERT_EQ(message.size(), 1u) << run.out;
    std::string text = message[0].substr(9);
    EXPECT_EQ(text.rfind("could not save the registry file ", 0), 0u) << text;
    Lines tree = Starting(run.out, "");
    tree.erase(tree.begin());   // the message line
    ASSERT_EQ(tree.size(), 3u) << run.out;
    EXPECT_EQ(tree[0].rfind("alert \"DolmCalculator2\" description=\"" + text + "\" states=", 0), 0u) << tree[0];
    EXPECT_NE(tree[0].find(" actions=close"), std::string::npos) << tree[0];
    EXPECT_EQ(tree[1].rfind("  label \"" + text + "\" states=showing ", 0), 0u) << tree[1];
    EXPECT_EQ(tree[2].rfind("  push button \"OK\" states=", 0), 0u) << tree[2];
    EXPECT_NE(tree[2].find(" actions=press"), std::string::npos) << tree[2];
}

}   // namespace
