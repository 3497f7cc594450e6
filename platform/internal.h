// What the pieces of the layer tell each other, and nothing the program sees.
//
// The layer is split by concern: the window manager and message queue
// (window.cpp, message.cpp), drawing (gdi.cpp, text.cpp, bitmap.cpp), the
// standard controls (edit.cpp, static.cpp, button.cpp), dialogs and the
// shell pieces (dialog.cpp, menubar.cpp, shell.cpp, instance.cpp), the
// clipboard, the registry, and two hosts that feed input in and take the
// screen out (host_sdl.cpp, host_headless.cpp). They meet only through the
// public calls of winapi.h and the few hooks below.
#pragma once

#include <string>

#include "winapi.h"

// ---------------------------------------------------------------- the device

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr int kTopBarHeight = 26;    // title of the foreground window
constexpr int kMenuBarHeight = 26;   // the menu bar along the bottom

// A block of 32-bit pixels, 0x00RRGGBB, rows top to bottom.
struct Surface {
    uint32_t* pixels;
    int width;
    int height;
    int stride;   // in pixels
};

// ---------------------------------------------------------------- window manager -> drawing

// Where the client area of a window lies for drawing: the surface it draws
// into, the position of its client origin on that surface, and the part of
// the surface it may touch (its visible client area, clipped by its
// ancestors). False for a window that does not exist or cannot be seen.
bool WindowDrawArea(HWND hwnd, Surface* surface, POINT* origin, RECT* clip);

// Drawing calls this after it changed pixels of a window's surface
// (surface coordinates), so the screen is recomposed and presented.
void WindowSurfaceChanged(HWND hwnd, const RECT& surfaceRect);

// Compose the whole device screen (top bar, windows in z-order) into out,
// kScreenWidth x kScreenHeight pixels.
void ComposeScreen(uint32_t* out);
// The same picture, kept by the window manager and composed again only where
// it changed since the last call; valid until the next call.
const uint32_t* ScreenPixels();

// Window geometry: WS_BORDER (and so WS_CAPTION) gives a one-pixel black
// frame outside the client area, drawn by the window manager; WS_VSCROLL
// takes nothing from the client area (a control with a scroll bar draws it
// inside its client area). A child's drawing is clipped to its own client
// area and its ancestors', not by its siblings or children: a parent paints
// before its children, and invalidating a parent invalidates the children
// over that part. WindowDrawArea(nullptr) is the desktop under all windows
// (the top bar lies on it); a hidden top-level window still draws into its
// own pixels, a hidden child nowhere.

// The top-level window of this process with that class and title (either
// may be null: any), or null; and raising one above the others.
HWND WindowFindTopLevel(LPCWSTR className, LPCWSTR title);
void WindowBringToFront(HWND hwnd);

// ---------------------------------------------------------------- drawing -> window manager

// Contexts for a window: BeginPaint/EndPaint and GetDC/ReleaseDC use these.
HDC GdiOpenWindowDC(HWND hwnd, bool forPaint);
void GdiCloseDC(HDC dc);
// A paint context touches only the area being repainted (client coordinates).
void GdiSetPaintClip(HDC dc, const RECT& clientRect);
// The font of a dialog whose template names that point size: shared and
// never freed. 9 points and above is SYSTEM_FONT itself (11 pixels); a
// smaller size gets that face scaled down, never below 8 pixels.
HFONT GdiFontForPointSize(int pointSize);
// The window is going away: drop what drawing keeps about it.
void GdiForgetWindow(HWND hwnd);
// The texts that the last drawing session (GetDC..ReleaseDC or
// BeginPaint..EndPaint) on this window that drew any text drew with
// DrawTextW, in order.
std::u16string GdiDrawnTexts(HWND hwnd, const char16_t* separator);

// Write pixels as a PNG file (libpng). False on failure.
bool SavePng(const char* path, const uint32_t* pixels, int width, int height);

// ---------------------------------------------------------------- class registration at start

void RegisterStandardControls();   // "EDIT", "STATIC", "BUTTON"
void RegisterShellClasses();       // dialogs, menu bar, popups
void PlatformInit();               // calls the above once; main() runs it before WinMain

// ---------------------------------------------------------------- hosts

// The host feeds input into the layer and shows the screen. One is active
// for the life of the process.
struct HostOps {
    const char* name;
    // Called by GetMessageW when the queue is empty: gather input and post
    // it (wait: block until something arrives). The headless host runs its
    // next script command here.
    void (*pump)(bool wait);
    // The screen changed (ComposeScreen gives the new picture).
    void (*screenChanged)();
    // The desktop's clipboard, UTF-16 with "\r\n" line breaks. Null members:
    // the clipboard lives in memory only.
    bool (*getClipboardText)(std::u16string* text);
    bool (*setClipboardText)(const std::u16string& text);
    // Another copy of the program asked this one to come forward. Called
    // from a signal handler (SIGUSR1, instance.cpp): it must be
    // async-signal-safe, e.g. set a flag that pump reads and acts on.
    void (*raise)();
};
extern const HostOps* g_host;

// Starting a host makes it g_host; false (with the reason on stderr) when it
// cannot run. main() picks one by $VAZUVEVO2_HOST.
bool HeadlessHostStart();
bool SdlHostStart();
void SdlHostStop();
// One command of the headless host's script (no comment, no line break),
// run at once: its input is queued and what it prints is appended to
// printed. "" when it ran, else why it was refused. "shot" writes its file
// only when allowFiles.
std::string HeadlessRunCommand(const std::string& line, bool allowFiles, std::string* printed);

// Timers: a host that fires them calls TimersFire when it looks for input
// (WM_TIMER is posted for each timer due) and waits at most
// TimerMillisecondsToNext (-1: no timer).
void TimersFire();
int TimerMillisecondsToNext();

// Input from the host, in device screen pixels. They post the messages the
// handheld would post (to the capturing window, or the enabled window under
// the point, in client coordinates).
void InputStylus(UINT message, int x, int y);   // WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP
// A key: WM_KEYDOWN or WM_KEYUP to the focus window. character is what the
// key-down types (0 for none); TranslateMessage turns it into WM_CHAR.
void InputKey(UINT message, UINT virtualKey, char16_t character);
// Ask the program to close, as the system would: WM_CLOSE to the top-level
// window of the program (the first one created that still exists).
void InputClose();

// ---------------------------------------------------------------- shell pieces the headless host reads

// Screen rectangles of a menu bar button and of an item of the open popup,
// found by caption. False when there is none.
bool MenuBarButtonRect(const std::u16string& caption, RECT* screenRect);
bool MenuPopupItemRect(const std::u16string& caption, RECT* screenRect);

// The last request that ShellExecuteEx was given: the resolved file or
// address, empty before any.
std::u16string ShellLastRequest();

// The in-memory clipboard text (the headless host's clipboard).
std::u16string ClipboardPeekText();
void ClipboardPutText(const std::u16string& text);

// Where the installed device folder is ("\Program Files\..." resolves
// under it): $VAZUVEVO2_DEVICE_DIR, else the installed data folder.
std::string DeviceFolder();
