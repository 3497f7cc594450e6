// A library's complaint on standard error as one of the program's lines:
// "vazuvevo2: LIBRARY: TEXT", its own line ends dropped, so xkbcommon's and
// libwayland's messages read as the program's own do.
#pragma once

#include <cstdarg>

void DesktopLogLibraryLine(const char* library, const char* format, va_list args);
