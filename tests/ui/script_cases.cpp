// Running the calculator headless for the tests of its windows: script
// pseudo-lines become taps at places the program itself reports, so the
// tests do not depend on the dialog-unit mapping.
#include "tests/ui/script_cases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/headless.h"

// The device folder holds the manual and its web page, so Help opens them.
RunDir::RunDir() : path(HeadlessMakeDir()) {
    std::string folder = path + "/device/Program Files/vazuvevo2";
    std::filesystem::create_directories(folder);
    for (const char* name : {"/vazuvevo2.txt", "/vazuvevo2.html"}) std::ofstream(folder + name) << "manual\n";
}

RunDir::~RunDir() {
    if (!path.empty()) HeadlessRemoveDir(path);
}

static ProgramRun RunRaw(const std::string& script, const RunDir& dir, int scale = 1) {
    HeadlessResult r =
        RunHeadless(VZ_CALCULATOR_PATH, script, dir.path,
                    {{"VAZUVEVO2_DEVICE_DIR", dir.path + "/device"}, {"VAZUVEVO2_SCALE", std::to_string(scale)}});
    ProgramRun run;
    run.out = r.out;
    run.err = r.err;
    run.status = r.status;
    return run;
}

ScreenRect ControlRect(int id) {
    static std::map<int, ScreenRect> known;
    auto found = known.find(id);
    if (found != known.end()) return found->second;
    RunDir dir;
    ProgramRun run = RunRaw("print rect " + std::to_string(id) + "\n", dir);
    ScreenRect r;
    for (const std::string& line : PrintedLines(run.out)) {
        if (std::sscanf(line.c_str(), "rect: %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) == 4) break;
    }
    known[id] = r;
    return r;
}

// A key's centre on the screen: cells of 32 x 20 pixels from x = 8.
static std::string KeyPoint(int index) {
    ScreenRect keyboard = ControlRect(1004);
    int x = keyboard.left + 8 + 32 * (index % 7) + 16;
    int y = keyboard.top + 20 * (index / 7) + 10;
    return std::to_string(x) + " " + std::to_string(y);
}

// "VERB X Y" at pixel (X, Y) of the keyboard window, on the screen.
static std::string KeyboardPoint(const std::string& args) {
    char verb[16] = "";
    int x = 0, y = 0;
    if (std::sscanf(args.c_str(), "%15s %d %d", verb, &x, &y) != 3) return "nosuchverb " + args;   // fails loudly
    ScreenRect keyboard = ControlRect(1004);
    return std::string(verb) + " " + std::to_string(keyboard.left + x) + " " + std::to_string(keyboard.top + y);
}

// "@VERB N": the stylus verb on the centre of key N.
struct KeyVerb {
    const char* prefix;
    const char* verb;
};
static const KeyVerb kKeyVerbs[] = {
    {"@key ", "tap"}, {"@down ", "down"}, {"@move ", "move"}, {"@up ", "up"}, {nullptr, nullptr},
};

static std::string Expand(const std::string& script) {
    std::istringstream in(script);
    std::string line, out;
    while (std::getline(in, line)) {
        const KeyVerb* k = kKeyVerbs;
        while (k->prefix && line.rfind(k->prefix, 0) != 0) k++;
        if (k->prefix) {
            line = std::string(k->verb) + " " + KeyPoint(std::atoi(line.c_str() + std::strlen(k->prefix)));
        } else if (line.rfind("@kb ", 0) == 0) {
            line = KeyboardPoint(line.substr(4));
        } else if (line == "@editor") {
            ScreenRect e = ControlRect(1003);
            line = "tap " + std::to_string(e.right - 20) + " " + std::to_string(e.top + 6);
        } else if (line == "@ok") {
            line = "tap 222 13";   // the ok button at the right end of the top bar
        }
        out += line + "\n";
    }
    return out;
}

ProgramRun RunCalculator(const std::string& script, const RunDir& dir) { return RunRaw(Expand(script), dir); }

ProgramRun RunCalculatorAtScale(const std::string& script, const RunDir& dir, int scale) {
    return RunRaw(Expand(script), dir, scale);
}

std::vector<std::string> PrintedLines(const std::string& out) {
    static const char* const kPrefixes[] = {"text: ",   "sel: ",   "display: ", "clipboard: ", "title: ",
                                            "opened: ", "focus: ", "rect: ",    "message: ",   nullptr};
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const char* const* p = kPrefixes; *p; p++) {
            std::string prefix = *p;
            if (line.rfind(prefix, 0) == 0 || line == prefix.substr(0, prefix.size() - 1)) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

std::vector<ScriptFileCase> ReadScriptCases(const std::string& file) {
    std::vector<ScriptFileCase> cases;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("== ", 0) == 0) {
            cases.push_back(ScriptFileCase{line.substr(3), std::string(), {}});
        } else if (cases.empty() || line.empty() || line[0] == '#') {
            continue;
        } else if (line.rfind("-> ", 0) == 0) {
            cases.back().printed.push_back(line.substr(3));
        } else {
            cases.back().script += line + "\n";
        }
    }
    return cases;
}

std::string WithShotsIn(const std::string& script, const RunDir& dir) {
    std::istringstream in(script);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("shot ", 0) == 0) line = "shot " + dir.path + "/" + line.substr(5) + ".png";
        out += line + "\n";
    }
    return out;
}

ProgramRun RunNamedCase(const std::string& file, const std::string& name, const RunDir& dir) {
    for (const ScriptFileCase& c : ReadScriptCases(std::string(VZ_SOURCE_DIR "/tests/ui/cases/") + file)) {
        if (c.name == name) return RunCalculator(WithShotsIn(c.script, dir), dir);
    }
    ProgramRun none;
    none.err = "no case " + name + " in " + file;
    return none;
}
