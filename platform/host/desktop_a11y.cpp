// The desktop hosts' side of accessibility (desktop_a11y.h): the question
// to the session bus whether accessibility is on, the loading of the
// module when it is, and the calls that keep the module's tree in step.
//
// The question goes through a private libdbus connection to the session
// bus, driven by the hosts' wait: its descriptor is watched there, and its
// messages (Hello, two match rules, GetAll) are queued without blocking and
// written when the socket takes them. GetAll is sent without auto-start, so
// asking never starts the accessibility bus's launcher; if the launcher
// comes later, NameOwnerChanged says so and the question is asked again.
// Once the answer is yes the connection is closed: the bridge makes its own.
//
// libdbus itself is loaded only once a bus is named (dbus_library.h).
//
// The decision is taken inside the wait (the bus's callback); the module is
// loaded at the next pump, outside any callback.
#include "platform/host/desktop_a11y.h"

#include <sys/stat.h>
#include <time.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/environment.h"
#include "platform/host/a11y_module.h"
#include "platform/host/dbus_library.h"
#include "platform/host/desktop_host.h"
#include "platform/host/desktop_wait.h"

namespace {

constexpr char kA11yBusName[] = "org.a11y.Bus";
constexpr char kA11yBusPath[] = "/org/a11y/bus";
constexpr char kStatusInterface[] = "org.a11y.Status";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kStatusChangedRule[] =
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
    "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'";
constexpr char kLauncherRule[] =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.a11y.Bus'";

enum class State { kIdle, kAsking, kWanted, kLoaded, kFailed };

State g_state = State::kIdle;
A11yWindowView g_view;
std::string g_address;   // the session bus asked, for the bridge to use too
int64_t g_wantedAtUs;    // when the decision to load was taken

DBusConnection* g_bus;
constexpr int kBusWatchCount = 4;   // libdbus keeps one for reading, one for writing
DBusWatch* g_busWatches[kBusWatchCount];
int g_busWatchCount;
int g_busFd = -1;
dbus_uint32_t g_getAllSerial;

A11yRefreshFn g_refresh;
bool g_changed = true;
DesktopWaitHook g_hook;

int64_t MonotonicUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// value as a D-Bus address may hold it: bytes outside the optionally
// escaped set become %xx.
std::string EscapedAddressValue(const std::string& value) {
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (unsigned char c : value) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (plain || (c && std::strchr("-_/.\\*", c))) {
            escaped += (char)c;
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

// The session bus's address as the environment names it, never one that
// would be launched for the asking.
bool SessionBusAddress(std::string* address) {
    const char* named = EnvironmentValue(EnvName::kDbusSessionBusAddress);
    if (named && *named) {
        if (std::strncmp(named, "autolaunch:", 11) == 0) return false;
        *address = named;
        return true;
    }
    const char* runtime = EnvironmentValue(EnvName::kXdgRuntimeDir);
    if (!runtime || !*runtime) return false;
    std::string path = std::string(runtime) + "/bus";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    *address = std::string("unix:path=") + EscapedAddressValue(path);
    return true;
}

void Want() {
    if (g_state != State::kAsking && g_state != State::kIdle) return;
    g_state = State::kWanted;
    g_wantedAtUs = MonotonicUs();
}

// ---------------------------------------------------------------- the connection in the wait

short EventsOf(unsigned flags) {
    return (short)(((flags & DBUS_WATCH_READABLE) ? POLLIN : 0) | ((flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0));
}

void WatchBusFd();

void OnBusReady(int, short revents) {
    if (!g_bus) return;
    for (int i = 0; i < g_busWatchCount; i++) {
        DBusWatch* w = g_busWatches[i];
        if (!g_dbus.watch_get_enabled(w)) continue;
        unsigned flags = g_dbus.watch_get_flags(w), ready = 0;
        if ((flags & DBUS_WATCH_READABLE) && (revents & POLLIN)) ready |= DBUS_WATCH_READABLE;
        if ((flags & DBUS_WATCH_WRITABLE) && (revents & POLLOUT)) ready |= DBUS_WATCH_WRITABLE;
        if (revents & POLLERR) ready |= DBUS_WATCH_ERROR;
        if (revents & POLLHUP) ready |= DBUS_WATCH_HANGUP;
        // Handling one may add or remove watches: the table is read afresh.
        if (ready && !g_dbus.watch_handle(w, ready)) break;
    }
    while (g_dbus.connection_dispatch(g_bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    // A bus that went away answers nothing more; the pump closes it.
    if (!g_dbus.connection_get_is_connected(g_bus) && g_state == State::kAsking) g_state = State::kFailed;
    WatchBusFd();
}

// The descriptor's entry in the wait: what the enabled watches ask for.
void WatchBusFd() {
    if (g_busFd < 0) return;
    short events = 0;
    for (int i = 0; i < g_busWatchCount; i++)
        if (g_dbus.watch_get_enabled(g_busWatches[i])) events |= EventsOf(g_dbus.watch_get_flags(g_busWatches[i]));
    DesktopWaitAdd(g_busFd, events, OnBusReady);
}

dbus_bool_t AddWatch(DBusWatch* watch, void*) {
    if (g_busWatchCount == kBusWatchCount) return FALSE;
    // One connection, one socket: every watch is on it.
    assert(g_busFd < 0 || g_dbus.watch_get_unix_fd(watch) == g_busFd);
    g_busWatches[g_busWatchCount++] = watch;
    g_busFd = g_dbus.watch_get_unix_fd(watch);
    WatchBusFd();
    return TRUE;
}

void RemoveWatch(DBusWatch* watch, void*) {
    for (int i = 0; i < g_busWatchCount; i++)
        if (g_busWatches[i] == watch) {
            g_busWatches[i] = g_busWatches[--g_busWatchCount];
            break;
        }
    WatchBusFd();
}

void ToggleWatch(DBusWatch*, void*) { WatchBusFd(); }

// ---------------------------------------------------------------- the question and its answers

// Whether a{sv} (at iter) holds IsEnabled or ScreenReaderEnabled true.
bool SaysOn(DBusMessageIter* array) {
    if (g_dbus.message_iter_get_arg_type(array) != DBUS_TYPE_ARRAY) return false;
    DBusMessageIter entry;
    g_dbus.message_iter_recurse(array, &entry);
    for (; g_dbus.message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY; g_dbus.message_iter_next(&entry)) {
        DBusMessageIter kv, value;
        g_dbus.message_iter_recurse(&entry, &kv);
        if (g_dbus.message_iter_get_arg_type(&kv) != DBUS_TYPE_STRING) continue;
        const char* key = nullptr;
        g_dbus.message_iter_get_basic(&kv, &key);
        g_dbus.message_iter_next(&kv);
        if (g_dbus.message_iter_get_arg_type(&kv) != DBUS_TYPE_VARIANT) continue;
        g_dbus.message_iter_recurse(&kv, &value);
        if (g_dbus.message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) continue;
        dbus_bool_t on = FALSE;
        g_dbus.message_iter_get_basic(&value, &on);
        if (on && (std::strcmp(key, "IsEnabled") == 0 || std::strcmp(key, "ScreenReaderEnabled") == 0)) return true;
    }
    return false;
}

void AskStatus() {
    DBusMessage* m = g_dbus.message_new_method_call(kA11yBusName, kA11yBusPath, kPropertiesInterface, "GetAll");
    if (!m) return;
    const char* interface = kStatusInterface;
    g_dbus.message_append_args(m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
    g_dbus.message_set_auto_start(m, FALSE);
    g_dbus.connection_send(g_bus, m, &g_getAllSerial);
    g_dbus.message_unref(m);
}

DBusHandlerResult OnMessage(DBusConnection*, DBusMessage* m, void*) {
    DBusMessageIter args;
    const int type = g_dbus.message_get_type(m);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && g_dbus.message_get_reply_serial(m) == g_getAllSerial) {
        if (g_dbus.message_iter_init(m, &args) && SaysOn(&args)) Want();
    } else if (g_dbus.message_is_signal(m, kPropertiesInterface, "PropertiesChanged")) {
        const char* interface = nullptr;
        if (g_dbus.message_iter_init(m, &args) && g_dbus.message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
            g_dbus.message_iter_get_basic(&args, &interface);
            g_dbus.message_iter_next(&args);
            if (std::strcmp(interface, kStatusInterface) == 0 && SaysOn(&args)) Want();
        }
    } else if (g_dbus.message_is_signal(m, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (g_dbus.message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before, DBUS_TYPE_STRING,
                                    &after, DBUS_TYPE_INVALID) &&
            std::strcmp(name, kA11yBusName) == 0 && *after)
            AskStatus();
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

bool OpenQuestion() {
    DBusError error;
    g_dbus.error_init(&error);
    g_bus = g_dbus.connection_open_private(g_address.c_str(), &error);
    if (!g_bus) {
        g_dbus.error_free(&error);
        return false;
    }
    g_dbus.connection_set_exit_on_disconnect(g_bus, FALSE);
    g_dbus.connection_add_filter(g_bus, OnMessage, nullptr, nullptr);
    if (!g_dbus.connection_set_watch_functions(g_bus, AddWatch, RemoveWatch, ToggleWatch, nullptr, nullptr))
        return false;
    DBusMessage* hello = g_dbus.message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "Hello");
    if (!hello) return false;
    g_dbus.connection_send(g_bus, hello, nullptr);
    g_dbus.message_unref(hello);
    // With no error to fill, neither waits for its reply.
    g_dbus.bus_add_match(g_bus, kStatusChangedRule, nullptr);
    g_dbus.bus_add_match(g_bus, kLauncherRule, nullptr);
    AskStatus();
    return true;
}

void CloseQuestion() {
    if (!g_bus) return;
    if (g_busFd >= 0) DesktopWaitRemove(g_busFd);
    g_dbus.connection_set_watch_functions(g_bus, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_dbus.connection_close(g_bus);
    g_dbus.connection_unref(g_bus);
    g_bus = nullptr;
    g_busWatchCount = 0;
    g_busFd = -1;
}

// ---------------------------------------------------------------- loading

void Load() {
    CloseQuestion();
    // The bridge finds the bus the question went to, and launches none.
    if (!EnvironmentValue(EnvName::kDbusSessionBusAddress))
        setenv(EnvironmentEntry(EnvName::kDbusSessionBusAddress).variable, g_address.c_str(), 1);
    std::string why;
    const char* const entryNames[] = {kA11yStartName, kA11yRefreshName, kA11yPrepareName, kA11yDispatchName};
    void* entries[4];
    if (!DesktopModuleLoad(kA11yModuleName, "the accessibility module", entryNames, entries, 4, &why)) {
        std::fprintf(stderr, "vazuvevo2: %s\n", why.c_str());
        g_state = State::kFailed;
        return;
    }
    auto start = reinterpret_cast<A11yStartFn>(entries[0]);
    auto refresh = reinterpret_cast<A11yRefreshFn>(entries[1]);
    auto prepare = reinterpret_cast<A11yPrepareFn>(entries[2]);
    auto dispatch = reinterpret_cast<A11yDispatchFn>(entries[3]);
    if (start(&g_view) != 0) {
        g_state = State::kFailed;
        return;
    }
    g_refresh = refresh;
    g_hook = DesktopWaitHook{prepare, dispatch};
    DesktopWaitSetHook(&g_hook);
    g_state = State::kLoaded;
    g_changed = false;
    if (EnvironmentValue(EnvName::kVazuvevo2A11yTiming))
        std::fprintf(stderr, "vazuvevo2: accessibility on in %.2f ms\n",
                     (double)(MonotonicUs() - g_wantedAtUs) / 1000.0);
}

}   // namespace

bool DesktopA11yStart(const A11yWindowView& view, bool busOnRoot) {
    if (g_state != State::kIdle) return false;
    g_view = view;
    if (!SessionBusAddress(&g_address)) {
        g_state = State::kFailed;   // no bus: nothing more is asked
        return false;
    }
    if (busOnRoot) {
        Want();
        return false;
    }
    g_state = State::kAsking;
    if (!DbusLibraryLoad() || !OpenQuestion()) {
        CloseQuestion();
        g_state = State::kFailed;
    }
    return g_state == State::kAsking;
}

void DesktopA11yBusOnRoot() {
    if (g_state == State::kAsking) Want();
}

void DesktopA11yScreenChanged() { g_changed = true; }

void DesktopA11yPump() {
    if (g_state == State::kWanted) Load();
    if (g_state == State::kFailed && g_bus) CloseQuestion();
    if (g_state != State::kLoaded) return;
    g_refresh(g_changed);
    g_changed = false;
}

void DesktopA11yStop() {
    CloseQuestion();
    if (g_state == State::kLoaded) DesktopWaitSetHook(nullptr);
}
