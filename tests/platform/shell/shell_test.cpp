// ShellExecuteEx: device paths resolve under the device folder and never
// climb out of it; everything else reaches the desktop's opener as one
// argument, with no shell in between. The opener is reaped through the
// desktop wait, and what could not be opened is reported by its resolved
// path: at once, or when the opener fails within its window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/desktop_wait.h"
#include "platform/host/opener.h"
#include "platform/shell/shellpieces.h"

namespace fs = std::filesystem;

// The desktop host opens with the desktop's opener (found on PATH, where the
// test puts its fake); the headless host has no opener and only records.
static const HostOps kDesktopHost = {"test", nullptr, nullptr, nullptr, nullptr, nullptr, DesktopOpenDocument};
static const HostOps kHeadlessHost = {"headless", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The tests swap this global to choose the host. SetUp and TearDown both put the desktop host
// back, so a headless test does not affect the next one.
const HostOps* g_host = &kDesktopHost;

// What the rest of the layer gives the shell and the wait, stood in for:
// the reports are kept for the test to read; no timers run.
static std::vector<std::string> g_reported;
void ShellOpenFailed(const std::string& target) { g_reported.push_back(target); }
void TimersFire() {}
int TimerMillisecondsToNext() { return -1; }
void InputClose() {}
void InputEndSession() {}

namespace {

// Each byte becomes one character, so UTF-8 for an accented letter would turn into two. The
// unsigned loop variable keeps bytes from being sign-extended.
std::u16string U16(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) out += (char16_t)c;   // ASCII only
    return out;
}

class ShellTest : public ::testing::Test {
  protected:
    fs::path dir, device, bin, log, marker;
    std::string savedPath;

    void SetUp() override {
        char pattern[] = "/tmp/vz-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        device = dir / "device";
        bin = dir / "bin";
        log = dir / "opener.log";
        marker = dir / "marker";
        fs::create_directories(device / "Program Files" / "vazuvevo2");
        std::ofstream(device / "Program Files" / "vazuvevo2" / "vazuvevo2.txt") << "manual\n";
        fs::create_directories(bin);
        fs::copy_file(VZ_FAKE_OPENER, bin / "xdg-open");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
        setenv("VAZUVEVO2_DEVICE_DIR", device.c_str(), 1);
        setenv("VZ_OPENER_LOG", log.c_str(), 1);
        g_host = &kDesktopHost;
        g_reported.clear();
    }

    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("VAZUVEVO2_DEVICE_DIR");
        unsetenv("VZ_OPENER_LOG");
        g_host = &kDesktopHost;
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The defaults make a valid record. A test passes another verb or size to spoil just that one
    // field.
    static BOOL Open(LPCWSTR file, LPCWSTR verb = u"open", DWORD size = sizeof(SHELLEXECUTEINFO)) {
        SHELLEXECUTEINFO info = {};
        info.cbSize = size;
        info.lpVerb = verb;
        info.lpFile = file;
        info.lpParameters = u"";
        return ShellExecuteEx(&info);
    }

    // Runs the desktop wait until every opener has ended and been reaped
    // (false when one still runs after the time given), then takes the
    // failures it found.
    static bool ReapOpeners(int seconds = 20) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (DesktopOpenersRunning() > 0 && std::chrono::steady_clock::now() < until) DesktopWait(true, 100);
        DesktopOpenerReportFailures();
        return DesktopOpenersRunning() == 0;
    }

    // The opener's log once it has written it: the argument count, each
    // argument, "end".
    std::vector<std::string> OpenerLog() {
        // The opener runs in a process of its own, so the log may come late. The wait ends after
        // 500 * 10 ms, about five seconds, and a log that never came gives an empty list.
        for (int i = 0; i < 500 && !fs::exists(log); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Removed so that the next call waits for a new log and does not read this one again.
        fs::remove(log);
        return lines;
    }
};

TEST_F(ShellTest, DevicePathsResolveUnderTheDeviceFolder) {
    // With no opener in play, the result depends on the path alone.
    g_host = &kHeadlessHost;
    const std::string manual = (device / "Program Files/vazuvevo2/vazuvevo2.txt").string();
    struct Case {
        const char16_t* request;
        std::string resolved;   // empty: refused
        BOOL result;
    } cases[] = {
        {u"\\Program Files\\vazuvevo2\\vazuvevo2.txt", manual, TRUE},
        {u"\\Program Files\\.\\vazuvevo2\\\\vazuvevo2.txt", manual, TRUE},
        {u"\\Program Files/vazuvevo2/vazuvevo2.txt", manual, TRUE},
        {u"\\Program Files\\vazuvevo2\\missing.txt", (device / "Program Files/vazuvevo2/missing.txt").string(), FALSE},
        {u"\\..\\etc\\passwd", "", FALSE},
        {u"\\Program Files\\..\\..\\etc\\passwd", "", FALSE},
        {u"\\a/../b", "", FALSE},
        {u"\\..", "", FALSE},
    };
    for (const Case& c : cases) {
        // A known request is recorded first, so a refusal shows as this one still being the last.
        // A missing file differs: its resolved path is recorded although the call fails.
        Open(u"http://before/");
        EXPECT_EQ(Open(c.request), c.result);
        // Even \a/../b is refused, though it would end inside the device folder.
        std::u16string expected = c.resolved.empty() ? u"http://before/" : U16(c.resolved);
        EXPECT_EQ(ShellLastRequest(), expected);
    }
}

TEST_F(ShellTest, RecordAndVerbAreChecked) {
    g_host = &kHeadlessHost;
    // Only the size is wrong here. The verb "opened" below checks that "open" is compared whole
    // and not as a prefix, while a null verb and "OPEN" are both accepted.
    EXPECT_FALSE(Open(u"http://a/", u"open", 60));
    EXPECT_FALSE(Open(u"http://a/", u"print"));
    EXPECT_FALSE(Open(u"http://a/", u"opened"));
    EXPECT_FALSE(Open(nullptr));
    EXPECT_FALSE(Open(u""));
    EXPECT_FALSE(ShellExecuteEx(nullptr));
    EXPECT_TRUE(Open(u"http://b/", nullptr));
    EXPECT_EQ(ShellLastRequest(), u"http://b/");
    EXPECT_TRUE(Open(u"http://c/", u"OPEN"));
    EXPECT_EQ(ShellLastRequest(), u"http://c/");
}

TEST_F(ShellTest, HeadlessHostOpensNothing) {
    g_host = &kHeadlessHost;
    EXPECT_TRUE(Open(u"http://example.com/"));
    EXPECT_EQ(ShellLastRequest(), u"http://example.com/");
    // Nothing was started: no child to reap and no opener log.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // Gives an opener started by mistake time to write its log before the log's absence is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(ShellTest, OpenerGetsTheRequestAsOneArgumentAndNoShellRunsIt) {
    const std::string m = marker.string();
    struct Case {
        std::string request;
        std::string argument;
    } cases[] = {
        {"http://example.com/; touch " + m, ""},
        {"$(touch " + m + ")", ""},
        {"`touch " + m + "`", ""},
        {"x && touch " + m, ""},
        {"x | touch " + m + " #", ""},
        {"x' ; touch " + m + " '", ""},
        {"-e touch " + m, "./-e touch " + m},
        {"--help", "./--help"},
        {"mailto:someone@example.com", ""},
        {"http://example.com/?a=1&b=2 >" + m, ""},
    };
    for (const Case& c : cases) {
        std::u16string request = U16(c.request);
        ASSERT_TRUE(Open(request.c_str())) << c.request;
        std::string expected = c.argument.empty() ? c.request : c.argument;
        std::vector<std::string> lines = OpenerLog();
        EXPECT_EQ(lines, (std::vector<std::string>{"1", expected, "end"})) << c.request;
        EXPECT_FALSE(fs::exists(marker)) << c.request;
        EXPECT_TRUE(ReapOpeners()) << c.request;
    }
    // A device path reaches the opener resolved.
    ASSERT_TRUE(Open(u"\\Program Files\\vazuvevo2\\vazuvevo2.txt"));
    std::vector<std::string> lines = OpenerLog();
    EXPECT_EQ(lines,
              (std::vector<std::string>{"1", (device / "Program Files/vazuvevo2/vazuvevo2.txt").string(), "end"}));
    // Non-ASCII text arrives as UTF-8.
    ASSERT_TRUE(Open(u"http://example.com/caf\u00e9"));
    lines = OpenerLog();
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "http://example.com/caf\xc3\xa9", "end"}));
    // Every opener was reaped, and none failed.
    EXPECT_TRUE(ReapOpeners());
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(g_reported, std::vector<std::string>{});
}

// What cannot be opened at once is reported by its path on disk, or by the
// request itself when it resolves to none.
TEST_F(ShellTest, MissingOpenerOrFileIsReported) {
    fs::create_directories(dir / "empty");
    setenv("PATH", (dir / "empty").c_str(), 1);
    EXPECT_FALSE(Open(u"http://example.com/"));
    EXPECT_EQ(ShellLastRequest(), u"http://example.com/");
    EXPECT_FALSE(Open(u"\\Program Files\\vazuvevo2\\vazuvevo2.txt"));
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    EXPECT_FALSE(Open(u"\\Program Files\\vazuvevo2\\nothing.txt"));
    EXPECT_FALSE(Open(u"\\Program Files\\..\\..\\etc\\passwd"));
    EXPECT_EQ(g_reported,
              (std::vector<std::string>{
                  "http://example.com/", (device / "Program Files/vazuvevo2/vazuvevo2.txt").string(),
                  (device / "Program Files/vazuvevo2/nothing.txt").string(), "\\Program Files\\..\\..\\etc\\passwd"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(log));
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The opener's end, seen by the wait: a failure (an exit status other than
// 0, a signal) within the opener's window is reported once, by its target;
// a success, or a failure after the window (xdg-open waiting for the viewer
// it started), is not. While the most that may run at once do, one more is
// refused and reported at once. Every opener is reaped, and the wait
// never blocks on one.
TEST_F(ShellTest, AnOpenerThatFailsWithinItsWindowIsReported) {
    {
        std::ofstream fake(bin / "xdg-open");
        fake << "#!/bin/sh\n"
                "case \"$1\" in\n"
                "  */fails) exit 4 ;;\n"
                "  */aborts) kill -ABRT $$ ;;\n"
                "  */fails-late) sleep 6; exit 4 ;;\n"
                "  */stays) sleep 6 ;;\n"
                "esac\n"
                "exit 0\n";
    }
    const char16_t* requests[kOpenersAtOnce] = {u"http://a/opens",      u"http://a/fails", u"http://a/aborts",
                                                u"http://a/fails-late", u"http://a/stays", u"http://a/stays",
                                                u"http://a/stays",      u"http://a/stays"};
    auto started = std::chrono::steady_clock::now();
    for (const char16_t* request : requests) EXPECT_TRUE(Open(request));
    EXPECT_EQ(DesktopOpenersRunning(), kOpenersAtOnce);
    EXPECT_FALSE(Open(u"http://a/one-more"));
    EXPECT_EQ(g_reported, std::vector<std::string>{"http://a/one-more"});
    g_reported.clear();
    // The quick ones end while the late ones still run.
    while (DesktopOpenersRunning() > 5 && std::chrono::steady_clock::now() - started < std::chrono::seconds(4))
        DesktopWait(true, 100);
    EXPECT_EQ(DesktopOpenersRunning(), 5);
    DesktopOpenerReportFailures();
    std::sort(g_reported.begin(), g_reported.end());
    EXPECT_EQ(g_reported, (std::vector<std::string>{"http://a/aborts", "http://a/fails"}));
    g_reported.clear();
    DesktopOpenerReportFailures();
    EXPECT_EQ(g_reported, std::vector<std::string>{}) << "each failure is reported once";
    EXPECT_TRUE(ReapOpeners());
    EXPECT_EQ(g_reported, std::vector<std::string>{});
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellTest, DeviceFolderComesFromTheEnvironmentElseTheInstall) {
    EXPECT_EQ(DeviceFolder(), device.string());
    unsetenv("VAZUVEVO2_DEVICE_DIR");
    // Without the variable the folder is the one fixed at build time.
    EXPECT_EQ(DeviceFolder(), std::string(VZ_DEVICE_DIR));
}

}   // namespace
