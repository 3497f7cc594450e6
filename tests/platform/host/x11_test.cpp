// The X11 host in a virtual X display (run under xvfb-run): the demo
// program shows its window, a mouse click reaches it as the stylus, timers
// fire, a held key repeats, and SIGTERM closes it through WM_CLOSE after
// the host has written the window's picture (VAZUVEVO2_SHOT_ON_EXIT).
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/host/fake_opener.h"
#include "tests/support/headless.h"

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    return out;
}

std::string WaitForWindow(const std::string& title) {
    for (int i = 0; i < 300; i++) {
        std::string id = Shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (!id.empty()) return id;
        usleep(100 * 1000);
    }
    return "";
}

TEST(X11Host, ShowsTheProgramTakesAClickAndClosesOnSigterm) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string shot = dir + "/window.png";
    HeadlessProcess process = HeadlessStart(VZ_DEMO_BIN, "", dir,
                                            {{"VAZUVEVO2_HOST", "x11"},
                                             {"VAZUVEVO2_SCALE", "2"},
                                             {"VAZUVEVO2_SHOT_ON_EXIT", shot},
                                             {"VAZUVEVO2_DEMO_REPORT", "1"}});
    ASSERT_GT(process.pid, 0);
    std::string window = WaitForWindow("Demo Window");
    EXPECT_FALSE(window.empty()) << "no window titled with the program's title";
    if (!window.empty()) {
        // Screen pixel (20, 40) is on the pad; at scale 2 it is (40, 80) in the window.
        usleep(300 * 1000);
        Shell("xdotool mousemove --window " + window + " 40 80 click 1");
        // Keys into the key log (screen (50, 100)), through the layout's text.
        Shell("xdotool mousemove --window " + window + " 100 200 click 1");
        Shell("xdotool type --window " + window + " --delay 30 'aB+'");
        Shell("xdotool key --window " + window + " --delay 30 ctrl+c Return BackSpace");
    }
    usleep(800 * 1000);
    kill(process.pid, SIGTERM);
    HeadlessResult r = HeadlessWait(process, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("timer\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("close\n"), std::string::npos) << r.out;
    if (!window.empty()) {
        // Each key-down carries its character; Ctrl+C gives control code 3.
        std::string keys = r.out.substr(r.out.find("keys: "));
        keys = keys.substr(0, keys.find('\n'));
        size_t at = 0;
        for (const char* part :
             {"f+;", "d41;c97;u41;", "d42;c66;", "dBB;c43;", "d11;d43;c3;", "dD;c13;uD;", "d8;c8;u8;"}) {
            size_t found = keys.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << " in " << keys;
            if (found != std::string::npos) at = found;
        }
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str())) << r.err;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels((size_t)image.width * image.height);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 480u);
    ASSERT_EQ(image.height, 640u);
    auto at = [&](int x, int y) { return pixels[(size_t)y * image.width + x] & 0xFFFFFF; };
    EXPECT_EQ(at(1, 1), 0x000080u);       // the top bar
    EXPECT_EQ(at(200, 400), 0xFFFFFFu);   // the main window
    EXPECT_EQ(at(100, 80), 0xC0C0C0u);    // the pad outside the block
    if (!window.empty()) {
        EXPECT_EQ(at(24, 76), 0xFFFFFFu);    // the block's black half, inverted by the click
        EXPECT_EQ(at(60, 100), 0x000000u);   // its white half, inverted
    }
    HeadlessRemoveDir(dir);
}

// A key held down repeats at the server's rate, and the server's repeats
// come as further key-downs with one key-up at the end, as the device's
// keyboard repeats. (Xvfb sends its repeats so to every client; a server
// that puts key-ups between them is asked not to, by detectable
// auto-repeat.)
TEST(X11Host, AHeldKeyRepeatsAsKeyDowns) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    HeadlessProcess process = HeadlessStart(
        VZ_DEMO_BIN, "", dir, {{"VAZUVEVO2_HOST", "x11"}, {"VAZUVEVO2_SCALE", "2"}, {"VAZUVEVO2_DEMO_REPORT", "1"}});
    ASSERT_GT(process.pid, 0);
    std::string window = WaitForWindow("Demo Window");
    EXPECT_FALSE(window.empty()) << "no window titled with the program's title";
    if (!window.empty()) {
        usleep(300 * 1000);
        // Into the key log, then 5 held past the server's repeat delay (660 ms in Xvfb).
        Shell("xdotool mousemove --window " + window + " 100 200 click 1");
        Shell("xdotool keydown 5; sleep 1; xdotool keyup 5");
    }
    usleep(300 * 1000);
    kill(process.pid, SIGTERM);
    HeadlessResult r = HeadlessWait(process, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    size_t at = r.out.find("keys: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string keys = r.out.substr(at, r.out.find('\n', at) - at);
    size_t first = keys.find("d35;c53;");
    ASSERT_NE(first, std::string::npos) << keys;
    std::string held = keys.substr(first);
    EXPECT_EQ(held.find("d35;c53;d35;c53;d35;c53;d35;c53;"), 0u) << keys;
    EXPECT_EQ(held.find("u35;"), held.size() - 4) << "one key-up, at the end: " << keys;
    HeadlessRemoveDir(dir);
}

// What the host's libraries say on standard error comes as the program's
// own lines: xkbcommon, finding no Compose file for the locale, says so
// after the program's name, and no line goes without it.
TEST(X11Host, ALibrarysComplaintIsTheProgramsLine) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    HeadlessProcess process = HeadlessStart(
        VZ_DEMO_BIN, "", dir, {{"VAZUVEVO2_HOST", "x11"}, {"VAZUVEVO2_SCALE", "1"}, {"LC_ALL", "xx_XX.NOWHERE"}});
    ASSERT_GT(process.pid, 0);
    EXPECT_FALSE(WaitForWindow("Demo Window").empty());
    usleep(300 * 1000);
    kill(process.pid, SIGTERM);
    HeadlessResult r = HeadlessWait(process, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("vazuvevo2: xkbcommon: couldn't find a Compose file for locale \"xx_XX.NOWHERE\""),
              std::string::npos)
        << r.err;
    std::stringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("vazuvevo2: ", 0), 0u) << line;
    HeadlessRemoveDir(dir);
}

// The desktop host opens with the desktop's opener: the request reaches
// xdg-open (the fake, first on PATH) as its one argument, and the ids the
// desktop gave this launch to raise a window with stay out of its
// environment (they would raise the wrong window).
TEST(X11Host, OpensADocumentWithTheDesktopOpener) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    const std::string log = dir + "/opener.log", environment = dir + "/opener.env";
    const std::string path = InstallFakeOpener(dir);
    // Before the fake: a step that notes the two ids as the opener sees them.
    std::filesystem::rename(dir + "/bin/xdg-open", dir + "/bin/fake-opener");
    {
        std::ofstream noter(dir + "/bin/xdg-open");
        noter << "#!/bin/sh\n"
                 "echo \"${DESKTOP_STARTUP_ID-none} ${XDG_ACTIVATION_TOKEN-none}\" > \"$VZ_OPENER_ENV\"\n"
                 "exec \"$(dirname \"$0\")/fake-opener\" \"$@\"\n";
    }
    std::filesystem::permissions(dir + "/bin/xdg-open", std::filesystem::perms::owner_all);
    HeadlessProcess process = HeadlessStart(VZ_DEMO_BIN, "", dir,
                                            {{"VAZUVEVO2_HOST", "x11"},
                                             {"VAZUVEVO2_DEMO_OPEN", "http://example.com/a b"},
                                             {"DESKTOP_STARTUP_ID", "launch_TIME5"},
                                             {"XDG_ACTIVATION_TOKEN", "token"},
                                             {"PATH", path},
                                             {"VZ_OPENER_LOG", log},
                                             {"VZ_OPENER_ENV", environment}});
    ASSERT_GT(process.pid, 0);
    std::string opened = ReadOpenerLog(log, 20000);
    kill(process.pid, SIGTERM);
    HeadlessResult r = HeadlessWait(process, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("open: 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(opened, "1\nhttp://example.com/a b\nend\n");
    EXPECT_EQ(ReadOpenerLog(environment, 1000), "none none\n");
    HeadlessRemoveDir(dir);
}

}   // namespace
