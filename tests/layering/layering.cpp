// The include rules (see layering.h). Three rules, applied to every
// #include line:
//   - spelling: a project header is included with quotes and its path from
//     the root ("platform/core/hive.h"), never relative ("hive.h",
//     "../eval/eval.h") and never with angle brackets;
//   - window systems: of the program's own sources, only platform/host/
//     includes the headers of a window system, a compositor, the keyboard
//     library or the accessibility bus (X11, XCB, Wayland and its generated
//     protocols, xkbcommon, libdecor, ATK, D-Bus, GLib, SDL); tests,
//     benchmarks and fuzz targets, which drive or stand beside the program,
//     may;
//   - folders: a file under a folder of kFolderRules includes only the
//     project headers its row allows. The program's own folders stand above
//     the layer and see only its face (platform/winapi.h); inside the layer
//     each library sees the libraries below it, core < gdi < wm <
//     controls, shell < host (controls and shell are siblings and do not see
//     each other), and every library sees the two faces at its root. The
//     hosts themselves and the parts the desktop hosts share (desktop_*,
//     x11_*, wayland_*, window_state) see only the faces, core and their own
//     folder: what they need of the window manager is a call of the seam.
// Tests, benchmarks, fuzz targets and tools may reach inside the layer, so
// only the first two rules hold for them.
//
// One rule holds for every line of the programs' sources, tools/ (the
// evaluator and the build's generators) included: only
// platform/core/environment.cpp calls getenv or secure_getenv, so its table
// is the whole environment the programs read. Tests, benchmarks and fuzz
// targets read their own.
#include "tests/layering/layering.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// The folders at the root that hold project headers.
const char* const kProjectFolders[] = {"eval/",  "calc/",  "ui/",    "res/",  "platform/",
                                       "tests/", "tools/", "bench/", "fuzz/", nullptr};

constexpr int kMaxAllowed = 10;

// A folder (a path prefix; the first row that matches a file holds) and the
// prefixes of the project headers its files may include.
struct FolderRule {
    const char* folder;
    const char* allowed[kMaxAllowed];   // ends at the first null
};

// clang-format off
const FolderRule kFolderRules[] = {
    {"eval/",                {"eval/", nullptr}},
    {"calc/",                {"calc/", "eval/", "platform/winapi.h", nullptr}},
    {"ui/",                  {"ui/", "calc/", "eval/", "res/", "platform/winapi.h", nullptr}},
    {"res/",                 {"res/", "platform/winapi.h", nullptr}},
    {"platform/host/host_",  {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/host/", nullptr}},
    {"platform/host/desktop_", {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/host/", nullptr}},
    {"platform/host/x11_",   {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/host/", nullptr}},
    {"platform/host/wayland_", {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/host/", nullptr}},
    {"platform/host/window_state", {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/host/", nullptr}},
    {"platform/host/",       {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/gdi/",
                              "platform/wm/", "platform/controls/", "platform/shell/", "platform/host/", nullptr}},
    {"platform/shell/",      {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/gdi/",
                              "platform/wm/", "platform/shell/", nullptr}},
    {"platform/controls/",   {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/gdi/",
                              "platform/wm/", "platform/controls/", nullptr}},
    {"platform/wm/",         {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/gdi/",
                              "platform/wm/", nullptr}},
    {"platform/gdi/",        {"platform/winapi.h", "platform/host_seam.h", "platform/core/", "platform/gdi/", nullptr}},
    {"platform/core/",       {"platform/winapi.h", "platform/host_seam.h", "platform/core/", nullptr}},
    {"platform/",            {"platform/winapi.h", "platform/host_seam.h", "platform/core/", nullptr}},
    {nullptr,                {nullptr}},
};
// clang-format on

// The file kinds that hold includes.
const char* const kSourceEndings[] = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc", nullptr};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsProjectPath(const std::string& path) {
    for (const char* const* f = kProjectFolders; *f; f++)
        if (StartsWith(path, *f)) return true;
    return false;
}

// The headers of the libraries that reach a display or a bus, by the
// prefix of their path as they are included.
const char* const kWindowSystemHeaders[] = {"SDL.h",    "SDL2/",      "SDL_",     "X11/", "xcb/",
                                            "wayland-", "xkbcommon/", "libdecor", "atk/", "atk-bridge",
                                            "dbus/",    "glib",       "gio/",     nullptr};

bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool IsWindowSystemHeader(const std::string& path) {
    for (const char* const* h = kWindowSystemHeaders; *h; h++)
        if (StartsWith(path, *h)) return true;
    // wayland-scanner's headers for the protocols a host speaks.
    return EndsWith(path, "-client-protocol.h");
}

// Who may include them: the hosts, and what stands outside the program.
bool MayReachWindowSystem(const std::string& file) {
    return StartsWith(file, "platform/host/") || StartsWith(file, "tests/") || StartsWith(file, "bench/") ||
           StartsWith(file, "fuzz/");
}

bool HasDotComponent(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

const FolderRule* RuleOf(const std::string& file) {
    for (const FolderRule* r = kFolderRules; r->folder; r++)
        if (StartsWith(file, r->folder)) return r;
    return nullptr;
}

bool IsSourceFile(const std::string& name) {
    for (const char* const* e = kSourceEndings; *e; e++) {
        std::string ending = *e;
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

// Folders that are no part of the sources: hidden ones, build trees (any
// folder holding a CMakeCache.txt, or named build*), the browser tests'
// npm packages (node_modules) and fuzz corpora.
bool SkipFolder(const std::filesystem::path& dir, const std::string& relative) {
    std::string name = dir.filename().string();
    if (name.empty() || name[0] == '.' || StartsWith(name, "build") || name == "node_modules") return true;
    if (relative == "fuzz/corpus") return true;
    return std::filesystem::exists(dir / "CMakeCache.txt");
}

bool MayReadEnvironment(const std::string& file) {
    return file == "platform/core/environment.cpp" || StartsWith(file, "tests/") || StartsWith(file, "bench/") ||
           StartsWith(file, "fuzz/");
}

// The line without a // comment (one outside a string or character literal).
std::string CodeOf(const std::string& line) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (quote) {
            if (c == '\\')
                i++;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return line.substr(0, i);
        }
    }
    return line;
}

bool CallsGetenv(const std::string& line) {
    static const std::regex kGetenv(R"((^|[^A-Za-z0-9_])(secure_)?getenv\s*\()");
    return std::regex_search(CodeOf(line), kGetenv);
}

}   // namespace

std::string LayeringRefusal(const std::string& file, const std::string& line) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
    std::smatch m;
    if (!std::regex_search(line, m, kInclude)) {
        if (CallsGetenv(line) && !MayReadEnvironment(file))
            return "the environment is read through EnvironmentValue (platform/core/environment.h)";
        return "";
    }
    const bool quoted = m[1].str() == "\"";
    const std::string path = m[2].str();

    if (IsWindowSystemHeader(path) && !MayReachWindowSystem(file))
        return "only platform/host/ includes a window system's headers";
    if (!quoted) {
        if (IsProjectPath(path)) return "a project header is included with quotes";
        return "";
    }
    if (!IsProjectPath(path) || HasDotComponent(path)) return "a project header is spelled from the root";

    const FolderRule* rule = RuleOf(file);
    if (!rule) return "";
    for (int i = 0; i < kMaxAllowed && rule->allowed[i]; i++)
        if (StartsWith(path, rule->allowed[i])) return "";
    return std::string(rule->folder) + " may not include " + path;
}

std::vector<std::string> LayeringCheckTree(const std::string& root, int* filesChecked) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    const fs::path base(root);
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), base).generic_string();
        if (it->is_directory()) {
            if (SkipFolder(it->path(), relative)) it.disable_recursion_pending();
        } else if (it->is_regular_file() && IsSourceFile(relative)) {
            files.push_back(relative);
        }
    }
    std::sort(files.begin(), files.end());
    *filesChecked = static_cast<int>(files.size());

    std::vector<std::string> refusals;
    for (const std::string& file : files) {
        std::ifstream in(base / file);
        assert(in);
        std::string line;
        for (int number = 1; std::getline(in, line); number++) {
            std::string why = LayeringRefusal(file, line);
            if (!why.empty()) refusals.push_back(file + ":" + std::to_string(number) + ": " + line + ": " + why);
        }
    }
    return refusals;
}
