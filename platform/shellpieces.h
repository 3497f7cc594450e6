// What the dialog, "ok" button and menu bar files tell each other.
#pragma once

#include "internal.h"

// donebutton.cpp: the "ok" button over the right end of the top bar that
// sends IDOK to its dialog. One per dialog; it goes away with the dialog.
void DoneButtonRegisterClass();
void DoneButtonCreate(HWND dialog);
void DoneButtonDestroy(HWND dialog);

// menubar.cpp
void MenuBarRegisterClasses();
// The top of the highest visible menu bar on the screen, or the screen's
// height when none shows.
int MenuBarVisibleTop();
