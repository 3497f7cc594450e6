// Library lines on standard error (desktop_log.h).
#include "platform/host/desktop_log.h"

#include <cstdio>
#include <cstring>

void DesktopLogLibraryLine(const char* library, const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    size_t length = std::strlen(line);
    while (length > 0 && line[length - 1] == '\n') line[--length] = 0;
    std::fprintf(stderr, "vazuvevo2: %s: %s\n", library, line);
}
