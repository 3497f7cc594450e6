// The desktop's opener, which the desktop host gives ShellExecuteEx as its
// openDocument member: xdg-open started on one argument, reaped through the
// desktop wait, and its early failure reported to the shell.
#pragma once

#include <string>

// Openers that may run at once; a request beyond them is refused.
constexpr int kOpenersAtOnce = 8;
// An opener that ends in failure this soon after its start failed to open;
// a later end (xdg-open waiting for the viewer it started) says nothing.
constexpr long long kFailureWindowMs = 5000;

// Start the opener on target (UTF-8). False when it could not be started
// (no opener on PATH, too many running).
bool DesktopOpenDocument(const std::string& target);
// The openers started and not yet reaped.
int DesktopOpenersRunning();
// The host's pump, once its own work is done (a message box may run
// here): each opening that failed since the last look goes to
// ShellOpenFailed, oldest first.
void DesktopOpenerReportFailures();
