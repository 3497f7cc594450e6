// See step_host.h.
#include "tests/support/step_host.h"

#include <cstdlib>

#include "platform/host_seam.h"
#include "tests/support/headless.h"

namespace {

std::vector<std::function<void()>> g_steps;
size_t g_nextStep;
bool g_closeAsked;

void StepPump(bool wait) {
    if (!wait) return;
    if (g_nextStep < g_steps.size()) {
        g_steps[g_nextStep++]();
        return;
    }
    if (!g_closeAsked) {
        g_closeAsked = true;
        InputClose();
        return;
    }
    PostQuitMessage(0);
}
void NoScreen() {}
void NoRaise() {}
const HostOps kStepHost = {"steps", StepPump, NoScreen, nullptr, nullptr, NoRaise, nullptr};

}   // namespace

void CalculatorInProcess::SetUp() {
    dir_ = UseFreshFolders();
    ASSERT_FALSE(dir_.empty());
    PlatformInit();
    g_host = &kStepHost;
}

void CalculatorInProcess::TearDown() { HeadlessRemoveDir(dir_); }

bool CalculatorInProcess::StepsRanOut() { return g_closeAsked; }

int CalculatorInProcess::Run(std::vector<std::function<void()>> steps, LPWSTR commandLine) {
    g_steps = std::move(steps);
    g_nextStep = 0;
    g_closeAsked = false;
    return WinMain(nullptr, nullptr, commandLine, SW_SHOW);
}

void PressKeyAt(int index, UINT message) {
    POINT p = {8 + 32 * (index % 7) + 16, 20 * (index / 7) + 10};
    ClientToScreen(g_keyboard, &p);
    InputStylus(message, p.x, p.y);
}

void TapKey(int index) {
    PressKeyAt(index, WM_LBUTTONDOWN);
    PressKeyAt(index, WM_LBUTTONUP);
}
