// Registers the standard control classes, "EDIT", "STATIC" and "BUTTON",
// once at start. Each keeps one pointer-sized slot of window bytes.
#include "platform/controls.h"
#include "platform/internal.h"

void RegisterStandardControls() {
    struct Row {
        LPCWSTR name;
        WNDPROC proc;
    };
    static const Row kClasses[] = {
        {u"EDIT", EditWndProc},
        {u"STATIC", StaticWndProc},
        {u"BUTTON", ButtonWndProc},
        {nullptr, nullptr},
    };
    for (const Row* row = kClasses; row->name; row++) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = row->proc;
        wc.cbWndExtra = (int)sizeof(LONG_PTR);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = row->name;
        RegisterClassW(&wc);
    }
}
