// The desktop host lives in a module of its own (vazuvevo2-sdl.so), loaded
// only when a window is wanted, so a headless run never maps SDL or the
// display, audio and input libraries it brings along.
//
// The module is looked for beside the executable where an install puts it
// (the library folder relative to the program folder, so a moved or
// unpacked tree still finds it), then in the program's own folder, then in
// the build tree it was made in. It calls back into the layer through the
// program's exported symbols.
//
// Opening the window (SDL's start, mostly the display's input method
// reading its tables) overlaps the program's own start. The module is
// loaded first, alone: loaded while the program starts, both waited on the
// process's memory map and together took longer than one after the other.
// Then an opener thread runs the module's SdlHostOpen, which touches
// nothing of the layer, while the program reads its settings and builds and
// paints its windows. The opener takes no signals, and the program's thread
// keeps a "C" locale of its own meanwhile, as SDL switches the process's
// locale while its input method starts. Until the window is joined a
// stand-in host takes the layer's calls: the first that needs the window
// (looking for input, the clipboard, the opener) joins the opener and
// attaches the window on the program's thread, and a failure found then
// ends the process with its message and status before anything is saved.
// SIGINT, SIGTERM and raise requests that come meanwhile are passed on once
// the window is attached. With $VAZUVEVO2_SCALE unset the start scale
// depends on the desktop, so the window is opened before the program starts.
#include <dlfcn.h>
#include <limits.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/close_signals.h"
#include "platform/host/display_failure.h"
#include "platform/host_seam.h"

namespace {

constexpr const char kModuleName[] = "vazuvevo2-sdl.so";
constexpr const char kUnreachableBus[] = "unix:path=/nonexistent/vazuvevo2-no-session-bus";

using OpenFn = int (*)(int);
using StatusFn = int (*)();

OpenFn g_open;
StatusFn g_attach;
StatusFn g_stop;
int g_openScale;   // set before the opener starts; it only reads it

pthread_t g_opener;
bool g_opening;   // the opener was started and is not joined yet
bool g_busNamed;
locale_t g_ownLocale;
bool g_joined;
int g_joinStatus;
volatile sig_atomic_t g_closeSignal;   // SIGINT or SIGTERM before the window was attached
volatile sig_atomic_t g_raiseAsked;

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    std::string s(path);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

void* OpenModule(std::string* tried) {
    std::string exe = ExecutableFolder();
    const std::string candidates[] = {
        exe.empty() ? std::string() : exe + "/" VZ_MODULE_RELDIR "/" + kModuleName,
        exe.empty() ? std::string() : exe + "/" + kModuleName,
        std::string(VZ_BUILD_MODULE_DIR "/") + kModuleName,
    };
    for (const std::string& path : candidates) {
        if (path.empty() || access(path.c_str(), R_OK) != 0) continue;
        // SDL's libraries are bound lazily, as they would be linked to a
        // program: binding all of their functions at once costs the start
        // millions of instructions. The module itself is linked -z now.
        if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) return handle;
        *tried = dlerror();
        return nullptr;
    }
    *tried = std::string(kModuleName) + " not found beside " + (exe.empty() ? "the program" : exe);
    return nullptr;
}

void* Opener(void*) {
    g_open(g_openScale);
    return nullptr;
}

void JoinOpener() {
    if (g_opening) {
        pthread_join(g_opener, nullptr);
        g_opening = false;
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(g_ownLocale);
    }
    if (g_busNamed) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_busNamed = false;
}

// False when no thread could be started (the caller opens on its own).
bool StartOpener() {
    // The program's thread reads and writes numbers and text as it would
    // in the process's "C" locale, whatever SDL sets it to meanwhile.
    g_ownLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (!g_ownLocale) return false;
    uselocale(g_ownLocale);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool started = pthread_create(&g_opener, nullptr, Opener, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) {
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(g_ownLocale);
        return false;
    }
    g_opening = true;
    // Whatever ends the process joins the opener first: no exit handler or
    // destructor runs under it.
    std::atexit(JoinOpener);
    return true;
}

// Joins the opener and attaches the window once: 0, or the failure's
// status, reported.
int Attach() {
    if (g_joined) return g_joinStatus;
    JoinOpener();
    g_joined = true;
    g_joinStatus = g_attach();
    if (g_joinStatus != 0) return g_joinStatus;
    if (g_raiseAsked && g_host->raise) g_host->raise();
    // The host's own handlers are in place now: they take the signal again.
    if (int noted = g_closeSignal) raise(noted);
    return 0;
}

// A window that could not be opened ends the process at once, as if the
// start had failed before the program ran: its output is flushed, but no
// exit handler or destructor runs under the program's frames still on the
// stack, and nothing is saved.
void AttachOrEnd() {
    int status = Attach();
    if (status == 0) return;
    std::fflush(nullptr);
    _exit(status);
}

void WaitingPump(bool wait) {
    // The picture is composed while the window may still be opening: the
    // first frame then only has to be sent.
    ScreenPixels();
    AttachOrEnd();
    g_host->pump(wait);
}

// The window is drawn whole when it is attached.
void WaitingScreenChanged() {}

bool WaitingGetClipboardText(std::u16string* text) {
    AttachOrEnd();
    assert(g_host->getClipboardText);
    return g_host->getClipboardText(text);
}

bool WaitingSetClipboardText(const std::u16string& text) {
    AttachOrEnd();
    assert(g_host->setClipboardText);
    return g_host->setClipboardText(text);
}

// From a signal handler: only noted.
void WaitingRaise() { g_raiseAsked = 1; }

bool WaitingOpenDocument(const std::string& target) {
    AttachOrEnd();
    assert(g_host->openDocument);
    return g_host->openDocument(target);
}

const HostOps kWaitingHost = {
    "sdl",        WaitingPump,        WaitingScreenChanged, WaitingGetClipboardText, WaitingSetClipboardText,
    WaitingRaise, WaitingOpenDocument};

void OnCloseSignal(int signal) { g_closeSignal = signal; }

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// SDL opens the session bus at its start. When none is named (neither
// $DBUS_SESSION_BUS_ADDRESS nor a socket at $XDG_RUNTIME_DIR/bus), libdbus
// forks and tries to exec dbus-launch along the whole $PATH to start one.
// Where no dbus-launch is installed that can only fail, so the bus is named
// as one that cannot be reached, just while SDL starts: the start skips
// the fork and the execs, and SDL goes on without the bus as it would have.
// The environment is changed only here and when the opener is joined, while
// no other thread runs.
bool SessionBusAutolaunchFails() {
    if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS"); named) return false;
    struct stat st;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0) return false;
    if (access("/usr/bin/dbus-launch", X_OK) == 0) return false;
    const char* path = std::getenv("PATH");
    for (const char* at = path ? path : ""; *at;) {
        const char* end = std::strchr(at, ':');
        size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
        if (length && access((std::string(at, length) + "/dbus-launch").c_str(), X_OK) == 0) return false;
        at += length + (end ? 1 : 0);
    }
    return true;
}

}   // namespace

int DesktopHostStart() {
    int scale = ScaleFromEnvironment();
    if (scale < 0) {
        std::fprintf(stderr, "sdl: VAZUVEVO2_SCALE must be 1 to %d\n", kMaxScale);
        return 2;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!HasDisplay() && !(asked && *asked)) {
        std::fputs(kCannotOpenDisplay, stderr);
        return 1;
    }
    std::string why;
    void* module = OpenModule(&why);
    g_open = module ? reinterpret_cast<OpenFn>(dlsym(module, "VzDesktopHostOpen")) : nullptr;
    g_attach = module ? reinterpret_cast<StatusFn>(dlsym(module, "VzDesktopHostAttach")) : nullptr;
    g_stop = module ? reinterpret_cast<StatusFn>(dlsym(module, "VzDesktopHostStop")) : nullptr;
    if (!g_open || !g_attach || !g_stop) {
        std::fprintf(stderr, "vazuvevo2: cannot load the desktop host: %s\n",
                     why.empty() ? "the module lacks its entry points" : why.c_str());
        g_stop = nullptr;
        return 2;
    }
    g_busNamed = SessionBusAutolaunchFails();
    if (g_busNamed) setenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableBus, 1);
    g_openScale = scale;
    if (scale == 0 || !StartOpener()) {
        g_open(scale);
        return Attach();
    }
    CatchCloseSignals(OnCloseSignal);
    g_host = &kWaitingHost;
    ScreenSetScale(scale);
    return 0;
}

int DesktopHostStop() {
    if (!g_joined) {
        // The program ended without needing its window (a copy that handed
        // over to the one already running): it is closed unseen.
        JoinOpener();
        g_joined = true;
    } else if (g_joinStatus != 0) {
        return g_joinStatus;
    }
    return g_stop ? g_stop() : 0;
}
