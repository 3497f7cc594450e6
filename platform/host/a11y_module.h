// What the desktop hosts' accessibility side (desktop_a11y.cpp) and the
// accessibility module (vazuvevo2-a11y.so: the ATK objects and atk-bridge)
// agree on. The module is loaded on the program's thread and every entry
// point runs there: it starts no thread, and GLib's main context runs
// inside the hosts' wait through the prepare and dispatch entries.
#pragma once

#include <poll.h>

#include "platform/host/desktop_frame.h"

// What the module reads of the host's window, whenever a reader asks for
// extents: the picture in it (scale and offset), and where the window lies
// on the screen (null where nobody knows: Wayland).
struct A11yWindowView {
    const DesktopFrame* frame;
    bool (*origin)(POINT* screen);   // the window's top-left corner; false: unknown now
};

// The entry points the module exports (extern "C", default visibility):
//  VzA11yStart(view): registers the ATK objects over the layer's tree,
//    starts atk-bridge and exports the first tree; view stays the host's
//    for the life of the window. 0, else 1 with one line "vazuvevo2: ..."
//    written.
//  VzA11yRefresh(changed): takes the layer's events (A11yTakeEvent) and,
//    when any came or changed (the screen changed), walks the tree again
//    and tells the readers what differs.
//  VzA11yPrepare / VzA11yDispatch: GLib's main context as a hook of the
//    hosts' wait (DesktopWaitHook).
constexpr char kA11yStartName[] = "VzA11yStart";
constexpr char kA11yRefreshName[] = "VzA11yRefresh";
constexpr char kA11yPrepareName[] = "VzA11yPrepare";
constexpr char kA11yDispatchName[] = "VzA11yDispatch";
using A11yStartFn = int (*)(const A11yWindowView* view);
using A11yRefreshFn = void (*)(bool changed);
using A11yPrepareFn = int (*)(pollfd* fds, int capacity, int* timeoutMs);
using A11yDispatchFn = void (*)(pollfd* fds, int count);

constexpr char kA11yModuleName[] = "vazuvevo2-a11y.so";
