// Accelerator tables: LoadAcceleratorsW reads an RT_ACCELERATOR resource (an
// array of ACCEL; its size in bytes gives the count), TranslateAcceleratorW
// turns a matching key-down into WM_COMMAND sent to the window it is given.
#include <deque>

#include "platform/winapi.h"

struct AccelRecord {
    const ACCEL* entries;
    size_t count;
};

namespace {

std::deque<AccelRecord> g_tables;   // loaded once each, for the life of the process

bool IsLoaded(HACCEL table) {
    for (AccelRecord& t : g_tables)
        if (&t == table) return true;
    return false;
}

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}   // namespace

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
    HRSRC found = FindResourceW(instance, name, RT_ACCELERATOR);
    if (!found) return nullptr;
    const ACCEL* entries = (const ACCEL*)LockResource(LoadResource(instance, found));
    size_t count = SizeofResource(instance, found) / sizeof(ACCEL);
    if (!entries || !count) return nullptr;
    for (AccelRecord& t : g_tables)
        if (t.entries == entries) return &t;
    g_tables.push_back(AccelRecord{entries, count});
    return &g_tables.back();
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!hwnd || !msg || !IsLoaded(table) || !IsWindow(hwnd)) return 0;
    // An entry with Alt matches the system key-down that Alt makes.
    bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool character = msg->message == WM_CHAR;
    if (!keyDown && !character) return 0;
    for (size_t i = 0; i < table->count; i++) {
        const ACCEL& a = table->entries[i];
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != (msg->wParam & 0xFFFF)) continue;
            if (((a.fVirt & FCONTROL) != 0) != Held(VK_CONTROL)) continue;
            if (((a.fVirt & FSHIFT) != 0) != Held(VK_SHIFT)) continue;
            if (((a.fVirt & FALT) != 0) != Held(VK_MENU)) continue;
        } else {
            if (!character || a.key != (msg->wParam & 0xFFFF)) continue;
        }
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
