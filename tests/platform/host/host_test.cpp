// The headless host driving the demo program (demo_main.cpp): every script
// verb, the routing of stylus and keys, WM_CHAR from TranslateMessage, the
// accelerators, the top bar's title, a modal loop, the screenshot, the face
// found without fontconfig and through it, and the script errors.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/host/fake_opener.h"
#include "tests/support/headless.h"

namespace {

struct ScriptCase {
    const char* name;
    const char* script;
    const char* out;   // the whole standard output
};

// Geometry of the demo: the main window fills (0,26)-(240,320); the pad
// (100) lies at (10,36)-(74,76), the key log (101, with a border) at
// (10,86)-(210,116), the popup (border) at (20,100)-(140,180) with its
// closer at (31,111)-(91,141).
const ScriptCase kCases[] = {
    {"tap_in_client_coordinates", "tap 20 40\nprint text 100\n", "text: d 10 4;u 10 4;\nclose\n"},
    {"capture_follows_the_stylus", "down 20 40\nmove 100 200\nup 150 250\nprint text 100\n",
     "text: d 10 4;m 90 164;u 140 214;\nclose\n"},
    {"tap_outside_the_pad", "tap 100 200\nprint text 100\n", "text: \nclose\n"},
    {"rects_on_screen", "print rect 100\nprint rect 101\n", "rect: 10 36 74 76\nrect: 10 86 210 116\nclose\n"},
    {"focus_by_tap", "print focus\ntap 50 100\nprint focus\n", "focus: 0\nfocus: 101\nclose\n"},
    {"type_gives_char_before_key_up", "tap 50 100\ntype a!\nprint text 101\n",
     "text: f+;d41;c97;u41;d31;c33;u31;\nclose\n"},
    {"type_utf8", "tap 50 100\ntype \xCF\x80\xF0\x9F\x98\x80\nprint text 101\n",
     "text: f+;dE7;c960;uE7;dE7;c55357;uE7;dE7;c56832;uE7;\nclose\n"},
    {"named_keys",
     "tap 50 100\nkey RETURN\nkey BACK\nkey LEFT\nkey a\nkeydown SHIFT\nkey b\nkeyup SHIFT\nkey 7\nprint text 101\n",
     "text: f+;dD;c13;uD;d8;c8;u8;d25;u25;d41;c97;u41;d10;d42;c66;u42;u10;d37;c55;u37;\nclose\n"},
    {"tab_and_escape_type", "tap 50 100\nkey TAB\nkey ESCAPE\nprint text 101\n",
     "text: f+;d9;c9;u9;d1B;c27;u1B;\nclose\n"},
    {"ctrl_letter_gives_control_code", "tap 50 100\nctrl c\nctrl V\nprint text 101\n",
     "text: f+;d11;d43;c3;u43;u11;d11;d56;c22;u56;u11;\nclose\n"},
    {"accelerator_goes_to_the_key_target", "tap 50 100\nctrl a\nprint text 101\nprint title\n",
     "text: f+;d11;u41;u11;\ntitle: Demo Window\nclose\n"},
    {"accelerator_without_focus_reaches_main", "ctrl a\nprint title\n", "title: Accel\nclose\n"},
    {"display_is_the_last_paint", "print display 100\n", "display: pad | ok\nclose\n"},
    {"popup_takes_the_title", "ctrl p\nprint title\ntap 40 125\nprint title\n",
     "title: Popup\ntitle: Demo Window\nclose\n"},
    {"modal_owner_takes_no_stylus",
     "ctrl m\nprint title\ntap 20 40\nprint text 100\ntap 40 125\ntap 20 40\nprint text 100\n",
     "title: Popup\ntext: \ntext: d 10 4;u 10 4;\nclose\n"},
    {"script_ends_inside_modal_loop", "ctrl m\nprint title\n", "title: Popup\nclose\n"},
    {"clipboard_escapes_round_trip", "clip a\\r\\nb\\\\c\\td\nprint clipboard\n",
     "clipboard: a\\r\\nb\\\\c\\td\nclose\n"},
    {"nothing_opened", "print opened\n", "opened: \nclose\n"},
    {"comments_and_blank_lines", "# a comment\n\n   # indented\nprint focus\n", "focus: 0\nclose\n"},
    {"program_quits_before_the_script_ends", "ctrl q\nprint title\n", ""},
};

class ScriptTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptTest, PrintsWhatTheWindowsSaw) {
    const ScriptCase& c = GetParam();
    HeadlessResult r = RunHeadless(VZ_DEMO_BIN, c.script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << r.err;
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Demo, ScriptTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.name); });

struct ErrorCase {
    const char* script;
    const char* err;
};

const ErrorCase kErrors[] = {
    {"bogus 1\n", "vazuvevo2: script: line 1: unknown command 'bogus'\n"},
    {"\n# fine\ntap 240 5\n", "vazuvevo2: script: line 3: tap needs X Y on the screen (0..239, 0..319)\n"},
    {"tap 5\n", "vazuvevo2: script: line 1: tap needs X Y on the screen (0..239, 0..319)\n"},
    {"down a b\n", "vazuvevo2: script: line 1: down needs X Y on the screen (0..239, 0..319)\n"},
    {"key FOO\n", "vazuvevo2: script: line 1: unknown key 'FOO'\n"},
    {"ctrl\n", "vazuvevo2: script: line 1: ctrl needs one key name\n"},
    {"print text 999\n", "vazuvevo2: script: line 1: no window with id 999\n"},
    {"print text x\n", "vazuvevo2: script: line 1: bad window id 'x'\n"},
    {"print rect\n", "vazuvevo2: script: line 1: bad arguments to print rect\n"},
    {"print colour\n", "vazuvevo2: script: line 1: cannot print 'colour'\n"},
    {"clip a\\qb\n", "vazuvevo2: script: line 1: unknown escape \\q\n"},
    {"menu File\n", "vazuvevo2: script: line 1: menu needs CAPTION/ITEM\n"},
    {"menu File/Exit\n", "vazuvevo2: script: line 1: no menu bar button 'File'\n"},
    {"type\n", "vazuvevo2: script: line 1: type needs a text\n"},
    {"act press\n", "vazuvevo2: script: line 1: act needs ACTION [ROLE] \"NAME\"\n"},
    {"act press nobody\n", "vazuvevo2: script: line 1: act needs ACTION [ROLE] \"NAME\"\n"},
    {"act push \"x\"\n", "vazuvevo2: script: line 1: unknown action 'push'\n"},
    {"act press \"nobody\"\n", "vazuvevo2: script: line 1: no node \"nobody\" to press\n"},
    {"act press push button \"a\\qb\"\n", "vazuvevo2: script: line 1: unknown escape \\q\n"},
    {"clip a\\\"b\n", "vazuvevo2: script: line 1: unknown escape \\\"\n"},
    {"shot /nonexistent-folder/x.png\n", "vazuvevo2: script: line 1: cannot write /nonexistent-folder/x.png\n"},
};

class ScriptErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrorTest, StopsWithStatusTwo) {
    const ErrorCase& c = GetParam();
    HeadlessResult r = RunHeadless(VZ_DEMO_BIN, std::string("print focus\n") + c.script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "focus: 0\n");
    // Line numbers count the first line added above.
    std::string expected = c.err;
    size_t at = expected.find("line ");
    int n = std::stoi(expected.substr(at + 5));
    expected.replace(at + 5, std::to_string(n).size(), std::to_string(n + 1));
    EXPECT_EQ(r.err, expected);
}

// Named by the script's first word and the row, so every run names a case alike.
INSTANTIATE_TEST_SUITE_P(Demo, ScriptErrorTest, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             std::string verb;
                             for (const char* c = info.param.script; *c && *c != ' ' && *c != '\n'; c++)
                                 verb += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return (verb.empty() ? std::string("empty") : verb) + "_" + std::to_string(info.index);
                         });

TEST(HeadlessHost, ReadsTheScriptFromStandardInputWithoutScriptFile) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "/stdin-script";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("print rect 100\n", f);
    std::fclose(f);
    std::string command =
        "VAZUVEVO2_HOST=headless VAZUVEVO2_SCRIPT= XDG_RUNTIME_DIR=" + dir + "/run " + VZ_DEMO_BIN + " < " + path;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, "rect: 10 36 74 76\nclose\n");
    HeadlessRemoveDir(dir);
}

// The headless host has no opener: ShellExecuteEx records the request and
// starts nothing, even with an opener on PATH.
TEST(HeadlessHost, OpensNothingButRecordsTheRequest) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    const std::string log = dir + "/opener.log";
    HeadlessProcess process = HeadlessStart(
        VZ_DEMO_BIN, "print opened\n", dir,
        {{"VAZUVEVO2_DEMO_OPEN", "http://example.com/a"}, {"PATH", InstallFakeOpener(dir)}, {"VZ_OPENER_LOG", log}});
    ASSERT_GT(process.pid, 0);
    HeadlessResult r = HeadlessWait(process, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "open: 1\nopened: http://example.com/a\nclose\n");
    EXPECT_EQ(ReadOpenerLog(log, 300), "");
    HeadlessRemoveDir(dir);
}

// Only the three hosts are taken; the retired SDL host is refused like any
// other name, and the line names what would be taken.
TEST(HeadlessHost, UnknownHostIsRefused) {
    for (const char* host : {"teletype", "sdl", "X11", "headless "}) {
        HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "", "", {{"VAZUVEVO2_HOST", host}});
        EXPECT_EQ(r.status, 2) << host;
        EXPECT_EQ(r.err,
                  std::string("vazuvevo2: VAZUVEVO2_HOST must be x11, wayland or headless, not '") + host + "'\n")
            << host;
    }
}

// ---------------------------------------------------------------- the command line and the display

// Runs the program with the arguments through the shell, without a
// display and without a host chosen: what it printed and its status.
HeadlessResult RunWithoutDisplay(const std::string& arguments) {
    std::string dir = HeadlessMakeDir();
    HeadlessResult r{-1, "", ""};
    if (dir.empty()) return r;
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u VAZUVEVO2_HOST XDG_RUNTIME_DIR=" + dir +
                          "/run VAZUVEVO2_REGISTRY=" + dir + "/registry.reg " + VZ_DEMO_BIN + " " + arguments + " 2>" +
                          dir + "/err";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (FILE* f = std::fopen((dir + "/err").c_str(), "r")) {
        while (std::fgets(buffer, sizeof buffer, f)) r.err += buffer;
        std::fclose(f);
    }
    HeadlessRemoveDir(dir);
    return r;
}

struct CommandLineCase {
    const char* arguments;
    int status;
    const char* outStart;   // what standard output begins with
    const char* errStart;   // what the one line of standard error begins with ("" for none)
};

const CommandLineCase kCommandLines[] = {
    {"--version", 0, "vazuvevo2 2.0\n", ""},
    {"--help", 0, "usage: vazuvevo2 [--help | --version]\n", ""},
    {"--frobnicate", 2, "", "vazuvevo2: unknown argument '--frobnicate'"},
    {"-h", 2, "", "vazuvevo2: unknown argument '-h'"},
    {"--version extra", 2, "", "vazuvevo2: unknown argument '--version'"},
    {"", 1, "", "vazuvevo2: cannot open display\n"},
    {nullptr, 0, nullptr, nullptr},
};

TEST(CommandLine, AnswersWithoutAWindowAndRefusesTheRest) {
    for (const CommandLineCase* c = kCommandLines; c->arguments; c++) {
        SCOPED_TRACE(c->arguments);
        HeadlessResult r = RunWithoutDisplay(c->arguments);
        EXPECT_EQ(r.status, c->status) << r.err;
        EXPECT_EQ(r.out.rfind(c->outStart, 0), 0u) << r.out;
        if (*c->outStart == 0) {
            EXPECT_EQ(r.out, "");
        }
        if (*c->errStart == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind(c->errStart, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
    }
    // --version: exactly one line.
    EXPECT_EQ(RunWithoutDisplay("--version").out, "vazuvevo2 2.0\n");
}

// ---------------------------------------------------------------- the screenshot

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

bool ReadPng(const std::string& path, Picture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels((size_t)image.width * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    picture->width = (int)image.width;
    picture->height = (int)image.height;
    picture->pixels = std::move(pixels);
    for (uint32_t& p : picture->pixels) p &= 0xFFFFFF;
    return true;
}

TEST(HeadlessHost, ShotShowsTopBarWindowsAndDirectDrawing) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string before = dir + "/before.png", after = dir + "/after.png";
    HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "shot " + before + "\ndown 20 40\nshot " + after + "\nup 20 40\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    Picture a, b;
    ASSERT_TRUE(ReadPng(before, &a));
    ASSERT_TRUE(ReadPng(after, &b));
    ASSERT_EQ(a.width, 240);
    ASSERT_EQ(a.height, 320);
    EXPECT_EQ(a.at(0, 0), 0x000080u);   // the top bar
    EXPECT_EQ(a.at(239, 25), 0x000080u);
    EXPECT_EQ(a.at(100, 200), 0xFFFFFFu);   // the main window's white class brush
    EXPECT_EQ(a.at(12, 38), 0xC0C0C0u);     // the pad's light grey
    EXPECT_EQ(a.at(10, 86), 0x000000u);     // the key log's border
    EXPECT_EQ(a.at(11, 87), 0xFFFFFFu);     // and its client area
    bool titleDrawn = false;
    for (int x = 6; x < 120; x++)
        for (int y = 4; y < 22; y++)
            if (a.at(x, y) != 0x000080u) titleDrawn = true;
    EXPECT_TRUE(titleDrawn);
    // The press drew the block (black left half, white right half) and inverted it.
    EXPECT_EQ(b.at(12, 38), 0xFFFFFFu);
    EXPECT_EQ(b.at(41, 55), 0x000000u);
    EXPECT_EQ(b.at(50, 40), 0xC0C0C0u);
    EXPECT_EQ(b.at(100, 200), 0xFFFFFFu);
    HeadlessRemoveDir(dir);
}

// At a scale the shot has scale x scale pixels per device unit, and the
// script's coordinates stay device units: the press inverts the same block.
TEST(HeadlessHost, ShotAtAScaleHasThePhysicalPixels) {
    for (int scale : {2, 3, 8}) {
        SCOPED_TRACE(scale);
        std::string dir = HeadlessMakeDir();
        ASSERT_FALSE(dir.empty());
        std::string shot = dir + "/scaled.png";
        HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "down 20 40\nshot " + shot + "\nup 20 40\nprint rect 100\n", dir,
                                       {{"VAZUVEVO2_SCALE", std::to_string(scale)}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "rect: 10 36 74 76\nclose\n");
        Picture p;
        ASSERT_TRUE(ReadPng(shot, &p));
        ASSERT_EQ(p.width, 240 * scale);
        ASSERT_EQ(p.height, 320 * scale);
        for (int d = 0; d < scale; d++) {
            EXPECT_EQ(p.at(10 * scale + d, 86 * scale + d), 0x000000u);   // the key log's border, scale wide
            EXPECT_EQ(p.at(11 * scale + d, 87 * scale + d), 0xFFFFFFu);
            EXPECT_EQ(p.at(12 * scale + d, 38 * scale + d), 0xFFFFFFu);   // the inverted block
            EXPECT_EQ(p.at(41 * scale + d, 55 * scale + d), 0x000000u);
        }
        HeadlessRemoveDir(dir);
    }
    for (const char* bad : {"0", "9", "10", "2x", "-1"}) {
        HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "", "", {{"VAZUVEVO2_SCALE", bad}});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, "vazuvevo2: VAZUVEVO2_SCALE must be 1 to 8\n") << bad;
    }
}

// The face is opened where its package installs it, without fontconfig:
// with fontconfig's configuration missing (fontconfig would say so on
// standard error), the screen is drawn as it always is, text included.
TEST(HeadlessHost, FindsTheFaceWithoutFontconfig) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string usual = dir + "/usual.png", bare = dir + "/bare.png";
    HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "shot " + usual + "\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    HeadlessResult s = RunHeadless(VZ_DEMO_BIN, "shot " + bare + "\n", dir, {{"FONTCONFIG_FILE", dir + "/none.conf"}});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, "");
    Picture a, b;
    ASSERT_TRUE(ReadPng(usual, &a));
    ASSERT_TRUE(ReadPng(bare, &b));
    EXPECT_EQ(a.pixels, b.pixels);
    HeadlessRemoveDir(dir);
}

// Where the face is not at its usual path, fontconfig (loaded only then)
// finds it: here a copy in a folder of the test's own configuration, while
// the usual file is made to seem missing. The screen is drawn as it always
// is; with a configuration naming no fonts there is no face at all, so
// the text is gone, which shows that the usual file was indeed out of sight.
TEST(HeadlessHost, FindsTheFaceThroughFontconfigWhenItsFileIsMissing) {
    const std::string usualFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::error_code failed;
    std::filesystem::create_directory(dir + "/fonts");
    ASSERT_TRUE(std::filesystem::copy_file(usualFace, dir + "/fonts/DejaVuSans.ttf", failed)) << failed.message();
    std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir
                                       << "/fonts</dir><cachedir>" << dir << "/cache</cachedir></fontconfig>\n";
    std::ofstream(dir + "/nofonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir
                                         << "/cache</cachedir></fontconfig>\n";
    const std::string usual = dir + "/usual.png", found = dir + "/found.png", none = dir + "/none.png";
    HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "shot " + usual + "\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const HeadlessEnv hidden = {{"LD_PRELOAD", VZ_HIDE_FILE_LIB}, {"VZ_HIDE_FILE", usualFace}};
    HeadlessEnv withCopy = hidden, withNone = hidden;
    withCopy.push_back({"FONTCONFIG_FILE", dir + "/fonts.conf"});
    withNone.push_back({"FONTCONFIG_FILE", dir + "/nofonts.conf"});
    HeadlessResult s = RunHeadless(VZ_DEMO_BIN, "shot " + found + "\n", dir, withCopy);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, "");
    HeadlessResult t = RunHeadless(VZ_DEMO_BIN, "shot " + none + "\n", dir, withNone);
    ASSERT_EQ(t.status, 0) << t.err;
    Picture a, b, c;
    ASSERT_TRUE(ReadPng(usual, &a));
    ASSERT_TRUE(ReadPng(found, &b));
    ASSERT_TRUE(ReadPng(none, &c));
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels);
    HeadlessRemoveDir(dir);
}

TEST(HeadlessHost, ShotInsideModalLoopShowsThePopupOverTheMainWindow) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string shot = dir + "/modal.png";
    HeadlessResult r = RunHeadless(VZ_DEMO_BIN, "ctrl m\nshot " + shot + "\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p;
    ASSERT_TRUE(ReadPng(shot, &p));
    EXPECT_EQ(p.at(20, 100), 0x000000u);    // the popup's border
    EXPECT_EQ(p.at(25, 150), 0x808080u);    // its grey client area
    EXPECT_EQ(p.at(40, 125), 0x000000u);    // its black closer child
    EXPECT_EQ(p.at(100, 250), 0xFFFFFFu);   // the main window beside it
    HeadlessRemoveDir(dir);
}

}   // namespace
