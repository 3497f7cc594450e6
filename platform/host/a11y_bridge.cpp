// The accessibility module's entry points (a11y_module.h) and what ATK
// asks of a toolkit before atk-bridge can export its objects: the root (the
// application), the toolkit's name, and the global event listeners, which
// the bridge adds for the signals it turns into AT-SPI events. A listener
// is a GLib emission hook on the signal its name gives ("Gtk:AtkObject:
// property-change", or "window:create" for AtkWindow's signals), as GTK's
// own accessibility does it.
//
// GLib's default main context, where the bridge's bus connections live,
// runs inside the hosts' wait: prepare and query before the poll, check and
// dispatch after it, on the program's thread, which owns the context.
#include <atk-bridge.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/a11y_atk.h"
#include "platform/host/a11y_module.h"
#include "platform/host/desktop_host.h"

namespace {

struct Listener {
    guint signal;
    gulong hook;
};
std::vector<Listener> g_listeners;   // id - 1 is the index; a removed one keeps its place

guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    const guint count = g_strv_length(parts);
    GType type = 0;
    const char* signal = nullptr;
    if (count == 2 && std::strcmp(parts[0], "window") == 0) {
        type = ATK_TYPE_WINDOW;
        signal = parts[1];
    } else if (count == 3) {
        type = g_type_from_name(parts[1]);
        signal = parts[2];
    }
    guint id = 0;
    guint signalId = type ? g_signal_lookup(signal, type) : 0;
    if (signalId) {
        gulong hook = g_signal_add_emission_hook(signalId, 0, listener, g_strdup(eventType), g_free);
        g_listeners.push_back(Listener{signalId, hook});
        id = (guint)g_listeners.size();
    }
    g_strfreev(parts);
    return id;
}

void RemoveGlobalEventListener(guint id) {
    if (id == 0 || id > g_listeners.size() || !g_listeners[id - 1].hook) return;
    g_signal_remove_emission_hook(g_listeners[id - 1].signal, g_listeners[id - 1].hook);
    g_listeners[id - 1].hook = 0;
}

AtkObject* GetRoot() { return A11yAtkApplication(); }
const gchar* GetToolkitName() { return "vazuvevo2"; }
const gchar* GetToolkitVersion() { return "1"; }

// ---------------------------------------------------------------- the main context in the wait

constexpr int kPollCount = 16;
GPollFD g_polled[kPollCount];
int g_polledCount;
gint g_priority;

}   // namespace

VZ_DESKTOP_HOST_EXPORT int VzA11yStart(const A11yWindowView* view) {
    g_a11yView = *view;
    if (!g_main_context_acquire(g_main_context_default())) {
        std::fputs("vazuvevo2: accessibility: GLib's main context belongs to another thread\n", stderr);
        return 1;
    }
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = AddGlobalEventListener;
    util->remove_global_event_listener = RemoveGlobalEventListener;
    util->get_root = GetRoot;
    util->get_toolkit_name = GetToolkitName;
    util->get_toolkit_version = GetToolkitVersion;
    A11yMirrorStart();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        std::fputs("vazuvevo2: accessibility: atk-bridge could not reach the accessibility bus\n", stderr);
        return 1;
    }
    return 0;
}

VZ_DESKTOP_HOST_EXPORT void VzA11yRefresh(bool changed) { A11yMirrorRefresh(changed); }

VZ_DESKTOP_HOST_EXPORT int VzA11yPrepare(pollfd* fds, int capacity, int* timeoutMs) {
    GMainContext* context = g_main_context_default();
    g_main_context_prepare(context, &g_priority);
    gint timeout = -1;
    g_polledCount = g_main_context_query(context, g_priority, &timeout, g_polled, kPollCount);
    assert(g_polledCount <= kPollCount && g_polledCount <= capacity);
    if (g_polledCount > capacity) g_polledCount = capacity;
    for (int i = 0; i < g_polledCount; i++) fds[i] = pollfd{g_polled[i].fd, (short)g_polled[i].events, 0};
    *timeoutMs = timeout;
    return g_polledCount;
}

VZ_DESKTOP_HOST_EXPORT void VzA11yDispatch(pollfd* fds, int count) {
    assert(count == g_polledCount);
    for (int i = 0; i < count; i++) g_polled[i].revents = (gushort)fds[i].revents;
    GMainContext* context = g_main_context_default();
    if (g_main_context_check(context, g_priority, g_polled, count)) g_main_context_dispatch(context);
}
