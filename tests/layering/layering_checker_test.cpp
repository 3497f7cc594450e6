// The include rules refuse what they should: a table of (file, include line,
// allowed or refused) over every rule, and a small tree on disk whose one
// bad include is found by the tree check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/layering/layering.h"

namespace {

struct IncludeCase {
    const char* file;
    const char* line;
    bool allowed;
};

// clang-format off
const IncludeCase kCases[] = {
    // Spelling: from the root, with quotes.
    {"eval/parser.cpp",                 "#include \"eval/evalinternal.h\"",        true},
    {"eval/parser.cpp",                 "#include \"evalinternal.h\"",             false},
    {"calc/calcstate.cpp",              "#include \"../eval/eval.h\"",             false},
    {"ui/display.cpp",                  "#include \"ui/../eval/eval.h\"",          false},
    {"tests/support/headless.cpp",      "#include \"support/headless.h\"",         false},
    {"tests/support/headless.cpp",      "#include <platform/winapi.h>",            false},
    {"bench/bench_ui.cpp",              "  #  include \"tests/support/headless.h\"", true},
    {"ui/keyboard.cpp",                 "#include <cstdio>",                       true},
    {"ui/keyboard.cpp",                 "// #include is not an include here",     true},
    // eval/ sees only itself.
    {"eval/parser.cpp",                 "#include \"platform/winapi.h\"",          false},
    {"eval/parser.cpp",                 "#include \"calc/calcstate.h\"",           false},
    // calc/ sees eval/ and the layer's face.
    {"calc/history.cpp",                "#include \"eval/eval.h\"",                true},
    {"calc/history.cpp",                "#include \"platform/winapi.h\"",          true},
    {"calc/history.cpp",                "#include \"platform/core/hive.h\"",       false},
    {"calc/history.cpp",                "#include \"ui/ui.h\"",                    false},
    {"calc/history.cpp",                "#include \"res/resource.h\"",             false},
    // ui/ sees calc/, eval/, res/ and the layer's face only.
    {"ui/ui.h",                         "#include \"calc/calcstate.h\"",           true},
    {"ui/ui.h",                         "#include \"res/resource.h\"",             true},
    {"ui/shell.cpp",                    "#include \"platform/winapi.h\"",          true},
    {"ui/shell.cpp",                    "#include \"platform/wm/wm.h\"",           false},
    {"ui/shell.cpp",                    "#include \"platform/host_seam.h\"",       false},
    {"ui/shell.cpp",                    "#include \"tests/support/headless.h\"",   false},
    // Only the host folder includes a window system's headers; tests and benchmarks may.
    {"platform/host/host_x11.cpp",      "#include <xcb/xcb.h>",                    true},
    {"platform/host/host_wayland.cpp",  "#include <xdg-shell-client-protocol.h>", true},
    {"platform/gdi/bitmap.cpp",         "#include <SDL.h>",                        false},
    {"platform/gdi/bitmap.cpp",         "#include <SDL2/SDL_surface.h>",           false},
    {"platform/wm/window.cpp",          "#include <xcb/shm.h>",                    false},
    {"platform/shell/shell.cpp",        "#include <wayland-client.h>",             false},
    {"platform/controls/edit.cpp",      "#include <xkbcommon/xkbcommon.h>",        false},
    {"ui/keyboard.cpp",                 "#include <X11/keysym.h>",                 false},
    {"ui/display.cpp",                  "#include <atk/atk.h>",                    false},
    {"calc/settings.cpp",               "#include <dbus/dbus.h>",                  false},
    {"tools/vazuvevo2-eval.cpp",        "#include <fractional-scale-v1-client-protocol.h>", false},
    {"tests/platform/host/incr_owner.cpp", "#include <xcb/xcb.h>",                true},
    {"bench/bench_window.cpp",          "#include <X11/Xlib.h>",                   true},
    // Inside the layer: each library sees those below it.
    {"platform/core/registry.cpp",      "#include \"platform/core/hive.h\"",       true},
    {"platform/core/registry.cpp",      "#include \"platform/gdi/gdi.h\"",         false},
    {"platform/gdi/text.cpp",           "#include \"platform/core/device.h\"",     true},
    {"platform/gdi/text.cpp",           "#include \"platform/wm/wm.h\"",           false},
    {"platform/wm/paint.cpp",           "#include \"platform/gdi/gdirecord.h\"",   true},
    {"platform/wm/paint.cpp",           "#include \"platform/controls/controls.h\"", false},
    {"platform/controls/edit.cpp",      "#include \"platform/wm/wm.h\"",           true},
    {"platform/controls/edit.cpp",      "#include \"platform/shell/shellpieces.h\"", false},
    {"platform/shell/menubar.cpp",      "#include \"platform/wm/wm.h\"",           true},
    {"platform/shell/menubar.cpp",      "#include \"platform/controls/controls.h\"", false},
    {"platform/shell/menubar.cpp",      "#include \"platform/host/opener.h\"",     false},
    {"platform/host/platform.cpp",      "#include \"platform/controls/controls.h\"", true},
    {"platform/host/platform.cpp",      "#include \"platform/shell/shellpieces.h\"", true},
    {"platform/gdi/gdi.cpp",            "#include \"platform/host_seam.h\"",       true},
    {"platform/core/strings.cpp",       "#include \"platform/winapi.h\"",          true},
    {"platform/wm/window.cpp",          "#include \"ui/ui.h\"",                    false},
    {"platform/core/registry.cpp",      "#include \"res/resource.h\"",             false},
    // The two faces see only each other and core.
    {"platform/host_seam.h",            "#include \"platform/core/device.h\"",     true},
    {"platform/winapi.h",               "#include \"platform/wm/wm.h\"",           false},
    // The hosts see the faces, core and their own folder, not the window manager.
    {"platform/host/host_headless.cpp", "#include \"platform/host_seam.h\"",       true},
    {"platform/host/host_headless.cpp", "#include \"platform/core/hosttext.h\"",   true},
    {"platform/host/host_x11.cpp",      "#include \"platform/host/opener.h\"",     true},
    {"platform/host/host_headless.cpp", "#include \"platform/wm/windowrecord.h\"", false},
    {"platform/host/host_x11.cpp",      "#include \"platform/shell/shellpieces.h\"", false},
    // Tests may reach inside the layer.
    {"tests/platform/wm/window_test.cpp", "#include \"platform/wm/windowrecord.h\"", true},
    // Only the environment's table reads the environment; tests, benchmarks and fuzz targets may.
    {"platform/core/environment.cpp",   "    return std::getenv(EnvironmentEntry(name).variable);", true},
    {"platform/host/host_x11.cpp",      "    const char* path = std::getenv(\"VAZUVEVO2_SHOT_ON_EXIT\");", false},
    {"platform/shell/instance.cpp",     "    const char* tmp = getenv(\"TMPDIR\");",   false},
    {"platform/core/user_folders.cpp",  "if (secure_getenv (\"HOME\")) {",            false},
    {"ui/shell.cpp",                    "x = ::getenv(name);",                          false},
    {"tools/vazuvevo2-eval.cpp",        "const char* h = getenv(\"HOME\");",           false},
    {"tools/mkkeyboard.cpp",            "const char* dir = getenv(\"OUT\");",          false},
    {"tests/ui/desktop_test.cpp",       "    ASSERT_NE(std::getenv(\"DISPLAY\"), nullptr);", true},
    {"bench/bench_wayland.cpp",         "if (!getenv(\"WAYLAND_DISPLAY\")) {",         true},
    {"fuzz/dib.cpp",                    "const char* tmp = getenv(\"TMPDIR\");",        true},
    {"platform/host/desktop_a11y.cpp",  "    if (!x) setenv(\"DBUS_SESSION_BUS_ADDRESS\", a, 1);", true},
    {"platform/host/host_x11.cpp",      "    unsetenv(\"DESKTOP_STARTUP_ID\");",      true},
    {"platform/host/host_x11.cpp",      "    x = my_getenv_copy(\"A\");",             true},
    {"platform/core/user_folders.cpp",  "    // std::getenv(variable) would be wrong here", true},
    {"platform/core/user_folders.cpp",  "    f(\"a // b\"); getenv(\"HOME\");",         false},
};
// clang-format on

TEST(Rules, EachIncludeIsAllowedOrRefusedAsTheTableSays) {
    for (const IncludeCase& c : kCases) {
        std::string why = LayeringRefusal(c.file, c.line);
        EXPECT_EQ(why.empty(), c.allowed) << c.file << ": " << c.line << (why.empty() ? "" : ": " + why);
    }
}

// A small tree on disk: one refused include among allowed ones is found,
// with its file and line; build trees, hidden folders and npm packages are
// not read.
TEST(Tree, TheOneBadIncludeIsFoundWithItsLine) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "layering.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path root = pattern;
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("eval/eval.h", "#pragma once\n#include <string>\n");
    write("calc/calcstate.cpp", "#include \"calc/calcstate.h\"\n#include \"eval/eval.h\"\n");
    write("ui/keyboard.cpp", "// keyboard\n#include \"platform/winapi.h\"\n#include \"platform/wm/wm.h\"\n");
    write("build/ui/generated.cpp", "#include <SDL.h>\n");
    write(".hidden/x.cpp", "#include <SDL.h>\n");
    write("tests/web/node_modules/quickjs/c/interface.c", "#include \"../quickjs/quickjs.h\"\n");
    write("README.md", "#include <SDL.h>\n");

    int files = 0;
    std::vector<std::string> refusals = LayeringCheckTree(root.string(), &files);
    EXPECT_EQ(files, 3);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "ui/keyboard.cpp:3: #include \"platform/wm/wm.h\": ui/ may not include platform/wm/wm.h");
    fs::remove_all(root);
}

}   // namespace
