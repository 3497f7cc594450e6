// The layer's face to its hosts. winapi.h is what the program sees; this is
// what a host (the desktop window, the headless script, a test standing in
// for either) sees: the host record the layer calls, and the calls a host
// makes to feed input in, take the screen out and read what the shell shows.
#pragma once

#include <string>
#include <vector>

#include "platform/core/device.h"
#include "platform/winapi.h"

// ---------------------------------------------------------------- the host record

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
    // Open a document or an address for ShellExecuteEx: target is the
    // resolved file (it exists) or the address, UTF-8. False when it could
    // not be started. Null: the request is only recorded (ShellLastRequest).
    bool (*openDocument)(const std::string& target);
};
extern const HostOps* g_host;

// ---------------------------------------------------------------- starting (host/)

void PlatformInit();   // registers the standard and shell classes once; main() runs it before WinMain
// $VAZUVEVO2_SCALE: 0 when it is unset or empty, the scale when it is 1 to
// kMaxScale, -1 for anything else.
int ScaleFromEnvironment();

// Starting a host makes it g_host; false (with the reason on stderr) when it
// cannot run. main() picks one by $VAZUVEVO2_HOST.
bool HeadlessHostStart();
// The desktop hosts, in modules of their own (desktop_host.h):
// DesktopHostStart picks one (asked: "x11", "wayland", or empty for the
// one the environment names: Wayland when $WAYLAND_DISPLAY names a
// compositor that answers, else X11 when $DISPLAY is set), loads its module
// and has it open the window; DesktopHostStop closes it when WinMain is
// done. Each gives 0 or an exit status: 1 when no display can be opened
// ("vazuvevo2: cannot open display"), 2 for a bad setting or a module that
// cannot be loaded.
int DesktopHostStart(const char* asked);
int DesktopHostStop();

// ---------------------------------------------------------------- raising a window (shell/instance.cpp)

// What the desktop gave this copy to raise its window with: Wayland's
// $XDG_ACTIVATION_TOKEN and X11's $DESKTOP_STARTUP_ID. The desktop host
// takes them at its start (InstanceTakeLaunchIds), which unsets both, so no
// program the opener starts inherits them. A second copy that hands over to the
// first writes them for it before it signals.
void InstanceSetLaunchIds(const std::string& activationToken, const std::string& startupId);
// The desktop host's start: the two read from the environment, given to
// InstanceSetLaunchIds and unset; *activationToken and *startupId get them
// (empty when unset).
void InstanceTakeLaunchIds(std::string* activationToken, std::string* startupId);
// The first copy's side, after the host's raise hook ran: what the copy that
// asked handed over (empty strings for what it did not have). False when no
// request waits, or when the one waiting is damaged (it is removed, with one
// line on standard error).
bool InstanceTakeRaiseRequest(std::string* activationToken, std::string* startupId);
// The X server time in a startup id's "_TIMEnnn" suffix, 0 when it has none.
uint32_t StartupIdTime(const std::string& startupId);

// One command of the headless host's script (no comment, no line break),
// run at once: its input is queued and what it prints is appended to
// printed. "" when it ran, else why it was refused. "shot" writes its file
// only when allowFiles.
std::string HeadlessRunCommand(const std::string& line, bool allowFiles, std::string* printed);
// The second half of a two-step command ("menu" taps the item once the
// program has opened the popup): a host that runs commands calls it when the
// queue is next empty. False when none is pending; error gets the reason it
// was refused, if it was.
bool HeadlessPendingStep(std::string* error);
bool HeadlessStepPending();

// ---------------------------------------------------------------- input and the screen (wm/)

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
// The session ends (SIGTERM, SIGINT): WM_ENDSESSION (TRUE) to the program's
// main window, then InputClose. The program then shows nothing more.
void InputEndSession();

// Compose the whole device screen (top bar, windows in z-order) into out,
// kScreenWidth x kScreenHeight device units of ScreenScale() x ScreenScale()
// physical pixels each.
void ComposeScreen(uint32_t* out);
// The same picture, kept by the window manager and composed again only where
// it changed since the last call; valid until the next call.
const uint32_t* ScreenPixels();
// The memory ScreenPixels composes into from now on, given by the host so
// that the picture it shows needs no copy of its own (memory shared with a
// display server): kScreenWidth x kScreenHeight device units at the current
// scale, ScreenScale() squared pixels each, composed whole on the next call.
// The screen gives it up when the scale changes; null takes the layer's own
// memory back (before the host frees its own). The host must not let
// ScreenPixels run while something else still reads the memory.
void ScreenUseMemory(uint32_t* pixels);
// The parts of the picture (device units) that ScreenPixels composed anew
// since the last call: up to capacity separate rectangles in areas (more are
// merged into the last), and their number, 0 when nothing changed.
constexpr int kScreenChangedAreas = 8;
int ScreenTakeChanged(RECT* areas, int capacity);
// A short list of separate areas, as the screen keeps its changed ones (a
// host keeps its buffers' the same way): r is merged with every area it
// meets (overlapping or sharing an edge), and when the list already holds
// capacity areas it joins the first, so the list always covers everything
// added to it. *count is the list's length.
void ScreenAreaAdd(RECT* areas, int* count, int capacity, RECT r);
// The screen's scale, 1 to kMaxScale (1 at start). Changing it makes the
// pixels of drawing's bitmaps and of every window anew at the new scale and
// invalidates every window, so the program paints the screen again; what
// the program sees (sizes, coordinates, messages) stays in device units.
int ScreenScale();
void ScreenSetScale(int scale);

// The first top-level window created that still lives (the program's main
// window), the window whose title the top bar shows, and a control by its
// id at any depth (the first created); null when there is none.
HWND ProgramMainWindow();
HWND ForegroundTitleWindow();
HWND ChildByControlId(int id);
// The text a window holds (a top-level window's title), read from the
// window manager without sending WM_GETTEXT; empty for no live window.
std::u16string WindowTitleText(HWND hwnd);

// The in-memory clipboard text (the headless host's clipboard).
std::u16string ClipboardPeekText();
void ClipboardPutText(const std::u16string& text);

// ---------------------------------------------------------------- what the shell shows (gdi/, shell/)

// The texts a window's last drawing session drew, and PNG output.
std::u16string GdiDrawnTexts(HWND hwnd, const char16_t* separator);
bool SavePng(const char* path, const uint32_t* pixels, int width, int height);

// An icon resource in the largest size it holds, as the desktop shows a
// window's icon: width x height pixels 0x00RRGGBB, rows top to bottom.
// False when the program has no such icon or none of its sizes decodes.
bool IconLargestPicture(int id, int* width, int* height, std::vector<uint32_t>* pixels);

// Screen rectangles of a menu bar button and of an item of the open popup,
// found by caption. False when there is none.
bool MenuBarButtonRect(const std::u16string& caption, RECT* screenRect);
bool MenuPopupItemRect(const std::u16string& caption, RECT* screenRect);

// The innermost message box that is open (MessageBoxW): true and its text,
// else false. MessageBoxDismiss ends it as its OK button would.
bool MessageBoxOpen(std::u16string* text);
void MessageBoxDismiss();

// The last request that ShellExecuteEx was given: the resolved file or
// address, empty before any.
std::u16string ShellLastRequest();
// A document or address (UTF-8, the file resolved) that could not be
// opened: one line on standard error and, while the main window lives, a
// message box "cannot open TARGET". ShellExecuteEx calls it for what it
// could not start; the desktop host's pump for an opener that failed soon
// after its start.
void ShellOpenFailed(const std::string& target);

// ---------------------------------------------------------------- the accessibility tree (wm/a11y.cpp)

// One node of the tree the layer derives from the live windows (winapi.h
// has the WM_GETOBJECT contract through which each window describes
// itself). The tree is a list in depth-first order: top-level windows in
// z-order from the bottom, each followed by its parts, its children (bottom
// to top) and the windows listed under it. Bounds are screen coordinates in
// device units; hosts scale them.
struct A11yNode {
    int parent;   // index of the parent node, -1 at the top
    int depth;    // 0 at the top
    HWND window;
    int part;   // 0: the window's own node
    UINT role;
    std::u16string name;
    std::u16string description;
    bool hasText;
    std::u16string text;
    int caret;   // -1: no caret
    int selStart, selEnd;
    DWORD states;
    RECT bounds;
    UINT live;
    DWORD actions;   // bit (1 << A11Y_ACTION_*) for each action offered
};
std::vector<A11yNode> A11yBuildTree();
// Runs an action of a node (the window's part, described afresh) as its
// tap or command would: false when the node is gone, disabled or does not
// offer it. The messages are posted: they run when the loop next takes them.
bool A11yDoAction(HWND window, int part, int action);
// The names used by every presentation: "push button", "press", "focused".
const char* A11yRoleName(UINT role);
const char* A11yActionName(int action);
const char* A11yStateName(DWORD state);   // one A11Y_STATE_* bit

// What NotifyWinEvent queued for the hosts, oldest first: the event, the
// node, and for EVENT_OBJECT_LIVEREGIONCHANGED the announcement made then
// and how (A11Y_LIVE_*). The queue keeps the last kA11yEventQueue events.
constexpr int kA11yEventQueue = 64;
struct A11yEvent {
    DWORD event;
    HWND window;
    int part;
    std::u16string announcement;
    UINT live;
};
bool A11yTakeEvent(A11yEvent* event);
// The word for an event in scripts: "focus", "value", "selection",
// "description", "live", "alert", "dialog start", "dialog end", "menu
// start", "menu end"; "other" for the rest.
const char* A11yEventName(DWORD event);
