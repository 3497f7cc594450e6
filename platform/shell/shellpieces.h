// What the shell's files (dialogs, the "ok" button, the menu bar, the
// opener, single instance) tell each other.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/wm/wm.h"

// donebutton.cpp: the "ok" button over the right end of the top bar that
// sends IDOK to its dialog. One per dialog; it goes away with the dialog.
void DoneButtonRegisterClass();
void DoneButtonCreate(HWND dialog);
void DoneButtonDestroy(HWND dialog);
HWND DoneButtonOf(HWND dialog);   // null: it has none

// menubar.cpp
void MenuBarRegisterClasses();
// The top of the highest visible menu bar on the screen, or the screen's
// height when none shows.
int MenuBarVisibleTop();

// dialog.cpp: the dialog class, the "ok" button and the menu bar, once at start.
void RegisterShellClasses();

// shell.cpp: where the device folder is ("\Program Files\..." resolves
// under it): $VAZUVEVO2_DEVICE_DIR, else ../share/vazuvevo2/device from the
// program's own folder, else the configured install's data folder.
std::string DeviceFolder();

// instance.cpp: the ids of a raise request a second copy left (lines
// "token T" and "startup S", a later line of a kind replacing an earlier
// one); false when the request is damaged (another line, a line without
// its end, an id too long or holding a control character).
bool InstanceParseRaiseRequest(const std::string& request, std::string* token, std::string* startupId);
