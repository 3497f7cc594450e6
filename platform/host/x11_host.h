// What the X11 host's parts share (host_x11.cpp, x11_present.cpp,
// x11_keyboard.cpp, x11_clipboard.cpp, x11_icon.cpp): the one connection
// and its screen, the window, the atoms interned at start, and the events
// put aside while a part waited for a reply of its own (a selection's
// data), which the pump handles before anything new.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

#include "platform/host/desktop_frame.h"

// The atoms, interned in one batch at start: kX11AtomNames gives their names
// in this order.
enum X11Atom {
    kAtomWmProtocols,
    kAtomWmDeleteWindow,
    kAtomNetWmName,
    kAtomUtf8String,
    kAtomNetWmPid,
    kAtomNetWmIcon,
    kAtomNetActiveWindow,
    kAtomNetWorkarea,
    kAtomStartupInfoBegin,
    kAtomStartupInfo,
    kAtomClipboard,
    kAtomTargets,
    kAtomTimestamp,
    kAtomIncr,
    kAtomSelectionData,
    kAtomAtSpiBus,
    kAtomCount
};

struct X11Host {
    xcb_connection_t* connection;
    xcb_screen_t* screen;
    xcb_window_t window;
    xcb_atom_t atoms[kAtomCount];
    uint32_t maxRequestBytes;   // the largest request the server takes
    xcb_timestamp_t lastTime;   // the server time of the last input event (0: none yet)
    DesktopFrame frame;
};
extern X11Host g_x11;

inline xcb_atom_t X11AtomOf(X11Atom atom) { return g_x11.atoms[atom]; }

// Waits up to timeoutMs for an event that match accepts, putting every other
// one aside for the pump (so none is lost), and returns it (free() it), or
// null on the time-out or a broken connection. A caller waiting on a peer
// step by step gives each step its own time-out, so a peer that still
// answers is not cut off and one that stopped is given up.
using X11EventMatch = bool (*)(const xcb_generic_event_t* event, const void* context);
xcb_generic_event_t* X11WaitForEvent(X11EventMatch match, const void* context, int timeoutMs);

// A property of the window (or another) set or replaced whole.
void X11SetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format, uint32_t count,
                    const void* data);

// Text for the desktop's Latin-1 STRING type: characters outside it become '?'.
std::string X11Latin1FromUtf16(const std::u16string& text);

// Sets the program's icon on the window (x11_icon.cpp).
void X11SetIcon();

// ---------------------------------------------------------------- presenting (x11_present.cpp)

// Asks whether the server has MIT-SHM along with the start's other requests.
void X11PresentPrefetch();
// Finds whether MIT-SHM can be used (a local display, the extension
// present; else plain PutImage in strips) and asks for its version.
void X11PresentAskVersion();
// Makes what presenting needs once the window exists.
void X11PresentStart();
// Reads the server's word on the first shared segment, once the first frame
// is on its way; a server that could not attach it gets PutImage from then
// on, and true says the frame must be sent again.
bool X11PresentConfirm();
// The window is width x height: the picture is laid out anew and sent
// whole next time.
void X11PresentResize(int width, int height);
// The window lost what it showed (an expose): it is sent again whole.
void X11PresentExpose();
// Sends what changed to the window; false when the shared picture is still
// in the server's hands (the caller presents again after the completion).
bool X11Present();
// Sends what changed, waiting for the server to finish with the picture first.
void X11PresentNow();
// A shared-memory completion event: the picture may be composed into again.
bool X11PresentHandleEvent(const xcb_generic_event_t* event);
void X11PresentStop();

// ---------------------------------------------------------------- the keyboard (x11_keyboard.cpp)

// Sets up XKB on the connection, builds the keymap and state from the core
// keyboard and asks for the server's changes to them and for detectable
// auto-repeat. False (and a line) when the server lacks XKB.
bool X11KeyboardStart();
// A key pressed or released in the window.
void X11KeyboardKey(const xcb_key_press_event_t* event);
// An XKB event (a new keyboard, a new map, a state change): true when it was one.
bool X11KeyboardHandleEvent(const xcb_generic_event_t* event);

// ---------------------------------------------------------------- the clipboard (x11_clipboard.cpp)

bool X11GetClipboardText(std::u16string* text);
bool X11SetClipboardText(const std::u16string& text);
// Selection requests, clears and the owner's INCR transfers: true when the
// event was one of those.
bool X11ClipboardHandleEvent(const xcb_generic_event_t* event);
