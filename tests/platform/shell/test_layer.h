// What the in-process tests of dialogs and the menu bar share: the layer
// started once with no host, a probe control class, a few small helpers and
// a resource section of their own (a menu bar 102 with its menu).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_seam.h"

// A control that logs the stylus messages it gets and answers
// WM_GETDLGCODE with its GWLP_USERDATA.
extern const WCHAR kProbeClass[];
struct ProbeEvent {
    HWND hwnd;
    UINT message;
};
extern std::vector<ProbeEvent> g_probeLog;

// A top-level window of a class that logs the WM_COMMANDs it gets.
HWND MakeTopLevel(LPCWSTR title);
extern std::vector<WPARAM> g_commands;   // (wParam) in order
extern std::vector<LPARAM> g_commandParams;

std::u16string TextOf(HWND hwnd);
MSG KeyMessage(HWND target, UINT key);
// Dispatch what waits, as a program's loop would (no dialog keys).
void Pump();

class LayerTest : public ::testing::Test {
  protected:
    void SetUp() override;
};
