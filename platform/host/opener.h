// The desktop's opener, which the desktop host gives ShellExecuteEx as its
// openDocument member: xdg-open started on one argument, detached.
#pragma once

#include <string>

// Start the opener on target (UTF-8), detached. False when it could not be
// started (no opener installed, fork failed).
bool DesktopOpenDocument(const std::string& target);
