// The calculator's windows in the process of a test or benchmark, in
// fresh folders of their own.
#pragma once

#include <string>

// Points this process's registry file, XDG_RUNTIME_DIR and XDG_CONFIG_HOME
// into a fresh temporary folder, which it returns ("" on failure).
std::string UseFreshFolders();

// The state record and the calculator's windows, made once per process as
// WinMain makes them, over the current host; false when they could not be.
bool MakeCalculatorOnce();

// Every queued message delivered as the message loop would (the editor's
// pre-handler first), without the dialog keyboard handling.
void DrainCalculatorQueue();
