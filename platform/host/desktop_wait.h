// The desktop hosts' wait: one poll over the display connection, whatever
// else registers a descriptor (the accessibility bridge's main context, the
// opener's children), a self-pipe that SIGINT, SIGTERM and a raise request
// write to, and the layer's timers. The process stays single-threaded:
// every callback runs on the program's thread, inside DesktopWait.
#pragma once

#include <poll.h>

#include <cstdint>

// The monotonic clock in milliseconds, the one the hosts measure their
// time-outs and delays in.
int64_t DesktopNowMs();

// Called when fd is ready (revents as poll gives them).
using DesktopReady = void (*)(int fd, short revents);

// Watch fd for events until it is removed. False when the table is full.
bool DesktopWaitAdd(int fd, short events, DesktopReady ready);
void DesktopWaitRemove(int fd);

// Installs the SIGINT and SIGTERM handlers that write to the self-pipe.
void DesktopWaitCatchSignals();
// Async-signal-safe: wakes the wait (a raise request, from instance.cpp's
// SIGUSR1 through the host's raise hook).
void DesktopWaitWake();

// What woke the wait: flags set by the signals, read and cleared.
bool DesktopWaitTakeCloseSignal();
bool DesktopWaitTakeRaise();

// A close the host was asked for waits until the program has handled the
// input that came before it. sessionEnds: SIGINT, SIGTERM or a display that
// is gone (InputEndSession), else the window's close (InputClose); once the
// session ends it stays ended.
void DesktopWaitAskToClose(bool sessionEnds);
bool DesktopWaitClosePending();
// At the start of a pump that may wait (the queue is empty): a close that
// waits is passed on now, beforeClose first (the shot on exit). True when
// it was, and the pump has nothing more to do.
bool DesktopWaitDeliverClose(bool wait, void (*beforeClose)());

// A main loop of another library run inside the wait (the accessibility
// bridge's GLib context): before the poll, prepare adds up to capacity
// descriptors of its own to fds and may shorten *timeoutMs (-1: none);
// after it, dispatch gets those same entries with their revents and runs
// what is due. Both run on the program's thread, inside DesktopWait. Null
// removes the hook.
struct DesktopWaitHook {
    int (*prepare)(pollfd* fds, int capacity, int* timeoutMs);
    void (*dispatch)(pollfd* fds, int count);
};
void DesktopWaitSetHook(const DesktopWaitHook* hook);

// Fires the due timers, then (wait) blocks until a descriptor is ready, a
// timer or a repeat (extraMs, -1: none) is due, or a signal comes, then
// fires the timers again and runs the ready callbacks.
void DesktopWait(bool wait, int extraMs);
