// The desktop host in a virtual X display (run under xvfb-run): the demo
// program shows its window, a mouse click reaches it as the stylus, timers
// fire, and SIGTERM closes it through WM_CLOSE after the host has written
// the window's picture (VAZUVEVO2_SHOT_ON_EXIT).
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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
    for (int i = 0; i < 100; i++) {
        std::string id = Shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (!id.empty()) return id;
        usleep(100 * 1000);
    }
    return "";
}

TEST(SdlHost, ShowsTheProgramTakesAClickAndClosesOnSigterm) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string shot = dir + "/window.png";
    HeadlessProcess process = HeadlessStart(VZ_DEMO_BIN, "", dir,
                                            {{"VAZUVEVO2_HOST", "sdl"},
                                             {"VAZUVEVO2_SCALE", "2"},
                                             {"VAZUVEVO2_SHOT_ON_EXIT", shot},
                                             {"SDL_VIDEODRIVER", "x11"}});
    ASSERT_GT(process.pid, 0);
    std::string window = WaitForWindow("Demo Window");
    EXPECT_FALSE(window.empty()) << "no window titled with the program's title";
    if (!window.empty()) {
        // Screen pixel (20, 40) is on the pad; at scale 2 it is (40, 80) in the window.
        usleep(300 * 1000);
        Shell("xdotool mousemove --window " + window + " 40 80 click 1");
    }
    usleep(800 * 1000);
    kill(process.pid, SIGTERM);
    HeadlessResult r = HeadlessWait(process, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("timer\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("close\n"), std::string::npos) << r.out;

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
        EXPECT_EQ(at(24, 76), 0xFFFFFFu);   // the block's black half, inverted by the click
        EXPECT_EQ(at(60, 100), 0x000000u);  // its white half, inverted
    }
    HeadlessRemoveDir(dir);
}

}  // namespace
