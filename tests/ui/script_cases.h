// Running the calculator through the headless host's script, as a user
// works it: the tests write the lines a user would type and tap, and read
// back what the program prints.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;
};

// A directory that lives as long as the object: one per test, shared by the
// runs of a test that must meet the same registry file or the same lock.
struct RunDir {
    std::string path;
    RunDir();
    ~RunDir();
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;
};

// Runs the calculator headless with the script, its registry, runtime and
// configuration folders under dir. The script's "@key N" lines become taps on
// the centre of key N of the on-screen keyboard ("@down N", "@move N" and
// "@up N" the stylus there), "@kb VERB X Y" VERB at pixel (X, Y) of the
// keyboard window, "@editor" a tap inside the editor's first line at its
// right end, "@ok" a tap on the top bar's ok.
ProgramRun RunCalculator(const std::string& script, const RunDir& dir);
// The same with the screen at that scale (VAZUVEVO2_SCALE); the script
// keeps device coordinates, its shots have scale x scale pixels per unit.
ProgramRun RunCalculatorAtScale(const std::string& script, const RunDir& dir, int scale);

// The lines the program printed for the script's print verbs ("text: ...",
// "sel: ...", ...), in order.
std::vector<std::string> PrintedLines(const std::string& out);

// Screen rectangle of a panel control, from the program itself.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
ScreenRect ControlRect(int id);

// A case of a script-case file (tests/ui/cases/*.cases): "== NAME" starts
// it, "-> LINE" is a line its print verbs print, in order, and every other
// line (blank lines and "#" comments aside) is its script. The same files
// drive the page in a browser (tests/web/).
struct ScriptFileCase {
    std::string name;
    std::string script;
    std::vector<std::string> printed;
};
std::vector<ScriptFileCase> ReadScriptCases(const std::string& file);

// The script with each "shot NAME" writing NAME.png into dir.
std::string WithShotsIn(const std::string& script, const RunDir& dir);

// Runs the case of that name of tests/ui/cases/FILE in dir, its shots
// written there as NAME.png; status -1 when there is no such case.
ProgramRun RunNamedCase(const std::string& file, const std::string& name, const RunDir& dir);
