// A parent window holding one multi-line edit control, placed and numbered
// as the calculator's editor (3, 3, 234 x 78, id 1003), for the tests, the
// benchmarks and the fuzz targets that drive a real "EDIT" window of the
// layer without the program.
#pragma once

#include "platform/winapi.h"

struct EditPanel {
    HWND parent;
    HWND edit;   // nullptr when it could not be made
};

// Starts the layer's classes on first use. extraStyle is added to the edit's
// WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE.
EditPanel EditPanelOpen(DWORD extraStyle = 0);
// Destroys the parent with the edit and runs the queue empty, so nothing
// outlives the panel.
void EditPanelClose(EditPanel* panel);
