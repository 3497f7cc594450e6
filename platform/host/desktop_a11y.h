// The desktop hosts' side of accessibility: deciding when to load the
// accessibility module (vazuvevo2-a11y.so, a11y_module.h), loading it, and
// keeping it in step with the layer. Both hosts call the same few hooks.
//
// The module is loaded after the first frame, and only when accessibility
// is on: org.a11y.Status says IsEnabled or ScreenReaderEnabled on the
// session bus (the object /org/a11y/bus of org.a11y.Bus), now or later
// (PropertiesChanged), or the X root window's AT_SPI_BUS property is set.
// The question is asked through a private libdbus connection whose
// descriptor waits in the hosts' wait (DesktopWaitAdd); nothing blocks. With
// no session bus named ($DBUS_SESSION_BUS_ADDRESS, else a socket at
// $XDG_RUNTIME_DIR/bus) nothing is asked and no bus is ever launched. A
// run with accessibility off maps no ATK library.
#pragma once

#include "platform/host/a11y_module.h"

// The first frame is on its way: start asking. view is the host's window
// as the module reads it for extents (kept); busOnRoot is whether the X
// root window holds AT_SPI_BUS. True while an answer may still come
// (DesktopA11yBusOnRoot is then of use).
bool DesktopA11yStart(const A11yWindowView& view, bool busOnRoot);
// AT_SPI_BUS appeared on the X root window after the start.
void DesktopA11yBusOnRoot();
// The screen changed: the tree may have too (the host's screenChanged).
void DesktopA11yScreenChanged();
// Called by the host's pump before it waits: loads the module once it was
// asked for, and brings the exported tree up to date with the layer's
// events and changes.
void DesktopA11yPump();
// The window is closing: the question's connection is closed.
void DesktopA11yStop();
