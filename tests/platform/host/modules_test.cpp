// Which libraries a running program maps: the headless host must never load
// a window system's libraries (they belong to the desktop hosts' modules),
// and the program itself must not be linked to any of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/headless.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens the FIFO for writing once the program has opened it for reading.
int OpenWriter(const std::string& fifo) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST(HeadlessHost, MapsNoWindowSystemWhileRunning) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string fifo = dir + "/script.fifo";
    std::string shot = dir + "/first.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    HeadlessProcess p = HeadlessStart(VZ_CALCULATOR_PATH, "", dir, {{"VAZUVEVO2_SCRIPT", fifo}});
    int fd = OpenWriter(fifo);
    ASSERT_GE(fd, 0) << "the program never opened its script";
    std::string line = "shot " + shot + "\n";
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // The shot is written once the first screen is composed: the program is
    // past its start and waits for the next line.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (access(shot.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::string maps = ReadAll("/proc/" + std::to_string(p.pid) + "/maps");
    close(fd);
    HeadlessResult r = HeadlessWait(p);
    HeadlessRemoveDir(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << "no maps read";
    for (const char* library :
         {"libxcb", "libX11", "libwayland", "libxkbcommon", "libdecor", "vazuvevo2-x11", "vazuvevo2-wayland"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " mapped:\n" << maps;
}

}   // namespace
