// See edit_panel.h.
#include "tests/support/edit_panel.h"

#include "platform/host_seam.h"
#include "tests/support/drain.h"

namespace {

// Builds a parent window with one edit child and tears both down: opening registers the parent's
// class before creating the windows, and closing destroys the parent, which takes the child with
// it.
constexpr LPCWSTR kParentClass = u"EditPanelParent";

bool RegisterParentOnce() {
    // Stays false after a failed registration, so the next call tries again.
    static bool registered;
    if (!registered) {
        PlatformInit();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kParentClass;
        registered = RegisterClassW(&wc) != 0;
    }
    return registered;
}

}   // namespace

EditPanel EditPanelOpen(DWORD extraStyle) {
    EditPanel panel = {nullptr, nullptr};
    // Both handles are null here; a failed edit below can leave a live parent, which still needs
    // EditPanelClose.
    if (!RegisterParentOnce()) return panel;
    panel.parent = CreateWindowExW(0, kParentClass, u"panel", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    panel.edit =
        CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | extraStyle, 3,
                        3, 234, 78, panel.parent, reinterpret_cast<HMENU>(1003), nullptr, nullptr);
    return panel;
}

void EditPanelClose(EditPanel* panel) {
    DestroyWindow(panel->parent);
    DrainMessages();
    panel->parent = panel->edit = nullptr;
}
