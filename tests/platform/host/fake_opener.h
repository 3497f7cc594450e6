// The desktop's opener stood in for, for the hosts' tests: the fake opener
// (tests/platform/shell/fake-opener.sh) installed as xdg-open in a folder of
// the test, and its log read back.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Installs the fake as dir/bin/xdg-open; the PATH that finds it first.
inline std::string InstallFakeOpener(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::path bin = fs::path(dir) / "bin";
    fs::create_directories(bin);
    fs::copy_file(VZ_FAKE_OPENER, bin / "xdg-open", fs::copy_options::overwrite_existing);
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return bin.string() + ":" + (path ? path : "/usr/bin:/bin");
}

// The opener's log (argument count, each argument, "end"), waiting up to
// waitMilliseconds for it to appear; "" when it never does.
inline std::string ReadOpenerLog(const std::string& log, int waitMilliseconds) {
    for (int waited = 0; waited < waitMilliseconds && !std::filesystem::exists(log); waited += 10) usleep(10 * 1000);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
