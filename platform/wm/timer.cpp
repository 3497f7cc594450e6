// Timers and the tick count. A timer posts WM_TIMER to its window when the
// host fires timers (the desktop host does; the headless host never does, so
// its pictures do not depend on the clock). At most one WM_TIMER of a timer
// waits in the queue at a time.
#include <algorithm>
#include <chrono>

#include "platform/wm/windowrecord.h"

namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    DWORD interval;
    DWORD due;
    bool queued;
};

std::vector<Timer> g_timers;
UINT_PTR g_nextThreadTimer = 0x7000;

bool Reached(DWORD now, DWORD due) { return (int32_t)(now - due) >= 0; }

}   // namespace

DWORD GetTickCount() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return (DWORD)duration_cast<milliseconds>(steady_clock::now() - start).count() + 1;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, void* unused) {
    if (hwnd && !WindowOf(hwnd)) return 0;
    if (!hwnd) id = ++g_nextThreadTimer;
    milliseconds = std::clamp<UINT>(milliseconds, 10, 0x7FFFFFFF);
    DWORD due = GetTickCount() + milliseconds;
    for (Timer& t : g_timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = milliseconds;
            t.due = due;
            return id ? id : 1;
        }
    }
    g_timers.push_back(Timer{hwnd, id, milliseconds, due, false});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto it =
        std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == g_timers.end()) return FALSE;
    g_timers.erase(it);
    return TRUE;
}

void TimersForgetWindow(HWND hwnd) {
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   g_timers.end());
}

void TimerDelivered(HWND hwnd, UINT_PTR id) {
    for (Timer& t : g_timers)
        if (t.hwnd == hwnd && t.id == id) t.queued = false;
}

void TimersFire() {
    DWORD now = GetTickCount();
    for (size_t i = 0; i < g_timers.size(); i++) {
        Timer& t = g_timers[i];
        if (!Reached(now, t.due)) continue;
        t.due = now + t.interval;
        if (t.queued) continue;
        t.queued = true;
        PostMessageW(t.hwnd, WM_TIMER, t.id, 0);
    }
}

int TimerMillisecondsToNext() {
    if (g_timers.empty()) return -1;
    DWORD now = GetTickCount();
    int best = 0x7FFFFFFF;
    for (const Timer& t : g_timers) {
        if (t.queued) continue;
        int left = Reached(now, t.due) ? 0 : (int)(t.due - now);
        best = std::min(best, left);
    }
    return best == 0x7FFFFFFF ? -1 : best;
}
