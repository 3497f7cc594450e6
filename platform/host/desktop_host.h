// What the program's loader (desktop_module.cpp) and a desktop host module
// (vazuvevo2-x11.so, vazuvevo2-wayland.so) agree on. The loader picks the
// module, loads it and calls its two entry points on the program's thread,
// one after the other: no thread is started and nothing is done meanwhile.
#pragma once

#include <string>

// The entry points each module exports (extern "C", default visibility):
//  VzDesktopHostStart(scale): connects to the display, opens the window at
//    the scale asked for (0: the scale rule decides, desktop_scale.h),
//    attaches it to the layer and makes the host g_host. The window is
//    mapped at the first pump, so a copy that only hands over to the one
//    already running never shows one. 0, or 1 when the display cannot be
//    opened ("vazuvevo2: cannot open display", one line), 2 for another
//    failure (its line written).
//  VzDesktopHostStop(): closes the window and the connection when WinMain
//    is done: 0, or a failure's status.
constexpr char kDesktopHostStartName[] = "VzDesktopHostStart";
constexpr char kDesktopHostStopName[] = "VzDesktopHostStop";
using DesktopHostStartFn = int (*)(int scale);
using DesktopHostStopFn = int (*)();

#define VZ_DESKTOP_HOST_EXPORT extern "C" __attribute__((visibility("default")))

// The program's module loader (module_load.cpp), for the modules too (the
// accessibility module, a11y_module.h): the module NAME, WHAT it is for
// the messages ("the desktop host"), found, checked and loaded, and
// entries[i] the address of its entry point entryNames[i]. False, with the
// line to say after the program's tag in *why, when it is missing,
// damaged, fails to load or lacks an entry point.
bool DesktopModuleLoad(const char* name, const char* what, const char* const* entryNames, void** entries, int count,
                       std::string* why);
