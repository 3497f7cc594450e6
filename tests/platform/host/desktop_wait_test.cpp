// The desktop hosts' wait: a signal wakes a wait that blocks, a watched
// descriptor's callback runs when it is ready and not once it is removed,
// a timer that falls due ends the wait with its WM_TIMER posted, and a
// hook (another library's main loop) adds descriptors and a time-out of its
// own and is given what the poll found in them.
#include "platform/host/desktop_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

#include "platform/host_seam.h"
#include "tests/support/drain.h"

namespace {

using Clock = std::chrono::steady_clock;

// The wait's guard: long enough that returning before it means something
// else woke the wait.
constexpr int kGuardMs = 20000;

long MillisecondsSince(Clock::time_point start) {
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void RaiseTerm(int) { raise(SIGTERM); }

// SIGALRM after ms, raising SIGTERM from its handler while the wait blocks.
void TermAfter(int ms) {
    struct sigaction sa {};
    sa.sa_handler = RaiseTerm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    itimerval t{};
    t.it_value.tv_usec = ms * 1000;
    setitimer(ITIMER_REAL, &t, nullptr);
}

TEST(DesktopWaitTest, ASignalWakesABlockingWait) {
    DesktopWaitCatchSignals();
    EXPECT_FALSE(DesktopWaitTakeCloseSignal());
    TermAfter(50);
    Clock::time_point start = Clock::now();
    DesktopWait(true, kGuardMs);
    EXPECT_LT(MillisecondsSince(start), kGuardMs);
    EXPECT_TRUE(DesktopWaitTakeCloseSignal());
    EXPECT_FALSE(DesktopWaitTakeCloseSignal());
    EXPECT_FALSE(DesktopWaitTakeRaise());
    // The signal's byte was taken from the pipe with the poll it ended, so
    // the next wait blocks until its time-out.
    start = Clock::now();
    DesktopWait(true, 30);
    EXPECT_GE(MillisecondsSince(start), 30);
}

TEST(DesktopWaitTest, ASignalBeforeTheWaitKeepsItFromBlocking) {
    DesktopWaitCatchSignals();
    raise(SIGTERM);
    Clock::time_point start = Clock::now();
    DesktopWait(true, kGuardMs);
    EXPECT_LT(MillisecondsSince(start), kGuardMs);
    EXPECT_TRUE(DesktopWaitTakeCloseSignal());
    // The pipe was drained: the next wait blocks until its time-out.
    start = Clock::now();
    DesktopWait(true, 30);
    EXPECT_GE(MillisecondsSince(start), 30);
}

TEST(DesktopWaitTest, ARaiseRequestWakesTheWait) {
    DesktopWaitWake();
    Clock::time_point start = Clock::now();
    DesktopWait(true, kGuardMs);
    EXPECT_LT(MillisecondsSince(start), kGuardMs);
    EXPECT_TRUE(DesktopWaitTakeRaise());
    EXPECT_FALSE(DesktopWaitTakeRaise());
    EXPECT_FALSE(DesktopWaitTakeCloseSignal());
}

int g_readyFd = -1;
short g_readyEvents;
int g_readyCalls;

void OnReady(int fd, short revents) {
    g_readyFd = fd;
    g_readyEvents = revents;
    g_readyCalls++;
    char byte;
    while (read(fd, &byte, 1) > 0) {
    }
}

TEST(DesktopWaitTest, AReadyDescriptorRunsItsCallback) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    ASSERT_TRUE(DesktopWaitAdd(p[0], POLLIN, OnReady));
    g_readyCalls = 0;
    // Not ready: a wait that does not block runs nothing.
    DesktopWait(false, -1);
    EXPECT_EQ(g_readyCalls, 0);
    ASSERT_EQ(write(p[1], "x", 1), 1);
    Clock::time_point start = Clock::now();
    DesktopWait(true, kGuardMs);
    EXPECT_LT(MillisecondsSince(start), kGuardMs);
    EXPECT_EQ(g_readyCalls, 1);
    EXPECT_EQ(g_readyFd, p[0]);
    EXPECT_TRUE(g_readyEvents & POLLIN);
    // Removed, it is no longer watched even when ready.
    DesktopWaitRemove(p[0]);
    ASSERT_EQ(write(p[1], "y", 1), 1);
    DesktopWait(true, 30);
    EXPECT_EQ(g_readyCalls, 1);
    close(p[0]);
    close(p[1]);
}

TEST(DesktopWaitTest, TheTableHasRoomForAFewAndRefusesMore) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    std::vector<int> added;
    for (int fd = 100; fd < 200 && DesktopWaitAdd(fd, POLLIN, OnReady); fd++) added.push_back(fd);
    EXPECT_GE(added.size(), 8u);
    EXPECT_LT(added.size(), 100u);
    // Watching one already watched changes its entry rather than taking room.
    EXPECT_TRUE(DesktopWaitAdd(added[0], POLLOUT, OnReady));
    EXPECT_FALSE(DesktopWaitAdd(p[0], POLLIN, OnReady));
    DesktopWaitRemove(added[0]);
    EXPECT_TRUE(DesktopWaitAdd(p[0], POLLIN, OnReady));
    for (int fd : added) DesktopWaitRemove(fd);
    DesktopWaitRemove(p[0]);
    close(p[0]);
    close(p[1]);
}

TEST(DesktopWaitTest, ATimerDueEndsTheWaitWithItsMessage) {
    PlatformInit();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VzWaitTimer";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, u"VzWaitTimer", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    DrainMessages();
    SetTimer(hwnd, 7, 40, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    // No descriptor is ready and no time-out is given: only the timer ends it.
    Clock::time_point start = Clock::now();
    DesktopWait(true, -1);
    EXPECT_GE(MillisecondsSince(start), 30);
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    KillTimer(hwnd, 7);
    DestroyWindow(hwnd);
    DrainMessages();
}

// A hook that watches one pipe and asks to be woken after timeoutMs.
struct HookRecord {
    int fd = -1;
    int timeoutMs = -1;
    int prepared = 0, dispatched = 0;
    int count = -1;
    short revents = 0;
} g_hook;

int HookPrepare(pollfd* fds, int capacity, int* timeoutMs) {
    g_hook.prepared++;
    EXPECT_GE(capacity, 1);
    fds[0] = pollfd{g_hook.fd, POLLIN, 0};
    *timeoutMs = g_hook.timeoutMs;
    return 1;
}

void HookDispatch(pollfd* fds, int count) {
    g_hook.dispatched++;
    g_hook.count = count;
    g_hook.revents = count > 0 && fds[0].fd == g_hook.fd ? fds[0].revents : 0;
}

TEST(DesktopWaitTest, AHookAddsItsDescriptorsAndItsTimeout) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    const DesktopWaitHook hook{HookPrepare, HookDispatch};
    g_hook = HookRecord{};
    g_hook.fd = p[0];
    DesktopWaitSetHook(&hook);
    // Its descriptor ready: the wait ends at once, and dispatch sees it.
    ASSERT_EQ(write(p[1], "x", 1), 1);
    Clock::time_point start = Clock::now();
    DesktopWait(true, kGuardMs);
    EXPECT_LT(MillisecondsSince(start), kGuardMs);
    EXPECT_EQ(g_hook.prepared, 1);
    EXPECT_EQ(g_hook.dispatched, 1);
    EXPECT_EQ(g_hook.count, 1);
    EXPECT_TRUE(g_hook.revents & POLLIN);
    char byte;
    ASSERT_EQ(read(p[0], &byte, 1), 1);
    // Nothing ready: its time-out, shorter than the caller's, ends the wait,
    // and dispatch runs with no events.
    g_hook.timeoutMs = 40;
    start = Clock::now();
    DesktopWait(true, kGuardMs);
    EXPECT_GE(MillisecondsSince(start), 30);
    EXPECT_LT(MillisecondsSince(start), kGuardMs);
    EXPECT_EQ(g_hook.dispatched, 2);
    EXPECT_EQ(g_hook.revents, 0);
    // A wait that does not block stays so whatever the hook asks.
    g_hook.timeoutMs = kGuardMs;
    start = Clock::now();
    DesktopWait(false, -1);
    EXPECT_LT(MillisecondsSince(start), kGuardMs);
    EXPECT_EQ(g_hook.dispatched, 3);
    // Removed, it is asked nothing more.
    DesktopWaitSetHook(nullptr);
    DesktopWait(false, -1);
    EXPECT_EQ(g_hook.prepared, 3);
    close(p[0]);
    close(p[1]);
}

}   // namespace
